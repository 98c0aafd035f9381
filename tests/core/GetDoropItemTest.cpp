/*
 * Builds the drop lists for chosen missions and difficulties, then checks their entries, weights
 * and draws. Difficulty comes from GlobalParam and must be set before building, and DropItemCheck
 * needs a built list, since it draws from the static lists the build leaves behind.
 */
#include "core/GetDoropItem.h"

#include "CoreFixture.h"

namespace lanehop {
namespace {

using G = GlobalParam;
using GetDoropItemTest = CoreFixture;

// 0 also stands for an item missing from the list, so a fully faded weight and an absent entry
// read the same.
int WeightOf(int id) {
    for (const auto& e : GetDoropItem::dropItemDataList0)
        if (e.ID == id) return e.Par;
    return 0;
}

TEST_F(GetDoropItemTest, FirstMissionDropsTheStartingKinds) {
    G::difficultNum = 0;
    GetDoropItem::GetBuildList(0);
    std::vector<int> ids;
    for (const auto& e : GetDoropItem::dropItemDataList0) {
        ids.push_back(e.ID);
        EXPECT_EQ(e.Par, 100);
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 13, 25}));
    EXPECT_EQ(GetDoropItem::maxPar[0], 300);
    EXPECT_TRUE(GetDoropItem::dropItemDataList1.empty());
}

TEST_F(GetDoropItemTest, WeightsGrowToTheCapThenFade) {
    // Mission 20 on difficulty 2: 100 + 83 × 20 passes the cap, so 1000 − 8 × 77 = 384. Mission 40
    // on difficulty 0 and 25 on difficulty 1 land on the same weight.
    struct Case {
        int mission, difficulty;
        int weight;  // of item 0
    };
    // Row 0: base 100, +83 a mission, cap 1000, fading by 77 a mission after 12.
    for (auto [mission, difficulty, weight] :
         {Case{20, 2, 384}, {26, 2, 0}, {40, 0, 384}, {25, 1, 384}, {5, 2, 515}}) {
        G::difficultNum = difficulty;
        GetDoropItem::BuildList(mission);
        EXPECT_EQ(WeightOf(0), weight) << mission << "/" << difficulty;
    }
}

TEST_F(GetDoropItemTest, ListIsRebuiltOnlyForAnotherArea) {
    G::difficultNum = 2;
    GetDoropItem::GetBuildList(20);
    auto first = GetDoropItem::dropItemDataList0.size();
    G::difficultNum = 0;  // ignored: same area
    GetDoropItem::GetBuildList(20);
    EXPECT_EQ(GetDoropItem::dropItemDataList0.size(), first);
    EXPECT_EQ(WeightOf(0), 384);
}

TEST_F(GetDoropItemTest, DrawsFollowTheWeights) {
    EXPECT_EQ(GetDoropItem::DropItemCheck(0, false), -1);  // empty list
    G::difficultNum = 0;
    GetDoropItem::GetBuildList(0);
    std::map<int, int> seen;
    for (int i = 0; i < 3000; ++i)
        ++seen[GetDoropItem::DropItemCheck(0, true)];
    // Counted before the lookups below, because seen[id] inserts a missing id.
    EXPECT_EQ(seen.size(), 3u);
    for (int id : {0, 13, 25})
        EXPECT_GT(seen[id], 800) << id;
}

TEST_F(GetDoropItemTest, BadLoopLengthAndMissionAreHarmless) {
    G::itemLoopCount = {0, -5, 0};
    G::difficultNum = 2;
    GetDoropItem::BuildList(INT32_MAX);
    GetDoropItem::BuildList(INT32_MIN);
    EXPECT_TRUE(GetDoropItem::dropItemDataList0.empty());
}

}  // namespace
}  // namespace lanehop
