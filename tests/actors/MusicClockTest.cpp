/*
 * Checks the clock that turns a track's tempo and playing time into a beat number. A track is set
 * first, then played from a beat; from there the position advances with engine frames, scaled by
 * time scale and pitch, unless a device source supplies it. Beats count from 1 while playing, and
 * 0 means the clock is not playing.
 */
#include <gtest/gtest.h>

#include "actors/MusicClock.h"
#include "platform/Engine.h"
#include "platform/Time.h"

namespace lanehop {
namespace {

class MusicClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Time::timeScale = 1;
    }
    // The time scale is global, so a test that pauses must not leave later ones frozen.
    void TearDown() override {
        Time::timeScale = 1;
        Engine::Reset();
    }
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so one second is 60 frames despite
        // floating-point error.
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i)
            Engine::Get().Frame(1.0 / 60);
    }
};

TEST_F(MusicClockTest, EveryBattleTrackHoldsAWholeNumberOfBeats) {
    for (int i = 0; i < BattleTrackCount(); ++i) {
        const TrackTempo& t = BattleTrackTempo(i);
        MusicClock c;
        c.SetTrack(t.BPM, t.length);
        double exact = double(t.length) / 60 * t.BPM;
        // BeatsPerSong is a whole number, so it can only be this close to the exact value if the
        // track's length fits its tempo.
        EXPECT_NEAR(c.BeatsPerSong(), exact, 1e-3) << "track " << i;
        EXPECT_NEAR(c.BeatLength(), 60.0 / t.BPM, 1e-5) << "track " << i;
    }
    // Comparing addresses shows that an index out of range yields the very entry of track 0, not a
    // copy.
    EXPECT_EQ(&BattleTrackTempo(-1), &BattleTrackTempo(0));
    EXPECT_EQ(&BattleTrackTempo(BattleTrackCount()), &BattleTrackTempo(0));
}

TEST_F(MusicClockTest, BeatsPerSongTruncateAndBadTempoFallsBack) {
    struct Case {
        int bpm;
        float length;
        int beats;
        int bpmUsed;
    };
    // 10.9 s at 120 BPM are 21.8 beats, cut to 21. 0.3 s at 100 BPM are half a beat, raised to 1.
    // A tempo or length that is not positive gives 128 beats at 120 BPM.
    for (auto [bpm, length, beats, bpmUsed] : {Case{120, 10.9f, 21, 120},
                                               {100, 0.3f, 1, 100},
                                               {0, 10, 128, 120},
                                               {-5, 10, 128, 120},
                                               {120, -1, 128, 120}}) {
        MusicClock c;
        c.SetTrack(bpm, length);
        EXPECT_EQ(c.BeatsPerSong(), beats) << bpm << " BPM over " << length;
        EXPECT_EQ(c.BPM(), bpmUsed) << bpm << " BPM over " << length;
    }
}

TEST_F(MusicClockTest, RunsOnGameTimeTimesPitchAndStopsWithThePause) {
    MusicClock c;
    c.SetTrack(120, 16);
    EXPECT_EQ(c.Beat(), 0);
    // A beat lasts 0.5 s and beat 1 starts at 0, so beat 3 starts at (3 - 1) * 0.5 = 1 s.
    c.PlayFromBeat(3);
    EXPECT_DOUBLE_EQ(c.Seconds(), 1.0);
    EXPECT_DOUBLE_EQ(c.startedAt(), 1.0);
    EXPECT_EQ(c.Beat(), 3);
    Run(1);
    EXPECT_NEAR(c.Seconds(), 2.0, 1e-4);
    Time::timeScale = 0;
    Run(5);
    EXPECT_NEAR(c.Seconds(), 2.0, 1e-4);
    Time::timeScale = 1;
    c.SetPitch(1.2f);
    Run(1);
    EXPECT_NEAR(c.Seconds(), 3.2, 1e-4);
    // 3.2 / 0.5 = 6.4, so six beats have passed and the seventh is running.
    EXPECT_EQ(c.Beat(), 7);
    // This adds 24 s of track at pitch 1.2, well past its 16 s.
    Run(20);
    EXPECT_FALSE(c.IsPlaying());  // the pass is over
    EXPECT_EQ(c.Beat(), 0);
}

TEST_F(MusicClockTest, TheDeviceSourceTakesOver) {
    MusicClock c;
    c.SetTrack(120, 16);
    double device = 4.25;
    // The source reads the variable by reference, so later assignments move the clock directly.
    c.SetSource([&] { return device; });
    auto gen = c.generation();
    c.PlayFromBeat(1);
    EXPECT_NE(c.generation(), gen);
    Run(1);  // frames do not move it, the device does
    EXPECT_DOUBLE_EQ(c.Seconds(), 4.25);
    // 4.25 / 0.5 = 8.5, which lies in beat 9, although play was asked for from beat 1.
    EXPECT_EQ(c.Beat(), 9);
    device = -1;  // the device stopped
    EXPECT_FALSE(c.IsPlaying());
    // An empty source hands the clock back to game time.
    c.SetSource({});
    c.PlayFromBeat(2);
    EXPECT_DOUBLE_EQ(c.Seconds(), 0.5);
}

TEST_F(MusicClockTest, ABeatBeyondThePassStartsFromTheTop) {
    MusicClock c;
    c.SetTrack(120, 4);
    // The track has 8 beats. Beat 0 would work out at -0.5 s and beat 99 lies past the end, and
    // both start at 0.
    c.PlayFromBeat(0);
    EXPECT_DOUBLE_EQ(c.Seconds(), 0);
    c.PlayFromBeat(99);
    EXPECT_DOUBLE_EQ(c.Seconds(), 0);
}

}  // namespace
}  // namespace lanehop
