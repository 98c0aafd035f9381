/*
 * Plays clips through the mixer and compares the samples, clock and voice count that come back
 * with values worked out by hand or taken from a second clip. The usual path is a source on an
 * engine object, its fields set, a play call, then blocks rendered offline into a stereo buffer
 * that the test inspects. Engine and mixer are global state, so they are reset around each fixture
 * test, and again between cases that need a fresh clock. Other tests leave offline rendering aside
 * and let engine frames move the clock, open a dummy device, or have clips made on a background
 * worker held back by a gate.
 */
#include "platform/Audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace lanehop {
namespace {

// Several tests write times as plain frame counts, such as 72000 frames for 1.5 s, so their
// expectations hold only while this is 48000.
constexpr int kRate = Audio::kSampleRate;

// The offset shifts the phase in whole frames: Sine(441, 9600, n) starts on the very sample that
// would follow Sine(441, n). Two clips cut this way can therefore be checked against one formula.
// The sum is done in double and narrowed at the end, which keeps the phase exact late in a long
// clip.
ClipRef Sine(float hz, int frames, int offset = 0, float amp = 0.5f) {
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[std::size_t(i)] = amp * float(std::sin(2 * M_PI * hz * (i + offset) / kRate));
    return AudioClip::Create("sine", 1, kRate, std::move(s));
}

// With a flat level, any output sample reads directly as the gain applied to the clip, with no
// need to find a crest.
ClipRef Constant(float v, int frames) {
    return AudioClip::Create("dc", 1, kRate, std::vector<float>(std::size_t(frames), v));
}

// Output is interleaved stereo, hence two floats per frame. The last block is cut to what remains:
// 1000 frames at the default size go out as 512 and 488. Block size matters to callers because
// source fields are handed over at each render call. The block must be above zero or the loop
// would not advance.
std::vector<float> Render(int frames, int block = 512) {
    std::vector<float> out(std::size_t(frames) * 2);
    for (int at = 0; at < frames; at += block)
        Audio::Render(out.data() + 2 * at, std::min(block, frames - at));
    return out;
}

// The start is an index into samples, not frames, so skipping 1000 stereo frames takes 2 * 1000.
// Starting at or past the end gives 0.
float Peak(const std::vector<float>& v, std::size_t from = 0) {
    float m = 0;
    for (std::size_t i = from; i < v.size(); ++i)
        m = std::max(m, std::fabs(v[i]));
    return m;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Audio::Reset();
    }
    void TearDown() override {
        Engine::Reset();
        Audio::Reset();
    }
    // The engine's object carries the component, and the caller gets just a reference. Tests that
    // reset the engine between cases ask for a new source each time instead of keeping the old
    // reference.
    AudioSource& Source(const char* name = "src") {
        return Engine::Get().CreateObject(name).AddComponent<AudioSource>();
    }
    // What a clip played as music from a fresh mixer gives: each block's samples, and after each
    // block the clock, whether it still plays and the most the clip held.
    struct Heard {
        std::vector<float> out;
        std::vector<double> clock;
        std::vector<bool> playing;
        std::size_t mostHeld = 0;
    };
    // Both resets come first so that two calls with different clips begin at the same clock and
    // can be compared sample by sample. A source reference taken before the call should not be
    // used after it. Keep blockFrames at 512 or less if one entry is to match one mixer block,
    // since Render splits larger requests.
    Heard PlayAsMusic(const ClipRef& clip, float pitch, bool loop, int blocks, int blockFrames) {
        Audio::Reset();
        Engine::Reset();
        AudioSource& a = Source();
        a.clip = clip;
        a.pitch = pitch;
        a.loop = loop;
        a.outputAudioMixerGroup = AudioGroup::Music;
        a.Play();
        Heard h;
        for (int block = 0; block < blocks; ++block) {
            std::vector<float> out = Render(blockFrames);
            h.out.insert(h.out.end(), out.begin(), out.end());
            h.clock.push_back(Audio::PlaybackTime(a));
            h.playing.push_back(a.isPlaying());
            // Read between blocks, so this is the largest amount held at a block's end; a peak
            // inside a block would not show.
            h.mostHeld = std::max(h.mostHeld, clip->bytes());
        }
        return h;
    }
};

TEST_F(AudioTest, IntroJoinsLoopToTheSample) {
    // A sine cut in two at odd places must come out as one unbroken sine, whatever the block size.
    struct Case {
        int introFrames;
        int block;
    };
    // The block sizes put the seam inside a block. With 777 and 100, the join falls 77 frames into
    // the eighth block; with 12345 and 512, it falls 57 frames into the twenty-fifth.
    for (auto [introFrames, block] : {Case{12345, 512}, {777, 100}, {48000, 441}, {1, 64}}) {
        Audio::Reset();
        AudioSource& intro = Source("intro");
        AudioSource& loop = Source("loop");
        intro.clip = Sine(441, introFrames);
        // 9600 frames of 441 Hz are 88.2 cycles, so this clip would jump in phase where it wraps.
        // Just 4000 frames of it are rendered below, which keeps the wrap out of the comparison.
        loop.clip = Sine(441, 9600, introFrames);
        loop.loop = true;
        Audio::Render(std::vector<float>(2 * 333).data(), 333);  // the clock is not at zero
        double now = Audio::dspTime();
        intro.PlayScheduled(now);
        // The loop is due exactly when the intro runs out: 12345 frames are 0.2571875 s. The time
        // has to turn back into that same frame, as one frame of slip would repeat or skip a
        // sample at the seam.
        loop.PlayScheduled(now + double(introFrames) / kRate);
        const int frames = introFrames + 4000;
        std::vector<float> out = Render(frames, block);
        float worst = 0;
        for (int i = 0; i < frames; ++i) {
            // The intro was scheduled for the clock's current time, so output frame 0 is its first
            // sample and the 333 frames rendered earlier do not enter the formula.
            float want = 0.5f * float(std::sin(2 * M_PI * 441 * i / kRate));
            worst = std::max(worst, std::fabs(out[2 * std::size_t(i)] - want));
        }
        // A slip of one frame would show clearly: near a zero crossing this sine moves about 0.029
        // per frame, thousands of times the tolerance.
        EXPECT_LT(worst, 1e-5f) << "intro " << introFrames << " block " << block;
        Engine::Reset();
    }
}

TEST_F(AudioTest, ScheduleMadeLateStillJoins) {
    // The clock read, then a block rendered before the schedules land: both start that far in.
    AudioSource& intro = Source("intro");
    AudioSource& loop = Source("loop");
    intro.clip = Sine(300, 5000);
    loop.clip = Sine(300, 5000, 5000);
    double now = Audio::dspTime();
    Audio::Render(std::vector<float>(2 * 256).data(), 256);
    intro.PlayScheduled(now);
    loop.PlayScheduled(now + 5000.0 / kRate);
    std::vector<float> out = Render(8000);
    float worst = 0;
    for (int i = 0; i < 8000; ++i) {
        // Frame 0 of the output is frame 256 of the intro, so the seam lands at output frame 4744.
        // The second clip lasts until 9744, past the 8000 frames compared.
        float want = 0.5f * float(std::sin(2 * M_PI * 300 * (i + 256) / kRate));
        worst = std::max(worst, std::fabs(out[2 * std::size_t(i)] - want));
    }
    EXPECT_LT(worst, 1e-5f);
}

TEST_F(AudioTest, LimiterKeepsManyLoudSourcesWithinRange) {
    struct Case {
        int sources;
        float level;
    };
    // The 32-source case has 16 constant clips at full level, which alone add up to 16 before
    // limiting. The single full-level source checks the other end, where nothing needs to be
    // summed.
    for (auto [sources, level] : {Case{32, 1.0f}, {8, 0.9f}, {1, 1.0f}}) {
        Audio::Reset();
        for (int i = 0; i < sources; ++i) {
            AudioSource& a = Source();
            a.clip = i % 2 ? Constant(level, 20000) : Sine(110 + 37 * i, 20000, 0, level);
            a.Play();
        }
        std::vector<float> out = Render(20000);
        EXPECT_LE(Peak(out), 1.0f) << sources << " sources";
        // The index is half of the samples, which is frame 10000. Checking the second half shows
        // that the limiter settles at a usable level and does not hold the mix near silence.
        EXPECT_GT(Peak(out, out.size() / 2), 0.5f) << sources << " sources still sound";
        Engine::Reset();
    }
}

TEST_F(AudioTest, QuietSoundPassesUnchanged) {
    AudioSource& a = Source();
    // At 1000 Hz a cycle is 48 frames, so frame 12 falls right on the crest and the peak is 0.25
    // itself, not a value missed between samples.
    a.clip = Sine(1000, 4800, 0, 0.25f);
    a.Play();
    std::vector<float> out = Render(4800);
    EXPECT_NEAR(Peak(out), 0.25f, 1e-3f);
}

TEST_F(AudioTest, DisabledListenerSilencesEverything) {
    GameObject& ears = Engine::Get().CreateObject("ears");
    AudioListener& l = ears.AddComponent<AudioListener>();
    AudioSource& a = Source();
    a.clip = Constant(0.3f, 48000);
    a.Play();
    EXPECT_GT(Peak(Render(1000)), 0.29f);
    l.SetEnabled(false);
    std::vector<float> out = Render(2000);
    // The listener's change is picked up by the first of the 512-frame blocks, so by frame 1000
    // its slide is over. The clip has 48000 frames and about 5000 are used in the test, so silence
    // here cannot come from the clip ending.
    EXPECT_EQ(Peak(out, 2 * 1000), 0.0f);  // after the gain has slid down within a block
    l.SetEnabled(true);
    EXPECT_GT(Peak(Render(2000)), 0.29f);
}

TEST_F(AudioTest, MusicVolumeAndPitchApplyToTheMusicGroupOnly) {
    AudioSource& music = Source("music");
    AudioSource& sfx = Source("sfx");
    music.outputAudioMixerGroup = AudioGroup::Music;
    music.clip = Constant(0.2f, 2000);
    sfx.clip = Constant(0.2f, 2000);
    ASSERT_TRUE(Audio::Mixer().SetFloat("Music Volume", -80));
    music.Play();
    sfx.Play();
    // Both clips sit at 0.2, so music leaking through at full level would read 0.4. A remainder of
    // 80 dB down would be 0.2 * 0.0001, or 0.00002, which the tolerance allows.
    EXPECT_NEAR(Peak(Render(600)), 0.2f, 1e-4f);  // only the effect
    ASSERT_TRUE(Audio::Mixer().SetFloat("Music Volume", 0));
    ASSERT_TRUE(Audio::Mixer().SetFloat("Music Pitch", 2));
    // By the end of this call music has moved 600 + 2 * 1000 = 2600 frames, past its 2000, while
    // the effect has moved 1600 and still has 400 left.
    Render(1000);
    EXPECT_FALSE(music.isPlaying()) << "2000 frames at twice the speed are over after 1600";
    EXPECT_TRUE(sfx.isPlaying());
    float v = 0;
    EXPECT_TRUE(Audio::Mixer().GetFloat("Music Pitch", v));
    EXPECT_EQ(v, 2.0f);
}

// The sources' fields are handed over at each render and frame, and a field that did not change is
// not written again: whatever is changed, and changed back, and played in between, the level heard
// is the one the fields say at that moment.
TEST_F(AudioTest, SourceFieldsReachTheMixerAsTheyAreAtEachHandOver) {
    AudioSource& a = Source("a");
    AudioSource& b = Source("b");
    a.clip = Constant(0.2f, kRate);
    a.loop = true;
    b.clip = Constant(0.1f, kRate);
    b.loop = true;
    a.Play();
    b.Play();
    struct Step {
        const char* what;
        std::function<void()> act;
        float level;  // the last sample of the next block
    };
    // Each level is 0.2 times a's volume plus 0.1 times b's, as the clips are constant. The steps
    // build on one another, so reordering or removing one changes the levels expected after it.
    const std::vector<Step> steps = {
        {"as made", [] {}, 0.3f},
        {"a at half", [&] { a.volume = 0.5f; }, 0.2f},
        {"nothing changed", [] {}, 0.2f},
        {"a set to what it is", [&] { a.volume = 0.5f; }, 0.2f},
        {"a muted", [&] { a.mute = true; }, 0.1f},
        {"a heard again", [&] { a.mute = false; }, 0.2f},
        {"a played at a fifth, then back to half before the hand-over",
         [&] {
             a.volume = 0.2f;
             a.Play();
             // The volume set after Play has to win: 0.2 * 0.5 + 0.1 gives 0.2. Had the volume at
             // the moment of Play stuck, the level would be 0.2 * 0.2 + 0.1 = 0.14.
             a.volume = 0.5f;
         },
         0.2f},
        {"b played, a changed and changed back",
         [&] {
             a.volume = 1;
             b.Play();
             // If the 1 in force when b was played had been handed over and the return to half
             // missed, the level would be 0.3.
             a.volume = 0.5f;
         },
         0.2f},
        {"b a fifth, a a quarter",
         [&] {
             b.volume = 0.2f;
             // 0.2 * 0.25 + 0.1 * 0.2 = 0.07, the base for the group volume steps that follow.
             a.volume = 0.25f;
         },
         0.07f},
        {"effects 20 dB down", [] { Audio::Mixer().SetFloat("SFX Volume", -20); }, 0.007f},
        {"effects set to that again", [] { Audio::Mixer().SetFloat("SFX Volume", -20); }, 0.007f},
        {"effects back up", [] { Audio::Mixer().SetFloat("SFX Volume", 0); }, 0.07f},
        {"b stopped, a at full",
         [&] {
             b.clip = nullptr;
             b.Stop();
             a.volume = 1;
         },
         0.2f},
        {"a past full", [&] { a.volume = 3; }, 0.2f},
        {"a not a number", [&] { a.volume = std::numeric_limits<float>::quiet_NaN(); }, 0},
        {"a back at half", [&] { a.volume = 0.5f; }, 0.1f},
    };
    for (const Step& step : steps) {
        step.act();
        const std::vector<float> out = Render(2048);
        // The last frame's left sample, taken after four blocks of 512, so any gain slide from the
        // change has finished and the steady level is measured.
        EXPECT_NEAR(out[out.size() - 2], step.level, 1e-5f) << step.what;
    }
}

// With no device the frame hands the fields over and moves the clock: a pitch changed and changed
// back between frames moves the clip on as it stood at each frame.
TEST_F(AudioTest, WithoutADeviceEachFrameMovesTheClipAsItsFieldsStand) {
    // Render is never called in this test: once installed, the audio moves by engine frames alone.
    Audio::Install();
    AudioSource& a = Source();
    a.clip = Constant(0.3f, kRate * 10);
    a.Play();
    double expected = 0;
    for (float pitch : {1.0f, 2.0f, 2.0f, 1.0f, 0.5f, 0.5f, 2.0f, 1.0f, 4.0f, 4.0f, 1.0f}) {
        a.pitch = pitch;
        for (int i = 0; i < 6; ++i)
            Engine::Get().Frame(1.0 / 60);
        // Six frames of 1/60 s make 0.1 s, which the clip covers at its pitch. The pitches add up
        // to 19, so the clip ends at 1.9 s of its 10 and never runs out.
        expected += 0.1 * pitch;
        // The allowance stays at two sample frames through all 66 engine frames, so rounding per
        // frame must not pile up.
        EXPECT_NEAR(a.time(), expected, 2.0 / kRate) << "pitch " << pitch;
    }
}

TEST_F(AudioTest, MixerParametersClampAndRefuse) {
    struct Case {
        const char* name;
        float set;
        bool ok;
        float read;
    };
    // The order matters, because a refused value has to leave the earlier one in place: the pitch
    // of 0 is raised to 0.1, then NAN is refused and 0.1 is still read. For the unknown name
    // GetFloat fails too, so its last column is not compared.
    for (auto [name, set, ok, read] : {Case{"Music Volume", -200, true, -80},
                                       {"Music Volume", 50, true, 20},
                                       {"Music Pitch", 0, true, 0.1f},
                                       {"Music Pitch", NAN, false, 0.1f},
                                       {"Nope", 1, false, 0}}) {
        EXPECT_EQ(Audio::Mixer().SetFloat(name, set), ok) << name << " " << set;
        float v = 0;
        if (Audio::Mixer().GetFloat(name, v)) {
            EXPECT_FLOAT_EQ(v, read) << name;
        }
    }
}

TEST_F(AudioTest, PitchResamplesTheClip) {
    struct Case {
        float pitch;
        int heardFrames;
    };
    // The frames heard are the clip's 4800 divided by the pitch, so half speed needs 9600. The
    // 12000 rendered leave silence after the slowest case, which lets the end be found.
    for (auto [pitch, heard] : {Case{1, 4800}, {2, 2400}, {0.5f, 9600}}) {
        Audio::Reset();
        AudioSource& a = Source();
        a.clip = Constant(0.25f, 4800);
        a.pitch = pitch;
        a.Play();
        std::vector<float> out = Render(12000, 100);
        // Holds the last frame whose left sample is above 0.1. That threshold lies well under the
        // clip's 0.25, and the two-frame allowance covers how the end is interpolated.
        int last = 0;
        for (int i = 0; i < 12000; ++i)
            if (out[2 * std::size_t(i)] > 0.1f) last = i;
        EXPECT_NEAR(last, heard, 2) << "pitch " << pitch;
        Engine::Reset();
    }
}

TEST_F(AudioTest, ClockAndPlaybackTimeFollowTheSamples) {
    AudioSource& a = Source();
    a.clip = Sine(200, 48000);
    a.loop = true;
    EXPECT_EQ(Audio::PlaybackTime(a), -1);
    a.Play();
    Render(72000);
    EXPECT_DOUBLE_EQ(Audio::dspTime(), 1.5);
    // The clock keeps counting through the loop while the place in the clip wraps: 1.5 s in a
    // one-second clip is 0.5.
    EXPECT_NEAR(Audio::PlaybackTime(a), 0.5, 1e-9) << "one second clip, looped once";
    EXPECT_TRUE(a.isPlaying());
    a.Pause();
    EXPECT_FALSE(a.isPlaying());
    EXPECT_EQ(Audio::PlaybackTime(a), -1);
    a.UnPause();
    a.SetTime(0.25);
    // Read with no render in between, so the new place must be reported at once and not after the
    // next block.
    EXPECT_NEAR(a.time(), 0.25, 1e-9);
}

TEST_F(AudioTest, StopFadesOutWithoutAClick) {
    AudioSource& a = Source();
    a.clip = Constant(0.5f, 48000);
    a.Play();
    Render(1000);
    a.Stop();
    // The source counts as stopped right away, even though its voice goes on sounding for the
    // length of the fade.
    EXPECT_FALSE(a.isPlaying());
    std::vector<float> out = Render(1000, 1000);
    float biggestStep = 0;
    for (int i = 1; i < 1000; ++i)
        biggestStep = std::max(biggestStep, std::fabs(out[2 * i] - out[2 * (i - 1)]));
    // Steps under 0.01 from a level of 0.5 mean that the fade takes at least 50 frames. It must
    // also have reached exact zero by frame 999, and the voice must then be given up.
    EXPECT_LT(biggestStep, 0.01f);
    EXPECT_EQ(out[2 * 999], 0.0f);
    EXPECT_EQ(Audio::VoiceCount(), 0);
}

TEST_F(AudioTest, DeferredClipIsMadeWhenFirstPlayed) {
    int made = 0;
    ClipRef c = AudioClip::CreateDeferred("later", 1, kRate, 100, [&made](std::vector<float>& s) {
        ++made;
        s.assign(50, 0.4f);  // too short: padded with silence
    });
    EXPECT_FALSE(c->loaded());
    AudioSource& a = Source();
    a.clip = c;
    a.Play();
    a.Play();
    EXPECT_EQ(made, 1);
    // The size follows the 100 frames declared at creation, not the 50 the callback delivered.
    EXPECT_EQ(c->data().size(), 100u);
}

TEST_F(AudioTest, SixteenBitClipSoundsAsItsFloatTwinAndKeepsTheSameClock) {
    // The same samples kept as float and as 16 bits: what is heard differs by the rounding alone, and
    // where the clip is (the beat clock), whether it plays and when it ends do not differ at all.
    struct Case {
        int channels;
        float pitch;
        bool loop;
    };
    for (auto [channels, pitch, loop] : {Case{2, 1, true},
                                         {2, 0.73f, true},
                                         {2, 1.6f, false},
                                         {1, 1, false},
                                         {1, 1.37f, true},
                                         {2, 1, false}}) {
        const int frames = 3000;
        std::vector<float> samples(std::size_t(frames * channels));
        // Each channel has its own frequency and phase, so swapped or merged channels would show.
        // The 0.6 amplitude stays below full scale, so the conversion to 16 bits rounds but does
        // not clamp.
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples[std::size_t(i * channels + c)] =
                    0.6f * float(std::sin(2 * M_PI * (c ? 523 : 330) * i / kRate + c));
        const ClipRef asFloat = AudioClip::Create("f", channels, kRate, samples);
        const ClipRef as16 =
            AudioClip::CreateDeferred16("i", channels, kRate, frames, [&](std::vector<std::int16_t>& d) {
                for (float x : samples)
                    d.push_back(AudioClip::ToPcm16(x));
            });
        // 14 blocks of 512 are 7168 output frames. That is enough for the looping cases to wrap
        // and for the others to end: at pitch 1.6 the 3000 frames last 1875. The last playing flag
        // therefore equals the loop setting.
        const Heard f = PlayAsMusic(asFloat, pitch, loop, 14, 512),
                    i = PlayAsMusic(as16, pitch, loop, 14, 512);
        EXPECT_EQ(as16->format(), AudioClip::Format::Int16);
        ASSERT_EQ(f.out.size(), i.out.size());
        float worst = 0;
        for (std::size_t k = 0; k < f.out.size(); ++k)
            worst = std::max(worst, std::fabs(f.out[k] - i.out[k]));
        const std::string what = std::to_string(channels) + " channels, pitch " + std::to_string(pitch);
        // Rounding to 16 bits costs up to half a step, and the rest of the 1.5 steps is room for
        // the mixer's float arithmetic.
        EXPECT_LE(worst, 1.5f / 32767) << what;
        EXPECT_GT(Peak(f.out), 0.5f) << what;
        EXPECT_EQ(f.clock, i.clock) << what;
        EXPECT_EQ(f.playing, i.playing) << what;
        EXPECT_EQ(f.playing.back(), loop) << what;
    }
}

// A streamed clip's samples, and the same made whole: a pattern no two nearby frames share.
std::int16_t Pattern(std::int64_t frame, int c) {
    // Values run from -10005 to 10005 for frames from 0 up. 37 shares no factor with 20011, so a
    // channel repeats only after 20011 frames, longer than any clip here. A piece put in the wrong
    // place cannot pass for the right one.
    return std::int16_t((frame * 37 + c * 5003) % 20011 - 10005);
}

// The callback may run later and on the worker, so it captures the channel count and the counter
// by value. The counter goes up once per piece made, not per frame, and may be left out.
ClipRef Streamed(int channels, int frames, int pieceFrames,
                 const std::shared_ptr<std::atomic<int>>& made = {}) {
    return AudioClip::CreateStreamed16(
        "streamed", channels, kRate, frames, pieceFrames,
        [channels, made](std::int64_t first, std::int64_t count, std::vector<std::int16_t>& d) {
            if (made) ++*made;
            for (std::int64_t f = first; f < first + count; ++f)
                for (int c = 0; c < channels; ++c)
                    d.push_back(Pattern(f, c));
        });
}

ClipRef Whole16(int channels, int frames) {
    return AudioClip::CreateDeferred16("whole", channels, kRate, frames,
                                       [channels, frames](std::vector<std::int16_t>& d) {
                                           for (int f = 0; f < frames; ++f)
                                               for (int c = 0; c < channels; ++c)
                                                   d.push_back(Pattern(f, c));
                                       });
}

TEST_F(AudioTest, StreamedClipSoundsAsTheWholeClipHoldingAFewPieces) {
    struct Case {
        int channels, frames, pieceFrames;
        float pitch;
        bool loop;
    };
    // The cases cover pieces that do not divide the clip evenly, reading faster and slower than
    // normal, a clip that ends, and a clip of 3000 frames that fits within a single 4096-frame
    // piece.
    for (auto [channels, frames, pieceFrames, pitch, loop] : {Case{2, 5000, 1024, 1, true},
                                                              {2, 5000, 777, 1.37f, true},
                                                              {1, 4000, 500, 0.8f, true},
                                                              {2, 6000, 1500, 2.5f, false},
                                                              {2, 3000, 4096, 1, true}}) {
        const ClipRef streamed = Streamed(channels, frames, pieceFrames);
        const Heard s = PlayAsMusic(streamed, pitch, loop, 30, 480),
                    w = PlayAsMusic(Whole16(channels, frames), pitch, loop, 30, 480);
        const std::string what =
            std::to_string(pieceFrames) + "-frame pieces, pitch " + std::to_string(pitch);
        // Equality is exact because both clips hold the same 16-bit values. A piece that was not
        // ready would be heard as silence and break it, so offline rendering must have each piece
        // in place before reading it.
        EXPECT_EQ(s.out, w.out) << what;
        EXPECT_EQ(s.clock, w.clock) << what;
        EXPECT_GT(Peak(s.out), 0.2f) << what;
        // The first two pieces, and the one it is in and the next.
        EXPECT_LE(s.mostHeld, std::size_t(4 * pieceFrames * channels) * sizeof(std::int16_t)) << what;
        // Four pieces are less than the whole only for longer clips. For 5000 stereo frames in
        // pieces of 1024 the bound is 16384 bytes against 20000, while 6000 frames in pieces of
        // 1500 come to exactly four.
        if (frames > 4 * pieceFrames) {
            EXPECT_LT(s.mostHeld, std::size_t(frames * channels) * sizeof(std::int16_t)) << what;
        }
    }
}

TEST_F(AudioTest, StreamedClipPiecesAreMadeAheadOnTheWorkerAndLetGo) {
    const int piece = 1000, frames = 10 * piece;
    auto made = std::make_shared<std::atomic<int>>(0);
    ClipRef clip = Streamed(2, frames, piece, made);
    EXPECT_FALSE(clip->ReadyAt(0));
    ASSERT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(made->load(), 2) << "its first two pieces";
    // Frame 1500 lies in the second piece, which loading has made; frame 6500 lies in the seventh,
    // which nothing has asked for yet.
    EXPECT_TRUE(clip->ReadyAt(1.5 * piece / kRate));
    EXPECT_FALSE(clip->ReadyAt(6.5 * piece / kRate));
    EXPECT_EQ(clip->Sample(6 * piece + 3, 1), 0.0f) << "not held: silence";
    EXPECT_TRUE(clip->ReadyAt(std::nan(""))) << "read as its start";
    EXPECT_FALSE(clip->ReadyAt(1e300)) << "read as its end";
    clip->PrepareAt(std::nan(""));  // nothing asked

    AudioSource& a = Source();
    a.clip = clip;
    a.loop = true;
    a.Play();
    a.SetTime(6.5 * piece / kRate);
    // Sync has to be inside the loop, since it is what puts the request to the worker. After 30000
    // tries of at least a millisecond it gives up and returns false, so a piece that never comes
    // fails the test instead of hanging it.
    const auto waitFor = [&](double seconds) {
        for (int i = 0; i < 30000 && !clip->ReadyAt(seconds); ++i) {
            Audio::Sync();  // as each frame does: asks the worker, never waits for it
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return clip->ReadyAt(seconds);
    };
    ASSERT_TRUE(waitFor(6.5 * piece / kRate));
    ASSERT_TRUE(waitFor(7.5 * piece / kRate)) << "and the piece after it";
    EXPECT_EQ(clip->Sample(6 * piece + 3, 1), float(Pattern(6 * piece + 3, 1)) * AudioClip::kPcm16Scale);
    // Pieces 0 and 1 stay held from the start, joined by 6 and 7: 4 * 1000 frames * 2 channels * 2
    // bytes = 16000.
    EXPECT_EQ(clip->bytes(), std::size_t(4 * piece * 2) * sizeof(std::int16_t));

    // Moved on to the last piece: the next is the first again (it loops), and 6 and 7 are let go.
    a.SetTime(9.5 * piece / kRate);
    ASSERT_TRUE(waitFor(9.5 * piece / kRate));
    Audio::Sync();
    EXPECT_FALSE(clip->ReadyAt(6.5 * piece / kRate));
    EXPECT_FALSE(clip->ReadyAt(7.5 * piece / kRate));
    // Pieces 0, 1 and 9 remain, 12000 bytes. The piece after 9 is 0 again, which is already held
    // and so adds nothing.
    EXPECT_EQ(clip->bytes(), std::size_t(3 * piece * 2) * sizeof(std::int16_t));
    const int before = made->load();
    Audio::Sync();
    Audio::Sync();
    EXPECT_EQ(made->load(), before) << "nothing is made twice while it is held";
}

TEST(AudioClipTest, SamplesAsSixteenBits) {
    struct Case {
        float in;
        std::int16_t out;
    };
    // The scale is the same on both sides, so -1 gives -32767 and -32768 is not used. Values go to
    // the nearest step: 0.25 * 32767 is 8191.75 and becomes 8192. Out-of-range input is clamped,
    // infinity included, and not-a-number becomes 0.
    for (auto [in, out] : {Case{0, 0},
                           {1, 32767},
                           {-1, -32767},
                           {2.5f, 32767},
                           {-7, -32767},
                           {0.25f, 8192},
                           {-0.4f / 32767, 0},
                           {1.6f / 32767, 2},
                           {std::nanf(""), 0},
                           {-std::numeric_limits<float>::infinity(), -32767}}) {
        EXPECT_EQ(AudioClip::ToPcm16(in), out) << in;
        EXPECT_NEAR(float(AudioClip::ToPcm16(in)) * AudioClip::kPcm16Scale,
                    std::isnan(in) ? 0 : std::clamp(in, -1.0f, 1.0f), 0.5f / 32767)
            << in;
    }
}

TEST_F(AudioTest, ClipsCountWhatTheyHoldWhileTheyAreHeld) {
    // Later counts are compared with this starting figure, so the test does not depend on no other
    // clip being alive.
    const std::size_t before = Audio::ClipBytes();
    ClipRef stereo16 = AudioClip::CreateDeferred16("short", 2, kRate, 1000, [](std::vector<std::int16_t>& d) {
        // 500 values are 250 stereo frames, so frame 249 is the last with sound and frame 250 the
        // first of the silence, as the table below checks.
        d.assign(500, 1000);  // too short: the rest is silence
    });
    EXPECT_EQ(Audio::ClipBytes(), before) << "nothing is held before it is made";
    EXPECT_EQ(stereo16->Sample(0, 0), 0.0f) << "nor heard";
    ASSERT_TRUE(stereo16->LoadAudioData());
    EXPECT_EQ(stereo16->bytes(), 1000u * 2 * sizeof(std::int16_t));
    EXPECT_EQ(Audio::ClipBytes(), before + stereo16->bytes());
    ClipRef mono = Constant(0.5f, 300);
    EXPECT_EQ(Audio::ClipBytes(), before + 4000 + 300 * sizeof(float));
    struct Case {
        // A reference, so that the table does not become another owner of the clips whose release
        // is checked afterwards.
        const ClipRef& clip;
        int frame, channel;
        float sample;
    };
    // Frames before the start or past the end, and channels the clip does not have, read as 0
    // instead of reaching outside the data.
    for (const auto& [clip, frame, channel, sample] : {Case{stereo16, 0, 0, 1000 * AudioClip::kPcm16Scale},
                                                       {stereo16, 249, 1, 1000 * AudioClip::kPcm16Scale},
                                                       {stereo16, 250, 0, 0},
                                                       {stereo16, 999, 1, 0},
                                                       {stereo16, 1000, 0, 0},
                                                       {stereo16, -1, 0, 0},
                                                       {stereo16, 0, 2, 0},
                                                       {mono, 299, 0, 0.5f},
                                                       {mono, 0, 1, 0}}) {
        EXPECT_EQ(clip->Sample(frame, channel), sample)
            << clip->name() << " frame " << frame << " channel " << channel;
    }
    stereo16.reset();
    EXPECT_EQ(Audio::ClipBytes(), before + 300 * sizeof(float));
    mono.reset();
    EXPECT_EQ(Audio::ClipBytes(), before);
}

// Holds the worker on a clip until the test lets it go (opened when the test ends, whatever happens).
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void Open() {
        {
            // The flag changes under the mutex so that a waiter cannot check it, find it false and
            // then miss the notification before it goes to sleep.
            std::lock_guard g(m);
            open = true;
        }
        cv.notify_all();
    }
    void Wait() {
        std::unique_lock g(m);
        // The predicate covers a gate opened before the wait began as well as spurious wake-ups.
        // The result is ignored: after 30 seconds the worker simply goes on, so a forgotten gate
        // cannot block it for good.
        cv.wait_for(g, std::chrono::seconds(30), [this] { return open; });
    }
};

// Written by whichever thread makes the clip and read by the test, hence the atomics.
struct Made {
    std::atomic<int> count{0};
    std::atomic<bool> onMainThread{false};
};

// Must be called on the test's own thread, since the id taken here is what counts as the main
// thread later. Both pointers are captured by value so that they outlive the test if the worker is
// late. A null gate means no waiting.
ClipRef Counted(const std::shared_ptr<Made>& made, const std::shared_ptr<Gate>& gate, float value) {
    const std::thread::id main = std::this_thread::get_id();
    return AudioClip::CreateDeferred("counted", 1, kRate, 1000,
                                     [made, gate, value, main](std::vector<float>& s) {
                                         if (gate) gate->Wait();
                                         ++made->count;
                                         if (std::this_thread::get_id() == main) made->onMainThread = true;
                                         s.assign(1000, value);
                                     });
}

// Polls without asking for the load itself, so it sees just what the worker does. It gives up
// after 30000 waits of a millisecond or more.
bool WaitLoaded(const ClipRef& c) {
    for (int i = 0; i < 30000 && !c->loaded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return c->loaded();
}

TEST_F(AudioTest, ClipMadeInTheBackgroundOnce) {
    auto gate = std::make_shared<Gate>();
    // Opens the gate on leaving the scope, which includes the early return of a failed ASSERT;
    // otherwise the worker would sit in Wait until its time limit.
    struct Opener {
        std::shared_ptr<Gate> g;
        ~Opener() { g->Open(); }
    } opener{gate};
    auto made = std::make_shared<Made>();
    ClipRef c = Counted(made, gate, 0.25f);
    c->LoadInBackground();
    c->LoadInBackground();  // asked twice, made once
    EXPECT_TRUE(c->loading());
    EXPECT_FALSE(c->loaded());
    // Time enough for a worker that ignored the gate to finish the clip, so that the check below
    // means something.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(c->loaded()) << "made only once the worker is let go";
    gate->Open();
    // The main thread asking now waits for the worker rather than making it a second time.
    EXPECT_TRUE(c->LoadAudioData());
    EXPECT_EQ(made->count.load(), 1);
    EXPECT_FALSE(made->onMainThread.load());
    EXPECT_FALSE(c->loading());
    AudioSource& a = Source();
    a.clip = c;
    a.Play();
    EXPECT_NEAR(Peak(Render(500)), 0.25f, 1e-6f);
}

TEST_F(AudioTest, ClipDroppedBeforeItsTurnIsNotMade) {
    auto gate = std::make_shared<Gate>();
    struct Opener {
        std::shared_ptr<Gate> g;
        ~Opener() { g->Open(); }
    } opener{gate};
    auto first = std::make_shared<Made>(), dropped = std::make_shared<Made>(),
         last = std::make_shared<Made>();
    // Kept in a variable to the end of the test, so unlike the dropped clip it still has an owner
    // when its turn comes and is made.
    ClipRef held = Counted(first, gate, 0.1f);
    held->LoadInBackground();                             // the worker waits on this one
    Counted(dropped, nullptr, 0.2f)->LoadInBackground();  // nobody holds it after this line
    ClipRef after = Counted(last, nullptr, 0.3f);
    after->LoadInBackground();
    gate->Open();
    ASSERT_TRUE(WaitLoaded(after));  // in turn: the dropped one's turn has passed
    EXPECT_EQ(first->count.load(), 1);
    EXPECT_EQ(dropped->count.load(), 0);
    EXPECT_EQ(last->count.load(), 1);
}

TEST_F(AudioTest, PausedSourceCanStillTellItsPlace) {
    AudioSource& a = Source();
    a.clip = Constant(0.3f, kRate);
    a.Play();
    Render(4800);
    a.Pause();
    Render(4800);
    EXPECT_EQ(Audio::PlaybackTime(a), -1);
    // The flag asks for the place even while paused. It is still 0.1 s, from the 4800 frames
    // before the pause; the 4800 rendered during it do not count.
    EXPECT_NEAR(Audio::PlaybackTime(a, true), 0.1, 1e-6);
    a.UnPause();
    Render(4800);
    // 0.1 s before the pause and 0.1 s after it, though the clock itself has moved on by 0.3 s.
    EXPECT_NEAR(Audio::PlaybackTime(a), 0.2, 1e-6);
    a.Stop();
    EXPECT_EQ(Audio::PlaybackTime(a, true), -1) << "a stopped source has no place";
}

TEST_F(AudioTest, DestroyedSourceStopsItsSound) {
    GameObject& go = Engine::Get().CreateObject("gone");
    AudioSource& a = go.AddComponent<AudioSource>();
    a.clip = Constant(0.3f, 48000);
    a.PlayOneShot(a.clip);
    Render(100);
    Destroy(go);
    Engine::Get().Frame(1.0 / 60);
    // About 2100 of the clip's 48000 frames are rendered in all, so a voice count of 0 has to come
    // from the source's destruction and not from the clip ending. These frames also give a fade
    // time to finish.
    Render(2000);
    EXPECT_EQ(Audio::VoiceCount(), 0);
}

TEST_F(AudioTest, MissingDriverFallsBackToDummy) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied before the variable is changed, because setenv may invalidate the pointer that getenv
    // returned.
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    ASSERT_TRUE(Audio::OpenDevice());
    AudioDeviceInfo d = Audio::Device();
    EXPECT_TRUE(d.open);
    EXPECT_EQ(d.driver, "dummy");
    EXPECT_TRUE(d.silent);
    EXPECT_GT(d.bufferFrames, 0);
    EXPECT_LE(d.latency, 0.1);
    // With a device the offline render stays out of its way.
    float out[8];
    // The buffer holds four stereo frames. While a device is open it drives the mixer, so this
    // call reports 0 frames and must not advance the sound.
    EXPECT_EQ(Audio::Render(out, 4), 0);
    Audio::CloseDevice();
    EXPECT_FALSE(Audio::Device().open);
    // A variable that was not set before is removed again, as setting it to an empty string would
    // not be the same state for later tests.
    if (old) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}

TEST_F(AudioTest, WithoutADeviceTheFrameKeepsTheClockRunning) {
    Audio::Install();
    AudioSource& a = Source();
    // A tenth of a second, the same as the six frames below, so the clip should be over just as
    // they end.
    a.clip = Constant(0.3f, kRate / 10);
    a.Play();
    for (int i = 0; i < 6; ++i)
        Engine::Get().Frame(1.0 / 60);
    EXPECT_NEAR(Audio::dspTime(), 0.1, 1.0 / kRate);
    EXPECT_FALSE(a.isPlaying());
    AudioSource& looped = Source("looped");
    looped.clip = Constant(0.3f, kRate);
    looped.loop = true;
    looped.pitch = 2;
    looped.Play();
    for (int i = 0; i < 45; ++i)
        Engine::Get().Frame(1.0 / 60);  // 0.75 s at twice the speed
    EXPECT_TRUE(looped.isPlaying());
    // 45 frames are 0.75 s, and twice the speed makes that 1.5 s of clip, which wraps to 0.5 in a
    // one-second loop.
    EXPECT_NEAR(looped.time(), 0.5, 2.0 / kRate);
}

}  // namespace
}  // namespace lanehop
