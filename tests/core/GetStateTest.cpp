/*
 * Checks the rules for player and enemy values, owned items and perks, battle results and
 * emergency missions. Tests write records and counters through StoredKey, set the battle's inputs
 * in GlobalParam, call GetState, and read the outcome from the store, from GlobalParam or from
 * GetState's own lists. Stored keys last from one call to the next, so loops over cases either
 * overwrite what they use or swap in a fresh store. Snapshots of the store are compared where a
 * refused or undone operation must leave no trace.
 */
#include "core/GetState.h"

#include "CoreFixture.h"
#include "core/tables/Tables.h"

namespace lanehop {
namespace {

using G = GlobalParam;

class GetStateTest : public CoreFixture {
protected:
    // Fills the 17 values of an item record. The three −1, 0 pairs are unused ability entries, so
    // an item brings no bonuses of its own.
    static std::string Item(int id, std::int64_t atk, int rearty = 0, std::int64_t hp = 0) {
        return ItemText({id, atk, 20, 250, 60, 90, -1, 0, -1, 0, -1, 0, rearty, 1, hp, 0, 0});
    }
    // position is the place on the player, slot the index of the stored item record; −1 empties
    // the position.
    static void Equip(int position, int slot) { StoredKey(Key::EpuipeMaterial, position).SetInt(slot); }
    // Absent equipment keys read 0, which equips slot 0; these tests start with nothing equipped.
    static void NothingEquipped() {
        for (int n = 0; n < 3; ++n) {
            Equip(n, -1);
            StoredKey(Key::EquipPark, n).SetInt(-1);
        }
    }
};

// --- derived values

TEST_F(GetStateTest, NewGamePlayer) {
    // The starting kit has to be in the store before GetPlayerStatsu can derive values from it.
    GetState::GameDataInstance();
    GetState::GetPlayerStatsu();
    EXPECT_EQ(G::ATK, 2);
    EXPECT_FLOAT_EQ(G::attackSpeed, 0.2f);
    EXPECT_FLOAT_EQ(G::reloadTime, 2.5f);
    EXPECT_EQ(G::bulletNum, 60);
    EXPECT_FLOAT_EQ(G::attackDistance, 90);
    EXPECT_EQ(G::weaponItemID, 0);
    EXPECT_EQ(G::MaxHP, 50);
    EXPECT_EQ(G::HP, 50);
    EXPECT_EQ(G::criticalPar, 5);
    EXPECT_EQ(G::subWeaponItemID, 13);
    EXPECT_EQ(G::skillParam[kRecATK], 4);
    EXPECT_EQ(G::haveGem, 100);
}

TEST_F(GetStateTest, LevelAndAbilityBonusesApplyOnceFromTheStoredRecords) {
    // Level −3 gives the same 100 as level 0, so a negative level takes nothing away. The last row
    // puts the highest level on an attack of half the 64-bit range; the result, about 0.51 of
    // INT64_MAX, must stay positive instead of wrapping.
    struct Case {
        int level;
        std::int64_t atk;
        int abirty2;
        std::int64_t expected;
    };
    for (auto [level, atk, abirty2, expected] :
         {Case{10, 100, 10, 165},
          {0, 100, 0, 100},
          {0, 100, -50, 50},
          {-3, 100, 0, 100},
          {INT32_MAX, INT64_MAX / 2, 0, INT64_MAX / 2 + INT64_MAX / 100}}) {
        StoredSettings::Use(MakeMemoryStore());
        // In a fresh store the equipment keys read 0, so without this the item in slot 0 would
        // also fill positions 1 and 2, and perk 0 would count three times.
        NothingEquipped();
        PutItem(0, Item(0, atk));
        Equip(0, 0);
        PutPark(0, ParkText({0, 2, 2, abirty2, -1, 0}));
        StoredKey(Key::EquipPark, 0).SetInt(0);
        StoredKey(Key::PlayerLevel).SetInt(level);
        GetState::GetItemParam(-1, -1);
        GetState::GetItemParam(-1, -1);  // a second recomputation starts again from the records
        EXPECT_EQ(G::ATK, expected) << "level " << level << " atk " << atk << " abirty " << abirty2;
    }
}

TEST_F(GetStateTest, ArmourAbilitiesAndPerksSumIntoAbirty) {
    // After six leading values come three pairs of ability number and amount: 4 gets 10, 8 gets 5,
    // and −1 marks an unused pair. The perk in slot 5 adds 30 to ability 4 and −7 to ability 8,
    // which makes 40 and −2.
    PutItem(2, ItemText({25, 0, 0, 0, 0, 0, 4, 10, 8, 5, -1, 0, 3, 1, 200, 0, 0}));
    Equip(2, 2);
    PutPark(5, "1:4:4:30:8:-7:");
    PutPark(6, "garbage");  // reads as six zeros: adds nothing
    StoredKey(Key::EquipPark, 0).SetInt(5);
    StoredKey(Key::EquipPark, 1).SetInt(6);
    StoredKey(Key::EquipPark, 2).SetInt(900);  // outside the slots: none
    GetState::GetItemParam(-1, -1);
    EXPECT_EQ(G::abirty[4], 40);
    EXPECT_EQ(G::abirty[8], -2);
    EXPECT_EQ(G::abirty[0], 0);
    EXPECT_EQ(G::MaxHP, 280);  // 200 + 40 %
}

TEST_F(GetStateTest, EmptyOrUnreadablePositionLeavesNothingBehind) {
    PutItem(0, Item(0, 100));
    Equip(0, 0);
    GetState::GetItemParam(-1, -1);
    // Asserted first, so that a 0 below shows a value being cleared and not one that was never
    // set.
    ASSERT_EQ(G::ATK, 100);
    for (int slot : {-1, 150, 7}) {  // none, outside the slots, an empty slot
        Equip(0, slot);
        GetState::GetItemParam(-1, -1);
        EXPECT_EQ(G::ATK, 0) << "slot " << slot;
    }
    // The id and the attack can be read, but the record as a whole cannot; it is refused entirely,
    // so the attack becomes 0 and not 100.
    PutItem(0, "0:100:broken");
    // The loop left this position on slot 7; it has to point at the broken record again.
    Equip(0, 0);
    GetState::GetItemParam(-1, -1);
    EXPECT_EQ(G::ATK, 0);
}

TEST_F(GetStateTest, ReplacementItemTakesAPosition) {
    PutItem(0, Item(0, 100));
    PutItem(4, Item(1, 300));
    Equip(0, 0);
    // Tries the record of slot 4 in position 0 instead of the stored choice; the −1, −1 used
    // elsewhere asks for no replacement. weaponItemID is the id inside the record, here 1, not the
    // slot.
    GetState::GetItemParam(4, 0);
    EXPECT_EQ(G::ATK, 300);
    EXPECT_EQ(G::weaponItemID, 1);
}

TEST_F(GetStateTest, SalePriceByRarity) {
    // Rarities 0 to 6 have their own price, and numbers on either side fall back to the 1 gem of
    // rarity 0. The listing, selling and battle tests below count with these prices.
    struct Case {
        int rarity;
        int gems;
    };
    for (auto [rarity, gems] :
         {Case{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 8}, {5, 14}, {6, 20}, {7, 1}, {-3, 1}}) {
        EXPECT_EQ(GetState::BuyPoint(rarity), gems) << "rarity " << rarity;
    }
}

TEST_F(GetStateTest, NextLevelExperience) {
    // A negative level counts as level 0, hence 10 again, and the highest level stops at INT32_MAX
    // rather than overflowing.
    struct Case {
        int level;
        int exp;
    };
    for (auto [level, exp] :
         {Case{0, 10}, {1, 21}, {10, 426}, {199, 560640}, {-5, 10}, {INT32_MAX, INT32_MAX}}) {
        StoredKey(Key::PlayerLevel).SetInt(level);
        EXPECT_EQ(GetState::GetNextEXP(), exp) << "level " << level;
    }
}

TEST_F(GetStateTest, EnemyValuesByDifficulty) {
    // In area 0 hit points go from 50 to 80 (× 1.6) and 110 (× 2.2), attack from 10 to 15 (× 1.5)
    // and 20 (× 2). The row for area 500 uses difficulty 0, where the base values pass unchanged,
    // so it can be compared with the table directly.
    struct Case {
        int area, difficulty;
        int hp, atk;
    };
    // Area 0: HP base 50, attack base 10; inferno 16000 and 500. An area past the table reads the last one.
    for (auto [area, difficulty, hp, atk] :
         {Case{0, 0, 50, 10},
          {0, 1, 80, 15},
          {0, 2, 110, 20},
          {0, 3, 16000, 500},
          {500, 0, GameData::AreaData(99, kAreaEnemyHP), GameData::AreaData(99, kAreaEnemyATK)}}) {
        G::areaID = area;
        G::difficultNum = difficulty;
        EXPECT_EQ(GetState::getEnemyHP(), hp) << area << "/" << difficulty;
        EXPECT_EQ(GetState::getEnemyATK(), atk) << area << "/" << difficulty;
    }
}

TEST_F(GetStateTest, HeaviesAreEasedInInferno) {
    G::difficultNum = 3;
    auto s = GetState::GetEnemyStatsu(18);
    EXPECT_EQ(s[0], 128000);  // 1000 % of 16000, then 80 %
    EXPECT_EQ(s[2], 500);
    G::difficultNum = 0;
    // No easing outside inferno: 1000 % of area 0's 50 stays 500.
    EXPECT_EQ(GetState::GetEnemyStatsu(18)[0], 500);
}

TEST_F(GetStateTest, KillExperience) {
    struct Case {
        int difficulty;
        bool emergency;
        int exp;
    };
    for (auto [difficulty, emergency, exp] : {Case{0, false, 0}, {2, false, 1}, {2, true, 2}}) {
        G::difficultNum = difficulty;
        G::emargencyMissionFlg = emergency;
        EXPECT_EQ(GetState::GetEnemyGold(0), exp) << difficulty << " " << emergency;
    }
    // Difficulty 2 and the emergency flag are still set from the last row, so both results below
    // belong to that state.
    G::abirty[16] = 100;
    EXPECT_EQ(GetState::GetEXP(0), 10);
    EXPECT_EQ(GetState::GetEXP(100), 0);
}

// --- owned items and perks

TEST_F(GetStateTest, NextItemTakesTheLowestFreeSlot) {
    for (int slot = 0; slot < 5; ++slot)
        PutItem(slot, Item(0, 1));
    // A hole in the middle tells the lowest free slot from the end of the list: appending would
    // give 5, not 2.
    StoredKey(Key::ItemData, 2).Delete();
    EXPECT_EQ(GetState::SetItemData(ItemRecord{1, 5}, -1), 2);
    EXPECT_EQ(GetState::ItemDatas(2)[kRecID], 1);
    EXPECT_EQ(StoredKey(Key::GetItemNumCount).GetInt(), 1);
}

TEST_F(GetStateTest, LastSlotRoundTrips) {
    // All 17 values differ, so two swapped fields would show, and 123456789012 does not fit 32
    // bits, so narrowing on the way to the store and back would show too.
    const ItemRecord r = {75, 123456789012, 20, 250, 60, 90, 0, 12, 1, 40, 8, 5, 4, 33, 9000, 99, 3};
    EXPECT_EQ(GetState::SetItemData(r, 99), 99);
    EXPECT_EQ(GetState::ItemDatas(99), r);
    EXPECT_EQ(GetState::SetItemData(r, 100), -1);
}

TEST_F(GetStateTest, FullStoreLosesTheItemButCountsIt) {
    for (int slot = 0; slot < 100; ++slot)
        PutItem(slot, Item(0, 1));
    auto before = Snapshot();
    EXPECT_EQ(GetState::SetItemData(ItemRecord{1}, -1), -1);
    // The find is counted although no slot takes it; this is the one difference allowed between
    // the snapshots.
    before["GetItemNumCount"] = 1;
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(GetStateTest, ListingByCategory) {
    GetState::GameDataInstance();    // slots 0 … 2 equipped
    PutItem(3, Item(13, 10, 2));     // sub weapon
    PutItem(4, Item(14, 10, 4));     // sub weapon, protected
    PutItem(5, Item(25, 0, 1, 10));  // armour
    StoredKey(Key::ProtectionItem, 4).SetInt(1);
    // Slot 3 sells for 3 and slot 5 for 2, while the protected slot 4 is listed but adds nothing.
    // With kyouka set, the equipped sub weapon in slot 1 joins the list and its 1 gem joins the
    // sum. Category 7 lists the same as 2. haveItemNum counts occupied slots, equipped ones
    // included, so it stays 6 whatever the filter.
    struct Case {
        int category;
        bool kyouka;
        std::vector<int> slots;
        int sell;
    };
    for (const auto& [category, kyouka, slots, sell] : {Case{-1, false, {3, 4, 5}, 3 + 2},
                                                        {1, false, {3, 4}, 3},
                                                        {2, false, {5}, 2},
                                                        {7, false, {5}, 2},
                                                        {1, true, {1, 3, 4}, 1 + 3}}) {
        GetState::GetMaterialDataList(category, kyouka);
        std::vector<int> got;
        for (const auto& m : GetState::haveMaterialDataList)
            got.push_back(m.dataIndex);
        EXPECT_EQ(got, slots) << "category " << category;
        EXPECT_EQ(G::haveItemNum, 6) << "category " << category;
        EXPECT_EQ(G::allSellNum, sell) << "category " << category;
    }
}

TEST_F(GetStateTest, MalformedRecordsCostNothingElse) {
    NothingEquipped();
    PutItem(0, Item(0, 7));
    // Slots 1 to 7 fail in different ways: empty text, separators only, too few values, a word as
    // id, an attack beyond 64 bits, an id of 500, and an integer in place of text. Good records on
    // both sides show that the scan goes on past them.
    PutItem(1, "");
    PutItem(2, std::string(10000, ':'));
    PutItem(3, "1:2:3");
    PutItem(4, "word:2:20:250:60:90:-1:0:-1:0:-1:0:0:0:0:0:0:");
    PutItem(5, "0:99999999999999999999:20:250:60:90:-1:0:-1:0:-1:0:0:0:0:0:0:");
    PutItem(6, "500:2:20:250:60:90:-1:0:-1:0:-1:0:0:0:0:0:0:");
    StoredSettings::SetInt("ItemData7", 5);  // a value of the wrong type
    PutItem(8, Item(25, 0, 0, 5));
    GetState::GetMaterialDataList(-1, false);
    std::vector<int> got;
    for (const auto& m : GetState::haveMaterialDataList)
        got.push_back(m.dataIndex);
    EXPECT_EQ(got, (std::vector<int>{0, 8}));
    EXPECT_EQ(G::haveItemNum, 9);  // unreadable slots are still occupied
    EXPECT_EQ(GetState::GetItemDataIndex(), 9);
    // An id of −1 marks an unreadable record and keeps it apart from item 0.
    EXPECT_EQ(GetState::ItemDatas(3)[kRecID], -1);
}

TEST_F(GetStateTest, PerkListing) {
    NothingEquipped();
    PutPark(0, "2:0:0:210:5:-12:");
    PutPark(1, "1:3:3:2:0:-7:");
    PutPark(2, "2:0:0:210:5:");  // five values: six zeros
    PutPark(102, "4:25:25:40:::");
    // Slot 1 is now in use and so missing from the list, yet still counted: four perks held, three
    // listed.
    StoredKey(Key::EquipPark, 0).SetInt(1);
    GetState::GetParkDataList();
    EXPECT_EQ(G::haveParkNum, 4);
    ASSERT_EQ(GetState::haveParkDataList.size(), 3u);
    EXPECT_EQ(GetState::haveParkDataList[0].buffNum, 210);
    // An unreadable item is left out of its list, but a broken perk is listed, as six zeros.
    EXPECT_EQ(GetState::haveParkDataList[1].ToRecord(), (ParkRecord{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(GetState::haveParkDataList[2].dataIndex, 102);
    // The last two values of slot 102 are empty. An empty debuff id reads −1 for none, since 0 is
    // an id in its own right.
    EXPECT_EQ(GetState::haveParkDataList[2].debuffID, -1);
}

TEST_F(GetStateTest, FullPerkStoreStoresNothing) {
    for (int slot = 0; slot < 103; ++slot)
        PutPark(slot, "0:0:0:1:1:-5:");
    auto before = Snapshot();
    // −1 leaves the choice of slot to the call, so only the lack of a free one can refuse this
    // perk. No counter moves, unlike with an item that finds the store full.
    EXPECT_EQ(GetState::SetGetParkData({1, 1, 1, 1, -1, 0}, -1), -1);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(GetStateTest, SellingAnItem) {
    GetState::GameDataInstance();
    PutItem(3, Item(13, 10, 3));
    PutItem(4, Item(13, 10, 4));
    PutItem(5, "broken");
    StoredKey(Key::ProtectionItem, 4).SetInt(1);
    // The first four rows are refused as equipped, protected, empty and outside the slots. Slot 3
    // pays 5 for rarity 3 once; the same call again finds nothing to sell. The unreadable record
    // in slot 5 still sells, at the lowest price. Row order matters, because held adds up from the
    // 100 gems of a new game.
    struct Case {
        int slot;
        int gems;  // -1: refused
    };
    int held = 100;
    for (auto [slot, gems] : {Case{0, -1}, {4, -1}, {9, -1}, {-1, -1}, {3, 5}, {3, -1}, {5, 1}}) {
        EXPECT_EQ(GetState::SellItem(slot), gems) << "slot " << slot;
        if (gems > 0) held += gems;
        EXPECT_EQ(StoredKey(Key::Gem).GetInt(), held) << "slot " << slot;
    }
    EXPECT_FALSE(StoredKey(Key::ItemData, 3).Has());
    EXPECT_TRUE(StoredKey(Key::ItemData, 4).Has());
    EXPECT_EQ(G::haveGem, held);
}

TEST_F(GetStateTest, RecyclingAPerk) {
    // Without this, slot 0 would read as equipped and could not be sold at the end.
    NothingEquipped();
    PutPark(0, "3:0:0:300:5:-12:");
    PutPark(1, "4:0:0:300:5:-12:");
    PutPark(2, "4:0:0:300:5:-12:");
    StoredKey(Key::ProtectionPark, 1).SetInt(1);
    StoredKey(Key::EquipPark, 0).SetInt(2);
    EXPECT_EQ(GetState::SellPark(1), -1);
    EXPECT_EQ(GetState::SellPark(2), -1);
    EXPECT_EQ(GetState::SellPark(0), 10);
    EXPECT_EQ(StoredKey(Key::Gem).GetInt(), 10);
    EXPECT_FALSE(StoredKey(Key::ParkData, 0).Has());
}

TEST_F(GetStateTest, PaidPerkDraw) {
    ParkRecord perk{};
    // A draw costs 100 gems: 99 is refused, and 250 leaves 150.
    StoredKey(Key::Gem).SetInt(99);
    EXPECT_EQ(GetState::BuyParkGatya(-1, perk), -1);
    StoredKey(Key::Gem).SetInt(250);
    int slot = GetState::BuyParkGatya(-1, perk);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(GetState::GetParkData(0), perk);
    EXPECT_EQ(StoredKey(Key::Gem).GetInt(), 150);
    EXPECT_EQ(StoredKey(Key::GatyaBuyNum).GetInt(), 1);
    // Slot 0 holds the perk just drawn, so filling 1 to 102 uses up all 103 slots. The remaining
    // 150 gems would pay for another draw, which leaves the missing slot as the reason for the
    // refusal.
    for (int s = 1; s < 103; ++s)
        PutPark(s, "0:0:0:1:1:-5:");
    auto before = Snapshot();
    EXPECT_EQ(GetState::BuyParkGatya(-1, perk), -1);
    EXPECT_EQ(Snapshot(), before);  // no slot: nothing paid
}

// --- battle persistence

class SaveGetItemsTest : public GetStateTest {
protected:
    void SetUp() override {
        GetStateTest::SetUp();
        GetState::LoadBattleState();
        // One find of each rarity from 0 to 4, followed by two entries whose attack value marks
        // them as a tool and a skill pickup instead of equipment.
        for (int rarity = 0; rarity <= 4; ++rarity)
            GetState::getMaterialDataList.emplace_back(
                ItemRecord{13, 10, 0, 250, 0, 55, -1, 0, -1, 0, -1, 0, rarity, 2});
        GetState::getMaterialDataList.emplace_back(ItemRecord{1, kKyoukaToolATK});
        GetState::getMaterialDataList.emplace_back(ItemRecord{4, kSkillPickUpATK});
        G::getItemCount = int(GetState::getMaterialDataList.size());
        StoredKey(Key::AutoItemSellRearty).SetInt(2);
        StoredKey(Key::Gem).SetInt(50);
    }
};

TEST_F(SaveGetItemsTest, SellsUpToTheThresholdAndStoresTheRest) {
    GetState::SaveGetItems();
    // Threshold 2 sells rarities 0, 1 and 2. Rarities 3 and 4 take slots 0 and 1, the tool adds
    // one to KyoukaItem 1, and the skill pickup takes no slot, so the count of stored finds is 2
    // and not 7.
    EXPECT_EQ(StoredKey(Key::Gem).GetInt(), 50 + 1 + 2 + 3);
    EXPECT_EQ(G::haveGem, 56);
    EXPECT_EQ(GetState::ItemDatas(0)[kRecRearty], 3);
    EXPECT_EQ(GetState::ItemDatas(1)[kRecRearty], 4);
    EXPECT_FALSE(StoredKey(Key::ItemData, 2).Has());
    EXPECT_EQ(StoredKey(Key::KyoukaItem, 1).GetInt(), 1);
    EXPECT_EQ(StoredKey(Key::GetItemNumCount).GetInt(), 2);
    auto after = Snapshot();
    GetState::SaveGetItems();  // a second call in the same battle copies nothing
    EXPECT_EQ(Snapshot(), after);
}

TEST_F(SaveGetItemsTest, CutShortLeavesTheStoreAsItWas) {
    auto before = Snapshot();
    {
        // SaveGetItems writes inside this outer transaction, which nothing here commits. Leaving
        // the block undoes gems, items and counts together, so no half-saved battle remains.
        StoredSettings::Transaction outer;
        GetState::SaveGetItems();
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SaveGetItemsTest, CountPastTheListIsHarmless) {
    // The list holds 7 entries; a loop going by this count alone would run past its end.
    G::getItemCount = 500;
    GetState::SaveGetItems();
    EXPECT_EQ(StoredKey(Key::GetItemNumCount).GetInt(), 2);
}

TEST_F(GetStateTest, LoadBattleStateReadsClampedValues) {
    // Area is held to 0 … 99 and difficulty to 0 … 3, so 500 and 9 become 99 and 3, and −4 and −1
    // become 0. Inferno has its own wave count, 3 instead of 2 in area 0, and the boss battle has
    // no waves.
    struct Case {
        int nowArea, difficulty, boss;
        int area, difficultNum, waves;
    };
    for (auto [nowArea, difficulty, boss, area, difficultNum, waves] :
         {Case{0, 0, -1, 0, 0, 2},
          {0, 3, -1, 0, 3, 3},
          {12, 3, 8, 12, 3, 0},
          {500, 9, -1, 99, 3, GameData::AreaData(99, kAreaWaveCountInferno)},
          {-4, -1, -1, 0, 0, 2}}) {
        StoredKey(Key::NowArea).SetInt(nowArea);
        StoredKey(Key::difficultNum).SetInt(difficulty);
        G::bossBattleID = boss;
        // Stands for kills left over from an earlier battle, which loading must set back to 0.
        G::enemyKiillNum = 9;
        GetState::LoadBattleState();
        EXPECT_EQ(G::areaID, area) << nowArea;
        EXPECT_EQ(G::difficultNum, difficultNum) << difficulty;
        EXPECT_EQ(G::maxWaveCount, waves) << nowArea << "/" << difficulty;
        EXPECT_EQ(G::enemyKiillNum, 0);
    }
}

TEST_F(GetStateTest, StoredControlStyleOutsideTheTwoFallsBackToDragging) {
    for (auto [stored, style] : {std::pair{0, 0}, {1, 1}, {7, 0}, {-1, 0}}) {
        StoredKey(Key::ControoleType).SetInt(stored);
        GetState::LoadBattleState();
        EXPECT_EQ(G::controolStyle, style) << stored;
    }
}

TEST_F(GetStateTest, BattleStartStoresWhatTheMissionNeeds) {
    // The clock is pinned so that the text is exact, leading zeros included. CheckEmargency reads
    // a start time of this form when it measures a battle.
    DateTime::SetNowForTests({2024, 5, 6, 7, 8, 9});
    GetState::StoreBattleStart();
    EXPECT_EQ(StoredKey(Key::tmpPlayTime).GetString(), "2024/05/06 07:08:09");

    G::emargencyMissionFlg = true;
    // A boss left from an earlier battle; starting an emergency mission must clear it.
    G::bossBattleID = 3;
    StoredKey(Key::LastClearArea).SetInt(40);
    GetState::StoreBattleStart();
    EXPECT_EQ(StoredKey(Key::difficultNum).GetInt(), 2);
    EXPECT_EQ(G::bossBattleID, -1);
    int area = StoredKey(Key::NowArea).GetInt();
    EXPECT_TRUE(area >= 35 && area <= 39) << area;
    // Inferno progress raises the mission to difficulty 3, but the area picked by the previous
    // start is remembered, so it is not picked again from around 20.
    StoredKey(Key::LastClearArea_infelno).SetInt(20);
    GetState::StoreBattleStart();
    EXPECT_EQ(StoredKey(Key::difficultNum).GetInt(), 3);
    EXPECT_EQ(StoredKey(Key::NowArea).GetInt(), area);  // the offer keeps its area
}

TEST_F(GetStateTest, BattleEndBooksExperienceKillsAndLosses) {
    // A loss lowers the count by one and stops at −7; without a loss it stays as it is.
    struct Case {
        int before;
        bool lost;
        int after;
    };
    for (auto [before, lost, after] : {Case{-3, true, -4}, {-6, true, -7}, {-7, true, -7}, {-3, false, -3}}) {
        StoredKey(Key::EmargencyWinCount).SetInt(before);
        G::nowExp = 17;
        G::enemyKiillNum = 4;
        GetState::StoreBattleEnd(lost);
        EXPECT_EQ(StoredKey(Key::EmargencyWinCount).GetInt(), after) << before << " " << lost;
        EXPECT_EQ(StoredKey(Key::NowEXP).GetInt(), 17);
    }
    // Kills add up in the store over the four rows, 4 × 4 = 16, while experience is overwritten
    // with nowExp each time.
    EXPECT_EQ(StoredKey(Key::GiftMissonProgress, 1).GetInt(), 16);
}

TEST_F(GetStateTest, NextAreaExit) {
    // Boss 5 serves as a marker. In inferno it is replaced by the next area's boss, or by −1 where
    // there is none; on the lower difficulties it is left alone. Area 99 is the last, so its exit
    // leads back to itself.
    struct Case {
        int now, difficulty;
        int next, boss;
    };
    for (auto [now, difficulty, next, boss] :
         {Case{11, 3, 12, 8}, {12, 3, 13, -1}, {11, 2, 12, 5}, {99, 0, 99, 5}}) {
        G::bossBattleID = 5;
        G::difficultNum = difficulty;
        StoredKey(Key::NowArea).SetInt(now);
        EXPECT_EQ(GetState::StoreNextArea(), next) << now;
        EXPECT_EQ(StoredKey(Key::NowArea).GetInt(), next) << now;
        EXPECT_EQ(G::bossBattleID, boss) << now << "/" << difficulty;
    }
}

// --- emergency missions

TEST_F(GetStateTest, OfferChance) {
    struct Case {
        int checkNum, playSeconds;
        bool always, never;
    };
    for (auto [checkNum, playSeconds, always, never] : {Case{3, 1200, true, false},
                                                        {0, 0, false, true},
                                                        {-5, 0, false, true},
                                                        {0, -99999, false, true},
                                                        {50, 0, false, false}}) {
        int offers = 0;
        for (int i = 0; i < 200; ++i) {
            // Set again in each round, because an offer clears the counters and raises the flag.
            // areaID stays 0, too early in the game for CheckEmargency to count a battle of its
            // own.
            StoredKey(Key::CheckNum).SetInt(checkNum);
            StoredKey(Key::emargencyPlayTime).SetInt(playSeconds);
            StoredKey(Key::EmargencyStartFlg).SetInt(0);
            GetState::CheckEmargency();
            offers += StoredKey(Key::EmargencyStartFlg).GetInt();
        }
        if (always) {
            EXPECT_EQ(offers, 200) << checkNum << " " << playSeconds;
        }
        if (never) {
            EXPECT_EQ(offers, 0) << checkNum << " " << playSeconds;
        }
        if (!always && !never) {
            // About 140 offers are expected from 200 rounds. The bounds lie some six standard
            // deviations away, so chance alone will hardly fail this.
            EXPECT_TRUE(offers > 100 && offers < 180) << offers;
        }  // 70 %
    }
}

TEST_F(GetStateTest, OfferResetsTheCounters) {
    // With these two counters the offer is certain, so the outcome does not hang on chance.
    StoredKey(Key::CheckNum).SetInt(3);
    StoredKey(Key::emargencyPlayTime).SetInt(1200);
    // A remembered area or reference level would be used again by the next mission, so an offer
    // has to drop both.
    StoredKey(Key::TmpEmargencyMissonID).SetInt(37);
    StoredKey(Key::TmpDpsLevel).SetInt(12);
    GetState::CheckEmargency();
    for (Key k : {Key::CheckNum, Key::emargencyPlayTime, Key::TmpEmargencyMissonID, Key::TmpDpsLevel})
        EXPECT_EQ(StoredKey(k).GetInt(), 0) << StoredKeys::Name(k);
    EXPECT_EQ(StoredKey(Key::EmargencyStartFlg).GetInt(), 1);
}

TEST_F(GetStateTest, BattlesAtTheFrontAreCounted) {
    struct Case {
        int area, difficulty, lastClear, lastInferno;
        const char* started;  // tmpPlayTime
        int checkNum, playSeconds;
    };
    const Case cases[] = {
        {30, 0, 30, -1, "2024/01/01 10:00:00", 1, 310},  // 1 h 5 min 10 s: the hour is not counted
        {24, 0, 20, -1, "2024/01/01 10:00:00", 0, 0},    // before area 25
        {29, 2, 30, -1, "2024/01/01 11:05:00", 0, 10},   // behind the front
        {40, 3, 30, 40, "2024/01/01 11:05:00", 1, 10},   // inferno front
        {40, 3, 30, 41, "not a time", 0, 0},             // unreadable start time
        {30, 0, 30, -1, "2024/01/02 10:00:00", 1, 0},    // a start in the future adds nothing
    };
    for (const Case& c : cases) {
        StoredSettings::Use(MakeMemoryStore());
        DateTime::SetNowForTests({2024, 1, 1, 11, 5, 10});
        // The clock stands at 11:05:10, so a start at 10:00:00 gives 5 × 60 + 10 = 310 seconds. A
        // battle is counted when its area has reached the front: 30 against LastClearArea 30, or
        // in inferno 40 against the inferno progress of 40, whatever LastClearArea says. Behind
        // the front the seconds are still added.
        G::areaID = c.area;
        G::difficultNum = c.difficulty;
        StoredKey(Key::LastClearArea).SetInt(c.lastClear);
        if (c.lastInferno >= 0) StoredKey(Key::LastClearArea_infelno).SetInt(c.lastInferno);
        StoredKey(Key::tmpPlayTime).SetString(c.started);
        GetState::CheckEmargency();
        EXPECT_EQ(StoredKey(Key::CheckNum).GetInt(), c.checkNum) << c.area << " " << c.started;
        EXPECT_EQ(StoredKey(Key::emargencyPlayTime).GetInt(), c.playSeconds) << c.area << " " << c.started;
    }
}

TEST_F(GetStateTest, MissionAreaNearProgress) {
    // The window of five areas ends just below the progress: 50 gives 45 to 49. At the edges it
    // slides instead of shrinking, so 2 gives 0 to 4 and 400 gives 95 to 99. Inferno progress 13
    // would reach 12, but that area has an inferno boss and is left out.
    struct Case {
        int lastClear, lastInferno;
        int lo, hi;
    };
    for (auto [lastClear, lastInferno, lo, hi] : {Case{2, -1, 0, 4},
                                                  {50, -1, 45, 49},
                                                  {400, -1, 95, 99},
                                                  {INT32_MIN, -1, 0, 4},
                                                  {0, 13, 8, 11},
                                                  {0, 100, 95, 98}}) {
        for (int i = 0; i < 50; ++i) {
            // The pick is random, hence the many rounds, and remembered, hence a fresh store for
            // each.
            StoredSettings::Use(MakeMemoryStore());
            StoredKey(Key::LastClearArea).SetInt(lastClear);
            if (lastInferno >= 0) StoredKey(Key::LastClearArea_infelno).SetInt(lastInferno);
            int a = GetState::GetEmargencyMissonID();
            EXPECT_TRUE(a >= lo && a <= hi) << lastClear << "/" << lastInferno << " gave " << a;
            EXPECT_EQ(GameData::AreaData(a, kAreaInfernoBoss) == -1 || lastInferno < 0, true) << a;
            EXPECT_EQ(StoredKey(Key::TmpEmargencyMissonID).GetInt(), a);
        }
    }
    StoredKey(Key::TmpEmargencyMissonID).SetInt(37);
    EXPECT_EQ(GetState::GetEmargencyMissonID(), 37);
}

TEST_F(GetStateTest, TimeLimit) {
    GetState::GameDataInstance();
    GetState::GetPlayerStatsu();  // 10 damage per second
    G::areaID = 0;
    G::maxWaveCount = 2;
    // The formula below comes to 71.5. The player deals 2 every 0.2 s, 10 a second, which takes
    // 7.15 s, cut to 7; at 37 it takes 1.93 s, cut to 1. The longer time counts, and two waves add
    // 4.
    StoredKey(Key::TmpDpsLevel).SetInt(5);
    // 50 × 195 × 2.2 / 3 / 100: 7 s at the player's 10, 1 s at area 5's reference 37; plus 2 s a wave.
    EXPECT_EQ(GetState::GetLimitTime(), 7 + 4);
    // StoreBattleEnd counts losses down from here; four of them reach the floor of −7.
    EXPECT_EQ(StoredKey(Key::EmargencyWinCount).GetInt(), -3);

    G::ATK = 0;  // no damage at all: the reference time decides
    EXPECT_EQ(GetState::GetLimitTime(), 1 + 4);
    // 0 means that no reference area is chosen yet, so the call takes one from the progress and
    // stores it, held to the last area.
    StoredKey(Key::TmpDpsLevel).SetInt(0);
    StoredKey(Key::LastClearArea).SetInt(500);
    GetState::GetLimitTime();
    EXPECT_EQ(StoredKey(Key::TmpDpsLevel).GetInt(), 99);
}

}  // namespace
}  // namespace lanehop
