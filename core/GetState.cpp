/*
 * Derives the numbers a battle runs on from stored settings, the equipped records and the data
 * tables. Player values are rebuilt from zero into GlobalParam by GetItemParam: perks and armour
 * fill the ability totals first, then level and abilities scale the base values. Enemy values are
 * computed on request from the current area and difficulty in GlobalParam, so those must be loaded
 * beforehand. Sums and products that could grow large are saturated or clamped instead of
 * wrapping.
 */
#include "core/GetState.h"

#include <cmath>

#include "core/CoreMath.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"

namespace lanehop {

namespace {

constexpr int kInferno = 3;

// Starting items of a new game, in slots 0 (main weapon), 1 (sub weapon) and 2 (armour).
constexpr ItemRecord kStartingItems[GetState::kEquipPositions] = {
    {0, 2, 20, 250, 60, 90, -1, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0},
    {13, 4, 0, 250, 0, 55, -1, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0},
    {25, 0, 0, 0, 0, 0, -1, 0, -1, 0, -1, 0, 0, 0, 50, 2, 0},
};

// Falls back to the full area table until LoadBattleState has set the pointer.
const IntTable& Areas() {
    return GlobalParam::tmpAreaData ? *GlobalParam::tmpAreaData : GameData::AreaData;
}
int Difficulty() {
    return ClampInt(GlobalParam::difficultNum, 0, kInferno);
}
bool Inferno() {
    return GlobalParam::difficultNum == kInferno;
}

// Stored level; a negative one counts as level 0.
int PlayerLevel() {
    return std::max(0, StoredKey(Key::PlayerLevel).GetInt());
}

// Adds to the running total, so several sources of one ability stack. Ids outside the table are
// ignored.
void AddAbirty(int id, int value) {
    if (id >= 0 && id < GlobalParam::kAbirtyCount)
        GlobalParam::abirty[id] = ClampToInt(std::int64_t(GlobalParam::abirty[id]) + value);
}

}  // namespace

int GetState::ClampArea(int area) {
    int last = GameData::AreaData.rows() - 1;
    if (area >= 0 && area <= last) return area;
    LogWarn("area {} is outside the area table, using {}", area, area < 0 ? 0 : last);
    return area < 0 ? 0 : last;
}

// The arguments -1, -1 mean that no position is swapped for a trial item.
void GetState::GetPlayerStatsu() {
    GetItemParam(-1, -1);
    GlobalParam::nowExp = StoredKey(Key::NowEXP).GetInt();
    GlobalParam::haveGem = StoredKey(Key::Gem).GetInt();
}

// Only adds, never clears: GetItemParam empties the totals first, and a second call on its own
// would count each perk twice.
void GetState::GetUnitAbirty() {
    for (int n = 0; n < std::min(GlobalParam::maxParkNum, kEquipPositions); ++n) {
        int slot = EquipedParkSlot(n);
        if (slot == -1) continue;
        ParkRecord p = GetParkData(slot);
        if (p[kParkBuffID] >= 0) AddAbirty(p[kParkBuffID], p[kParkBuffNum]);
        if (p[kParkDebuffID] >= 0) AddAbirty(p[kParkDebuffID], p[kParkDebuffNum]);
    }
}

// Recomputes all player values. With a slot in chengeItemDataIndex, that item stands in for the
// one equipped at equipePos, which shows the effect of a change without storing it. The result
// still lands in the shared globals and stays there until the next recomputation.
void GetState::GetItemParam(int chengeItemDataIndex, int equipePos) {
    using G = GlobalParam;
    G::abirty.fill(0);
    GetUnitAbirty();

    // An empty (or unreadable) position leaves its values at zero, so no bonus is ever applied
    // twice to values of an earlier recomputation.
    G::ATK = 0;
    G::attackSpeed = 0;
    G::reloadTime = 0;
    G::bulletNum = 0;
    G::attackDistance = 0;
    G::criticalPar = 0;
    G::skillParam.fill(0);
    G::skillCriticalPar = 0;
    G::MaxHP = 0;

    for (int pos = 0; pos < kEquipPositions; ++pos) {
        // Only the position being tried takes the given slot; the others keep their stored
        // equipment.
        int slot =
            (chengeItemDataIndex != -1 && pos == equipePos) ? chengeItemDataIndex : EquipedItemSlot(pos);
        if (slot == -1) continue;
        ItemRecord r;
        if (!TryItemDatas(slot, r)) continue;
        int id = int(r[kRecID]);
        if (pos == 0) {
            G::ATK = r[kRecATK];
            G::attackSpeed = float(r[kRecAttackSpeed]) / 100.0f;
            G::reloadTime = float(r[kRecReloadSpeed]) / 100.0f;
            G::bulletNum = ClampToInt(r[kRecBulletNum]);
            G::attackDistance = float(r[kRecDistance]);
            G::weaponItemID = id;
            G::criticalPar = ItemData::ItemDatas(id, kItemCritical);
        } else if (pos == 1) {
            // The sub weapon's whole record is kept; its distance and ATK are scaled in place
            // below.
            G::skillParam = r;
            G::subWeaponItemID = id;
            G::skillCriticalPar = ItemData::ItemDatas(id, kItemCritical);
        } else {
            // Id and amount alternate in the record, so each of the three pairs lies two fields
            // after the last. An id of -1 marks an unused pair.
            for (int k = 0; k < 3; ++k) {
                std::int64_t abirtyID = r[kRecSpID1 + 2 * k];
                if (abirtyID != -1) AddAbirty(int(abirtyID), ClampToInt(r[kRecSpKouka1 + 2 * k]));
            }
            G::MaxHP = r[kRecHP];
        }
    }

    // Scaling has to wait until the loop is done, because armour comes last and its abilities also
    // raise the weapons.
    const std::int64_t L = PlayerLevel();
    // Each level adds 5 percent of the base, and the ability percentage then applies to the raised
    // value. ATK 200 at level 10 becomes 300, and with 20 in abirty[2] it becomes 360.
    G::ATK = SatAdd(G::ATK, SatMul(SatMul(G::ATK, L), 5) / 100);
    G::ATK = SatAdd(G::ATK, SatMul(G::ATK, G::abirty[2]) / 100);
    G::MaxHP = SatAdd(G::MaxHP, SatMul(SatMul(G::MaxHP, L), 5) / 100);
    G::MaxHP = SatAdd(G::MaxHP, SatMul(G::MaxHP, G::abirty[4]) / 100);
    // Every recomputation also refills HP to the new maximum.
    G::HP = G::MaxHP;
    G::attackDistance += G::attackDistance * float(G::abirty[8]) / 100.0f;
    auto& sp = G::skillParam;
    sp[kRecDistance] = SatAdd(sp[kRecDistance], SatMul(sp[kRecDistance], G::abirty[8]) / 100);
    sp[kRecATK] = SatAdd(sp[kRecATK], SatMul(SatMul(sp[kRecATK], L), 5) / 100);
    sp[kRecATK] = SatAdd(sp[kRecATK], SatMul(sp[kRecATK], G::abirty[6]) / 100);
}

// Inferno has its own column and takes no multiplier. Elsewhere each difficulty step adds 60
// percent: 1000 on difficulty 2 gives 1000 + 1200 = 2200.
int GetState::getEnemyHP() {
    int area = ClampArea(GlobalParam::areaID);
    if (Inferno()) return Areas()(area, kAreaEnemyHPInferno);
    int h = Areas()(area, kAreaEnemyHP);
    return TruncTo<int>(double(h) + double(TruncTo<int>(float(Difficulty()) * float(h) * 0.6f)));
}

// Built like getEnemyHP, but with 50 percent per step: 50 on difficulty 2 gives 100.
int GetState::getEnemyATK() {
    int area = ClampArea(GlobalParam::areaID);
    if (Inferno()) return Areas()(area, kAreaEnemyATKInferno);
    int a = Areas()(area, kAreaEnemyATK);
    return TruncTo<int>(double(a) + double(TruncTo<int>(float(Difficulty()) * float(a) * 0.5f)));
}

std::array<std::int64_t, 5> GetState::GetEnemyStatsu(int EnemyID) {
    const IntTable& e = EnemyData::EnemyDatas;
    std::array<std::int64_t, 5> out{};
    // The enemy table holds percentages of the area's values: 150 with an area HP of 2200 gives
    // 3300. The product is formed in 64 bits, since two ints can exceed 32.
    out[0] = TruncTo<std::int64_t>(float(std::int64_t(e(EnemyID, kEnemyHPPar)) * getEnemyHP()) / 100.0f);
    // The heavies are eased in inferno.
    if (Inferno() && EnemyID >= 18 && EnemyID <= 20) out[0] = TruncTo<std::int64_t>(double(out[0]) * 0.8);
    out[1] = TruncTo<std::int64_t>(float(std::int64_t(e(EnemyID, kEnemyATKPar)) * getEnemyATK()) / 100.0f);
    out[2] = std::int64_t(e(EnemyID, kEnemyMoveSpeed)) * 5;
    out[3] = e(EnemyID, kEnemyAttackInterval);
    out[4] = e(EnemyID, kEnemyAttackRange);
    return out;
}

// Pays from the area's kill experience columns, raised by the percentage in abirty[16]. The
// product is cut to a whole number before an emergency mission doubles it, and again after the
// factor 0.6. With base 40, ability 50, enemy share 100 and difficulty 0 it is 60, which pays 36,
// or 72 in an emergency mission.
int GetState::GetEnemyGold(int enemyID) {
    int area = ClampArea(GlobalParam::areaID);
    std::int64_t base = Areas()(area, Inferno() ? kAreaKillExpInferno : kAreaKillExp);
    std::int64_t b = SatAdd(base, SatMul(base, GlobalParam::abirty[16]) / 100);
    float v = float(TruncTo<int>(float(EnemyData::EnemyDatas(enemyID, kEnemyExpPar)) * float(b) / 100.0f *
                                 (1.0f + 0.4f * float(Difficulty()))));
    if (GlobalParam::emargencyMissionFlg) v *= 2;
    return TruncTo<int>(v * 0.6f);
}

int GetState::GetEXP(int areaNum) {
    // An area outside the table yields 0 experience.
    std::int64_t a = GameData::AreaData.At(areaNum, kAreaClearExp, 0);
    return ClampToInt(SatAdd(a, SatMul(a, GlobalParam::abirty[16]) / 100));
}

// Level 0 needs 10; level 4 needs 32 + 50 = 82.
int GetState::GetNextEXP() {
    float L = float(PlayerLevel());
    return TruncTo<int>(std::pow(L, 2.5f) + (10.0f * L + 10.0f));
}

int GetState::BuyPoint(int rearty) {
    switch (rearty) {
        case 1:
            return 2;
        case 2:
            return 3;
        case 3:
            return 5;
        case 4:
            return 8;
        case 5:
            return 14;
        case 6:
            return 20;
        // Rarity 0 and any unknown value pay 1, which SellItem relies on for records it cannot
        // read.
        default:
            return 1;
    }
}

int GetState::GetRandNum(int maxRand) {
    return Random::Range(0, maxRand);
}

void GetState::GameDataInstance() {
    // A crash half-way leaves either no game (the next start begins again) or the whole new game.
    StoredSettings::Transaction tx;
    StoredKeys::WriteNewGameValues();
    // Fixed slots instead of -1, so the items land in 0 to 2 whatever is stored there already.
    for (int slot = 0; slot < kEquipPositions; ++slot)
        SetItemData(kStartingItems[slot], slot);
    tx.Commit();
}

}  // namespace lanehop
