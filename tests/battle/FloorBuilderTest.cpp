/*
 * Plays battles in the fixture's scene and checks the builder's spawn list, wave sizes, enemy and
 * boss placement, time bonus and minion draws, mostly against the data tables. The usual order is
 * to put the area, difficulty or boss in place, call LoadBattle so the first frame builds the
 * stage, then request WAVEREDY and run frames. The share, minion and bonus cases call the builder
 * directly, without playing a wave. State lives in GlobalParam's statics, the stored settings and
 * the engine, so loops that load several battles call SetUp again for each one.
 */
#include "battle/FloorBuilder.h"

#include <algorithm>
#include <numeric>

#include "BattleFixture.h"

namespace lanehop {
namespace {

using G = GlobalParam;
using FloorBuilderTest = BattleFixture;

// Counts the enemies one area's row asks for; a negative cell adds nothing, so a row of 2, -1, 3
// gives 5.
int RowSum(const IntTable& t, int row) {
    int n = 0;
    for (int c = 0; c < t.cols(); ++c)
        n += std::max(0, t(row, c));
    return n;
}

TEST_F(FloorBuilderTest, WaveShareGivesTheLastWaveAllThatIsLeft) {
    struct Case {
        int remaining, waveCount, maxWaveCount, share;
    };
    // A share is what is left divided by the waves still to come, rounded down: 7 left at wave 1
    // of 3 is 7 / 2 = 3. The last wave takes everything, as does a wave number past the end or a
    // maximum of 0, so no enemy is stranded; a negative remainder gives 0.
    for (auto [remaining, waveCount, maxWaveCount, share] : {Case{5, 0, 2, 2},
                                                             {3, 1, 2, 3},
                                                             {10, 0, 3, 3},
                                                             {7, 1, 3, 3},
                                                             {4, 2, 3, 4},
                                                             {0, 0, 2, 0},
                                                             {6, 5, 2, 6},
                                                             {6, 0, 0, 6},
                                                             {-3, 0, 2, 0}})
        EXPECT_EQ(FloorBuilder::WaveShare(remaining, waveCount, maxWaveCount), share)
            << remaining << " left, wave " << waveCount << " of " << maxWaveCount;
}

TEST_F(FloorBuilderTest, SpawnListHoldsTheAreaGroupSortedByItsKey) {
    struct Case {
        int area, difficulty;
    };
    for (auto [area, difficulty] : {Case{0, 0}, {1, 2}, {57, 1}, {99, 0}, {0, 3}, {42, 3}, {99, 3}}) {
        // SetUp installs an empty memory store, so the keys must be written after it, and before
        // LoadBattle reads them.
        SetUp();
        StoredKey(Key::NowArea).SetInt(area);
        StoredKey(Key::difficultNum).SetInt(difficulty);
        LoadBattle();
        const IntTable& groups =
            difficulty == 3 ? EnemyData::EnemyGroopeDatas_inferno : EnemyData::EnemyGroopeDatas;
        const auto& list = builder->getFloorDataList;
        EXPECT_EQ(int(list.size()), RowSum(groups, area)) << "area " << area << " difficulty " << difficulty;
        EXPECT_EQ(G::enemyMaxNum, int(list.size()));
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), FloorDataList::CompareReartyAsc));
        // An entry's level is its column in the group table, which is also its row in EnemyDatas.
        // Counting per column catches a wrong mix that the total alone would miss.
        for (int c = 0; c < groups.cols(); ++c) {
            int n = int(std::count_if(list.begin(), list.end(),
                                      [c](const FloorDataList& e) { return e.level == c; }));
            EXPECT_EQ(n, std::max(0, groups(area, c))) << "enemy " << c << " in area " << area;
        }
        // The key is the kind's bias plus a draw from 0 to 9999. Kinds whose biases differ by
        // 10000 or more therefore never mix in the sorted list, while closer ones can interleave.
        for (const FloorDataList& e : list) {
            int bias = EnemyData::EnemyDatas(e.level, kEnemySpawnBias);
            EXPECT_GE(e.rand, bias);
            EXPECT_LT(e.rand, bias + 10000);
        }
    }
}

TEST_F(FloorBuilderTest, WavesHandOutTheListInTheirShares) {
    struct Case {
        int area, difficulty;
    };
    for (auto [area, difficulty] : {Case{0, 0}, {10, 1}, {63, 2}, {5, 3}}) {
        SetUp();
        RegisterEnemies();
        StoredKey(Key::NowArea).SetInt(area);
        StoredKey(Key::difficultNum).SetInt(difficulty);
        LoadBattle();
        int total = int(builder->getFloorDataList.size());
        int waves = G::maxWaveCount;
        std::vector<int> expected;
        // Each share is taken from what earlier waves left, so rounding losses roll forward to the
        // last wave.
        for (int w = 0, left = total; w < waves; ++w) {
            expected.push_back(FloorBuilder::WaveShare(left, w, waves));
            left -= expected.back();
        }
        EXPECT_EQ(PlayAllWaves(), expected) << "area " << area << " difficulty " << difficulty;
        EXPECT_EQ(std::accumulate(expected.begin(), expected.end(), 0), total);
        EXPECT_EQ(builder->totalEnemyGenerateCount, total);
        EXPECT_EQ(G::nowStep, STEP::GAMECLEAR) << "area " << area;
    }
    // The first area: 5 enemies in 2 waves, 2 then 3.
    SetUp();
    RegisterEnemies();
    LoadBattle();
    ASSERT_EQ(builder->getFloorDataList.size(), 5u);
    EXPECT_EQ(PlayAllWaves(), (std::vector<int>{2, 3}));
}

TEST_F(FloorBuilderTest, GroupsLieOneBehindTheOtherAheadOfTheHeroine) {
    RegisterEnemies();
    StoredKey(Key::NowArea).SetInt(80);
    LoadBattle();
    // The heroine exists only once the scene is built, and must be moved before the wave spawns. A
    // start other than 0 shows that positions are measured from her.
    player->transform().SetPosition(Vector3(0, 0, 40));
    G::RequestStep(STEP::WAVEREDY);
    ASSERT_TRUE(RunUntil(STEP::GAME, 2));
    Frame(5);
    std::vector<StandInEnemy*> wave = Enemies();
    ASSERT_GT(wave.size(), 3u);
    // zPos2 is 0 in this scene, so each enemy stands at heroine + group distance + its spawn-ahead.
    std::vector<float> groupZ;
    for (StandInEnemy* e : wave) {
        const std::string& name = e->gameObject().name;
        // Template names are "Enemy" plus the id, so "Enemy12" gives 12 after the five letters.
        int id = std::stoi(name.substr(5));
        groupZ.push_back(e->transform().position().z - 40 -
                         float(EnemyData::EnemyDatas(id, kEnemySpawnAhead)));
        float x = e->transform().position().x;
        EXPECT_GE(x, builder->xPos[0]);
        EXPECT_LE(x, builder->xPos[1]);
    }
    EXPECT_FLOAT_EQ(groupZ.front(), builder->defaltZpos);
    // Relies on Enemies() listing them in spawn order. Neighbours in one group differ by 0 and the
    // next group starts 10 further on, as in d, d, d + 10; the tolerance absorbs float rounding.
    for (std::size_t i = 1; i < groupZ.size(); ++i) {
        float step = groupZ[i] - groupZ[i - 1];
        EXPECT_TRUE(std::abs(step) < 1e-3f || std::abs(step - 10) < 1e-3f)
            << "enemy " << i << " step " << step;
    }
    EXPECT_GT(groupZ.back(), groupZ.front()) << "a wave bigger than its group size lies in several groups";
}

TEST_F(FloorBuilderTest, MissingEnemyTemplatesStillLetTheWavesEnd) {
    ResetLoggedErrorCount();
    LoadBattle();
    G::RequestStep(STEP::WAVEREDY);
    // Each empty wave ends as soon as play runs, so the battle clears by itself.
    EXPECT_TRUE(RunUntil(STEP::GAMECLEAR, 3));
    EXPECT_EQ(G::waveCount, G::maxWaveCount);
    // Missing templates are counted per list entry, not per kind, and none of them may be logged
    // as an error.
    EXPECT_EQ(builder->MissingTemplateCount(), int(builder->getFloorDataList.size()));
    EXPECT_EQ(LoggedErrorCount(), 0);
}

TEST_F(FloorBuilderTest, EmergencyMissionEarnsSecondsForItsToughEnemies) {
    LoadBattle();
    int areasWithBonus = 0;
    for (bool emergency : {false, true})
        for (int difficulty : {0, 3})
            for (int area = 0; area < GameData::AreaData.rows(); ++area) {
                const IntTable& groups =
                    difficulty == 3 ? EnemyData::EnemyGroopeDatas_inferno : EnemyData::EnemyGroopeDatas;
                // Two enemies of kind 21 and one of kind 23 earn 4 * 2 + 6 = 14 seconds, taking
                // the limit from 7 to 21. Outside an emergency mission the limit must stay as it
                // was.
                int bonus =
                    emergency ? 4 * groups(area, 21) + 5 * groups(area, 22) + 6 * groups(area, 23) : 0;
                G::emargencyMissionFlg = emergency;
                G::difficultNum = difficulty;
                G::areaID = area;
                // The build adds to the limit, so it is put back before each pass or bonuses would
                // pile up.
                G::emargencyTimeLimit = 7;
                builder->StartFloorDataBuild();
                EXPECT_EQ(G::emargencyTimeLimit, 7 + bonus) << "area " << area << " emergency " << emergency;
                areasWithBonus += bonus > 0;
            }
    // Without this the loop could pass with every bonus at 0.
    EXPECT_GT(areasWithBonus, 0) << "the tables hold no enemy of kinds 21 to 23";
}

TEST_F(FloorBuilderTest, MinionDrawWalksTheBossRowChances) {
    for (int boss = 0; boss < kBossCount; ++boss) {
        // The running sum is the lowest roll of the current entry. With chances 30 and 20, rolls 0
        // to 29 pick the first minion, 30 to 49 the second, and 50 to 99 none (-1). Both edges of
        // each range are tried; an entry with chance 0 owns no roll and is skipped.
        int sum = 0;
        for (int e = 0; e < 3; ++e) {
            int par = EnemyData::BossDatas(boss, BossMinionParCol(e));
            int id = EnemyData::BossDatas(boss, BossMinionIDCol(e));
            if (par > 0) {
                EXPECT_EQ(FloorBuilder::PickMinion(boss, sum), id) << "boss " << boss << " entry " << e;
                EXPECT_EQ(FloorBuilder::PickMinion(boss, sum + par - 1), id)
                    << "boss " << boss << " entry " << e;
            }
            sum += par;
        }
        if (sum <= 99) {
            EXPECT_EQ(FloorBuilder::PickMinion(boss, 99), -1) << "boss " << boss;
        }
    }
    // A boss number outside the table yields no minion.
    EXPECT_EQ(FloorBuilder::PickMinion(-1, 0), -1);
    EXPECT_EQ(FloorBuilder::PickMinion(kBossCount, 0), -1);
}

TEST_F(FloorBuilderTest, MinionCallsStopAtTheRowsLimit) {
    RegisterEnemies();
    G::bossBattleID = 3;
    G::retryFlg = true;
    LoadBattle();
    G::RequestStep(STEP::WAVEREDY);
    ASSERT_TRUE(RunUntil(STEP::GAME, 1));
    int limit = EnemyData::BossDatas(3, kBossMaxMinions);
    int attempts = EnemyData::BossDatas(3, kBossMinionAttempts);
    for (int call = 0; call < 4; ++call) {
        builder->BossEnemyGenerate();
        // Attempts come half a second apart, so this waits out the whole call with a little to
        // spare; 4 attempts would take 2.1 seconds, or 126 frames.
        Seconds(0.5 * attempts + 0.1);
    }
    // The boss counts itself in enemyNum too, so the limit includes it.
    EXPECT_EQ(G::enemyNum, limit) << "boss and minions never pass the row's limit";
    int before = int(Enemies().size());
    builder->BossEnemyGenerate();
    Seconds(0.5 * attempts + 0.1);
    EXPECT_EQ(int(Enemies().size()), before);
}

TEST_F(FloorBuilderTest, BossesStandAtTheirDistances) {
    RegisterEnemies();
    struct Case {
        int boss;
        float z;
    };
    for (auto [boss, z] :
         {Case{0, 100}, {2, 110}, {10, 110}, {3, 105}, {6, 105}, {11, 105}, {14, 105}, {15, 100}}) {
        SetUp();
        RegisterEnemies();
        G::bossBattleID = boss;
        LoadBattle();
        // The boss must already stand after the first frame, before any wave is requested.
        ASSERT_TRUE(builder->buildBossObj) << "boss " << boss;
        EXPECT_EQ(builder->buildBossObj->name, FloorBuilder::BossTemplate(boss));
        EXPECT_FLOAT_EQ(builder->buildBossObj->transform().position().z, z) << "boss " << boss;
    }
}

}  // namespace
}  // namespace lanehop
