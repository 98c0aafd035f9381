/*
 * Checks the random item generator by drawing many times and comparing the lowest and highest
 * results with the expected limits. The parts are tested first, namely rarity, level, stat value
 * and abilities, and then whole items that combine them. Difficulty and area come from
 * GlobalParam, so each case sets them before it draws. Whole items also need a drop list, which
 * has to be built beforehand.
 */
#include "core/DataGenerate.h"

#include "CoreFixture.h"
#include "core/MaterialDataList.h"
#include "core/tables/Tables.h"

namespace lanehop {
namespace {

using G = GlobalParam;
using DataGenerateTest = CoreFixture;

TEST_F(DataGenerateTest, RarityRangeByDifficultyAndSource) {
    struct Case {
        int difficulty, source;
        int lo, hi;
    };
    // Source 1 raises the lowest rarity to 2 at difficulty 2 but changes nothing at difficulty 0.
    // Source 2 draws from the same range as source 0.
    for (auto [difficulty, source, lo, hi] : {Case{0, 0, 0, 3},
                                              {1, 0, 0, 4},
                                              {2, 0, 0, 4},
                                              {3, 0, 0, 4},
                                              {2, 1, 2, 4},
                                              {0, 1, 0, 3},
                                              {2, 2, 0, 4}}) {
        G::difficultNum = difficulty;
        // Both start outside the possible rarities 0 to 4, so the first draw replaces them. The
        // later checks use exact equality, so both ends of the range must really turn up within
        // the 3000 draws.
        int seenLo = 9, seenHi = -1;
        for (int i = 0; i < 3000; ++i) {
            int r = DataGenerate::GetRearty(source);
            seenLo = std::min(seenLo, r);
            seenHi = std::max(seenHi, r);
        }
        EXPECT_EQ(seenLo, lo) << difficulty << "/" << source;
        EXPECT_EQ(seenHi, hi) << difficulty << "/" << source;
    }
}

TEST_F(DataGenerateTest, LevelRange) {
    struct Case {
        int area, difficulty, areaID;
        int lo, hi;
    };
    // Inferno area 40: (int)(40 × 0.425) + 21 = 38, then -1 … +2. Difficulty 0 draws 0 … 79, so area 0
    // stays at level 1; the minus applies only past area 9.
    for (auto [area, difficulty, areaID, lo, hi] :
         {Case{40, 3, 40, 37, 40}, {0, 0, 0, 1, 1}, {50, 2, 50, 12, 15}, {50, 2, 5, 13, 15}}) {
        G::difficultNum = difficulty;
        // The level depends on this as well as on the argument. The last two rows both ask for
        // area 50 at difficulty 2, but with areaID 5 the minus does not apply and the lowest level
        // is 13 instead of 12.
        G::areaID = areaID;
        int seenLo = 999, seenHi = -1;
        for (int i = 0; i < 5000; ++i) {
            int level = DataGenerate::GetLevel(area);
            seenLo = std::min(seenLo, level);
            seenHi = std::max(seenHi, level);
        }
        EXPECT_EQ(seenLo, lo) << area << "/" << difficulty;
        EXPECT_EQ(seenHi, hi) << area << "/" << difficulty;
    }
}

TEST_F(DataGenerateTest, StatValue) {
    for (int i = 0; i < 200; ++i) {
        auto v = DataGenerate::GetKoukaNum(500, 0, 1, 0, 250, 0, 0);
        EXPECT_TRUE(v == 5 || v == 6) << v;
    }
    // The largest inputs would wrap to a negative number in plain 64-bit arithmetic, so a result
    // of at least 1 shows that the overflow is caught. The next line shows the same floor of 1 for
    // a negative base.
    EXPECT_GE(DataGenerate::GetKoukaNum(INT64_MAX, 4, INT32_MAX, 0, INT64_MAX, 0, 99), 1);
    EXPECT_EQ(DataGenerate::GetKoukaNum(-100000, 0, 1, 0, 0, 0, 0), 1);
}

TEST_F(DataGenerateTest, AbilityCountByRarity) {
    struct Case {
        int item, rarity;
        int most, least;
    };
    // Item 0 has no ability set; item 25 has set 0.
    for (auto [item, rarity, most, least] :
         {Case{0, 4, 0, 0}, {25, 0, 0, 0}, {25, 1, 1, 0}, {25, 2, 1, 0}, {25, 3, 2, 0}, {25, 4, 3, 1}}) {
        int seenMost = 0, seenLeast = 9;
        for (int i = 0; i < 3000; ++i) {
            AbirtyGrid g = DataGenerate::CheckAbirity(item, rarity);
            int n = 0;
            // An entry whose first number is -1 is empty, so this counts the filled ones.
            for (auto& e : g)
                n += e[0] != -1;
            for (int a = 0; a < 3; ++a)
                for (int b = a + 1; b < 3; ++b)
                    if (g[a][0] != -1) {
                        // No ability may appear twice on one item. Only the first of the pair is
                        // tested for being empty, as an empty second entry holds -1 and differs
                        // anyway.
                        EXPECT_NE(g[a][0], g[b][0]);
                    }
            for (auto& e : g)
                if (e[0] != -1) {
                    EXPECT_GE(e[1], 1);
                }
            seenMost = std::max(seenMost, n);
            seenLeast = std::min(seenLeast, n);
        }
        EXPECT_EQ(seenMost, most) << item << "/" << rarity;
        EXPECT_EQ(seenLeast, least) << item << "/" << rarity;
    }
}

TEST_F(DataGenerateTest, GeneratedItemFollowsItsKind) {
    G::difficultNum = 2;
    // Fills the list that the generator picks from. It is built after the difficulty is set, and
    // for this list only the IDs 0, 13 and 25 can come out.
    GetDoropItem::GetBuildList(0);
    for (int i = 0; i < 500; ++i) {
        GeneratedItem g = DataGenerate::ItemDataGenerate(0);
        int id = int(g[kRecID]);
        ASSERT_TRUE(id == 0 || id == 13 || id == 25) << id;
        int category = ItemData::ItemDatas(id, kItemCategory);
        // GetKoukaNum gives 1 even for a negative base, so a kind without attack must get its
        // plain 0 in another way. The same goes for HP below.
        if (ItemData::ItemDatas(id, kItemATKUp) == 0) {
            EXPECT_EQ(g[kRecATK], 0);
        }
        if (ItemData::ItemDatas(id, kItemHP) == 0) {
            EXPECT_EQ(g[kRecHP], 0);
        }
        if (category == kItemCategoryArmour) {
            EXPECT_GT(g[kRecHP], 0);
        }
        EXPECT_EQ(g[kRecAttackSpeed], ItemData::ItemDatas(id, kItemAttackSpeed));
        for (int k : {kRecSpID1, kRecSpID2, kRecSpID3})
            if (g[k] == -1) {
                // The field after each ability ID holds its value, and both must be -1 when the
                // slot is empty.
                EXPECT_EQ(g[k + 1], -1);
            }
        EXPECT_GE(g[kRecLevel], 1);
    }
    // Every generated item is counted in the store, one for each of the 500 rounds.
    EXPECT_EQ(StoredKey(Key::GetMaterialCount).GetInt(), 500);
}

TEST_F(DataGenerateTest, NothingToDropIsReported) {
    G::areaID = 5;
    GeneratedItem g = DataGenerate::ItemDataGenerate(0);  // no list was built
    // An ID of -1 tells the caller that there is nothing to drop. The stored count must stay at 0,
    // since no item came into being.
    EXPECT_EQ(g[kRecID], -1);
    EXPECT_EQ(StoredKey(Key::GetMaterialCount).GetInt(), 0);
}

}  // namespace
}  // namespace lanehop
