// A battle heard through the offline mixer: the bot's battle sounds (her shots, hits, the battle's
// effects) while it runs, and nothing at all once the master sound switch is pressed.
#include <gtest/gtest.h>

#include <vector>

#include "app/AutoPlay.h"
#include "app/Game.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"
#include "services/SoundController.h"

namespace lanehop {
namespace {

using STEP = GlobalParam::STEP;
constexpr double kDt = 1.0 / 60.0;
constexpr int kSamplesPerFrame = Audio::kSampleRate / 60;

// Plays frames and mixes what they made, a frame's worth of samples after each.
double PlayAndListen(double seconds) {
    std::vector<float> out(2 * kSamplesPerFrame);
    double energy = 0;
    for (long i = 0, n = long(seconds / kDt); i < n; ++i) {
        Engine::Get().Frame(kDt);
        Audio::Render(out.data(), kSamplesPerFrame);
        for (float x : out)
            energy += double(x) * x;
    }
    return energy;
}

TEST(BattleSoundTest, ABattleSoundsUntilTheMasterSwitchSilencesIt) {
    InitLog("warn");
    Engine::Reset();
    Audio::Reset();
    GlobalParam::ResetForTests();
    StoredSettings::Use(MakeMemoryStore());
    Random::InitState(1);
    SetUpGame();
    AutoPlay::Install();
    AutoPlay::SetEnabled(true);
    GetState::GameDataInstance();
    Engine::Get().LoadScene("Game");
    for (int i = 0; i < 600 && GlobalParam::nowStep != STEP::GAME; ++i)
        Engine::Get().Frame(kDt);
    ASSERT_EQ(GlobalParam::nowStep, STEP::GAME);

    EXPECT_GT(PlayAndListen(4), 0.0) << "a battle under way made no sound";

    SoundController* sound = FindObjectOfType<SoundController>();
    ASSERT_NE(sound, nullptr);
    sound->SoundSwich();
    EXPECT_FALSE(GlobalParam::audioFlg);
    EXPECT_EQ(StoredKey(Key::Sound).GetString(), "Off");
    PlayAndListen(0.5);  // what was already sounding dies away
    EXPECT_EQ(PlayAndListen(4), 0.0) << "sound after the master switch went off";
    Engine::Reset();
    Audio::Reset();
}

}  // namespace
}  // namespace lanehop
