// The battle's music and its beat: headless the level generator's clock keeps to game time alone;
// heard, it follows the mixer (here the offline renderer stands in for the device), waits for no
// track being made, holds through a pause and lays every float unit once through a seek.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "actors/GameManager.h"
#include "actors/LevelGenerator.h"
#include "actors/Platform.h"
#include "actors/Player.h"
#include "core/CoreOperations.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/Adverts.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/CameraShake.h"
#include "platform/Engine.h"
#include "platform/Font.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UiEvents.h"
#include "scenes/FloatUnitTemplates.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneSound.h"
#include "scenes/Scenes.h"
#include "services/SoundBank.h"
#include "tests/scenes/SeenTutorials.h"

namespace lanehop {
namespace {

using STEP = GlobalParam::STEP;
constexpr double kFrame = 1.0 / 60.0;
constexpr int kFrameSamples = Audio::kSampleRate / 60;

class GameSceneSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitLog("warn");
        Engine::Reset();
        Audio::Reset();
        GlobalParam::ResetForTests();
        StoredSettings::Use(MakeMemoryStore());
        Random::InitState(5);
        // The platform's services but the audio one: the offline renderer moves the mixer on here.
        Font::Install();
        UiEvents::Install();
        Physics::Install();
        Animator::Install();
        ParticleSystem::Install();
        CameraShake::Install();
        Tween::Install();
        Adverts::Install();
        RegisterCoreOperations();
        RegisterScenes();
        GetState::GameDataInstance();
        MarkEveryTutorialSeen();
        Engine::Get().LoadScene("Game");
        for (int i = 0; i < 600 && GlobalParam::nowStep != STEP::GAMESTANDBY; ++i)
            Engine::Get().Frame(kFrame);
        ASSERT_EQ(GlobalParam::nowStep, STEP::GAMESTANDBY);
        GlobalParam::ATK = 1'000'000'000;
        GlobalParam::MaxHP = GlobalParam::HP = 1'000'000'000;
        music = SoundManager::Instance();
        level = LevelGenerator::Instance();
        player = FindObjectOfType<Player>(true);
        ASSERT_TRUE(music && level && player);
    }
    void TearDown() override {
        Engine::Reset();
        Audio::Reset();
    }

    void StartBattle() {
        GlobalParam::RequestStep(STEP::WAVEREDY);
        for (int i = 0; i < 120 && !level->clock.IsPlaying(); ++i)
            Frame();
        ASSERT_TRUE(level->clock.IsPlaying());
    }
    // One frame, and (heard) as much sound rendered as the frame lasted, as a device would play.
    void Frame(int n = 1, bool render = true) {
        std::vector<float> out(2 * kFrameSamples);
        for (int i = 0; i < n; ++i) {
            if (render) Audio::Render(out.data(), kFrameSamples);
            Engine::Get().Frame(kFrame);
            CheckUnitsLaidOnce();
        }
    }
    void RenderSeconds(double s) {
        std::vector<float> out(2 * 480);
        for (int n = int(s * Audio::kSampleRate + 0.5); n > 0; n -= 480)
            Audio::Render(out.data(), std::min(n, 480));
    }
    // Every unit in play is a different one of the battle, in order, and the generator has laid
    // exactly up to the last of them.
    void CheckUnitsLaidOnce() {
        std::vector<int> seen;
        for (const Ref<GameObject>& r : level->platformList)
            if (GameObject* u = r.get())
                if (auto* p = u->GetComponent<Platform>()) seen.push_back(p->beatIndex);
        ASSERT_FALSE(seen.empty());
        for (std::size_t i = 1; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], seen[i - 1] + 1) << "units in play out of order or laid twice";
        ASSERT_EQ(seen.back() + 1, level->platformCount);
        ASSERT_GE(seen.front(), lowestUnit_) << "a unit recycled came back";
        lowestUnit_ = seen.front();
    }
    float HerZ() const { return player->transform().position().z; }

    SoundManager* music = nullptr;
    LevelGenerator* level = nullptr;
    Player* player = nullptr;
    int lowestUnit_ = 0;
};

TEST_F(GameSceneSoundTest, HeadlessTheBeatKeepsToGameTimeAndNoMusicIsMade) {
    EXPECT_FALSE(music->musicHeard);
    StartBattle();
    const double t0 = Time::time, s0 = level->clock.Seconds();
    Frame(120, false);
    EXPECT_FALSE(level->clock.HasSource());
    EXPECT_FALSE(music->track->clip->loaded());
    EXPECT_FALSE(music->track->clip->loading());
    EXPECT_NEAR(level->clock.Seconds() - s0, (Time::time - t0) * GameManager::SpeedFactor(), 1e-6);
}

TEST_F(GameSceneSoundTest, HeardTheBeatFollowsTheMixerOnceTheTrackIsMade) {
    music->musicHeard = true;
    Frame();
    ASSERT_TRUE(level->clock.HasSource());
    EXPECT_EQ(music->currentSong, level->currentSongIndex);
    StartBattle();

    // The track is still being made (it takes a good part of a second): the frames go on, the beat
    // on game time.
    const double s1 = level->clock.Seconds(), t1 = Time::time;
    Frame(5);
    const float speed = GameManager::SpeedFactor();
    ClipRef clip = music->track->clip;
    if (music->MusicPending()) {
        EXPECT_FALSE(clip->loaded());
        EXPECT_NEAR(level->clock.Seconds() - s1, (Time::time - t1) * speed, 1e-4);
    }
    for (int i = 0; i < 60000 && !clip->loaded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(clip->loaded());
    const double before = level->clock.Seconds();
    Frame();
    EXPECT_FALSE(music->MusicPending());
    ASSERT_TRUE(music->track->isPlaying());
    EXPECT_NEAR(level->clock.Seconds(), before, 2 * kFrame) << "joined in without a jump";

    // From now on the clock is where the mixer has got to in the track, sample by sample.
    const double joined = music->TrackTime();
    Frame(60);
    EXPECT_NEAR(music->TrackTime(), joined + 60.0 * kFrameSamples / Audio::kSampleRate * speed, 1e-6);
    EXPECT_NEAR(level->clock.Seconds(), music->TrackTime(), 1e-9);
    const int units = level->platformCount;
    const double ahead = level->clock.Seconds();
    RenderSeconds(1.0);  // the device ran on a second while a frame took long
    EXPECT_NEAR(level->clock.Seconds() - ahead, 1.0 * speed, 1e-6);
    Frame();
    EXPECT_GT(level->platformCount, units) << "she met the units of that second";

    // The window loses focus: game time stands still, and so do the music and the beat.
    Time::timeScale = 0;
    Frame();
    const double held = level->clock.Seconds();
    const int heldUnits = level->platformCount;
    const float heldZ = HerZ();
    Frame(30);
    EXPECT_FALSE(music->track->isPlaying());
    EXPECT_TRUE(level->clock.IsPlaying());
    EXPECT_NEAR(level->clock.Seconds(), held, 1e-9);
    EXPECT_EQ(level->platformCount, heldUnits);
    EXPECT_EQ(HerZ(), heldZ);
    Time::timeScale = 1;
    Frame();  // its sound was rendered while still paused
    EXPECT_TRUE(music->track->isPlaying());
    EXPECT_NEAR(level->clock.Seconds(), held, 1e-9);
    Frame(30);
    EXPECT_NEAR(level->clock.Seconds(), held + 30.0 * kFrameSamples / Audio::kSampleRate * speed, 1e-6);

    // A seek back to the first beat (as a "Start" unit makes one): she goes on from where she is and
    // no unit is laid again.
    const float z = HerZ();
    level->PlayMusicFromBeat(1);
    EXPECT_NEAR(level->clock.Seconds(), 0, 1e-9);
    Frame(90);
    EXPECT_GT(HerZ(), z);
    EXPECT_NEAR(level->clock.Seconds(), music->TrackTime(), 1e-9);
}

TEST_F(GameSceneSoundTest, HerFallStopsTheMusicAndTheBeat) {
    music->musicHeard = true;
    ASSERT_TRUE(SoundBank::BattleMusic(music->currentSong)->LoadAudioData());  // made up front here
    Frame();
    StartBattle();
    Frame(30);
    ASSERT_TRUE(music->track->isPlaying());
    level->StopTrack();  // what her fall does
    Frame(30);
    EXPECT_FALSE(level->clock.IsPlaying());
    EXPECT_FALSE(music->track->isPlaying());
    EXPECT_EQ(music->MusicTime(), -1);
}

}  // namespace
}  // namespace lanehop
