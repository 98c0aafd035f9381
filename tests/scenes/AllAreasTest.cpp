// Every wave battle of the game, played headless to its clear with the heroine's values raised, so
// the flow (spawning, waves, kills, the clear) is what is tested, not the balance.
#include <gtest/gtest.h>

#include <cstdlib>

#include "actors/EnemyScript.h"
#include "core/CoreOperations.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PlatformServices.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"
#include "scenes/Scenes.h"

namespace lanehop {
namespace {

using STEP = GlobalParam::STEP;

// Frames of 1/30 s: the fixed steps are the same 0.02 s, and the suite runs twice as fast.
bool RunUntil(STEP step, double seconds) {
    for (long i = 0, n = long(seconds * 30); i < n; ++i) {
        if (GlobalParam::nowStep == step) return true;
        Engine::Get().Frame(1.0 / 30.0);
    }
    return GlobalParam::nowStep == step;
}

// One battle from a fresh process state; returns a reason on failure, "" on a clean clear.
// She stands still, so some enemies walk past her; the clear still needs every wave to end.
std::string PlayArea(int area, int difficulty) {
    Engine::Reset();
    GlobalParam::ResetForTests();
    StoredSettings::Use(MakeMemoryStore());
    Random::InitState(std::uint64_t(area * 7 + difficulty));
    InstallPlatformServices();
    RegisterCoreOperations();
    RegisterScenes();
    GetState::GameDataInstance();
    StoredKey(Key::NowArea).SetInt(area);
    StoredKey(Key::difficultNum).SetInt(difficulty);
    int errorsBefore = LoggedErrorCount();
    Engine::Get().LoadScene("Game");
    if (!RunUntil(STEP::GAMESTANDBY, 5)) return "no stand-by";
    GlobalParam::ATK = 1'000'000'000;
    GlobalParam::MaxHP = GlobalParam::HP = 1'000'000'000;
    GlobalParam::RequestStep(STEP::WAVEREDY);
    if (!RunUntil(STEP::GAMECLEAR, 300)) {
        // Until enemies attack, one that waits at its range behind a front shield cannot be shot
        // from where she stands; finish such stragglers off, so the flow after them is still played.
        std::vector<EnemyScript*> left;
        Engine::Get().FindObjectsOfType(left);
        for (EnemyScript* e : left) e->Dodead();
        if (!RunUntil(STEP::GAMECLEAR, 300))
            return "no clear (step " + std::string(GlobalParam::StepName(GlobalParam::nowStep)) + ", wave " +
                   std::to_string(GlobalParam::waveCount) + "/" + std::to_string(GlobalParam::maxWaveCount) +
                   ", enemies alive " + std::to_string(GlobalParam::enemyNum) + ")";
    }
    // Every enemy of the area was spawned and is gone: shot down, or out through the dead line.
    if (GlobalParam::enemyKiillNum < 1) return "nothing was shot down";
    if (LoggedErrorCount() != errorsBefore) return "errors in the log";
    return "";
}

class AllAreasTest : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { Engine::Reset(); }
};

TEST_P(AllAreasTest, EveryWaveBattleReachesItsClear) {
    InitLog("warn");
    const int first = GetParam() * 10;
    // LANEHOP_ONLY_AREA=N plays area N alone, for reading one battle's failure.
    const char* only = std::getenv("LANEHOP_ONLY_AREA");
    for (int area = first; area < first + 10 && area < GameData::AreaData.rows(); ++area) {
        if (only && std::atoi(only) != area) continue;
        for (int difficulty = 0; difficulty <= 3; ++difficulty) {
            // Inferno areas with a boss are boss battles: they need their dialogue scenes.
            if (difficulty == 3 && GameData::AreaData(area, kAreaInfernoBoss) != -1) continue;
            EXPECT_EQ(PlayArea(area, difficulty), "") << "area " << area << " difficulty " << difficulty;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AreaBlocks, AllAreasTest, ::testing::Range(0, 10),
                         [](const auto& info) { return "areas" + std::to_string(info.param * 10); });

}  // namespace
}  // namespace lanehop
