/*
 * Composes the game's background and battle music from a seed and a small set of style settings. A
 * track or music index picks a Style, which a Composer turns bar by bar into drums, bass, chords,
 * arpeggio and lead, mixed into a float buffer that Master then levels and converts to 16-bit
 * samples. Battle loops are rendered a range at a time on request, background loops in one go, and
 * both take the same path through RenderFrames. The functions that make clips only set up
 * callbacks, so composing happens later and may run on another thread. Anything random comes from
 * the style's seed, which lets separately rendered stretches of one score fit together.
 */
#include "services/SoundBankMusic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "services/Synth.h"

namespace lanehop::music {

using synth::Buffer;
using synth::Tone;
using synth::Wave;

namespace {

// The full recipe of a piece. The numbers in drums, bass and lead are used directly as indexes
// into kPatterns, kBass and kRhythm without a check, so a new value needs a new table row first:
// drums and bass run 0 to 3, lead 0 to 2.
struct Style {
    int bpm = 120;
    int bars = 32;
    int root = 48;  // MIDI note of the key's tonic, octave 3
    bool minor = false;
    // Degrees count from 0, so {0, 4, 5, 3} is the familiar I, V, vi, IV. Bar 6 takes entry 6 % 4
    // = 2, the chord on degree 5.
    std::array<int, 4> prog{0, 4, 5, 3};  // scale degree of each bar's chord, repeating
    int drums = 0;                        // 0 four on the floor, 1 backbeat, 2 broken, 3 half time
    int bass = 0;                         // 0 eighths, 1 octaves, 2 syncopated, 3 long notes
    int chords = 0;                       // 0 pad, 1 offbeat stabs, 2 both
    int lead = 1;                         // density 0 … 2
    Wave leadWave = Wave::Square;
    bool arp = false;
    // Cut-off of the low-pass filter on the held chords; a lower figure makes them darker. The
    // intro swell uses 70 % of it, so the default 2200 becomes 1540 there.
    float padLp = 2200;
    // Feeds both the generator handed to the tones and the one that draws the melody, so changing
    // it gives the piece another tune.
    std::uint32_t seed = 1;
};

// Tempo and length of the battle tracks, by track index; the float units are laid one beat apart
// on these figures, so a track's clip is exactly `bars` bars long.
constexpr std::array<BattleTrack, 11> kTracks = {{
    {120, 32, 1},
    {124, 32, 1},
    {128, 32, 2},
    {132, 32, 2},
    {136, 32, 3},
    {140, 32, 3},
    {145, 36, 4},
    {150, 36, 4},
    {155, 36, 5},
    {160, 40, 5},
    {170, 40, 5},
}};

// A mood per track: the easy first areas bright and major, the late ones and the bosses driven and minor.
Style BattleStyle(int i) {
    // Tempo and bar count are copied from kTracks, not repeated in the cases below, so the music
    // cannot drift from the figures that Track() hands out. The index is not checked here and must
    // be 0 to 10.
    const BattleTrack& t = kTracks[std::size_t(i)];
    Style s;
    s.bpm = t.BPM;
    s.bars = t.bars;
    // A different seed for each track, so two tracks with the same chords still get their own
    // melody: track 2 gets 101 + 2 * 37 = 175.
    s.seed = 101 + std::uint32_t(i) * 37;
    // A case sets only what differs from the defaults in Style. Case 4, for example, names no lead
    // settings and so plays a square-wave lead at density 1.
    switch (i) {
        case 0:
            s.root = 48, s.prog = {0, 4, 5, 3}, s.drums = 0, s.bass = 0, s.chords = 0, s.lead = 0;
            break;
        case 1:
            s.root = 43, s.prog = {0, 3, 5, 4}, s.drums = 1, s.bass = 1, s.chords = 0, s.lead = 1,
            s.leadWave = Wave::Triangle, s.arp = true;
            break;
        case 2:
            s.root = 45, s.minor = true, s.prog = {0, 5, 2, 6}, s.drums = 0, s.bass = 2, s.chords = 1,
            s.leadWave = Wave::Saw;
            break;
        case 3:
            s.root = 50, s.prog = {0, 5, 3, 4}, s.drums = 2, s.bass = 0, s.chords = 0,
            s.leadWave = Wave::Pulse;
            break;
        case 4:
            s.root = 40, s.minor = true, s.prog = {0, 3, 5, 4}, s.drums = 0, s.bass = 1, s.chords = 2;
            break;
        case 5:
            s.root = 41, s.prog = {3, 4, 2, 5}, s.drums = 2, s.bass = 2, s.chords = 1, s.leadWave = Wave::Saw,
            s.arp = true;
            break;
        case 6:
            s.root = 47, s.minor = true, s.prog = {0, 6, 5, 6}, s.drums = 0, s.bass = 0, s.chords = 1,
            s.lead = 2;
            break;
        case 7:
            s.root = 48, s.minor = true, s.prog = {0, 5, 6, 0}, s.drums = 2, s.bass = 1, s.chords = 2,
            s.leadWave = Wave::Pulse, s.lead = 2;
            break;
        case 8:
            s.root = 42, s.minor = true, s.prog = {0, 5, 2, 6}, s.drums = 0, s.bass = 2, s.chords = 1,
            s.leadWave = Wave::Saw, s.lead = 2, s.arp = true;
            break;
        case 9:
            s.root = 50, s.minor = true, s.prog = {0, 3, 6, 5}, s.drums = 2, s.bass = 0, s.chords = 2,
            s.lead = 2;
            break;
        // Index 10, the last entry of kTracks. A track added to the table without a case of its
        // own would also land here and differ only in tempo, length and seed.
        default:
            s.root = 40, s.minor = true, s.prog = {0, 5, 3, 4}, s.drums = 0, s.bass = 1, s.chords = 1,
            s.leadWave = Wave::Saw, s.lead = 2, s.arp = true;
            break;
    }
    return s;
}

// 0 home, 1 the final story, 2 the opening, 3 the ending.
Style BGMStyle(int type) {
    Style s;
    // Sixteen bars reach only the first two sections of Composer::Bar, so these loops never come
    // to the section that drops the lead. At 100 BPM the loop lasts 16 * 4 * 60 / 100 = 38.4
    // seconds.
    s.bars = 16;
    s.seed = 7001 + std::uint32_t(type) * 13;
    switch (type) {
        case 0:
            s.bpm = 100, s.root = 41, s.prog = {0, 5, 3, 4}, s.drums = 1, s.bass = 1, s.chords = 0,
            s.lead = 1, s.leadWave = Wave::Triangle;
            break;
        case 1:
            s.bpm = 72, s.root = 38, s.minor = true, s.prog = {0, 5, 3, 4}, s.drums = 3, s.bass = 3,
            s.chords = 0, s.lead = 0, s.leadWave = Wave::Sine, s.padLp = 900;
            break;
        case 2:
            s.bpm = 90, s.root = 40, s.minor = true, s.prog = {0, 6, 5, 4}, s.drums = 3, s.bass = 3,
            s.chords = 0, s.lead = 0, s.leadWave = Wave::Sine, s.arp = true, s.padLp = 1400;
            break;
        // Takes type 3 and also any number without a case, so an unknown type still yields a
        // playable style.
        default:
            s.bpm = 84, s.root = 43, s.prog = {0, 4, 5, 3}, s.drums = 1, s.bass = 3, s.chords = 0, s.lead = 1,
            s.leadWave = Wave::Triangle, s.arp = true;
            break;
    }
    return s;
}

// The drum kit, made once.
struct Kit {
    std::vector<float> kick, snare, hat, open, rim;
};

// Mixes the tones of one drum sound into a single buffer. They share one generator started from a
// fixed seed, so the kit comes out the same on every run. Give seconds at least the longest tone's
// duration, as the calls below do.
std::vector<float> Shot(std::initializer_list<Tone> tones, float seconds, std::uint32_t seed) {
    Buffer b = synth::MakeBuffer(seconds, 1, false);
    synth::Rng rng(seed);
    for (const Tone& t : tones)
        synth::AddTone(b, t, rng);
    // The vector is a member of a local object, which the language does not move from by itself on
    // return; without std::move the samples would be copied.
    return std::move(b.data);
}

// The music may be made on the audio worker thread while the program exits: what it reads is never
// destroyed.
const Kit& Drums() {
    // A function-local static is initialised once even when two threads arrive together, so
    // whichever thread needs the drums first builds them while the other waits.
    static const Kit& k = *new Kit([] {
        Kit kit;
        // The sine falls from 160 to 42 Hz for the thump, and 6 ms of noise on top give the click
        // of the attack.
        kit.kick = Shot({Tone{.wave = Wave::Sine,
                              .f0 = 160,
                              .f1 = 42,
                              .dur = 0.32f,
                              .attack = 0.001f,
                              .decay = 0.13f,
                              .release = 0.04f,
                              .gain = 1.0f},
                         Tone{.wave = Wave::Noise,
                              .dur = 0.006f,
                              .attack = 0.0005f,
                              .release = 0.003f,
                              .gain = 0.3f,
                              .lp0 = 5000}},
                        0.33f, 11);
        // Filtered noise makes the rattle and a short triangle tone the body of the drum; the tone
        // ends halfway through the noise.
        kit.snare = Shot({Tone{.wave = Wave::Noise,
                               .dur = 0.2f,
                               .attack = 0.001f,
                               .decay = 0.07f,
                               .release = 0.03f,
                               .gain = 0.8f,
                               .lp0 = 8000,
                               .hp = 900},
                          Tone{.wave = Wave::Triangle,
                               .f0 = 200,
                               .f1 = 160,
                               .dur = 0.1f,
                               .attack = 0.001f,
                               .decay = 0.04f,
                               .gain = 0.5f}},
                         0.21f, 12);
        kit.hat = Shot({Tone{.wave = Wave::Noise,
                             .dur = 0.05f,
                             .attack = 0.0005f,
                             .decay = 0.013f,
                             .release = 0.01f,
                             .gain = 0.7f,
                             .hp = 7000}},
                       0.05f, 13);
        // Much the same noise as the closed hat, but with a decay of 100 ms instead of 13 ms,
        // which is what makes it ring.
        kit.open = Shot({Tone{.wave = Wave::Noise,
                              .dur = 0.3f,
                              .attack = 0.001f,
                              .decay = 0.1f,
                              .release = 0.05f,
                              .gain = 0.6f,
                              .hp = 6500}},
                        0.3f, 14);
        kit.rim = Shot({Tone{.wave = Wave::Square,
                             .f0 = 820,
                             .dur = 0.03f,
                             .attack = 0.0005f,
                             .decay = 0.008f,
                             .gain = 0.5f,
                             .lp0 = 4000},
                        Tone{.wave = Wave::Noise,
                             .dur = 0.02f,
                             .attack = 0.0005f,
                             .decay = 0.005f,
                             .gain = 0.4f,
                             .hp = 2000}},
                       0.04f, 15);
        return kit;
    }());
    return k;
}

// One bar is sixteen steps; 'x' a hit, 'o' a softer one.
struct DrumPattern {
    const char* kick;
    const char* snare;
    const char* hat;
    const char* open;
    const char* rim;
};

// The row number is Style::drums. Each string must hold sixteen characters, because DrumsBar reads
// positions 0 to 15 without looking at the length; a character other than 'x' or 'o' is silence.
constexpr DrumPattern kPatterns[] = {
    {"x...x...x...x...", "....x.......x...", "o.o.o.o.o.o.o.o.", "..x...x...x...x.", "................"},
    {"x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", "..............x.", "................"},
    {"x.....x.x.......", "....x.......x..o", "xoxoxoxoxoxoxoxo", "......x.........", "................"},
    {"x.......x.......", "........x.......", "x...x...x...x...", "................", "....x.......x..."},
};

// Writes the notes of one style into one buffer. It keeps references to both, so the style and the
// buffer must outlive it. Positions are given in beats from the start of the piece and turned into
// time only when a note is placed.
class Composer {
public:
    Composer(const Style& s, Buffer& out) : s_(s), out_(out), rng_(s.seed) {}

    double spb() const { return 60.0 / s_.bpm; }
    // Rounds from the absolute beat position, not from the previous hit, so rounding errors do not
    // add up over a long track.
    std::int64_t Frame(double beats) const { return std::llround(beats * spb() * synth::kRate); }

    // Bar `bar` of the piece placed at beat `at` of the buffers. A bar sounds the same wherever it
    // is placed, which is what lets an intro end on the loop's last bar and join it seamlessly.
    void Bar(int bar, double at, bool intro = false) {
        // Sections last eight bars and start over after 32, so bars 32 to 39 of a 40-bar track are
        // section A again. Bar 13 is in section 13 / 8 = 1 and plays the chord prog[1].
        const int section = (bar / 8) % 4;  // A, B, A, and a lighter C
        const bool last = bar == s_.bars - 1;
        const int chord = s_.prog[std::size_t(bar % 4)];
        if (!intro) DrumsBar(at, section, last);
        BassBar(at, chord);
        ChordsBar(at, chord);
        // In section 3 the arpeggio plays even for styles that do not ask for it, taking the place
        // of the lead that the next line leaves out of that section in the longer pieces.
        if (s_.arp || section == 3) ArpBar(at, chord, bar);
        if (section != 3 || s_.bars <= 16) LeadBar(at, chord, bar, section);
    }

    // The intro's own bar: the last chord held, a swell rising into the piece.
    void IntroSwell(double at, double beats) {
        // The fourth chord is also the chord of the last bar as long as the bar count is a
        // multiple of 4, as in all the styles here. With another count the swell would hold a
        // different chord from the bar that follows it.
        const int chord = s_.prog[3];
        for (int k = 0; k < 3; ++k) {
            float n = float(s_.root + 12 + Note(chord + 2 * k));
            Pad(n, at, beats, s_.padLp * 0.7f);
        }
        // Noise that takes 90 % of its length to reach full level while its filter opens from 800
        // to 8000, so the rise peaks just before the next bar. Four beats at 100 BPM last 2.4
        // seconds, 2.16 of them rising.
        AddTone(out_, Tone{.wave = Wave::Noise,
                           .start = Sec(at),
                           .dur = float(beats * spb()),
                           .attack = float(beats * spb() * 0.9),
                           .release = 0.05f,
                           .gain = 0.05f,
                           .lp0 = 800,
                           .lp1 = 8000,
                           .hp = 300});
    }

private:
    float Sec(double beats) const { return float(beats * spb()); }

    // Semitones above the tonic of a scale degree (degrees above 6 climb octaves).
    int Note(int degree) const {
        static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
        static constexpr int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
        // Plain integer division rounds towards zero, so negative degrees need their own formula
        // to keep d within 0 to 6. Degree -1 gives octave -1 and d = 6, a step below the tonic;
        // degree 9 gives octave 1 and d = 2, which is 16 semitones in major and 15 in minor.
        int oct = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
        int d = degree - oct * 7;
        return oct * 12 + (s_.minor ? kMinor[d] : kMajor[d]);
    }

    void AddTone(Buffer& b, const Tone& t) { synth::AddTone(b, t, rng_); }

    void DrumsBar(double at, int section, bool last) {
        const Kit& kit = Drums();
        const DrumPattern& p = kPatterns[s_.drums];
        for (int i = 0; i < 16; ++i) {
            // A step is a quarter of a beat, so step 6 falls one and a half beats into the bar.
            std::int64_t f = Frame(at + i / 4.0);
            auto hit = [&](const char* row, const std::vector<float>& smp, float gain, float pan) {
                if (row[i] == 'x') synth::AddSample(out_, smp, f, gain, pan);
                if (row[i] == 'o') synth::AddSample(out_, smp, f, gain * 0.55f, pan);
            };
            hit(p.kick, kit.kick, 0.85f, 0);
            hit(p.snare, kit.snare, 0.5f, 0.05f);
            hit(p.hat, kit.hat, section == 3 ? 0.1f : 0.16f, 0.35f);
            hit(p.open, kit.open, 0.12f, -0.3f);
            hit(p.rim, kit.rim, 0.22f, -0.15f);
            // The turn of the loop: a short snare run into the first bar.
            if (last && i >= 13) synth::AddSample(out_, kit.snare, f, 0.2f + 0.1f * float(i - 13), 0.05f);
        }
    }

    void BassBar(double at, int chord) {
        // The bass sits an octave below the key's tonic. With root 48 and the chord on degree 4 it
        // plays 48 - 12 + 7 = 43.
        const int root = s_.root - 12 + Note(chord) % 12;
        struct Hit {
            int step;
            double beats;
            int octave;
        };
        // The row number is Style::bass; each hit gives its step, its length in beats and how many
        // octaves to raise it. The table lives on the heap and is never freed, for the same reason
        // as the drum kit.
        static const auto& kBass = *new std::vector<std::vector<Hit>>{
            {{0, 0.45, 0},
             {2, 0.45, 0},
             {4, 0.45, 0},
             {6, 0.45, 0},
             {8, 0.45, 0},
             {10, 0.45, 0},
             {12, 0.45, 0},
             {14, 0.45, 0}},
            {{0, 0.45, 0},
             {2, 0.4, 1},
             {4, 0.45, 0},
             {6, 0.4, 1},
             {8, 0.45, 0},
             {10, 0.4, 1},
             {12, 0.45, 0},
             {14, 0.4, 1}},
            {{0, 0.7, 0}, {3, 0.45, 0}, {6, 0.45, 1}, {8, 0.7, 0}, {11, 0.45, 0}, {14, 0.45, 1}},
            {{0, 1.9, 0}, {8, 1.9, 0}},
        };
        for (const Hit& h : kBass[std::size_t(s_.bass)]) {
            float f = synth::Midi(float(root + 12 * h.octave));
            float start = Sec(at + h.step / 4.0);
            float dur = Sec(h.beats);
            AddTone(out_, Tone{.wave = Wave::Saw,
                               .f0 = f,
                               .start = start,
                               .dur = dur,
                               .attack = 0.003f,
                               .decay = s_.bass == 3 ? 0.8f : 0.3f,
                               .release = 0.03f,
                               .gain = 0.2f,
                               .lp0 = 1400,
                               .lp1 = 280});
            // A plain sine on the same note carries the low end, which stays steady while the
            // filter on the saw above closes from 1400 to 280.
            AddTone(out_, Tone{.wave = Wave::Sine,
                               .f0 = f,
                               .start = start,
                               .dur = dur,
                               .attack = 0.004f,
                               .release = 0.03f,
                               .gain = 0.22f});
        }
    }

    // Plays a note as two saws, one on each side and detuned in opposite directions. The extra
    // 0.12 seconds let a chord fade under the start of the next one, so there is no gap at the bar
    // line.
    void Pad(float note, double at, double beats, float lp) {
        float f = synth::Midi(note);
        for (float side : {-1.0f, 1.0f})
            AddTone(out_, Tone{.wave = Wave::Saw,
                               .f0 = f,
                               .start = Sec(at),
                               .dur = Sec(beats) + 0.12f,
                               .attack = 0.08f,
                               .release = 0.15f,
                               .gain = 0.021f,  // hard left and right: the pair is the width
                               .lp0 = lp,
                               .pan = side,
                               .detune = side * 8});
    }

    void ChordsBar(double at, int chord) {
        const int base = s_.root + 12;
        // A triad built by stacking every other scale degree. With root 48 in major, degree 4
        // gives offsets 7, 11 and 14, so the notes are 67, 71 and 74.
        const int tones[] = {Note(chord), Note(chord + 2), Note(chord + 4)};
        if (s_.chords != 1)
            for (int t : tones)
                Pad(float(base + t), at, 4, s_.padLp);
        // The steps lie halfway between the beats, so the short stabs answer a kick that falls on
        // the beat. Style 2 gets them in addition to the pad, style 1 instead of it.
        if (s_.chords >= 1)
            for (int step : {2, 6, 10, 14})
                for (int t : tones)
                    AddTone(out_, Tone{.wave = Wave::Square,
                                       .f0 = synth::Midi(float(base + t)),
                                       .start = Sec(at + step / 4.0),
                                       .dur = Sec(0.2),
                                       .attack = 0.002f,
                                       .decay = 0.06f,
                                       .release = 0.02f,
                                       .gain = 0.028f,
                                       .lp0 = 2600,
                                       .pan = 0.2f});
    }

    void ArpBar(double at, int chord, int bar) {
        const int base = s_.root + 24;
        const int order[] = {0, 2, 4, 7, 4, 2, 0, 2, 4, 7, 9, 7, 4, 2, 4, 7};
        for (int i = 0; i < 16; ++i) {
            // Adding the bar number shifts the figure by one step in each bar, so a repeated chord
            // does not bring back the identical run: step 0 reads entry 0 in bar 0 and entry 1 in
            // bar 1.
            int n = base + Note(chord + order[(i + bar) % 16] % 7) + (order[i] >= 7 ? 12 : 0);
            AddTone(out_, Tone{.wave = Wave::Triangle,
                               .f0 = synth::Midi(float(n)),
                               .start = Sec(at + i / 4.0),
                               .dur = Sec(0.23),
                               .attack = 0.002f,
                               .decay = 0.07f,
                               .release = 0.02f,
                               .gain = 0.05f,
                               .pan = i % 2 ? 0.45f : -0.45f});
        }
    }

    // The melody: a phrase per section kind, the same every time that section comes round.
    void LeadBar(double at, int chord, int bar, int section) {
        static const auto& kRhythm = *new std::vector<std::vector<int>>{
            {0, 6, 8},
            {0, 3, 6, 8, 10, 12},
            {0, 2, 3, 6, 8, 10, 11, 12, 14},
        };
        const std::vector<int>& steps = kRhythm[std::size_t(s_.lead)];
        // The melody has its own generator, seeded from the section kind and the place in the
        // four-bar phrase, and does not depend on what was composed before. That is why the last
        // bar has the same tune in the intro as in the loop, and why a phrase repeats within its
        // section.
        synth::Rng r(s_.seed * 977u + std::uint32_t(section % 2) * 131u + std::uint32_t(bar % 4) * 17u);
        int degree = 7 + chord % 7;
        const int base = s_.root + 12;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            int step = steps[k];
            // The note length is measured to the next step of the rhythm even if that step turns
            // out to be a rest, so rests are heard as silence. From step 0 to step 6 a note lasts
            // 6 / 4 * 0.9 = 1.35 beats.
            int next = k + 1 < steps.size() ? steps[k + 1] : 16;
            // The first step of a bar is never dropped. The random number is drawn before k is
            // tested, so reordering the two conditions would change every melody.
            if (r.Uniform() < 0.15f && k > 0) continue;  // a rest now and then
            degree += r.Below(5) - 2;
            // The tune wanders by up to two degrees a note; the limits keep it from drifting out
            // of its range of a little over an octave.
            degree = std::clamp(degree, 5, 14);
            // Strong steps land on a chord tone.
            if (step % 8 == 0) {
                // The distance above the chord's root, brought into 0 to 6 even when the
                // difference is negative. Even distances stay; 1 drops to the root, 3 rises to 4,
                // the fifth, and 5 rises to 6. This comes after the clamp, so a note can end up
                // one degree outside it.
                int rel = ((degree - chord) % 7 + 7) % 7;
                if (rel % 2) degree += rel == 1 ? -1 : 1;
            }
            // Home is the root of the bar's chord an octave up, not the key's tonic: chord 3 gives
            // degree 10, which is 17 semitones in major. It replaces the degree worked out above.
            if (bar % 4 == 3 && k + 1 == steps.size()) degree = 7 + chord;  // phrases end at home
            float f = synth::Midi(float(base + Note(degree)));
            // The lead goes in with its echo, a dotted eighth apart, from side to side.
            synth::AddToneWithEcho(out_,
                                   Tone{.wave = s_.leadWave,
                                        .f0 = f,
                                        .start = Sec(at + step / 4.0),
                                        .dur = Sec((next - step) / 4.0 * 0.9),
                                        .attack = 0.006f,
                                        .decay = 0.5f,
                                        .release = 0.04f,
                                        .gain = s_.leadWave == Wave::Sine ? 0.16f : 0.085f,
                                        .vibrato = 0.15f,
                                        .vibRate = 5.5f,
                                        .lp0 = 4200},
                                   rng_, spb() * 0.75, 0.35f, 2, true);
        }
    }

    const Style& s_;
    Buffer& out_;
    synth::Rng rng_;
};

// One fixed level for all music (not a peak per clip), so an intro and its loop meet at one level;
// the rare peak is bent under 1 the same way everywhere. Music is kept as 16-bit samples.
void Master(const Buffer& b, std::int16_t* to) {
    // Below the knee the signal is only halved. Above it tanh continues with the same slope and
    // approaches 1 without passing it: an input of 2.0 becomes 1.0 after the gain, then 0.55 +
    // 0.45 * tanh(1), about 0.89. The output pointer needs room for as many samples as the buffer
    // holds.
    constexpr float kGain = 0.5f, kKnee = 0.55f;
    for (float x : b.data) {
        float y = x * kGain;
        float a = std::fabs(y);
        if (a > kKnee) y = std::copysign(kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee)), y);
        *to++ = AudioClip::ToPcm16(y);
    }
}

// Music is made a few seconds at a time, every piece hearing the whole score and keeping what falls
// in it: a piece's float buffer is all the room making it takes. A battle track is made so, piece by
// piece, as it plays.
constexpr std::int64_t kPieceFrames = std::int64_t(1) << 17;  // 2.7 s

// Frames [first, first + count) of a loop `frames` long.
std::vector<std::int16_t> RenderFrames(const Style& s, std::int64_t frames, std::int64_t first,
                                       std::int64_t count) {
    // Cuts the request at the end of the loop; one that starts at or past the end gives an empty
    // result instead of running on.
    count = std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(frames - first, 0));
    std::vector<std::int16_t> out(std::size_t(count) * 2);
    for (std::int64_t at = first; at < first + count; at += kPieceFrames) {
        // Each piece gets a new Composer and so starts its generator from the same seed, and it is
        // given all the bars, because a note that starts before the piece may still sound in it.
        Buffer piece = synth::MakeWindow(at, std::min(kPieceFrames, first + count - at), frames, 2, true);
        Composer c(s, piece);
        for (int bar = 0; bar < s.bars; ++bar)
            c.Bar(bar, bar * 4.0);
        // Samples are interleaved in pairs, so frame offsets are doubled to find the place in the
        // output.
        Master(piece, out.data() + 2 * (at - first));
    }
    return out;
}

// The same formula as BattleTrack::length(), in frames. Track 0 comes to 32 * 4 * 60 / 120 = 64
// seconds.
std::int64_t LoopFrames(const Style& s) {
    return std::llround(s.bars * 4 * 60.0 / s.bpm * synth::kRate);
}

}  // namespace

int BattleTrackCount() {
    return int(kTracks.size());
}

// The index must be 0 to 10; it is not checked here. The reference points into a constant table
// and stays valid.
const BattleTrack& Track(int index) {
    return kTracks[std::size_t(index)];
}

ClipRef MakeBattle(int index) {
    Style s = BattleStyle(index);
    std::int64_t frames = LoopFrames(s);
    char name[16];
    std::snprintf(name, sizeof name, "Battle%02d", index);
    return AudioClip::CreateStreamed16(
        name, 2, synth::kRate, int(frames), int(kPieceFrames),
        [s, frames](std::int64_t first, std::int64_t count, std::vector<std::int16_t>& out) {
            out = RenderFrames(s, frames, first, count);
        });
}

ClipRef MakeBGM(int type) {
    Style s = BGMStyle(type);
    std::int64_t frames = LoopFrames(s);
    std::string name = "BGM" + std::to_string(type);
    ClipRef loop = AudioClip::CreateDeferred16(
        name, 2, synth::kRate, int(frames),
        [s, frames](std::vector<std::int16_t>& out) { out = RenderFrames(s, frames, 0, frames); });
    // Two bars: the swell, then the loop's own last bar, so the loop's first sample follows on.
    const std::int64_t introFrames = std::llround(8 * 60.0 / s.bpm * synth::kRate);
    loop->intro = AudioClip::CreateDeferred16(name + "Intro", 2, synth::kRate, int(introFrames),
                                              [s, introFrames](std::vector<std::int16_t>& out) {
                                                  Buffer b = synth::MakeBufferFrames(introFrames, 2, false);
                                                  Composer c(s, b);
                                                  c.IntroSwell(0, 4);
                                                  c.Bar(s.bars - 1, 4);
                                                  // Master writes through a bare pointer and does not
                                                  // grow the vector, so the size must be set first.
                                                  out.resize(b.data.size());
                                                  Master(b, out.data());
                                              });
    return loop;
}

}  // namespace lanehop::music
