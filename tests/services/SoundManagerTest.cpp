#include "services/SoundManager.h"

#include <gtest/gtest.h>

#include "core/GlobalParam.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/StoredSettings.h"
#include "services/SoundBank.h"

namespace lanehop {
namespace {

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Audio::Reset();
        StoredSettings::Use(MakeMemoryStore());
        GlobalParam::bossBattleID = -1;
        GlobalParam::difficultNum = 0;
        GlobalParam::areaID = 0;
    }
    void TearDown() override {
        Engine::Reset();
        Audio::Reset();
    }
    SoundManager& Make() {
        auto& m = Engine::Get().CreateObject("SoundManager").AddComponent<SoundManager>();
        Engine::Get().Frame(1.0 / 60);
        return m;
    }
};

TEST_F(SoundManagerTest, PlaysTheTrackFromABeat) {
    SoundManager& m = Make();
    EXPECT_EQ(m.currentSong, SoundManager::AreaTrack());
    const BattleTrack& t = SoundBank::Track(m.currentSong);
    EXPECT_EQ(m.TrackTime(), -1);
    m.PlayMusicFromBeat(5);
    EXPECT_NEAR(m.TrackTime(), 4 * t.BeatSeconds(), 1e-4);
    std::vector<float> out(2 * 4800);
    Audio::Render(out.data(), 4800);
    EXPECT_NEAR(m.TrackTime(), 4 * t.BeatSeconds() + 0.1, 1e-4);
    m.StopTrack();
    EXPECT_FALSE(m.track->isPlaying());
    EXPECT_EQ(m.TrackTime(), -1);
}

TEST_F(SoundManagerTest, SoundsSwitchesTheMusicGroup) {
    SoundManager& m = Make();
    struct Case {
        bool on;
        float db;
    };
    for (auto [on, db] : {Case{false, -80}, {true, 0}}) {
        m.Sounds(on);
        float v = 1;
        ASSERT_TRUE(Audio::Mixer().GetFloat("Music Volume", v));
        EXPECT_EQ(v, db) << on;
    }
}

TEST_F(SoundManagerTest, BeatTicksCycleThroughFour) {
    SoundManager& m = Make();
    for (int i = 0; i < 5; ++i)
        m.BitSound();
    EXPECT_EQ(m.bitCount, 1);
    EXPECT_EQ(Audio::VoiceCount(), 5);
}

TEST_F(SoundManagerTest, TrackOutsideTheTableFallsBackToTheFirst) {
    SoundManager& m = Make();
    m.SetSong(42);
    EXPECT_EQ(m.currentSong, 0);
    Json r;
    std::string error;
    EXPECT_TRUE(m.CallOperation("PlayMusicFromBeat", Json::array({1}), r, error)) << error;
    EXPECT_TRUE(m.track->isPlaying());
}

}  // namespace
}  // namespace lanehop
