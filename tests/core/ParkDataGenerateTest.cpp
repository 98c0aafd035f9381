/*
 * Draws thousands of random perks and checks them against the perk and penalty tables, so the
 * generator and the tables must agree on IDs, weights and value ranges. Single draws are held to
 * hard rules, while rarity shares are checked only within a tolerance.
 */
#include "core/ParkDataGenerate.h"

#include "CoreFixture.h"
#include "core/tables/Tables.h"

namespace lanehop {
namespace {

using ParkDataGenerateTest = CoreFixture;

TEST_F(ParkDataGenerateTest, GeneratedPerksKeepTheirRules) {
    std::map<int, int> penaltyByRarity[5];
    for (int i = 0; i < 20000; ++i) {
        ParkRecord p = ParkDataGenerate::ParkGenerate();
        int r = p[kParkRearty], id = p[kParkParkID];
        ASSERT_TRUE(r >= 0 && r <= 4);
        EXPECT_NE(id, 9);  // weight 0
        EXPECT_EQ(p[kParkBuffID], id);
        int base = ParkData::ParkDatas(id, kParkBase), step = ParkData::ParkDatas(id, kParkStep);
        // Each rarity owns a half-open band one step wide. Perk 0 has base 80 and step 65, so
        // rarity 2 gives 210 to 274.
        EXPECT_GE(p[kParkBuffNum], base + r * step);
        EXPECT_LT(p[kParkBuffNum], base + (r + 1) * step);
        if (p[kParkDebuffID] != -1) {
            EXPECT_NE(p[kParkDebuffID], id);
            EXPECT_GT(ParkData::NegtiveParkDatas(p[kParkDebuffID], kNegParkWeight), 0);
            EXPECT_LT(p[kParkDebuffNum], 0);
        }
        ++penaltyByRarity[r][p[kParkDebuffID] != -1];
    }
    EXPECT_EQ(penaltyByRarity[0][0], 0);  // rarity 0 always carries a penalty
    EXPECT_EQ(penaltyByRarity[4][1], 0);  // rarity 4 never does
    EXPECT_GT(penaltyByRarity[3][0], penaltyByRarity[3][1]);
}

TEST_F(ParkDataGenerateTest, RarityBands) {
    int count[5] = {};
    for (int i = 0; i < 10000; ++i)
        ++count[ParkDataGenerate::GetRearty()];
    // The expected shares are 35 and 5 percent; both tolerances exceed six standard deviations, so
    // chance failures are very rare.
    EXPECT_NEAR(count[0], 3500, 300);
    EXPECT_NEAR(count[4], 500, 150);
}

TEST_F(ParkDataGenerateTest, PenaltyIsNeverThePerksOwnRow) {
    for (int main = 0; main < 23; ++main)
        for (int i = 0; i < 200; ++i) {
            int e = ParkDataGenerate::GetNegativeParkID(main);
            EXPECT_NE(e, main);
            EXPECT_GT(ParkData::NegtiveParkDatas(e, kNegParkWeight), 0);
        }
}

}  // namespace
}  // namespace lanehop
