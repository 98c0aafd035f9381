/*
 * Turns the area number into a weighted pool of item kinds and draws one from it. GetBuildList
 * refills both lists and then their weight totals, which DropItemCheck relies on, so the three
 * steps belong together. Everything lives in static members shared by all callers, and a draw
 * before the first build finds empty lists and returns -1.
 */
#include "core/GetDoropItem.h"

#include <algorithm>
#include <cstdint>

#include "core/CoreMath.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace lanehop {

void GetDoropItem::GetBuildList(int missionID) {
    if (missionID == lastBuildListMissionID) return;
    BuildList(missionID);
    lastBuildListMissionID = missionID;
    // BuildList leaves maxPar alone, so the totals must be summed again before the next draw.
    GetMaxPar();
}

void GetDoropItem::BuildList(int missionID) {
    dropItemDataList0.clear();
    dropItemDataList1.clear();
    // 64 bits leave room for the additions below, whatever the stored area is.
    std::int64_t m = missionID;
    if (GlobalParam::emargencyMissionFlg) {
        StoredKey inferno(Key::LastClearArea_infelno);
        m = std::int64_t(inferno.Has() ? inferno.GetInt() : StoredKey(Key::LastClearArea).GetInt()) + 1;
    }
    // Difficulty shifts the area the table is read with: area 40 counts as 140 on 3, 32 on 1 and
    // 20 on 0.
    switch (GlobalParam::difficultNum) {
        case 3:
            m += 100;
            break;
        case 1:
            m = TruncTo<std::int64_t>(double(m) * 0.8);
            break;
        case 0:
            m /= 2;
            break;
        default:
            break;
    }
    const IntTable& drops = ItemData::ItemDropPar;
    for (int row = 0; row < drops.rows(); ++row) {
        int id = drops(row, kDropItemID);
        // Checked before the category is read from the same row of the item table.
        if (!ItemData::ItemDatas.InRange(id, 0)) {
            LogWarn("drop entry {} names item {}, which is not in the item table", row, id);
            continue;
        }
        std::int64_t first = drops(row, kDropFirstMission);
        if (m < first) continue;
        int category = std::clamp(ItemData::ItemDatas(id, kItemCategory), 0, 2);
        // At least 1, because L divides below.
        std::int64_t L = std::max(1, GlobalParam::itemLoopCount[std::size_t(category)]);
        // Growth restarts with each loop. With entry 10, L 20, base 5 and growth 3, area 35 gives
        // 5 + 3 * (25 % 20) = 20.
        std::int64_t w =
            drops(row, kDropBaseWeight) + std::int64_t(drops(row, kDropGrowth)) * ((m - first) % L);
        w = std::min<std::int64_t>(w, drops(row, kDropCap));
        std::int64_t fade = drops(row, kDropFadeMission);
        if (m > fade) w -= std::int64_t(drops(row, kDropFadeRate)) * ((m - fade) % L);
        if (w < 1) continue;
        DropItemDataList entry(id, ClampInt(w, 1, INT32_MAX), ClampInt((m - first) / L, 0, INT32_MAX));
        (ItemData::ItemDatas(id, kItemSpecialDrop) != 0 ? dropItemDataList1 : dropItemDataList0)
            .push_back(entry);
    }
}

void GetDoropItem::GetMaxPar() {
    auto sum = [](const std::vector<DropItemDataList>& list) {
        std::int64_t s = 0;
        for (const auto& e : list)
            s += e.Par;
        return ClampInt(s, 0, INT32_MAX);
    };
    maxPar[0] = sum(dropItemDataList0);
    maxPar[1] = sum(dropItemDataList1);
}

int GetDoropItem::DropItemCheck(int /*missionID*/, bool SPItemFlg) {
    // A special request falls back to the ordinary list while there are no special kinds.
    bool special = SPItemFlg && !dropItemDataList1.empty();
    const auto& list = special ? dropItemDataList1 : dropItemDataList0;
    int total = maxPar[special ? 1 : 0];
    if (list.empty() || total <= 0) return -1;
    int u = Random::Range(0, total);
    std::int64_t sum = 0;
    // Walks the running sum. With weights 3, 5 and 2, a draw of 3 passes the first kind (3 is not
    // above 3) and takes the second (8).
    for (const auto& e : list) {
        sum += e.Par;
        if (sum > u) return e.ID;
    }
    return -1;
}

void GetDoropItem::ResetForTests() {
    dropItemDataList0.clear();
    dropItemDataList1.clear();
    maxPar = {0, 0};
    lastBuildListMissionID = -1;
}

}  // namespace lanehop
