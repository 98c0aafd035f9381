// Every boss battle (the sixteen bosses and the inferno areas that turn into one) played by the bot through
// the touch input, with her values raised so the fight lasts long enough for the boss to show its patterns:
// the opening scene read line by line, the fight with its minions, the defeat scene, the clear; a retry then
// starts without the opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "actors/EnemyScript.h"
#include "app/AutoPlay.h"
#include "app/Game.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"
#include "story/EventControoler.h"
#include "story/StoryTexts.h"

namespace lanehop {
namespace {

using STEP = GlobalParam::STEP;
constexpr double kDt = 1.0 / 30.0;
constexpr double kFightSeconds = 40;  // how long her raised attack lets the boss live

struct Seen {
    bool opening = false;    // the opening scene came before the stand-by
    int openingLines = 0;    // the furthest line it showed, the first counting as 0
    bool defeat = false;     // the defeat scene ran
    std::set<int> patterns;  // boss attack patterns used
    int mostEnemies = 0;     // enemies at once, the boss included
    bool cleared = false;
};

// Whether one of the boss's attack patterns is the summon.
bool Summons(int boss) {
    for (int pattern = 0; pattern < 3; ++pattern)
        if (EnemyData::BossDatas(boss, BossPatternCol(pattern, kBossAttackKind)) == kEnemyAttackMinions)
            return true;
    return false;
}

EnemyScript* Boss() {
    std::vector<EnemyScript*> all;
    Engine::Get().FindObjectsOfType(all);
    for (EnemyScript* e : all)
        if (e->bossFlg && !e->deadFlg) return e;
    return nullptr;
}

// A boss battle as the area select starts one: the boss plate (difficulty 2, the boss's own area),
// or an inferno area whose boss column names one.
struct Battle {
    int boss, area, difficulty;
};

std::vector<Battle> AllBossBattles() {
    std::vector<Battle> all;
    for (int b = 0; b < kBossCount; ++b)
        all.push_back({b, EnemyData::BossDatas(b, kBossArea), 2});
    for (int a = 0; a < GameData::AreaData.rows(); ++a)
        if (int b = GameData::AreaData(a, kAreaInfernoBoss); b != -1) all.push_back({b, a, 3});
    return all;
}

class BossBattlesTest : public ::testing::TestWithParam<Battle> {
protected:
    void SetUp() override {
        InitLog("warn");
        Engine::Reset();
        GlobalParam::ResetForTests();
        StoredSettings::Use(MakeMemoryStore());
        Random::InitState(std::uint64_t(GetParam().area * 7 + GetParam().boss) + 1);
        SetUpGame();
        AutoPlay::Install();
        AutoPlay::SetEnabled(true);
        GetState::GameDataInstance();
        // As the area select starts a boss battle.
        StoredKey(Key::difficultNum).SetInt(GetParam().difficulty);
        StoredKey(Key::NowArea).SetInt(GetParam().area);
        GlobalParam::bossBattleID = GetParam().boss;
    }
    void TearDown() override { Engine::Reset(); }

    // Her damage (main and charged shots alike) follows a plan: the boss's hit points fall evenly
    // over the fight, whatever combo, critical or charge bonuses she gets.
    static void Pace(const EnemyScript& boss, double t) {
        const double planned = std::max(0.0, 1 - t / kFightSeconds);
        const double left = double(boss.HP) / double(boss.MaxHP);
        double scale = left < planned - 0.05 ? 0.75 : left > planned + 0.05 ? 1.25 : 1;
        if (scale == 1) return;
        for (std::int64_t* v : {&GlobalParam::ATK, &GlobalParam::skillParam[1]})
            *v = std::clamp<std::int64_t>(std::int64_t(std::ceil(double(*v) * scale)), 1,
                                          std::max<std::int64_t>(1, boss.MaxHP / 40));
    }

    Seen Play(double limitSeconds) {
        Seen seen;
        Engine::Get().LoadScene("Game");
        bool raised = false;
        long fightStart = 0;
        for (long i = 0, n = long(limitSeconds / kDt); i < n && !seen.cleared; ++i) {
            Engine::Get().Frame(kDt);
            const STEP step = GlobalParam::nowStep;
            EventControoler* talk = FindObjectOfType<EventControoler>();
            if (step == STEP::EVENT && talk && talk->eventFlg && !talk->endingFlg) {
                seen.opening = true;
                seen.openingLines = std::max(seen.openingLines, talk->nowTextNum);
            }
            if (talk && talk->eventFlg && talk->endingFlg) seen.defeat = true;
            if (step == STEP::GAME) {
                EnemyScript* boss = Boss();
                if (boss && !raised) {
                    raised = true;
                    fightStart = i;
                    GlobalParam::MaxHP = GlobalParam::HP = 1'000'000'000;
                    GlobalParam::ATK = GlobalParam::skillParam[1] =
                        std::max<std::int64_t>(1, boss->MaxHP / std::int64_t(kFightSeconds * 5));
                }
                // Once a second: her shots take a while to arrive.
                if (boss && boss->MaxHP > 0 && (i - fightStart) % 30 == 29)
                    Pace(*boss, double(i - fightStart) * kDt);
                if (boss && boss->nowAttackFlg) seen.patterns.insert(boss->bossAttackType);
                seen.mostEnemies = std::max(seen.mostEnemies, GlobalParam::enemyNum);
            }
            seen.cleared = step == STEP::GAMECLEAR;
        }
        return seen;
    }
};

TEST_P(BossBattlesTest, TheBotReadsFightsAndClearsIt) {
    const int boss = GetParam().boss;
    const int errorsBefore = LoggedErrorCount();
    const Seen seen = Play(400);
    EXPECT_TRUE(seen.cleared) << "step " << GlobalParam::StepName(GlobalParam::nowStep);
    EXPECT_TRUE(seen.opening);
    // Read to its last line by touches (the skip would end it at once).
    EXPECT_EQ(seen.openingLines + 1, StoryTexts::BossOpningTextJP(boss).rows());
    EXPECT_GT(AutoPlay::Get().pageTaps, 0);
    EXPECT_TRUE(seen.defeat);
    EXPECT_GE(seen.patterns.size(), 2u) << "one pattern only";
    // Minions come while fewer than the cap are on the field (the boss counts); a boss without any
    // fights alone.
    const int cap = EnemyData::BossDatas(boss, kBossMaxMinions);
    if (cap > 1) {
        EXPECT_GT(seen.mostEnemies, 1) << "no minion was called";
    }
    EXPECT_LE(seen.mostEnemies, std::max(cap, 1)) << "minions past their cap";
    EXPECT_EQ(LoggedErrorCount(), errorsBefore);

    // A retry of the same battle starts at the stand-by: the opening scene is not played again.
    GlobalParam::retryFlg = true;
    Engine::Get().LoadScene("Game");
    bool event = false;
    for (int i = 0; i < 300 && GlobalParam::nowStep != STEP::GAMESTANDBY; ++i) {
        Engine::Get().Frame(kDt);
        event = event || GlobalParam::nowStep == STEP::EVENT;
    }
    EXPECT_EQ(GlobalParam::nowStep, STEP::GAMESTANDBY);
    EXPECT_FALSE(event);
}

// The summon pattern, called at a moment the test chooses: whether the fight's dice ever pick it,
// and whether the field has room then, is the balance's business.
class BossSummonTest : public BossBattlesTest {};

TEST_P(BossSummonTest, TheSummonCallsTheBattlesMinionsUpToTheCap) {
    const int boss = GetParam().boss;
    const int cap = EnemyData::BossDatas(boss, kBossMaxMinions);
    const int attempts = EnemyData::BossDatas(boss, kBossMinionAttempts);
    ASSERT_GT(cap, 1);
    ASSERT_GT(attempts, 0);
    Engine::Get().LoadScene("Game");
    EnemyScript* summoner = nullptr;
    for (long i = 0; i < long(120 / kDt) && !summoner; ++i) {
        Engine::Get().Frame(kDt);
        if (GlobalParam::nowStep == STEP::GAME) summoner = Boss();
    }
    ASSERT_NE(summoner, nullptr) << "the fight never began";
    // Nobody falls while the test counts heads.
    GlobalParam::MaxHP = GlobalParam::HP = 1'000'000'000;
    GlobalParam::ATK = GlobalParam::skillParam[1] = 1;
    const auto summon = [&] {
        const int before = GlobalParam::enemyNum;
        summoner->DeadEnemyInstance();
        for (int i = 0; i < 10; ++i)
            Engine::Get().Frame(kDt);
        return before;
    };
    for (int call = 0; call < cap && GlobalParam::enemyNum < cap; ++call) {
        const int before = summon();
        EXPECT_EQ(summoner->instanceDeadEnemyCount, std::min(attempts, cap - before)) << "call " << call;
        EXPECT_GT(GlobalParam::enemyNum, before) << "call " << call;
        EXPECT_LE(GlobalParam::enemyNum, cap) << "minions past their cap";
    }
    ASSERT_EQ(GlobalParam::enemyNum, cap);
    summon();
    EXPECT_EQ(summoner->instanceDeadEnemyCount, 0) << "a full field calls nobody";
    EXPECT_EQ(GlobalParam::enemyNum, cap);
}

std::vector<Battle> SummoningBossBattles() {
    std::vector<Battle> some;
    for (const Battle& b : AllBossBattles())
        if (Summons(b.boss)) some.push_back(b);
    return some;
}

std::string BattleName(const ::testing::TestParamInfo<Battle>& info) {
    const Battle& b = info.param;
    return (b.difficulty == 3 ? "inferno_area" + std::to_string(b.area) + "_" : std::string()) + "boss" +
           std::to_string(b.boss);
}

INSTANTIATE_TEST_SUITE_P(Bosses, BossSummonTest, ::testing::ValuesIn(SummoningBossBattles()), BattleName);

INSTANTIATE_TEST_SUITE_P(Bosses, BossBattlesTest, ::testing::ValuesIn(AllBossBattles()), BattleName);

}  // namespace
}  // namespace lanehop
