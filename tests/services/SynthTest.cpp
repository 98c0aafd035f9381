#include "services/Synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace lanehop {
namespace {

using synth::Buffer;
using synth::Tone;
using synth::Wave;

constexpr std::int64_t kFrames = 48000;  // a one-second piece

// A score that reaches every edge a window has: tones across the piece's end (wrapping round a
// loop), a sample placed before its start, noise, a detuned pair, echoes that run over the end.
void Score(Buffer& b, std::uint32_t seed) {
    synth::Rng rng(seed);
    synth::AddTone(
        b, Tone{.wave = Wave::Saw, .f0 = 220, .start = 0.1f, .dur = 0.3f, .lp0 = 3000, .pan = -0.4f}, rng);
    synth::AddTone(b, Tone{.wave = Wave::Noise, .start = 0.45f, .dur = 0.2f, .gain = 0.2f, .hp = 900}, rng);
    synth::AddTone(b, Tone{.wave = Wave::Square, .f0 = 330, .start = 0.8f, .dur = 0.5f, .detune = 8}, rng);
    synth::AddTone(b, Tone{.wave = Wave::Sine, .f0 = 500, .start = 0.95f, .dur = 0.2f, .pan = 0.6f}, rng);
    synth::AddSample(b, std::vector<float>(3000, 0.25f), -1000, 0.5f, 0.3f);
    synth::AddSample(b, std::vector<float>(4000, -0.125f), kFrames - 1500, 1, -1);
    synth::AddToneWithEcho(b,
                           Tone{.wave = Wave::Pulse, .f0 = 440, .start = 0.7f, .dur = 0.15f, .vibrato = 0.2f},
                           rng, 0.1, 0.35f, 2, true);
    synth::AddToneWithEcho(b, Tone{.wave = Wave::Noise, .start = 0.2f, .dur = 0.05f, .pan = -1}, rng, 0.3,
                           0.5f, 3, false);
}

TEST(SynthTest, PieceMadeWindowByWindowIsThePieceMadeWhole) {
    struct Case {
        std::int64_t window;
        int channels;
        bool wrap;
    };
    for (auto [window, channels, wrap] : {Case{4096, 2, true},
                                          {12345, 2, true},
                                          {kFrames / 2, 2, true},
                                          {777, 1, true},
                                          {10000, 2, false},
                                          {kFrames + 99, 2, true}}) {
        Buffer whole = synth::MakeBufferFrames(kFrames, channels, wrap);
        Score(whole, 7);
        std::vector<float> pieced;
        for (std::int64_t first = 0; first < kFrames; first += window) {
            Buffer w = synth::MakeWindow(first, window, kFrames, channels, wrap);
            ASSERT_EQ(w.frames(), std::min(window, kFrames - first));
            Score(w, 7);
            pieced.insert(pieced.end(), w.data.begin(), w.data.end());
        }
        ASSERT_EQ(pieced.size(), whole.data.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < pieced.size(); ++i)
            differ += pieced[i] != whole.data[i];
        EXPECT_EQ(differ, 0u) << "window " << window << ", " << channels << " channels, wrap " << wrap;
    }
}

TEST(SynthTest, WindowSaysWhatLandsInIt) {
    // A piece of 1000 frames; the window holds frames 200 … 299.
    struct Case {
        bool wrap;
        std::int64_t at, count;
        bool touches;
    };
    for (auto [wrap, at, count, touches] : {
             Case{true, 0, 200, false},  // ends just before it
             {true, 0, 201, true},       // its first frame
             {true, 300, 600, false},    // from just after it to the end
             {true, 900, 350, true},     // round the end and into it
             {true, 900, 300, false},    // round the end, not far enough
             {true, -850, 60, true},     // before the start: wraps in from the end
             {true, 5, 1000, true},      // the whole piece
             {false, 900, 400, false},   // no wrap: past the end is gone
             {false, -100, 301, true},   // no wrap: from before the start into it
             {false, -100, 300, false},  // … ending just before it
             {true, 250, 0, false},      // nothing at all
         }) {
        Buffer w = synth::MakeWindow(200, 100, 1000, 2, wrap);
        EXPECT_EQ(w.Touches(at, count), touches) << "wrap " << wrap << " at " << at << " count " << count;
    }
}

TEST(SynthTest, ToneWithEchoIsTheToneAndItsTaps) {
    // Against the tone made alone and echoed by hand: tap k is gain^k quieter and k delays later,
    // odd taps from the other side when they ping-pong.
    struct Case {
        int channels;
        bool wrap, pingPong;
        int taps;
        float start, pan;
    };
    for (auto [channels, wrap, pingPong, taps, start, pan] : {Case{2, true, true, 2, 0.1f, 0},
                                                              {2, true, true, 2, 0.85f, -0.7f},
                                                              {2, false, true, 3, 0.85f, 0.5f},
                                                              {2, true, false, 1, 0.5f, 1},
                                                              {1, true, false, 2, 0.9f, 0},
                                                              {2, true, true, 0, 0.3f, 0.2f}}) {
        const Tone t{.wave = Wave::Saw, .f0 = 300, .start = start, .dur = 0.12f, .lp0 = 2500, .pan = pan};
        const double delay = 0.07;
        const float gain = 0.4f;
        Buffer got = synth::MakeBufferFrames(kFrames, channels, wrap);
        synth::Rng rng(3);
        synth::AddToneWithEcho(got, t, rng, delay, gain, taps, pingPong);

        Buffer alone = synth::MakeBufferFrames(kFrames, channels, wrap);
        synth::Rng rng2(3);
        synth::AddTone(alone, t, rng2);
        const auto d = std::llround(delay * synth::kRate);
        float worst = 0, loudest = 0;
        for (std::int64_t i = 0; i < kFrames; ++i) {
            for (int c = 0; c < channels; ++c) {
                float want = alone.data[std::size_t(i * channels + c)];
                float g = 1;
                for (int k = 1; k <= taps; ++k) {
                    g *= gain;
                    std::int64_t from = i - d * k;
                    if (from < 0 && !wrap) continue;
                    from = (from % kFrames + kFrames) % kFrames;
                    int side = pingPong && channels == 2 && k % 2 ? 1 - c : c;
                    want += g * alone.data[std::size_t(from * channels + side)];
                }
                float x = got.data[std::size_t(i * channels + c)];
                worst = std::max(worst, std::fabs(x - want));
                loudest = std::max(loudest, std::fabs(x));
            }
        }
        EXPECT_LT(worst, 1e-6f) << channels << " channels, start " << start << ", " << taps << " taps";
        EXPECT_GT(loudest, 0.05f) << "it sounds";
    }
}

}  // namespace
}  // namespace lanehop
