/*
 * Checks the generated sounds by measuring their samples instead of comparing them with
 * recordings. Effects are reduced to a few features that must differ from one another, while music
 * is checked for length, storage format, beat and a smooth join from intro to loop. Clips are made
 * lazily, so a test loads a clip before looking at its stored data, or asks MakeFrames16 for
 * samples directly.
 */
#include "services/SoundBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace lanehop {
namespace {

struct Features {
    int frames;
    float peak;
    double rms;
    double crossings;  // per second: brightness
};

// Reads the float data, so the clip must be loaded and kept as float; 16-bit music leaves data()
// empty.
Features Measure(const AudioClip& c) {
    const auto& d = c.data();
    Features f{c.samples(), 0, 0, 0};
    int cross = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        f.peak = std::max(f.peak, std::fabs(d[i]));
        f.rms += double(d[i]) * d[i];
        // Counts sign changes between neighbouring samples, with zero taken as positive. More
        // changes per second mean a brighter sound.
        if (i > 0 && (d[i] >= 0) != (d[i - 1] >= 0)) ++cross;
    }
    // The lower bound of 1 avoids dividing by zero for an empty clip.
    f.rms = std::sqrt(f.rms / double(std::max<std::size_t>(d.size(), 1)));
    f.crossings = cross / c.length();
    return f;
}

TEST(SoundBankTest, EveryEffectSoundsAndNoTwoAreAlike) {
    std::set<std::tuple<int, int, int>> seen;
    for (int id = 0; id < SoundBank::kEffectCount; ++id) {
        ClipRef c = SoundBank::Effect(id);
        ASSERT_TRUE(c) << id;
        ASSERT_TRUE(c->LoadAudioData());
        Features f = Measure(*c);
        EXPECT_GT(f.peak, 0.3f) << "effect " << id;
        EXPECT_LE(f.peak, 0.51f) << "effect " << id;
        EXPECT_LT(c->length(), 2.0) << "effect " << id << " is short";
        // Length, loudness and brightness, coarsely: each effect differs from all others in one.
        auto key = std::make_tuple(f.frames / 480, int(f.rms * 200), int(f.crossings / 200));
        // The insert fails when an earlier effect landed in the same three buckets. Loudness steps
        // are 0.005 wide, so an rms of 0.123 gives int(24.6) = 24.
        EXPECT_TRUE(seen.insert(key).second) << "effect " << id << " is like another";
    }
    // Ids outside the range give an empty reference, not a substitute sound.
    EXPECT_FALSE(SoundBank::Effect(52));
    EXPECT_FALSE(SoundBank::Effect(-1));
}

TEST(SoundBankTest, BattleTracksAreWholeBarsAtTheirTempo) {
    ASSERT_EQ(SoundBank::BattleTrackCount(), 11);
    for (int i = 0; i < SoundBank::BattleTrackCount(); ++i) {
        const BattleTrack& t = SoundBank::Track(i);
        EXPECT_GE(t.BPM, 60) << i;
        EXPECT_LE(t.BPM, 180) << i;
        ClipRef c = SoundBank::BattleMusic(i);
        EXPECT_FALSE(c->loaded()) << "made only when played";
        // The length is known before any audio is made. Four beats to a bar: 8 bars at 120 BPM
        // would be 32 beats of half a second, 16 seconds in all. A wrong length would make the
        // loop drift off the beat.
        EXPECT_EQ(c->samples(), std::llround(t.bars * 4 * 60.0 / t.BPM * Audio::kSampleRate)) << i;
        EXPECT_EQ(c->channels(), 2);
    }
    // An index past the end falls back to the first track; comparing addresses shows it is the
    // same object and not a copy.
    EXPECT_EQ(&SoundBank::Track(99), &SoundBank::Track(0));
}

TEST(SoundBankTest, MusicIsKeptAsSixteenBitStereo) {
    // Music is the longest sound by far: two bytes a sample, where effects keep float; a battle
    // track holds only its first pieces until it plays.
    ClipRef track = SoundBank::BattleMusic(3), home = SoundBank::BGM(0);
    ASSERT_TRUE(track && home && home->intro);
    for (const ClipRef& c : {track, home, home->intro}) {
        ASSERT_TRUE(c->LoadAudioData()) << c->name();
        EXPECT_EQ(c->format(), AudioClip::Format::Int16) << c->name();
        const std::size_t whole = std::size_t(c->samples()) * 2 * sizeof(std::int16_t);
        // A streamed clip holds two pieces, each of pieceFrames() frames with two channels of two
        // bytes.
        const std::size_t held =
            c->streamed() ? std::size_t(c->pieceFrames()) * 2 * 2 * sizeof(std::int16_t) : whole;
        EXPECT_EQ(c->bytes(), held) << c->name();
        EXPECT_TRUE(c->data().empty()) << c->name();
    }
    EXPECT_TRUE(track->streamed());
    EXPECT_FALSE(home->streamed());
    // Made piece by piece or whole, a track is the same samples.
    const int p = track->pieceFrames();
    // Samples are interleaved left and right, so frame n starts at index 2 * n. The piece that
    // begins at frame 2 * p is therefore compared from index 4 * p.
    const std::vector<std::int16_t> whole = track->MakeFrames16(0, track->samples());
    const std::vector<std::int16_t> third = track->MakeFrames16(2 * p, p);
    ASSERT_EQ(third.size(), std::size_t(p) * 2);
    EXPECT_TRUE(std::equal(third.begin(), third.end(), whole.begin() + 4 * p));
    EXPECT_EQ(track->Sample(p + 5, 1), float(whole[std::size_t(2 * (p + 5) + 1)]) * AudioClip::kPcm16Scale);
    ClipRef effect = SoundBank::Effect(0);
    ASSERT_TRUE(effect->LoadAudioData());
    EXPECT_EQ(effect->format(), AudioClip::Format::Float);
}

TEST(SoundBankTest, BattleTrackHasItsBeatOnTheBeat) {
    // The drums hit on every beat: the first 20 ms after a beat are louder than the 20 ms before it.
    const int index = 0;
    const BattleTrack& t = SoundBank::Track(index);
    ClipRef c = SoundBank::BattleMusic(index);
    ASSERT_TRUE(c->streamed());
    const std::vector<std::int16_t> d = c->MakeFrames16(0, c->samples());  // the whole loop
    ASSERT_EQ(d.size(), std::size_t(c->samples()) * 2);
    // Sums the squares of the left channel only. Positions wrap around the loop, so the window
    // before beat 0, starting at frame -960, reads the end of the track.
    auto energy = [&](std::int64_t from, int frames) {
        double e = 0;
        for (std::int64_t i = from; i < from + frames; ++i) {
            std::int64_t k = ((i % c->samples()) + c->samples()) % c->samples();
            e += double(d[std::size_t(2 * k)]) * d[std::size_t(2 * k)];
        }
        return e;
    };
    int louder = 0, beats = t.bars * 4;
    for (int b = 0; b < beats; ++b) {
        auto at = std::llround(b * t.BeatSeconds() * Audio::kSampleRate);
        // Louder here means more than twice the energy. At 48000 samples a second, 960 frames are
        // the 20 ms window.
        if (energy(at, 960) > 2 * energy(at - 960, 960)) ++louder;
    }
    // One beat in ten may miss, since a sustained note can hide a drum hit.
    EXPECT_GE(louder, beats * 9 / 10);
    float peak = 0;
    for (std::int16_t x : d)
        peak = std::max(peak, std::fabs(float(x) * AudioClip::kPcm16Scale));
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.2f);
}

TEST(SoundBankTest, MusicIntroRunsIntoItsLoop) {
    for (int type = 0; type < SoundBank::kBGMCount; ++type) {
        ClipRef loop = SoundBank::BGM(type);
        ASSERT_TRUE(loop && loop->intro) << type;
        ASSERT_TRUE(loop->LoadAudioData());
        ASSERT_TRUE(loop->intro->LoadAudioData());
        const AudioClip& a = *loop->intro;
        const int end = a.samples() - 1;
        // The last samples of the intro and the first of the loop are one waveform: no jump.
        for (int ch = 0; ch < 2; ++ch) {
            float last = a.Sample(end, ch);
            float first = loop->Sample(0, ch);
            float slope = std::fabs(last - a.Sample(end - 1, ch));
            // The step across the join may be no larger than the intro's own last step plus a
            // small margin, so a steep but continuous waveform still passes.
            EXPECT_LT(std::fabs(first - last), slope + 0.02f) << "music " << type << " channel " << ch;
        }
    }
    EXPECT_FALSE(SoundBank::BGM(4));
}

}  // namespace
}  // namespace lanehop
