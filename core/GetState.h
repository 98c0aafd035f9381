// core/GetState.h — the game's shared static operations: the player's derived values, enemy
// statistics and experience, sale prices, the new game, the owned items and perks in their stored
// slots, the battle's persistence and the emergency missions.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/MaterialDataList.h"
#include "core/ParkDataList.h"

namespace lanehop {

struct GetState {
    static constexpr int kEquipPositions = 3;  // main weapon, sub weapon, armour
    static constexpr int kGatyaPoint = 100;

    // --- derived values (GetState.cpp)
    static void GetPlayerStatsu();
    static void GetItemParam(int chengeItemDataIndex, int equipePos);
    static void GetUnitAbirty();
    static int getEnemyHP();
    static int getEnemyATK();
    static std::array<std::int64_t, 5> GetEnemyStatsu(int EnemyID);
    static int GetEnemyGold(int enemyID);
    static int GetEXP(int areaNum);
    static int GetNextEXP();
    static int BuyPoint(int rearty);
    static int GetGatyaPoint() { return kGatyaPoint; }
    static int GetRandNum(int maxRand);
    static int GetMaterialEpuipeNum() { return kEquipPositions; }

    // The new game's writes, all or nothing.
    static void GameDataInstance();

    // --- owned items and perks (GetStateItems.cpp)
    static inline std::vector<MaterialDataList> getMaterialDataList;   // picked up in the running battle
    static inline std::vector<MaterialDataList> haveMaterialDataList;  // owned, as last listed
    static inline std::vector<ParkDataList> haveParkDataList;          // owned and unequipped, as last listed

    static int SetItemData(const ItemRecord& itemData, int dataIndex);  // slot, or -1 (store full: lost)
    static int GetItemDataIndex();                                      // lowest free slot, or -1
    static ItemRecord ItemDatas(int itemDataIndex);                     // unreadable: all -1 (no item)
    static bool TryItemDatas(int itemDataIndex, ItemRecord& out);       // false: absent or unreadable
    static void GetMaterialDataList(int category, bool kyoukaWindowFlg);
    static int SetGetParkData(const ParkRecord& parkData, int parkDataIndex);  // slot, or -1 (store full)
    static int GetParkIndex();
    static ParkRecord GetParkData(int parkDataIndex);  // absent or malformed: six zeros
    static void GetParkDataList();
    // Equipped slot at a position (0 … 2), or -1; a stored value outside the slots reads as -1.
    static int EquipedItemSlot(int position);
    static int EquipedParkSlot(int position);

    // Sale of one owned item / recycling of one owned perk: the record goes and the gems arrive
    // together. -1 (and nothing changes) for an empty, protected or equipped slot; else the gems paid.
    static int SellItem(int slot);
    static int SellPark(int slot);
    // A paid perk draw: the perk is stored and the price taken together. Slot, or -1 when there is
    // no free slot or too few gems (nothing is paid then). `perk` receives the generated record.
    static int BuyParkGatya(int parkDataIndex, ParkRecord& perk);

    // --- battle persistence (GetStateBattle.cpp)
    // Start of a battle scene: an emergency mission stores its difficulty and area; a normal battle
    // stores its start time.
    static void StoreBattleStart();
    // Loads areaID, difficultNum and controolStyle and resets the battle's counters and pick-ups.
    static void LoadBattleState();
    // Stores the items picked up in this battle, selling those at or below "AutoItemSellRearty".
    static void SaveGetItems();
    // End of a battle: experience and kill count; a lost emergency mission lowers the balance counter.
    static void StoreBattleEnd(bool emergencyLost);
    // The next-area exit: advances "NowArea" and, in inferno, picks its boss. Returns the new area.
    static int StoreNextArea();

    // --- emergency missions (GetStateEmargency.cpp)
    static void CheckEmargency();
    static int GetEmargencyMissonID();
    static int GetLimitTime();

    // Stored area, clamped into the area table (a bad value never indexes outside it).
    static int ClampArea(int area);
};

}  // namespace lanehop
