// tests/core/TablesTest.cpp — the balance tables: shapes, the rows the design fixes, the rules readers rely
// on, and a difficulty curve a player can follow.
#include "core/tables/Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace lanehop {
namespace {

// Copies a row into a vector so that one EXPECT_EQ compares it whole and prints both sides on
// failure. A bad row number would yield zeros, because table reads outside the range return 0.
std::vector<std::int32_t> Row(const IntTable& t, int row) {
    std::vector<std::int32_t> out;
    for (int c = 0; c < t.cols(); ++c)
        out.push_back(t(row, c));
    return out;
}

// The order matters: the entry at position n belongs to boss kBossFirstInferno + n, and
// InfernoBossAreas indexes the list that way. An area added here needs a boss row at the matching
// position.
constexpr int kInfernoBossAreas[] = {0, 12, 24, 36, 48, 60, 72, 85, 99};

bool IsInfernoBossArea(int area) {
    return std::find(std::begin(kInfernoBossAreas), std::end(kInfernoBossAreas), area) !=
           std::end(kInfernoBossAreas);
}

// ItemDropPar weight at mission m (the drop-list rule), 0 when the row does not qualify.
int DropWeight(int row, int m) {
    // The weight grows with each mission after the first, is capped, and then fades. Row 0 has
    // base 100, growth 83, cap 1000, fade start 12 and fade rate 77. At mission 20 the growth
    // gives 100 + 83 x 20 = 1760, capped to 1000, and the fade takes 77 x 8 = 616, leaving 384. At
    // mission 25 the fade reaches 1001, so the row no longer drops.
    const IntTable& d = ItemData::ItemDropPar;
    if (m < d(row, kDropFirstMission)) return 0;
    // The remainder restarts growth and fade after this many missions. For a shorter distance it
    // is the distance itself, so it changes nothing within the early missions.
    const int loop =
        ItemData::ItemDatas(d(row, kDropItemID), kItemCategory) == kItemCategorySub ? 11100 : 1196;
    int w = d(row, kDropBaseWeight) + d(row, kDropGrowth) * ((m - d(row, kDropFirstMission)) % loop);
    // The cap has to come before the fade. With the order swapped, row 0 at mission 20 would be
    // 1760 - 616 = 1144, capped to 1000 instead of 384.
    w = std::min(w, d(row, kDropCap));
    if (m > d(row, kDropFadeMission)) w -= d(row, kDropFadeRate) * ((m - d(row, kDropFadeMission)) % loop);
    return w < 1 ? 0 : w;
}

TEST(TablesTest, Shapes) {
    struct Case {
        const IntTable& table;
        int rows;
        int cols;
    };
    // The tables are held by reference, so the real shape and name are read. Enemy tables have 39
    // rows but spawn lists only 30 columns, since a spawn column is an enemy ID and the highest
    // IDs are not spawned from these lists.
    for (const Case& c : {Case{GameData::AreaData, 100, 26},
                          {GameData::GiftMissionDatas, 9, 4},
                          {EnemyData::EnemyDatas, 39, 25},
                          {EnemyData::EnemyMoveDatas, 39, 12},
                          {EnemyData::EnemyGroopeDatas, 100, 30},
                          {EnemyData::BossDatas, 16, 33},
                          {EnemyData::EnemyGroopeDatas_inferno, 100, 30},
                          {ItemData::ItemDatas, 76, 25},
                          {ItemData::ItemDropPar, 76, 7},
                          {ItemData::AbirtyData, 4, 16},
                          {ParkData::ParkDatas, 26, 5},
                          {ParkData::NegtiveParkDatas, 23, 4}}) {
        EXPECT_EQ(c.table.rows(), c.rows) << c.table.name();
        EXPECT_EQ(c.table.cols(), c.cols) << c.table.name();
    }
    struct Names {
        const StringTable& list;
        int size;
    };
    for (const Names& n : {Names{GameData::bossNameJP, 16},
                           {ItemData::ItemNameJp, 76},
                           {ItemData::ItemNameEN, 76},
                           {ItemData::acsesaryName, 34},
                           {ItemData::acsesaryText, 34},
                           {ParkData::ParkNameJp, 26},
                           {ParkData::ParkNameEn, 26},
                           {PlayerData::SkillNameJp, 35},
                           {PlayerData::SkillNameEn, 35}}) {
        EXPECT_EQ(n.list.size(), n.size) << n.list.name();
        // A string read outside the list also returns an empty text, so an empty name inside it
        // could not be told apart from a bad index.
        for (int i = 0; i < n.list.size(); ++i)
            EXPECT_STRNE(n.list[i], "") << n.list.name() << " " << i;
    }
}

TEST(TablesTest, OutOfRangeReadsAreSafe) {
    const IntTable& t = GameData::AreaData;
    struct Case {
        int row;
        int col;
    };
    // Row and column must be checked separately. In a flat layout, column 26 of row 0 would land
    // on the first value of row 1, and 1 << 30 times 26 would overflow 32 bits before any
    // comparison. The call operator answers 0, while At answers the caller's fallback.
    for (auto [row, col] : {Case{-1, 0}, {100, 0}, {0, -1}, {0, 26}, {1 << 30, 1 << 30}}) {
        EXPECT_FALSE(t.InRange(row, col)) << row << "," << col;
        EXPECT_EQ(t(row, col), 0) << row << "," << col;
        EXPECT_EQ(t.At(row, col, -7), -7) << row << "," << col;
    }
    EXPECT_TRUE(t.InRange(99, 25));
    EXPECT_EQ(t.At(99, kAreaToughnessInferno, -7), 8090);
    EXPECT_STREQ(GameData::bossNameJP[16], "");
    EXPECT_STREQ(GameData::bossNameJP[-1], "");
    EXPECT_STREQ(GameData::bossNameJP[7], "審判者");
}

TEST(TablesTest, TellingRows) {
    using V = std::vector<std::int32_t>;
    struct Case {
        const IntTable& table;
        int row;
        V values;
    };
    // These rows are pinned value by value, so a balance change to one of them has to be repeated
    // here. Rows not listed are covered only by the rules in the other tests.
    const Case cases[] = {
        {GameData::AreaData, 0, {2, 5, 5,  0,     0,   50, 5,   1, 10, 0,  0,   0,    28,
                                 0, 7, 10, 16000, 500, 3,  200, 2, 24, 25, 195, 3895, 3875}},
        {GameData::AreaData, 12, {2, 115, 7,  0,     12,  127, 9,   2, 25, 0,  3,   5,    39,
                                  2, 8,   10, 23000, 850, 3,   263, 2, 24, 63, 980, 5089, 5125}},
        {GameData::AreaData, 99, {7, 985, 37, 0,     99,   9713, 120, 2, 493, 4,    8,     9,     9,
                                  6, 15,  10, 78500, 3175, 5,    783, 2, 15,  4856, 10005, 16780, 8090}},
        {EnemyData::EnemyDatas, 0, {0, 30, 60, 0,  125, 0, 0, 0, 0, 0, 0,  0, 0,
                                    0, -1, 0,  30, 25,  0, 0, 0, 0, 0, 38, 20}},
        {EnemyData::EnemyDatas, 18, {18, 1000, 225, 18, 100,  1, 0, 50, 0, 0,  0,  0,  3500,
                                     0,  -1,   0,   70, 1000, 0, 2, 0,  0, 28, 36, 250}},
        {EnemyData::EnemyDatas, 30, {30, 3000, 155, 30, 130,  1,  0, 75, 0, 0,  850, 300, 0,
                                     0,  -1,   0,   0,  3000, 10, 2, 0,  0, 25, 37,  0}},
        {EnemyData::EnemyMoveDatas, 0, {1, 100, 10000, 100, -1, 0, 0, 0, -1, 0, 0, 0}},
        {EnemyData::EnemyMoveDatas, 1, {1, 100, 250, 75, 2, 150, 35, 25, -1, 0, 0, 0}},
        {EnemyData::EnemyMoveDatas, 30, {14, 300, 200, 50, 13, 100, 150, 15, 10, 170, 100, 35}},
        {EnemyData::BossDatas, 0, {0,    6,  -1,  -1, 0, 40, 0, 10, 50, 0, 5000, 50, 90, 55, 7, 60, 1,
                                   3000, 25, 140, 30, 3, 35, 9, 65, 2,  0, 10,   2,  30, 17, 6, 3}},
        {ItemData::ItemDatas, 0, {500, 250, 20, 250, 60, 90, -1, 0, 0,  1,  100, 0, 0,
                                  0,   0,   0,  0,   0,  0,  5,  0, 17, 20, 0,   0}},
        {ItemData::ItemDatas, 13, {1000, 500, 0, 250, 0, 54, -1, 13, 1,  12, 300, 100, 0,
                                   0,    1,   0, 0,   0, 0,  1,  0,  19, 50, 0,   0}},
        {ItemData::ItemDatas, 25, {0, 0, 0, 0,    0,    0, 0, 25, 2,  0, 0, 0, 0,
                                   0, 0, 0, 5000, 2500, 0, 0, 0,  -1, 0, 0, 0}},
        {ItemData::ItemDatas, 38, {800, 400, 20, 250, 60, 90, -1, 0,   0,  1,  100, 0, 0,
                                   0,   0,   0,  0,   0,  0,  5,  130, 17, 20, 0,   0}},
        {ItemData::ItemDropPar, 0, {0, 0, 100, 83, 1000, 12, 77}},
        {ItemData::ItemDropPar, 75, {75, 124, 0, 58, 700, 10000, 0}},
        {ItemData::AbirtyData, 0, {0, 5, 25, 25, 1, 15, 80, 30, 8, 10, 30, 30, 2, 5, 20, 15}},
        {ItemData::AbirtyData, 1, {6, 10, 40, 25, 7, 10, 35, 25, 18, 5, 30, 15, 5, 10, 35, 35}},
        {ItemData::AbirtyData, 2, {13, 20, 70, 40, 20, 20, 70, 30, 11, 5, 15, 15, 12, 2, 10, 15}},
        {ItemData::AbirtyData, 3, {22, 10, 30, 35, 17, 20, 100, 20, 21, 5, 20, 20, 23, 50, 250, 25}},
        {GameData::GiftMissionDatas, 0, {1, 1, 1, 7}},
        {GameData::GiftMissionDatas, 1, {100, 1, 5, 5}},
        {GameData::GiftMissionDatas, 2, {5, 1, 4, 1}},
        {GameData::GiftMissionDatas, 3, {3, 1, 6, 3}},
        {GameData::GiftMissionDatas, 4, {42, 1, 86, 4}},
        {GameData::GiftMissionDatas, 5, {3, 1, 4, 2}},
        {GameData::GiftMissionDatas, 6, {3, 1, 3, 3}},
        {GameData::GiftMissionDatas, 7, {20, 1, 20, 5}},
        {GameData::GiftMissionDatas, 8, {2, 1, 6, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Row(c.table, c.row), c.values) << c.table.name() << " row " << c.row;

    // area 0 spawns 4 of enemy 0 and 1 of enemy 9; area 99 has 22 kinds
    V area0(30, 0);
    // The vector starts as thirty zeros, so an enemy added in any other column fails the
    // comparison too.
    area0[0] = 4;
    area0[9] = 1;
    EXPECT_EQ(Row(EnemyData::EnemyGroopeDatas, 0), area0);
    const V area99 = Row(EnemyData::EnemyGroopeDatas, 99);
    // This counts the kinds of enemy present, not how many of each are spawned.
    EXPECT_EQ(std::count_if(area99.begin(), area99.end(), [](int n) { return n != 0; }), 22);
    EXPECT_EQ(EnemyData::BossDatas(6, kBossArea), 99);
}

TEST(TablesTest, PerkTablesInFull) {
    // base value, step per rarity, draw weight by perk ID
    const int park[26][3] = {{80, 65, 90},  {60, 30, 100}, {20, 8, 80},   {1, 1, 85},     {20, 13, 100},
                             {20, 10, 100}, {30, 18, 80},  {25, 15, 100}, {25, 18, 100},  {25, 0, 0},
                             {25, 15, 100}, {15, 9, 90},   {20, 13, 100}, {60, 45, 100},  {30, 20, 100},
                             {40, 20, 100}, {8, 4, 85},    {60, 30, 90},  {25, 12, 90},   {3, 1, 50},
                             {50, 30, 100}, {6, 6, 100},   {25, 15, 90},  {150, 90, 100}, {50, 25, 90},
                             {15, 7, 90}};
    // The first two columns both hold the perk's own ID. Perk 9 has step 0, so the band from base
    // + r x step up to base + (r + 1) x step is empty; its draw weight of 0 keeps the generator
    // from picking it. Giving it a weight would call for a step as well.
    for (int p = 0; p < 26; ++p) {
        EXPECT_EQ(Row(ParkData::ParkDatas, p),
                  (std::vector<std::int32_t>{p, p, park[p][0], park[p][1], park[p][2]}))
            << "perk " << p;
    }
    const int neg[23][3] = {{-15, -5, 100}, {-15, -5, 100}, {-10, -2, 100}, {-100, -10, 0}, {-10, -2, 100},
                            {-15, -5, 100}, {-15, -5, 100}, {-10, -2, 100}, {-10, -2, 100}, {0, 0, 0},
                            {-10, -2, 100}, {-10, -2, 100}, {-10, -2, 100}, {0, 0, 0},      {-10, -2, 100},
                            {-15, -4, 100}, {-6, -2, 100},  {0, 0, 0},      {-15, -4, 100}, {0, 0, 0},
                            {-18, -4, 100}, {0, 0, 0},      {-10, -2, 0}};
    // The columns after the ID are the lower bound, the upper bound and the draw weight. Row 9 is
    // all zeros, an empty range, and passes because the bounds are compared only when the weight
    // is above 0.
    for (int e = 0; e < 23; ++e) {
        EXPECT_EQ(Row(ParkData::NegtiveParkDatas, e),
                  (std::vector<std::int32_t>{e, neg[e][0], neg[e][1], neg[e][2]}))
            << "penalty " << e;
        // a penalty that can be drawn needs a non-empty, negative value range
        if (neg[e][2] > 0) {
            EXPECT_LT(neg[e][0], neg[e][1]) << "penalty " << e;
        }
    }
    EXPECT_STREQ(ParkData::ParkNameJp[0], "ヘッドシューター");
    EXPECT_STREQ(ParkData::ParkNameJp[25], "心眼");
}

TEST(TablesTest, InfernoBossAreas) {
    const IntTable& area = GameData::AreaData;
    const IntTable& boss = EnemyData::BossDatas;
    // The link is checked from both ends: an area names its boss and the boss names that area.
    // Other areas must hold -1, so a boss number left behind in an ordinary area is caught as
    // well.
    for (int a = 0; a < 100; ++a) {
        if (IsInfernoBossArea(a)) {
            const int b = area(a, kAreaInfernoBoss);
            // The assertion has to stop the test before the boss row is read. A boss number
            // outside the table would read as area 0, which would pass as a match for area 0.
            ASSERT_TRUE(b >= kBossFirstInferno && b < kBossCount) << "area " << a;
            EXPECT_EQ(boss(b, kBossArea), a) << "boss " << b;
            EXPECT_EQ(area(a, kAreaMusicInferno), 10) << "area " << a;
        } else {
            EXPECT_EQ(area(a, kAreaInfernoBoss), -1) << "area " << a;
        }
    }
    for (int b = kBossFirstInferno; b < kBossCount; ++b) {
        // The area loop alone would miss a boss that no area names; this pass starts from the boss
        // rows and fixes their order.
        EXPECT_EQ(boss(b, kBossArea), kInfernoBossAreas[b - kBossFirstInferno]) << "boss " << b;
    }
}

TEST(TablesTest, BossRows) {
    const IntTable& boss = EnemyData::BossDatas;
    std::set<int> loners;
    for (int b = 0; b < kBossCount; ++b) {
        const int body = boss(b, kBossEnemyID);
        EXPECT_TRUE(body >= kEnemyFirstBoss && body < EnemyData::EnemyDatas.rows()) << "boss " << b;
        EXPECT_TRUE(boss(b, kBossArea) >= 0 && boss(b, kBossArea) < 100) << "boss " << b;
        EXPECT_TRUE(boss(b, kBossMusic) >= 0 && boss(b, kBossMusic) <= 10) << "boss " << b;
        EXPECT_GT(boss(b, kBossMinionInterval), 0) << "boss " << b << ": the minion timer must advance";
        EXPECT_GE(boss(b, kBossPattern1Chance) + boss(b, kBossPattern2Chance), 0) << "boss " << b;
        // Two chances are stored for three patterns. Together they may stay below 100 but must not
        // exceed it.
        EXPECT_LE(boss(b, kBossPattern1Chance) + boss(b, kBossPattern2Chance), 100) << "boss " << b;
        for (int p = 0; p < 3; ++p) {
            const int kind = boss(b, BossPatternCol(p, kBossAttackKind));
            EXPECT_TRUE(kind >= 0 && kind <= 12) << "boss " << b << " pattern " << p;
        }
        // A boss without minions skips the remaining checks, because its minion IDs and shares
        // need not be filled in. Such bosses are collected so that the final check can insist on
        // boss 5 alone; setting another boss's limit to 0 would otherwise hide its minion data
        // from the test.
        if (boss(b, kBossMaxMinions) == 0) {
            loners.insert(b);
            continue;
        }
        int sum = 0;
        for (int m = 0; m < 3; ++m) {
            const int id = boss(b, BossMinionIDCol(m));
            EXPECT_TRUE(id >= 0 && id < kEnemyFirstBoss) << "boss " << b << " minion " << m;
            sum += boss(b, BossMinionParCol(m));
        }
        // Shares adding up to only 90 would leave the draws 90 to 99 without a minion.
        EXPECT_EQ(sum, 100) << "boss " << b << ": a draw 0 … 99 must always pick a minion";
    }
    EXPECT_EQ(loners, std::set<int>{5});
}

TEST(TablesTest, EnemyRows) {
    const IntTable& e = EnemyData::EnemyDatas;
    for (int id = 0; id < e.rows(); ++id) {
        // An enemy ID doubles as its row number, as the spawn lists and boss rows rely on when
        // they look up a body directly. Inserting a row in the middle would shift every later ID.
        EXPECT_EQ(e(id, kEnemyID), id);
        EXPECT_TRUE(e(id, kEnemyMoveID) >= 0 && e(id, kEnemyMoveID) < EnemyData::EnemyMoveDatas.rows()) << id;
        EXPECT_GT(e(id, kEnemyHPPar), 0) << id;
        EXPECT_GT(e(id, kEnemyMoveSpeed), 0) << id;
        EXPECT_TRUE(e(id, kEnemyAttackKind) >= 0 && e(id, kEnemyAttackKind) <= 12) << id;
        EXPECT_TRUE(e(id, kEnemyKnockRecover) >= 0 && e(id, kEnemyKnockRecover) <= 3) << id;
        EXPECT_TRUE(e(id, kEnemyAuraID) >= -1 && e(id, kEnemyAuraID) <= 6) << id;
        // IDs form three consecutive bands: ordinary enemies, then minions, then bosses. Each band
        // has its own rule: bosses do not count as kills, minions give no experience, and ordinary
        // enemies must count as kills. An enemy placed in the wrong band therefore fails here.
        const bool boss = id >= kEnemyFirstBoss;
        const bool minion = id >= kEnemyFirstMinion && !boss;
        if (boss) {
            EXPECT_EQ(e(id, kEnemyCountsAsKill), 0) << id;
        }
        if (minion) {
            EXPECT_EQ(e(id, kEnemyExpPar), 0) << id;
        }
        if (!boss && !minion) {
            EXPECT_GT(e(id, kEnemyCountsAsKill), 0) << id;
        }
    }
}

TEST(TablesTest, MoveRows) {
    const IntTable& m = EnemyData::EnemyMoveDatas;
    for (int row = 0; row < m.rows(); ++row) {
        int chances = 0;
        bool bossApproach = false;
        for (int k = 0; k < kMoveEntryCount; ++k) {
            // A type of -1 marks an unused entry. It is skipped before the duration check because
            // unused entries carry a duration of 0.
            const int type = m(row, MoveCol(k, kMoveType));
            if (type == -1) continue;
            EXPECT_TRUE(type >= 1 && type <= 14) << "row " << row << " entry " << k;
            EXPECT_GT(m(row, MoveCol(k, kMoveDuration)), 0) << "row " << row << " entry " << k;
            // Used entries share out 100 percent. Row 30 has chances 50, 15 and 35, and row 1 has
            // 75 and 25 with its third entry unused.
            chances += m(row, MoveCol(k, kMoveChance));
            bossApproach |= type == 14;
        }
        EXPECT_EQ(chances, 100) << "row " << row;
        // only boss bodies approach with the boss attack
        EXPECT_EQ(bossApproach, row >= kEnemyFirstBoss) << "row " << row;
    }
}

TEST(TablesTest, SpawnLists) {
    struct Case {
        const IntTable& groups;
        int wavesCol;
        int toughCol;
    };
    // Both spawn tables go through the same checks, each paired with its own wave and toughness
    // columns in AreaData. A mixed-up pair would compare one road's enemies with the other road's
    // totals.
    for (const Case& c :
         {Case{EnemyData::EnemyGroopeDatas, kAreaWaveCount, kAreaToughness},
          {EnemyData::EnemyGroopeDatas_inferno, kAreaWaveCountInferno, kAreaToughnessInferno}}) {
        for (int a = 0; a < 100; ++a) {
            int enemies = 0;
            int toughness = 0;
            for (int id = 0; id < kGroupCols; ++id) {
                const int n = c.groups(a, id);
                EXPECT_GE(n, 0) << c.groups.name() << " area " << a;
                if (n == 0) continue;
                EXPECT_GT(EnemyData::EnemyDatas(id, kEnemyCountsAsKill), 0)
                    << c.groups.name() << " area " << a << " spawns enemy " << id
                    << ", which never counts as killed";
                enemies += n;
                // The toughness column is a stored sum and has to be updated by hand whenever a
                // spawn list or an enemy's HP share changes. For example, four enemies with share
                // 30 and one with share 75 add up to 4 x 30 + 75 = 195.
                toughness += n * EnemyData::EnemyDatas(id, kEnemyHPPar);
            }
            EXPECT_EQ(GameData::AreaData(a, c.toughCol), toughness) << c.groups.name() << " area " << a;
            // a wave without enemies would never end
            EXPECT_GE(enemies, GameData::AreaData(a, c.wavesCol)) << c.groups.name() << " area " << a;
        }
    }
}

TEST(TablesTest, AreaColumnsInRange) {
    const IntTable& t = GameData::AreaData;
    for (int a = 0; a < 100; ++a) {
        EXPECT_EQ(t(a, kAreaID), a);
        EXPECT_EQ(t(a, kAreaZero), 0) << a;
        // Zero is refused here because the counts are used as amounts to work through;
        // DroppedEquipmentKeepsUpWithTheAreas also divides by the wave count.
        for (int col : {kAreaWaveCount, kAreaWaveCountInferno, kAreaGroupSize, kAreaGroupSizeInferno}) {
            EXPECT_GE(t(a, col), 1) << "area " << a << " column " << col;
        }
        for (int col : {kAreaDropPar, kAreaDropParInferno}) {
            EXPECT_TRUE(t(a, col) >= 0 && t(a, col) <= 100) << "area " << a << " column " << col;
        }
        for (int col : {kAreaMusic0, kAreaMusic1, kAreaMusic2, kAreaMusicInferno}) {
            EXPECT_TRUE(t(a, col) >= 0 && t(a, col) <= 10) << "area " << a << " column " << col;
        }
        // the emergency clock multiplies HP base by toughness in 32 bits
        EXPECT_LE(std::int64_t(t(a, kAreaEnemyHP)) * t(a, kAreaToughness), INT32_MAX) << "area " << a;
        // One factor is widened to 64 bits before multiplying, otherwise the check itself could
        // overflow and pass. With a toughness of 10000, the HP base may reach 214748 but not
        // 214749.
        EXPECT_LE(std::int64_t(t(a, kAreaEnemyHPInferno)) * t(a, kAreaToughnessInferno), INT32_MAX)
            << "area " << a;
        EXPECT_GT(t(a, kAreaRefDps), 0) << "area " << a;
        EXPECT_GT(t(a, kAreaRefDpsInferno), 0) << "area " << a;
    }
}

TEST(TablesTest, CurvesRiseSteadilyByArea) {
    struct Case {
        int col;
        double maxStep;  // largest rise from one area to the next, as a factor
    };
    // Clear experience may triple in one step because it starts small: area 0 gives 5, so area 1
    // may give up to 15, while a factor of 1.15 would allow only 5.
    for (auto [col, maxStep] : {Case{kAreaEnemyHP, 1.15},
                                {kAreaEnemyATK, 1.15},
                                {kAreaRefDps, 1.15},
                                {kAreaKillExp, 1.25},
                                {kAreaClearExp, 3.0},
                                {kAreaEnemyHPInferno, 1.1},
                                {kAreaEnemyATKInferno, 1.1},
                                {kAreaKillExpInferno, 1.1},
                                {kAreaRefDpsInferno, 1.1}}) {
        const IntTable& t = GameData::AreaData;
        for (int a = 1; a < 100; ++a) {
            // Equal neighbours are allowed, so a flat stretch passes and the comparison of areas
            // 99 and 0 after the loop demands an overall rise. A 0 in one area would force 0 on
            // all later ones, since the upper limit is a multiple of the previous value.
            EXPECT_GE(t(a, col), t(a - 1, col)) << "column " << col << " falls at area " << a;
            EXPECT_LE(t(a, col), t(a - 1, col) * maxStep) << "column " << col << " jumps at area " << a;
        }
        EXPECT_GT(t(99, col), t(0, col)) << "column " << col;
    }
}

TEST(TablesTest, ItemRows) {
    const IntTable& it = ItemData::ItemDatas;
    for (int id = 0; id < kItemCount; ++id) {
        // Items 38 to 75 are stronger twins of items 0 to 37, so the remainder gives the shared
        // kind. Item 50 is 50 - 38 = kind 12, a main weapon, and item 51 is kind 13, a sub weapon.
        // The limits 13 and 25 split the kinds into three categories, so a new kind cannot be
        // inserted without moving them.
        const int kind = id % kItemKindCount;
        const int category = kind < 13   ? kItemCategoryMain
                             : kind < 25 ? kItemCategorySub
                                         : kItemCategoryArmour;
        EXPECT_EQ(it(id, kItemCategory), category) << id;
        EXPECT_EQ(it(id, kItemIcon), kind) << id;
        EXPECT_TRUE(it(id, kItemFireMode) == 0 || it(id, kItemFireMode) == 1) << id;
        EXPECT_EQ(it(id, kItemSpecialDrop), 0) << id;
        EXPECT_TRUE(it(id, kItemAbirtySet) >= -1 && it(id, kItemAbirtySet) < ItemData::AbirtyData.rows())
            << id;
        if (category == kItemCategoryArmour) {
            EXPECT_GT(it(id, kItemHP), 0) << id;
            EXPECT_GT(it(id, kItemHPUp), 0) << id;
            EXPECT_EQ(it(id, kItemATKUp), 0) << id;
        } else {
            EXPECT_GT(it(id, kItemATKUp), 0) << id;
            EXPECT_GE(it(id, kItemShotNum), 1) << id;
            EXPECT_GT(it(id, kItemReload), 0) << id;
            EXPECT_EQ(it(id, kItemHP), 0) << id;
            EXPECT_TRUE(it(id, kItemBulletKind) >= 0 && it(id, kItemBulletKind) <= 3) << id;
        }
        // damage per second divides by the shot interval
        if (category == kItemCategoryMain) {
            EXPECT_GT(it(id, kItemAttackSpeed), 0) << id;
        }
        // The bonus is added on top of the full value, so 130 means 2.3 times the strength and not
        // 1.3 times. Base kinds must hold 0.
        if (id >= kItemKindCount) {
            const int bonus = it(id, kItemBonusPar);
            if (category == kItemCategoryMain) {
                EXPECT_EQ(bonus, 130) << id;
            }
            if (category == kItemCategorySub) {
                EXPECT_EQ(bonus, 140) << id;
            }
            if (category == kItemCategoryArmour) {
                EXPECT_TRUE(bonus >= 130 && bonus <= 154) << id;
            }
            // Base values and growth must not fall below those of the base kind; a twin could
            // otherwise lose the advantage of its bonus.
            for (int col : {kItemATK, kItemATKUp, kItemHP, kItemHPUp}) {
                EXPECT_GE(it(id, col), it(kind, col)) << "twin " << id << " column " << col;
            }
        } else {
            EXPECT_EQ(it(id, kItemBonusPar), 0) << id;
        }
    }
}

TEST(TablesTest, ItemNames) {
    struct Case {
        int id;
        const char* name;
    };
    for (auto [id, name] : {Case{0, "マンハンター"},
                            {12, "マグナム"},
                            {13, "ミンチメーカー"},
                            {24, "ガーディアン"},
                            {25, "レザーベスト"},
                            {37, "クリスタルメイル"},
                            {38, "マンハンター_改"},
                            {75, "クリスタルメイル_改"}}) {
        EXPECT_STREQ(ItemData::ItemNameJp[id], name) << id;
    }
    // Twin names are built from the base name plus a suffix, so renaming a base item means
    // renaming its twin too. The names are wrapped in std::string to compare text instead of
    // pointers.
    for (int i = 0; i < kItemKindCount; ++i) {
        EXPECT_EQ(std::string(ItemData::ItemNameJp[i + kItemKindCount]),
                  std::string(ItemData::ItemNameJp[i]) + "_改");
    }
    // Bosses 8 to 15 repeat the names of bosses 0 to 7 in the same order.
    for (int b = 0; b < 8; ++b)
        EXPECT_STREQ(GameData::bossNameJP[b + 8], GameData::bossNameJP[b]) << b;
    EXPECT_STREQ(GameData::bossNameJP[0], "嫉妬のレヴィーリアン");
    EXPECT_STREQ(GameData::bossNameJP[6], "憤怒のデアモス");
    EXPECT_STREQ(ItemData::acsesaryName[33], "ゴーグル(顔)");
}

TEST(TablesTest, AbilitySets) {
    const IntTable& s = ItemData::AbirtyData;
    for (int set = 0; set < s.rows(); ++set) {
        for (int k = 0; k < kAbirtyEntryCount; ++k) {
            const int id = s(set, AbirtyCol(k, kAbirtyID));
            // An ID of -1 marks an empty slot, which has no range to check. A used slot needs a
            // minimum strictly below its maximum, so a single fixed value is not accepted.
            if (id == -1) continue;
            EXPECT_TRUE(id >= 0 && id < kAbirtyIDCount) << "set " << set << " entry " << k;
            EXPECT_LT(s(set, AbirtyCol(k, kAbirtyMin)), s(set, AbirtyCol(k, kAbirtyMax))) << "set " << set;
        }
    }
}

TEST(TablesTest, DropList) {
    const IntTable& d = ItemData::ItemDropPar;
    // every row names a real item, and every item can drop somewhere on the normal or inferno road
    std::set<int> named;
    for (int row = 0; row < d.rows(); ++row) {
        const int id = d(row, kDropItemID);
        EXPECT_TRUE(id >= 0 && id < ItemData::ItemDatas.rows()) << "row " << row;
        named.insert(id);
        // The search ends at the first mission with a positive weight. Row 75 starts at mission
        // 124 with base 0 and growth 58, so it weighs 0 there and 58 at mission 125. Raising its
        // first mission to 199 would leave it without a drop in this span.
        bool drops = false;
        for (int m = 0; m < 200 && !drops; ++m)
            drops = DropWeight(row, m) > 0;
        EXPECT_TRUE(drops) << "item " << id << " never drops";
    }
    // The set drops repeated IDs. As the table has 76 rows, 76 distinct IDs mean that each item
    // has exactly one row.
    EXPECT_EQ(named.size(), 76u);
    // mission 0 drops only the three starting kinds
    std::vector<int> first;
    for (int row = 0; row < d.rows(); ++row) {
        if (DropWeight(row, 0) > 0) {
            first.push_back(d(row, kDropItemID));
            // At mission 0 no growth has been added yet, so a row that drops shows its bare base
            // weight, and 100 for each of the three gives them equal odds.
            EXPECT_EQ(DropWeight(row, 0), 100) << "row " << row;
        }
    }
    EXPECT_EQ(first, (std::vector<int>{0, 13, 25}));
    struct Case {
        int m;
        int weight;
    };
    // Mission 20 tests cap and fade together, and mission 26 the point where the result is below 1
    // and counts as no drop: 1000 - 77 x 14 = -78.
    for (auto [m, weight] : {Case{20, 384}, {26, 0}})
        EXPECT_EQ(DropWeight(0, m), weight) << "mission " << m;
    // no mission of the road leaves a category without a kind to drop
    for (int m = 0; m < 200; ++m) {
        // The category number is used directly as the index, so categories must stay within 0 to
        // 2.
        int perCategory[3] = {0, 0, 0};
        for (int row = 0; row < d.rows(); ++row) {
            if (DropWeight(row, m) > 0)
                ++perCategory[ItemData::ItemDatas(d(row, kDropItemID), kItemCategory)];
        }
        for (int c = 0; c < 3; ++c)
            EXPECT_GT(perCategory[c], 0) << "mission " << m << " category " << c;
    }
}

// A player who clears each area at the three normal difficulties in order, keeps the best rarity-1 main
// weapon and armour that the area drops at difficulty 2, and levels up from the kills of those clears
// (a battle pays experience per kill only; the clear experience of column 1 is the result window's,
// which no battle opens). Against difficulty 0 of the next area she must keep pace with the reference
// damage and survive hits, and difficulty 2 must not fall to a few seconds of shooting.
TEST(TablesTest, DroppedEquipmentKeepsUpWithTheAreas) {
    const IntTable& area = GameData::AreaData;
    const IntTable& item = ItemData::ItemDatas;
    const IntTable& enemy = EnemyData::EnemyDatas;
    const IntTable& groups = EnemyData::EnemyGroopeDatas;
    // Works out one generated value, cutting to whole numbers at each step. Base 500, growth 250,
    // level 3, area 0 and no bonus give t = 2.5 x 3 / 2.5 = 3 and v = 5 + 3 = 8; the rarity part
    // adds 1 for 9, and the final + r makes 10. A bonus of 130 adds 11 to the 9, for 21 in the
    // end. Changing the order of the steps changes the rounding.
    auto kouka = [&](int base, int up, int level, int id, int a) {  // item generation, rarity 1, no spread
        const int r = 1;
        long t = static_cast<long>((up / 100.0f) * level / (a * 0.005f + 2.5f));
        long v = static_cast<long>(base / 100.0f + t);
        v += static_cast<long>(std::pow(static_cast<float>(r), 1.35f) * v * 0.125f);
        v += static_cast<long>(v * item(id, kItemBonusPar) / 100.0);
        return std::max(1L, v + r);
    };
    // These values carry over from area to area. The best gun and armour can only improve, so an
    // area that drops nothing better leaves the player with what she has.
    double bestGun = 0, bestArmour = 0;
    long exp = 0;
    int level = 0;
    for (int a = 0; a < 100; ++a) {
        // The item level rises by one every five areas: 3 for areas 0 to 4, and 22 at area 99. The
        // division must stay in integers.
        const int itemLevel = a / 5 + 1 + 2;
        for (int row = 0; row < ItemData::ItemDropPar.rows(); ++row) {
            if (DropWeight(row, a) == 0) continue;
            const int id = ItemData::ItemDropPar(row, kDropItemID);
            if (item(id, kItemCategory) == kItemCategoryMain) {
                // The attack speed is an interval in hundredths of a second, so a smaller number
                // fires faster. Damage 10 with one shot and an interval of 20 gives 10 / 0.2 = 50
                // per second.
                const double dps = kouka(item(id, kItemATK), item(id, kItemATKUp), itemLevel, id, a) *
                                   item(id, kItemShotNum) / (item(id, kItemAttackSpeed) / 100.0);
                bestGun = std::max(bestGun, dps);
            } else if (item(id, kItemCategory) == kItemCategoryArmour) {
                bestArmour = std::max(
                    bestArmour, double(kouka(item(id, kItemHP), item(id, kItemHPUp), itemLevel, id, a)));
            }
        }
        // Each level adds 5 percent of the equipment's value, without compounding: level 10 gives
        // 1.5 times. The level is the one earned in earlier areas, because this area's experience
        // is added only after the checks.
        const double dps = bestGun * (1 + 0.05 * level);
        const double hp = bestArmour * (1 + 0.05 * level);
        const double ref = area(a, kAreaRefDps);
        EXPECT_GE(dps, 0.8 * ref) << "area " << a << ": the kept gun falls behind";
        // Toughness is a sum of percentages, hence the division by 100. An HP base of 50 and a
        // toughness of 195 make 97.5 hit points for the whole area, which the checks then divide
        // by damage per second and by waves.
        const double totalHP = double(area(a, kAreaEnemyHP)) * area(a, kAreaToughness) / 100.0;
        EXPECT_LE(totalHP / dps / area(a, kAreaWaveCount), 40.0) << "area " << a << ": seconds per wave";
        // Not an upper bound on the reference column: that column is the emergency clock's, fixed at
        // 4856 on area 99, whose fixed enemies need some 40000 to be cleared in two minutes (the balance
        // report: a wave's time is mostly the walk in of its enemies). Trivial is a wave of difficulty 2
        // that falls to less than two seconds of shooting.
        EXPECT_GE(totalHP * 2.2 / dps / area(a, kAreaWaveCount), 2.0)
            << "area " << a << ": the kept gun makes the area trivial";
        // Only enemies that the area really spawns count, and the strongest of them sets the bar:
        // the armour must hold at least four times that hit.
        int hardestHit = 0;
        for (int id = 0; id < kGroupCols; ++id) {
            if (groups(a, id) > 0)
                hardestHit = std::max(hardestHit, enemy(id, kEnemyATKPar) * area(a, kAreaEnemyATK) / 100);
        }
        EXPECT_GE(hp, 4.0 * hardestHit) << "area " << a << ": the kept armour falls to a few hits";
        for (int d = 0; d < 3; ++d) {
            for (int id = 0; id < kGroupCols; ++id) {
                // The result is cut to a whole number twice, so small values lose a noticeable
                // part. With share 100, area experience 12 and d = 2, the inner part is 12 x 1.8 =
                // 21.6, cut to 21, and 21 x 0.6 = 12.6 is cut to 12.
                const int kill =
                    static_cast<int>(static_cast<int>(enemy(id, kEnemyExpPar) * area(a, kAreaKillExp) /
                                                      100.0f * (1 + 0.4f * d)) *
                                     0.6f);
                exp += long(groups(a, id)) * kill;
            }
            // Levels are paid for out of the experience, and the rest is kept. Level 0 costs 10
            // and level 1 costs 1 + 20 = 21, so 35 experience buys two levels and leaves 4. The
            // loop is needed because one area can pay for several levels, and level++ must charge
            // the price of the old level.
            auto next = [](int l) { return static_cast<long>(std::pow(float(l), 2.5f) + (10 * l + 10)); };
            while (exp >= next(level))
                exp -= next(level++);
        }
    }
}

}  // namespace
}  // namespace lanehop
