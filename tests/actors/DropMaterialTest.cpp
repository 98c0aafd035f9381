// Drops: the choice between an upgrade tool and equipment, the picked-up list, the home treasure box.
#include <gtest/gtest.h>

#include "ActorFixture.h"
#include "actors/DestroyObj.h"
#include "actors/DropMaterial.h"
#include "core/GetDoropItem.h"
#include "core/GetState.h"
#include "core/StoredKeys.h"

namespace lanehop {

namespace {
// Checks how a drop is chosen, where it is kept and what a treasure box pays out. Set-up stores an
// area and a difficulty, loads the battle state and builds the drop list. The tests then either
// call the static draw functions with fixed numbers, or run InstanceDropITem and read the result
// from the drop, GlobalParam, GetState's list and the stored keys. GlobalParam::nowStep decides
// the route: in GAME a drop joins the picked-up list, in TITLE it goes into storage.
const char* kOwnedText = "0:2:20:250:60:90:-1:0:-1:0:-1:0:0:1:0:0:0:";
}

class DropMaterialTest : public ActorFixture {
protected:
    void SetUp() override {
        // The base set-up has to run first: it puts in the empty memory store that the two keys
        // below are written to, and it resets GlobalParam.
        ActorFixture::SetUp();
        GetDoropItem::ResetForTests();
        StoredKey(Key::NowArea).SetInt(3);
        StoredKey(Key::difficultNum).SetInt(0);
        GetState::LoadBattleState();
        GetDoropItem::GetBuildList(GlobalParam::areaID);
        GlobalParam::nowStep = STEP::GAME;
    }
    DropMaterial* Drop() {
        GameObject& go = Engine::Get().CreateObject("Drop");
        auto& d = go.AddComponent<DropMaterial>();
        d.setting = setting;
        return &d;
    }
};

TEST_F(DropMaterialTest, UpgradeToolsDropOnlyBeyondTheLastClearedArea) {
    struct Case {
        int q, a, difficulty, area, lastClear, lastInfelno;
        bool tool;
    };
    // Quality 2 gives a tool even on draw 0 with nothing cleared. For quality 0 in area 30 after
    // clearing 25, the draw needed falls with difficulty: 99 passes and 96 fails at 0, 94 passes
    // at 2, 91 passes at 3. Area 25 after clearing 25 is not beyond it, so even 99 gives none.
    for (auto c : {Case{2, 0, 0, 0, -1, -1, true}, Case{0, 99, 0, 30, 25, -1, true},
                   Case{0, 96, 0, 30, 25, -1, false}, Case{0, 94, 2, 30, 25, -1, true},
                   Case{0, 91, 3, 30, 25, 31, true}, Case{0, 99, 0, 25, 25, -1, false},
                   Case{1, 99, 0, 20, 18, -1, false}, Case{0, 99, 3, 20, 25, 22, false}}) {
        // A new store for each row, because a row with -1 leaves its key unset and would otherwise
        // inherit the clear of the row before.
        StoredSettings::Use(MakeMemoryStore());
        if (c.lastClear >= 0) StoredKey(Key::LastClearArea).SetInt(c.lastClear);
        if (c.lastInfelno >= 0) StoredKey(Key::LastClearArea_infelno).SetInt(c.lastInfelno);
        GlobalParam::difficultNum = c.difficulty;
        GlobalParam::areaID = c.area;
        EXPECT_EQ(DropMaterial::IsKyoukaToolDrop(c.q, c.a), c.tool)
            << "q " << c.q << " a " << c.a << " difficulty " << c.difficulty << " area " << c.area;
    }
}

TEST_F(DropMaterialTest, ToolGradeByDrawAndQuality) {
    struct Case {
        int q, b, grade;
    };
    // The draws sit on both sides of each limit: quality 0 needs 95 for grade 2 and 79 for grade
    // 1, quality 2 needs 91 and 66.
    for (auto [q, b, grade] : {Case{0, 95, 2},
                               {0, 94, 1},
                               {0, 79, 1},
                               {0, 78, 0},
                               {2, 91, 2},
                               {2, 90, 1},
                               {2, 66, 1},
                               {2, 65, 0}}) {
        EXPECT_EQ(DropMaterial::KyoukaToolGrade(q, b), grade) << "q " << q << " b " << b;
    }
}

TEST_F(DropMaterialTest, ADropPickedUpJoinsThePickedUpList) {
    DropMaterial* d = Drop();
    d->InstanceDropITem(0);
    // Quality 0 can also give a tool, so these two stop the test if the draw was not equipment;
    // the list checks below are about equipment.
    ASSERT_GE(d->itemData[kRecID], 0);
    ASSERT_NE(d->itemData[kRecATK], kKyoukaToolATK);
    EXPECT_EQ(d->tmpDataIndex, 0);
    EXPECT_EQ(GlobalParam::getItemCount, 1);
    ASSERT_EQ(GetState::getMaterialDataList.size(), 1u);
    const MaterialDataList& m = GetState::getMaterialDataList[0];
    EXPECT_EQ(m.ID, d->itemData[kRecID]);
    EXPECT_EQ(m.ATK, d->itemData[kRecATK]);
    EXPECT_EQ(m.rearty, d->itemData[kRecRearty]);
    EXPECT_EQ(m.dataIndex, 0);
    Drop()->InstanceDropITem(0);
    EXPECT_EQ(GlobalParam::getItemCount, 2);
    EXPECT_EQ(GetState::getMaterialDataList[1].dataIndex, 1);
}

TEST_F(DropMaterialTest, AFullInventoryRefusesTheDropButAnItemForSaleStillFits) {
    for (int i = 0; i < GlobalParam::haveMaxItemNum; ++i)
        StoredKey(Key::ItemData, i).SetString(kOwnedText);
    StoredKey(Key::AutoItemSellRearty).SetInt(-1);  // as a new game has it: nothing is sold
    DropMaterial* d = Drop();
    d->InstanceDropITem(0);
    // An index of -1 marks a refused drop; the count and the list stay as they were.
    EXPECT_EQ(d->tmpDataIndex, -1);
    EXPECT_EQ(GlobalParam::getItemCount, 0);
    EXPECT_TRUE(GetState::getMaterialDataList.empty());

    StoredKey(Key::AutoItemSellRearty).SetInt(4);  // every rarity is sold: no slot is needed
    d->InstanceDropITem(0);
    EXPECT_EQ(d->tmpDataIndex, 0);
    EXPECT_EQ(GlobalParam::getItemCount, 1);
}

TEST_F(DropMaterialTest, AtHomeTheDropGoesStraightIntoTheOwnedSlots) {
    GlobalParam::nowStep = STEP::TITLE;
    DropMaterial* d = Drop();
    d->InstanceDropITem(0);
    EXPECT_EQ(d->tmpDataIndex, 0);
    EXPECT_TRUE(StoredKey(Key::ItemData, 0).Has());
    EXPECT_TRUE(GetState::getMaterialDataList.empty());
    // A quality-2 box always gives a tool, and at home it is the player's at once.
    d->InstanceDropITem(2);
    EXPECT_EQ(d->itemData[kRecATK], kKyoukaToolATK);
    EXPECT_EQ(StoredKey(Key::KyoukaItem, int(d->itemData[kRecID])).GetInt(), 1);
    EXPECT_TRUE(GetState::getMaterialDataList.empty());
}

TEST_F(DropMaterialTest, BoxPopsAreDrawnByTheTable) {
    struct Case {
        int a, kind;
    };
    // Each kind is tried at both ends of its range: 91 and up, 76 to 90, 61 to 75, 26 to 60, and 0
    // to 25.
    for (auto [a, kind] :
         {Case{99, 0}, {91, 0}, {90, 1}, {76, 1}, {75, 2}, {61, 2}, {60, 3}, {26, 3}, {25, 4}, {0, 4}}) {
        EXPECT_EQ(DestroyObj::PopKind(a), kind) << "a " << a;
    }
}

TEST_F(DropMaterialTest, EveryBoxPopIsGrantedAsItPopped) {
    GlobalParam::nowStep = STEP::TITLE;
    // Seeds until a quality-1 box pops two rewards after its equipment; each is paid as it popped.
    for (std::uint64_t seed = 1; seed < 200; ++seed) {
        StoredSettings::Use(MakeMemoryStore());
        GlobalParam::haveGem = 0;
        Random::InitState(seed);
        GameObject& go = Engine::Get().CreateObject("Box");
        auto& box = go.AddComponent<DestroyObj>();
        box.setting = setting;
        box.torejyarBoxRearty = 1;
        Run(2.9f);                                        // opened and popped; removed at 3 s
        ASSERT_TRUE(box.itemDropFlg) << "seed " << seed;  // its first draw is equipment
        // The box is gone after the next Run, so its pops are read and added up now.
        const int hits = box.hitCount;
        int gems = 0, heals = 0;
        for (int i = 0; i < hits; ++i) {
            gems += box.tmpObjNum[std::size_t(i)] == DestroyObj::kGemPop ? DestroyObj::kPopGems : 0;
            heals += box.tmpObjNum[std::size_t(i)] == DestroyObj::kHealPop ? 1 : 0;
        }
        Run(0.5f);
        ASSERT_EQ(Engine::Get().Find("Box"), nullptr) << "seed " << seed;
        ASSERT_EQ(StoredKey(Key::Gem).GetInt(), gems) << "seed " << seed;
        ASSERT_EQ(StoredKey(Key::HealItem_0).GetInt(), heals) << "seed " << seed;
        ASSERT_EQ(GlobalParam::haveGem, gems) << "seed " << seed;
        // Seeds with another number of pops have been checked too, but the search ends at the
        // first that had two.
        if (hits == 2) return;
    }
    FAIL() << "no seed popped two rewards";
}

}  // namespace lanehop
