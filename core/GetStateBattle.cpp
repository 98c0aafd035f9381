// GetState: what a battle reads from and writes to stored settings at its start and its end.
#include <algorithm>

#include "core/CoreMath.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/DateTime.h"
#include "platform/Log.h"
#include "platform/StoredSettings.h"

namespace lanehop {

namespace {
// Set once the picked-up items are stored, so a second call in the same battle cannot copy them.
bool g_getItemsSaved = false;
}  // namespace

// Has to run before LoadBattleState, which reads back the area and difficulty stored here.
void GetState::StoreBattleStart() {
    if (GlobalParam::emargencyMissionFlg) {
        StoredSettings::Transaction tx;
        // Inferno (3) once any inferno progress is stored, otherwise difficulty 2.
        StoredKey(Key::difficultNum).SetInt(StoredKey(Key::LastClearArea_infelno).Has() ? 3 : 2);
        // Drops a boss picked by StoreNextArea, so that LoadBattleState takes the wave count from
        // the area table.
        GlobalParam::bossBattleID = -1;
        StoredKey(Key::NowArea).SetInt(GetEmargencyMissonID());
        tx.Commit();
    } else {
        // CheckEmargency later measures the length of the battle from this time.
        StoredKey(Key::tmpPlayTime).SetString(DateTime::Now().ToString());
    }
}

// Out-of-range stored values are replaced in memory only; the settings keep what they held.
void GetState::LoadBattleState() {
    using G = GlobalParam;
    G::controolStyle = StoredKey(Key::ControoleType).GetInt();
    if (G::controolStyle != 0 && G::controolStyle != 1) {
        LogWarn("stored control style {} is neither 0 nor 1: dragging (0) is used", G::controolStyle);
        G::controolStyle = 0;
    }
    GetPlayerStatsu();
    G::areaID = ClampArea(StoredKey(Key::NowArea).GetInt());
    int difficulty = StoredKey(Key::difficultNum).GetInt();
    G::difficultNum = std::clamp(difficulty, 0, 3);
    if (difficulty != G::difficultNum)
        LogWarn("stored difficulty {} read as {}", difficulty, G::difficultNum);
    G::tmpAreaData = &GameData::AreaData;
    G::comboCount = 0;
    G::enemyNum = 0;
    G::waveCount = 0;
    G::getItemCount = 0;
    G::enemyAttackNum = 0;
    G::enemyKiillNum = 0;
    G::mikiriSuccsessNum = 0;
    G::gunParySuccsessNum = 0;
    G::emargencyTimeLimit = 0;
    G::bossDeadFlg = false;
    // Depends on areaID, difficultNum and bossBattleID, so it follows the loading above. A boss
    // battle has no waves.
    G::maxWaveCount = G::bossBattleID != -1  ? 0
                      : G::difficultNum == 3 ? GameData::AreaData(G::areaID, kAreaWaveCountInferno)
                                             : GameData::AreaData(G::areaID, kAreaWaveCount);
    G::clearPortBuildFlg = false;
    getMaterialDataList.clear();
    // Reopens saving for the new battle, together with the emptied pick-up list.
    g_getItemsSaved = false;
}

void GetState::SaveGetItems() {
    if (g_getItemsSaved) {
        LogWarn("SaveGetItems: the items of this battle are already stored");
        return;
    }
    // The counter and the list are separate, so the smaller of the two limits the loop.
    int count = std::clamp(GlobalParam::getItemCount, 0, int(getMaterialDataList.size()));
    int autoSell = StoredKey(Key::AutoItemSellRearty).GetInt();
    int gems = StoredKey(Key::Gem).GetInt();
    bool sold = false;
    StoredSettings::Transaction tx;
    for (int i = 0; i < count; ++i) {
        const MaterialDataList& m = getMaterialDataList[std::size_t(i)];
        // ATK doubles as a marker for pick-ups that are not equipment. For an upgrade tool, ID is
        // then its level, 0 to 2, and picks the counter to raise.
        if (m.ATK == kKyoukaToolATK) {
            if (m.ID >= 0 && m.ID <= 2)
                StoredKey(Key::KyoukaItem, m.ID).AddInt(1);
            else
                LogWarn("SaveGetItems: upgrade tool of level {} ignored", m.ID);
            continue;
        }
        // Skill pick-ups are neither stored nor sold.
        if (m.ATK == kSkillPickUpATK) continue;
        // With a setting of 2, rarities 1 and 2 are sold for 2 + 3 = 5 gems and rarity 3 is kept.
        if (autoSell >= m.rearty) {
            gems = ClampToInt(std::int64_t(gems) + BuyPoint(m.rearty));
            sold = true;
            continue;
        }
        ItemRecord r = m.ToRecord();
        // The slot is not known yet; GetMaterialDataList fills in the real one when it lists the
        // item.
        r[kRecDataIndex] = 0;
        r[kRecKyoukakaisuu] = 0;
        // Takes the lowest free slot. With a full store the item is lost and the loop goes on.
        SetItemData(r, -1);
    }
    if (sold) StoredKey(Key::Gem).SetInt(gems);
    tx.Commit();
    // Memory follows only after the commit, so it does not run ahead of the stored gems.
    if (sold) GlobalParam::haveGem = gems;
    g_getItemsSaved = true;
}

void GetState::StoreBattleEnd(bool emergencyLost) {
    StoredSettings::Transaction tx;
    // Experience replaces the stored value, because nowExp is already the full amount, whereas
    // kills are added to a running count.
    StoredKey(Key::NowEXP).SetInt(GlobalParam::nowExp);
    StoredKey(Key::GiftMissonProgress, 1).AddInt(GlobalParam::enemyKiillNum);
    if (emergencyLost) {
        StoredKey win(Key::EmargencyWinCount);
        // The counter stops falling at -7: -6 is still lowered, -7 is not.
        if (win.GetInt() >= -6) LogDebug("EmargencyWinCount {}", win.AddInt(-1));
    }
    tx.Commit();
}

// In a table of 100 areas, 98 leads to 99 and 99 to itself. A negative stored area ends up at 0
// through ClampArea.
int GetState::StoreNextArea() {
    StoredKey nowArea(Key::NowArea);
    int area = nowArea.GetInt();
    // Past the last area there is no next one: the last area is played again.
    int next = ClampArea(area >= GameData::AreaData.rows() - 1 ? area : area + 1);
    nowArea.SetInt(next);
    if (GlobalParam::difficultNum == 3) {
        // The table's -1 means no boss, and LoadBattleState then uses normal waves. Outside
        // inferno the previous value stays.
        GlobalParam::bossBattleID = GameData::AreaData(next, kAreaInfernoBoss);
        LogDebug("GlobalParam.bossBattleID {}", GlobalParam::bossBattleID);
    }
    return next;
}

}  // namespace lanehop
