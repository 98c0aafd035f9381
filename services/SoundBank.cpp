/*
 * Synthesizes the game's sounds and keeps the clips for later requests. Effect takes a recipe,
 * which is a list of tones, measures it and creates a clip whose samples come from a callback;
 * Tick does the same with one fixed tone, while music is built in the music namespace and only
 * checked and kept here. The kept clips, apart from Tick's, share one Cache with the list of wrong
 * ids already reported. For a wrong id, effects and background music give null, and battle tracks
 * fall back to track 0.
 */
#include "services/SoundBank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/Log.h"
#include "services/SoundBankMusic.h"
#include "services/Synth.h"

namespace lanehop {

using synth::Tone;
using synth::Wave;

namespace {

using Tones = std::vector<Tone>;

// A rising or falling run of notes, each `step` seconds after the last.
void Run(Tones& out, Tone base, std::initializer_list<float> notes, float step) {
    // base is a mould: each note gets a copy with its own pitch and start, so a pitch set in base
    // has no effect. Notes are MIDI numbers, 12 to the octave. With base.start 0.2 and step 0.045,
    // the four notes of case 18 start at 0.2, 0.245, 0.29 and 0.335. A step of 0 suits a single
    // note; several would sound as a chord.
    float at = base.start;
    for (float n : notes) {
        Tone t = base;
        t.f0 = synth::Midi(n);
        t.f1 = 0;
        t.start = at;
        out.push_back(t);
        at += step;
    }
}

// A struck metal: inharmonic partials decaying at their own speed.
void Bell(Tones& out, float f, float start, float decay, float gain) {
    // The levels add up to 2, so a bell can peak near twice its gain. Partial i decays in decay /
    // (1 + 0.8 i): for 0.35 that is 0.35, 0.19, 0.13 and 0.10, so the high ones die first and the
    // fundamental rings on. The duration is three decays but at most 1.2 s: decay 0.35 gives 1.05
    // s, while 0.6 is cut from 1.8 s to 1.2 s.
    const float ratio[] = {1.0f, 2.76f, 5.40f, 8.93f};
    const float level[] = {1.0f, 0.55f, 0.3f, 0.15f};
    for (int i = 0; i < 4; ++i)
        out.push_back(Tone{.wave = Wave::Sine,
                           .f0 = f * ratio[i],
                           .start = start,
                           .dur = std::min(decay * 3, 1.2f),
                           .attack = 0.001f,
                           .decay = decay / (1 + i * 0.8f),
                           .release = 0.05f,
                           .gain = gain * level[i]});
}

// The arguments are all plain floats, so a swapped pair still compiles: the order is start,
// duration, decay, gain, then the filter values, of which lp1 and hp are 0 when left out. Attack
// and release are fixed at 1 and 10 ms.
Tone Noise(float start, float dur, float decay, float gain, float lp0, float lp1 = 0, float hp = 0) {
    return Tone{.wave = Wave::Noise,
                .start = start,
                .dur = dur,
                .attack = 0.001f,
                .decay = decay,
                .release = 0.01f,
                .gain = gain,
                .lp0 = lp0,
                .lp1 = lp1,
                .hp = hp};
}

// The release is 30 ms but at most 30 % of the duration, so that short blips are not all release:
// 0.045 s gives 13.5 ms, and from 0.1 s on it is the full 30 ms. Unlike in Noise, decay comes
// after gain.
Tone Sweep(Wave w, float f0, float f1, float start, float dur, float gain, float decay = 0) {
    return Tone{.wave = w,
                .f0 = f0,
                .f1 = f1,
                .start = start,
                .dur = dur,
                .attack = 0.002f,
                .decay = decay,
                .release = std::min(0.03f, dur * 0.3f),
                .gain = gain};
}

// A gun: a crack of noise and a falling body; the guns differ in body, length and grit.
void Gun(Tones& out, Wave body, float f0, float f1, float dur, float noiseLp, float grit) {
    // The crack is tied to the gun's length: for the pistol's 0.09 s it lasts 0.054 s and decays
    // in 0.0135 s, while its filter value falls from 7000 to 2100. grit scales only this layer, so
    // the rifle's 1.2 raises its gain from 0.5 to 0.6.
    out.push_back(Noise(0, dur * 0.6f, dur * 0.15f, 0.5f * grit, noiseLp, noiseLp * 0.3f, 300));
    out.push_back(Sweep(body, f0, f1, 0, dur, 0.35f, dur * 0.3f));
    // Fixed at 0.08 s whatever dur is, so it outlasts the rifle's 0.07 s body and sets that clip's
    // length.
    out.push_back(Sweep(Wave::Sine, 140, 50, 0, 0.08f, 0.4f, 0.03f));  // the punch
}

// One recipe per sound id: what it is for decides how it sounds.
Tones Recipe(int id) {
    // Times are seconds from the start of the clip, and tones with the same start sound together.
    // They may be added in any order of time, because Length searches for the latest end. Effect
    // runs Normalize over the finished mix, so judge a gain against the other layers of its
    // recipe.
    Tones t;
    switch (id) {
        case 0:  // a control pressed: a short, neutral tap
            t.push_back(Sweep(Wave::Sine, 1250, 1500, 0, 0.045f, 0.5f, 0.015f));
            t.push_back(Noise(0, 0.01f, 0.003f, 0.15f, 6000, 0, 2000));
            break;
        case 1:  // a decision: two bright notes up
            Run(t,
                Tone{.wave = Wave::Square,
                     .dur = 0.09f,
                     .decay = 0.06f,
                     .release = 0.02f,
                     .gain = 0.18f,
                     .lp0 = 5000},
                {84, 91}, 0.07f);
            Run(t, Tone{.wave = Wave::Sine, .dur = 0.2f, .decay = 0.1f, .release = 0.05f, .gain = 0.25f},
                {96}, 0);
            // Run placed this note at 0; moved to 0.07, it starts together with the second square
            // note (84 at 0, 91 at 0.07). back() is the right tone only because the call above
            // added exactly one.
            t.back().start = 0.07f;
            break;
        case 2:  // cancel: two soft notes down
            Run(t, Tone{.wave = Wave::Triangle, .dur = 0.1f, .decay = 0.06f, .release = 0.03f, .gain = 0.45f},
                {79, 72}, 0.08f);
            break;
        case 3:  // a warning: a buzzing double beep
            Run(t, Tone{.wave = Wave::Square, .dur = 0.11f, .release = 0.02f, .gain = 0.22f, .lp0 = 2500},
                {57, 57}, 0.16f);
            // 63 is six semitones, a tritone, above 57 and sounds at the same times, 0 and 0.16;
            // the clash makes the buzz. Each beep lasts 0.11 s, which leaves 0.05 s of silence
            // between them.
            Run(t, Tone{.wave = Wave::Square, .dur = 0.11f, .release = 0.02f, .gain = 0.15f, .lp0 = 2500},
                {63, 63}, 0.16f);
            break;
        case 4:  // level up: a major arpeggio that rings on
            Run(t, Tone{.wave = Wave::Square, .dur = 0.12f, .decay = 0.08f, .gain = 0.16f, .lp0 = 4000},
                {72, 76, 79, 84}, 0.06f);
            // The arpeggio's notes start at 0, 0.06, 0.12 and 0.18, so 0.24 is the next beat, and
            // the held note and the bell both enter there. A new step above needs both starts
            // changed.
            Run(t,
                Tone{.wave = Wave::Triangle,
                     .start = 0.24f,
                     .dur = 0.6f,
                     .decay = 0.25f,
                     .release = 0.1f,
                     .gain = 0.3f,
                     .vibrato = 0.2f},
                {88}, 0);
            Bell(t, synth::Midi(96), 0.24f, 0.2f, 0.1f);
            break;
        case 5:  // gems: a coin
            Run(t, Tone{.wave = Wave::Square, .dur = 0.08f, .release = 0.01f, .gain = 0.15f, .lp0 = 6000},
                {83}, 0);
            // Five semitones above the first note, and it starts 0.01 s before that one ends, so
            // there is no gap.
            Run(t,
                Tone{.wave = Wave::Square,
                     .start = 0.07f,
                     .dur = 0.35f,
                     .decay = 0.12f,
                     .release = 0.05f,
                     .gain = 0.15f,
                     .lp0 = 6000},
                {88}, 0);
            break;
        case 6:  // target change: a quick zip up
            t.push_back(Sweep(Wave::Triangle, 600, 1500, 0, 0.06f, 0.4f));
            break;
        case 7:  // something found: a sparkle
            Run(t, Tone{.wave = Wave::Sine, .dur = 0.25f, .decay = 0.1f, .release = 0.05f, .gain = 0.35f},
                {79, 83, 86}, 0.05f);
            Bell(t, synth::Midi(98), 0.1f, 0.12f, 0.06f);
            break;
        case 8:  // a rare find: a short fanfare over a held chord
            Run(t, Tone{.wave = Wave::Square, .dur = 0.1f, .decay = 0.1f, .gain = 0.13f, .lp0 = 5000},
                {72, 76, 79, 84, 88}, 0.06f);
            // Five notes 0.06 s apart make 0.3 the next beat, where the chord, the bell and the
            // hiss enter together. The bell runs 3 * 0.25 = 0.75 s, longer than the chord's 0.7 s,
            // and so ends the clip.
            for (float n : {72.0f, 76.0f, 79.0f, 84.0f})
                t.push_back(Tone{.wave = Wave::Saw,
                                 .f0 = synth::Midi(n),
                                 .start = 0.3f,
                                 .dur = 0.7f,
                                 .attack = 0.01f,
                                 .decay = 0.4f,
                                 .release = 0.2f,
                                 .gain = 0.07f,
                                 .vibrato = 0.15f,
                                 .lp0 = 3000,
                                 .lp1 = 1200});
            Bell(t, synth::Midi(100), 0.3f, 0.25f, 0.08f);
            t.push_back(Noise(0.3f, 0.6f, 0.2f, 0.05f, 12000, 8000, 6000));
            break;
        case 9:  // a loss: a falling, muffled groan
            t.push_back(Tone{.wave = Wave::Saw,
                             .f0 = 420,
                             .f1 = 110,
                             .dur = 0.45f,
                             .attack = 0.005f,
                             .decay = 0.3f,
                             .release = 0.08f,
                             .gain = 0.35f,
                             .vibrato = 0.4f,
                             .vibRate = 9,
                             .lp0 = 1800,
                             .lp1 = 400});
            break;
        case 10:  // mission clear, metal struck: a bright bell
            Bell(t, 880, 0, 0.35f, 0.3f);
            // A fifth above the first bell (1320 / 880 = 1.5), 4 ms later and much softer, so it
            // colours the strike more than it adds a second one.
            Bell(t, 1320, 0.004f, 0.25f, 0.12f);
            t.push_back(Noise(0, 0.02f, 0.005f, 0.2f, 9000, 0, 3000));
            break;
        case 11:  // game over: three slow minor notes down and a rumble
            Run(t,
                Tone{.wave = Wave::Triangle,
                     .dur = 0.5f,
                     .attack = 0.02f,
                     .decay = 0.4f,
                     .release = 0.15f,
                     .gain = 0.4f,
                     .vibrato = 0.15f},
                {67, 63, 60}, 0.35f);
            // 0.7 is the start of the third note (2 * 0.35). The rumble lasts 0.8 s against the
            // note's 0.5 s, so it is what the sound fades out on.
            t.push_back(Noise(0.7f, 0.8f, 0.4f, 0.25f, 300));
            t.push_back(Sweep(Wave::Sine, 65, 40, 0.7f, 0.8f, 0.35f, 0.35f));
            break;
        case 12:  // gun: a light pistol
            Gun(t, Wave::Square, 900, 200, 0.09f, 7000, 1);
            break;
        case 13:  // she is hit: a crunch and a low thud, below everything else
            t.push_back(Noise(0, 0.18f, 0.06f, 0.55f, 1400, 500));
            t.push_back(Sweep(Wave::Square, 190, 80, 0, 0.16f, 0.3f, 0.07f));
            t.push_back(Sweep(Wave::Sine, 110, 45, 0, 0.2f, 0.5f, 0.08f));
            break;
        case 14:  // a pick-up: two bubbly blips up
            t.push_back(Sweep(Wave::Sine, 520, 900, 0, 0.06f, 0.4f));
            // Starts exactly where the first blip ends, and drops back from 900 to 780 Hz before
            // it rises, which keeps the two apart to the ear.
            t.push_back(Sweep(Wave::Sine, 780, 1350, 0.06f, 0.07f, 0.4f));
            break;
        case 15:  // the charge gauge climbs: a rising hum and a ping
            t.push_back(Tone{.wave = Wave::Saw,
                             .f0 = 300,
                             .f1 = 620,
                             .dur = 0.16f,
                             .release = 0.03f,
                             .gain = 0.16f,
                             .vibrato = 0.3f,
                             .vibRate = 20,
                             .lp0 = 2500});
            // Comes in 0.01 s before the hum ends at 0.16, so the ping grows out of it.
            Bell(t, 1240, 0.15f, 0.12f, 0.15f);
            break;
        case 16:  // a skill is ready: ding-ding
            Bell(t, synth::Midi(88), 0, 0.15f, 0.2f);
            Bell(t, synth::Midi(95), 0.09f, 0.2f, 0.2f);
            break;
        case 17:  // gun: a rifle, sharper
            Gun(t, Wave::Saw, 1400, 300, 0.07f, 10000, 1.2f);
            break;
        case 18:  // a treasure box: a creak, then sparkle
            t.push_back(Tone{.wave = Wave::Saw,
                             .f0 = 150,
                             .f1 = 95,
                             .dur = 0.2f,
                             .release = 0.03f,
                             .gain = 0.18f,
                             .vibrato = 0.8f,
                             .vibRate = 30,
                             .lp0 = 900});
            Run(t,
                Tone{.wave = Wave::Sine,
                     .start = 0.2f,
                     .dur = 0.3f,
                     .decay = 0.12f,
                     .release = 0.05f,
                     .gain = 0.25f},
                {84, 88, 91, 96}, 0.045f);
            break;
        case 19:  // gun: a shotgun, wide and long
            // Not made with Gun: here the noise lasts 0.3 s and outlives the 0.18 s thump, whereas
            // Gun stops its noise at 60 % of the body.
            t.push_back(Noise(0, 0.3f, 0.09f, 0.6f, 3500, 800));
            t.push_back(Sweep(Wave::Sine, 120, 45, 0, 0.18f, 0.5f, 0.06f));
            break;
        case 20:  // gun / an enemy shot: a laser pew
            t.push_back(Tone{.wave = Wave::Square,
                             .f0 = 1800,
                             .f1 = 280,
                             .dur = 0.15f,
                             .release = 0.03f,
                             .gain = 0.2f,
                             .lp0 = 6000,
                             .lp1 = 1500});
            break;
        case 21:  // gun / an enemy shot: a blaster
            t.push_back(Sweep(Wave::Saw, 1000, 140, 0, 0.13f, 0.25f, 0.05f));
            t.push_back(Noise(0, 0.07f, 0.02f, 0.3f, 5000, 0, 500));
            break;
        case 22:  // gun / an enemy shot: a launcher's thump and whoosh
            t.push_back(Sweep(Wave::Sine, 220, 55, 0, 0.2f, 0.55f, 0.07f));
            // The filter value rises from 800 to 3000, the reverse of the noise in Gun, so the
            // whoosh opens up as it goes.
            t.push_back(Noise(0, 0.3f, 0.12f, 0.2f, 800, 3000, 300));
            break;
        case 23:  // gun / an enemy shot: a buzzing zap
            t.push_back(Tone{.wave = Wave::Pulse,
                             .f0 = 1200,
                             .f1 = 700,
                             .dur = 0.2f,
                             .release = 0.04f,
                             .gain = 0.16f,
                             .vibrato = 2,
                             .vibRate = 45,
                             .lp0 = 5000});
            break;
        case 24:  // reload: click, slide, clack
            t.push_back(Noise(0, 0.02f, 0.004f, 0.5f, 9000, 0, 2500));
            // The slide spans 0.04 to 0.11, between a click that ends at 0.02 and a clack that
            // starts at 0.13; the two silences of 0.02 s keep the three sounds distinct.
            t.push_back(Noise(0.04f, 0.07f, 0.03f, 0.12f, 4000, 2000, 1500));
            t.push_back(Noise(0.13f, 0.025f, 0.005f, 0.55f, 7000, 0, 1200));
            t.push_back(Sweep(Wave::Square, 700, 650, 0.13f, 0.02f, 0.12f));
            break;
        case 25:  // an enemy's claw: a swish
            t.push_back(Noise(0, 0.2f, 0, 0.5f, 5000, 900, 700));
            break;
        case 26:  // an enemy's roar
            t.push_back(Tone{.wave = Wave::Saw,
                             .f0 = 120,
                             .f1 = 85,
                             .dur = 0.5f,
                             .attack = 0.04f,
                             .release = 0.12f,
                             .gain = 0.35f,
                             .vibrato = 1.2f,
                             .vibRate = 11,
                             .lp0 = 900});
            t.push_back(Noise(0, 0.45f, 0, 0.15f, 1200, 0, 200));
            break;
        case 27:  // an enemy charging a beam: rising and wavering
            t.push_back(Tone{.wave = Wave::Sine,
                             .f0 = 200,
                             .f1 = 1300,
                             .dur = 0.35f,
                             .attack = 0.03f,
                             .release = 0.04f,
                             .gain = 0.35f,
                             .tremolo = 0.6f,
                             .tremRate = 25});
            break;
        case 28:  // an enemy calling others: an eerie pair sliding down
            t.push_back(Tone{.wave = Wave::Sine,
                             .f0 = 330,
                             .f1 = 250,
                             .dur = 0.55f,
                             .attack = 0.05f,
                             .release = 0.15f,
                             .gain = 0.3f,
                             .vibrato = 0.3f});
            // This voice lies slightly above the first, 349 against 330 Hz, gliding to 262 against
            // 250, so the pair beats about 19 times a second at first and 12 at the end. Both need
            // the same start and length for that.
            t.push_back(Tone{.wave = Wave::Sine,
                             .f0 = 349,
                             .f1 = 262,
                             .dur = 0.55f,
                             .attack = 0.05f,
                             .release = 0.15f,
                             .gain = 0.3f,
                             .vibrato = 0.3f,
                             .vibRate = 5});
            break;
        case 29:  // an alert: three short beeps
            Run(t, Tone{.wave = Wave::Sine, .dur = 0.05f, .release = 0.01f, .gain = 0.45f}, {83, 83, 83},
                0.085f);
            break;
        case 30:
            Bell(t, synth::Midi(79), 0, 0.3f, 0.25f);
            break;
        case 31:
            t.push_back(Tone{.wave = Wave::Saw,
                             .f0 = 110,
                             .dur = 0.3f,
                             .decay = 0.08f,
                             .release = 0.05f,
                             .gain = 0.4f,
                             .lp0 = 2000,
                             .lp1 = 200});
            break;
        case 32:
            t.push_back(Sweep(Wave::Sine, 300, 900, 0, 0.18f, 0.45f));
            break;
        case 33:
            t.push_back(Noise(0, 0.25f, 0.08f, 0.3f, 2500, 0, 600));
            break;
        case 34:  // upgrade failed: a buzz falling on a tritone
            // 60 down to 54 is six semitones, and the step equals the duration, 0.16, so the
            // second note follows without a pause.
            Run(t,
                Tone{.wave = Wave::Square,
                     .dur = 0.16f,
                     .release = 0.03f,
                     .gain = 0.2f,
                     .vibrato = 0.5f,
                     .vibRate = 30,
                     .lp0 = 1500},
                {60, 54}, 0.16f);
            break;
        case 35:
            t.push_back(Sweep(Wave::Sine, 900, 300, 0, 0.05f, 0.5f));
            break;
        case 36:  // an enemy bursts: a pop
            t.push_back(Noise(0, 0.25f, 0.06f, 0.5f, 4000, 600));
            t.push_back(Sweep(Wave::Sine, 320, 80, 0, 0.15f, 0.45f, 0.05f));
            break;
        case 37:  // a heavy enemy blows up: longer and lower
            t.push_back(Noise(0, 0.6f, 0.18f, 0.55f, 2500, 250));
            t.push_back(Sweep(Wave::Sine, 150, 35, 0, 0.45f, 0.55f, 0.15f));
            break;
        case 38:  // a poof of smoke (effects from the pools, a flyer's end)
            t.push_back(Noise(0, 0.22f, 0.07f, 0.45f, 3000, 1200, 700));
            t.push_back(Sweep(Wave::Sine, 1800, 2200, 0, 0.03f, 0.2f));
            break;
        case 39:  // a parry, a shielded enemy's end: a ringing clang
            Bell(t, 1480, 0, 0.12f, 0.25f);
            Bell(t, 2310, 0.002f, 0.08f, 0.1f);
            t.push_back(Noise(0, 0.03f, 0.008f, 0.4f, 10000, 0, 2000));
            break;
        case 40:  // absorbed while invincible: a glassy bwong
            t.push_back(Tone{.wave = Wave::Sine,
                             .f0 = 500,
                             .f1 = 700,
                             .dur = 0.3f,
                             .attack = 0.005f,
                             .decay = 0.12f,
                             .release = 0.05f,
                             .gain = 0.4f,
                             .tremolo = 0.4f,
                             .tremRate = 18});
            t.push_back(
                Tone{.wave = Wave::Sine, .f0 = 1500, .f1 = 2100, .dur = 0.2f, .decay = 0.06f, .gain = 0.15f});
            break;
        case 41:  // a draw starts: a rising shimmer
            Run(t,
                Tone{.wave = Wave::Saw,
                     .dur = 0.09f,
                     .decay = 0.06f,
                     .release = 0.02f,
                     .gain = 0.1f,
                     .lp0 = 4000},
                {60, 64, 67, 72, 76, 79, 84}, 0.045f);
            t.push_back(Noise(0, 0.35f, 0, 0.05f, 12000, 0, 5000));
            break;
        case 42:  // the draw's second stage: a swell into a chord
            // The swell rises for 0.45 s and fades in the remaining 0.05 s, so it ends just as the
            // chord starts at 0.5. Change its length and the chord's start together.
            t.push_back(Tone{.wave = Wave::Noise,
                             .dur = 0.5f,
                             .attack = 0.45f,
                             .release = 0.05f,
                             .gain = 0.2f,
                             .lp0 = 1500,
                             .lp1 = 9000,
                             .hp = 400});
            for (float n : {67.0f, 71.0f, 74.0f, 79.0f})
                t.push_back(Tone{.wave = Wave::Square,
                                 .f0 = synth::Midi(n),
                                 .start = 0.5f,
                                 .dur = 0.6f,
                                 .attack = 0.005f,
                                 .decay = 0.3f,
                                 .release = 0.15f,
                                 .gain = 0.07f,
                                 .lp0 = 4000});
            break;
        case 43:  // a shot on her shield: tink and fizz
            t.push_back(Sweep(Wave::Sine, 2100, 1900, 0, 0.12f, 0.35f, 0.04f));
            t.push_back(Noise(0, 0.08f, 0.02f, 0.25f, 12000, 0, 4000));
            break;
        case 44:  // an air hike: a whoosh up
            t.push_back(Noise(0, 0.25f, 0, 0.4f, 500, 3000, 300));
            t.push_back(Sweep(Wave::Sine, 400, 820, 0, 0.2f, 0.25f));
            break;
        case 45:
            t.push_back(Noise(0, 0.015f, 0.004f, 0.4f, 8000, 0, 3000));
            break;
        case 46:  // healing: a warm rising arpeggio
            Run(t,
                Tone{.wave = Wave::Sine,
                     .dur = 0.35f,
                     .attack = 0.01f,
                     .decay = 0.2f,
                     .release = 0.08f,
                     .gain = 0.3f,
                     .vibrato = 0.15f},
                {72, 76, 81, 84}, 0.07f);
            t.push_back(Noise(0.1f, 0.4f, 0.15f, 0.04f, 12000, 0, 6000));
            break;
        case 47:  // a near miss: something rushing past, and a ping
            t.push_back(Noise(0, 0.16f, 0, 0.45f, 5000, 700, 500));
            t.push_back(Sweep(Wave::Sine, 1800, 1750, 0.02f, 0.12f, 0.2f, 0.04f));
            break;
        case 48:
            t.push_back(Sweep(Wave::Sine, 220, 180, 0, 0.12f, 0.5f, 0.05f));
            break;
        case 49:  // the emergency alarm: a two-tone siren (repeats every 2.15 s)
            // Even steps are 880 Hz and odd ones 620. Each lasts 0.3 s, the distance between two
            // starts, so the four join into 1.2 s of sound, well inside the 2.15 s period.
            for (int i = 0; i < 4; ++i)
                t.push_back(Tone{.wave = Wave::Square,
                                 .f0 = i % 2 ? 620.0f : 880.0f,
                                 .start = i * 0.3f,
                                 .dur = 0.3f,
                                 .attack = 0.005f,
                                 .release = 0.02f,
                                 .gain = 0.16f,
                                 .lp0 = 3000});
            break;
        case 50:  // guard: a solid block
            t.push_back(Sweep(Wave::Sine, 160, 100, 0, 0.15f, 0.55f, 0.05f));
            Bell(t, 900, 0, 0.06f, 0.18f);
            t.push_back(Noise(0, 0.03f, 0.01f, 0.3f, 5000));
            break;
        case 51:  // an emergency failed: a long fall and a low gong
            t.push_back(Tone{.wave = Wave::Square,
                             .f0 = 880,
                             .f1 = 220,
                             .dur = 0.9f,
                             .attack = 0.01f,
                             .release = 0.2f,
                             .gain = 0.12f,
                             .lp0 = 2500,
                             .lp1 = 600});
            // The gong enters while the fall still has 0.3 s to go. Three decays would be 1.8 s,
            // but Bell stops at 1.2, so it ends 1.8 s into the clip.
            Bell(t, 110, 0.6f, 0.6f, 0.3f);
            break;
        // An id without a recipe returns an empty list, which Effect turns into a clip of 0.01 s
        // without a warning.
        default:
            break;
    }
    return t;
}

// The tone that ends last need not be the last in the list: in the rifle it is the punch, giving
// 0.08 + 0.01 = 0.09 s. An empty list gives 0.01 s, so the length is never zero.
float Length(const Tones& t) {
    float end = 0;
    for (const Tone& x : t)
        end = std::max(end, x.start + x.dur);
    return end + 0.01f;
}

// Effects and background music have one slot per id, so a clip once made stays. Battle music has a
// single slot, and battleIndex names the track in it, -1 for none; the two must change together.
struct Cache {
    std::array<ClipRef, SoundBank::kEffectCount> effects;
    std::array<ClipRef, SoundBank::kBGMCount> bgm;
    ClipRef battle;  // the last battle track made
    int battleIndex = -1;
    std::vector<int> reported;
};

// The cache is built on the first call, not at program start, so it does not depend on the order
// in which other statics are set up.
Cache& TheCache() {
    static Cache c;
    return c;
}

// True the first time an id is seen and false afterwards, so a bad request repeated every frame
// logs one line. One list serves all kinds, which is why BGM adds 1000 and Track 2000: a wrong 99
// is stored as 99, 1099 or 2099, and each kind gets its own warning.
bool FirstReport(int id) {
    auto& r = TheCache().reported;
    if (std::find(r.begin(), r.end(), id) != r.end()) return false;
    r.push_back(id);
    return true;
}

}  // namespace

ClipRef SoundBank::Effect(int id) {
    if (id < 0 || id >= kEffectCount) {
        if (FirstReport(id))
            LogWarn("sound effect {} is not one of the {} effects: not played", id, kEffectCount);
        return nullptr;
    }
    // A reference to the slot itself, so the assignment below fills the cache.
    ClipRef& c = TheCache().effects[std::size_t(id)];
    if (c) return c;
    Tones tones = Recipe(id);
    // Must be measured before tones is moved into the callback, since the list cannot be relied on
    // after that. The pistol's 0.10 s comes to a tenth of kRate.
    auto frames = int(std::lround(Length(tones) * synth::kRate));
    c = AudioClip::CreateDeferred("SE" + std::to_string(id), 1, synth::kRate, frames,
                                  [id, tones = std::move(tones), frames](std::vector<float>& out) {
                                      // The callback holds its own id, tones and frames, so it
                                      // does not need this call's locals if it runs after Effect
                                      // has returned. The buffer uses the same frame count that
                                      // was announced for the clip.
                                      synth::Buffer b = synth::MakeBufferFrames(frames, 1, false);
                                      // The seed depends on the id alone, so an effect starts from
                                      // the same random state whenever it is made, also after
                                      // Clear, while different ids get different seeds.
                                      synth::Rng rng(0x51ed0000u + std::uint32_t(id) * 7919u);
                                      for (const Tone& t : tones)
                                          synth::AddTone(b, t, rng);
                                      // Comes after the loop because the level depends on the sum
                                      // of all the tones.
                                      synth::Normalize(b, 0.5f);
                                      out = std::move(b.data);
                                  });
    return c;
}

ClipRef SoundBank::Tick(bool accent) {
    // These two clips live outside TheCache, so Clear does not drop them.
    static ClipRef made[2];
    ClipRef& c = made[accent ? 1 : 0];
    if (c) return c;
    const float f = accent ? 1760.0f : 1320.0f;
    // A twentieth of a second, 0.05 s, leaves 5 ms after the 0.045 s tone; a longer tone needs
    // more frames.
    const int frames = synth::kRate / 20;
    c = AudioClip::CreateDeferred(accent ? "Blip" : "Blop", 1, synth::kRate, frames,
                                  [f, frames](std::vector<float>& out) {
                                      synth::Buffer b = synth::MakeBufferFrames(frames, 1, false);
                                      synth::Rng rng(77);
                                      synth::AddTone(b,
                                                     Tone{.wave = Wave::Sine,
                                                          .f0 = f,
                                                          .dur = 0.045f,
                                                          .attack = 0.001f,
                                                          .decay = 0.012f,
                                                          .release = 0.01f,
                                                          .gain = 0.4f},
                                                     rng);
                                      out = std::move(b.data);
                                  });
    return c;
}

ClipRef SoundBank::BGM(int type) {
    if (type < 0 || type >= kBGMCount) {
        if (FirstReport(1000 + type))
            LogWarn("background music {} is not one of the {} clips", type, kBGMCount);
        return nullptr;
    }
    ClipRef& c = TheCache().bgm[std::size_t(type)];
    // Made on the first request and kept until Clear. A null result is not remembered, so the next
    // request would try again.
    if (!c) c = music::MakeBGM(type);
    return c;
}

int SoundBank::BattleTrackCount() {
    return music::BattleTrackCount();
}

const BattleTrack& SoundBank::Track(int index) {
    if (index < 0 || index >= BattleTrackCount()) {
        if (FirstReport(2000 + index))
            LogWarn("battle track {} is not one of the {} tracks: track 0", index, BattleTrackCount());
        // The function returns a reference and has no null to give, so it falls back to a real
        // track; this needs at least one track to exist.
        index = 0;
    }
    return music::Track(index);
}

ClipRef SoundBank::BattleMusic(int index) {
    if (index < 0 || index >= BattleTrackCount()) {
        // Called just for its warning, and the result is dropped. Track corrects only its own copy
        // of index, so it has to be set to 0 here as well.
        Track(index);
        index = 0;
    }
    Cache& c = TheCache();
    // One battle clip is kept at a time: asking for tracks 0, 1, 0 makes three clips, asking for 0
    // twice makes one. The second test covers a slot that holds no clip although the index
    // matches.
    if (c.battleIndex != index || !c.battle) {
        c.battle = music::MakeBattle(index);
        c.battleIndex = index;
    }
    return c.battle;
}

// Drops clips only. The list of reported ids stays, so old warnings do not come again, and the
// next request for a sound makes its clip anew.
void SoundBank::Clear() {
    Cache& c = TheCache();
    c.effects = {};
    c.bgm = {};
    c.battle = nullptr;
    c.battleIndex = -1;
}

}  // namespace lanehop
