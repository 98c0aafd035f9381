#include "core/DataGenerate.h"

#include <algorithm>
#include <cmath>

#include "core/CoreMath.h"
#include "core/GetDoropItem.h"
#include "core/GlobalParam.h"
#include "core/MaterialDataList.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace lanehop {

namespace {
int AbirtySet(int itemID) {
    return ItemData::ItemDatas.At(itemID, kItemAbirtySet, -1);
}
}  // namespace

int DataGenerate::GetRearty(int t) {
    int u = Random::Range(0, 1000);
    int r;
    if (t == 1)
        r = u < 550 ? 2 : u < 850 ? 3 : u <= 974 ? 4 : 5;
    else
        r = u < 550 ? 0 : u < 800 ? 1 : u < 926 ? 2 : u < 986 ? 3 : u <= 995 ? 4 : 5;
    if (GlobalParam::difficultNum == 0) r -= 2;
    if (GlobalParam::difficultNum == 1) r -= 1;
    return std::clamp(r, 0, 4);
}

int DataGenerate::GetLevel(int areaNum) {
    int d = std::clamp(GlobalParam::difficultNum, 0, 3);
    int b = Random::Range(0, 10 * d + 80);
    int level;
    if (d == 3) {
        b = Random::Range(0, 100);
        level = TruncTo<int>(float(areaNum) * 0.425f) + 21;
    } else {
        level = TruncTo<int>(float(areaNum) / 5.0f + 1.0f + float(d));
    }
    if (b >= 98)
        level += 2;
    else if (b >= 94)
        level += 1;
    else if (b <= 4 && GlobalParam::areaID > 9)
        level -= 1;
    return std::max(level, 1);
}

std::int64_t DataGenerate::GetKoukaNum(std::int64_t base, int r, int level, int itemID, std::int64_t up,
                                       int /*paramNum*/, int area) {
    std::int64_t t =
        TruncTo<std::int64_t>((float(up) / 100.0f) * float(level) / (float(area) * 0.005f + 2.5f));
    std::int64_t v = TruncTo<std::int64_t>(float(base) / 100.0f + float(t));
    v = SatAdd(v, TruncTo<std::int64_t>(std::pow(float(r), 1.35f) * float(v) * 0.125f));
    v = SatAdd(v,
               TruncTo<std::int64_t>(float(SatMul(v, ItemData::ItemDatas(itemID, kItemBonusPar))) / 100.0f));
    float u = Random::Range(0.95f, 1.05f);
    v = SatAdd(TruncTo<std::int64_t>(u * float(v)), r);
    return v < 0 ? 1 : v;
}

bool DataGenerate::CheckAddAbrty(int itemBaseID, const AbirtyGrid& grid, int i) {
    int id = ItemData::AbirtyData.At(AbirtySet(itemBaseID), AbirtyCol(i, kAbirtyID), -1);
    for (const auto& entry : grid)
        if (entry[0] == id) return false;
    return true;
}

AbirtyGrid DataGenerate::CheckAbirity(int id, int r) {
    AbirtyGrid grid{{{-1, 0}, {-1, 0}, {-1, 0}}};
    int s = AbirtySet(id);
    if (r <= 0 || s == -1 || !ItemData::AbirtyData.InRange(s, 0)) return grid;
    const IntTable& set = ItemData::AbirtyData;
    int found = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int e = Random::Range(0, kAbirtyEntryCount);
        int abirtyID = set(s, AbirtyCol(e, kAbirtyID));
        if (abirtyID == -1 || !CheckAddAbrty(id, grid, e)) continue;
        // Rarer items roll their later abilities against longer odds.
        int b = std::max(0, 100 - r * r * (r + 4 - 2 * found));
        int c = Random::Range(0, b);
        if (c < set(s, AbirtyCol(e, kAbirtyWeight))) {
            int value = Random::Range(set(s, AbirtyCol(e, kAbirtyMin)), set(s, AbirtyCol(e, kAbirtyMax)));
            int f = Random::Range(r * r, 100);
            if (f <= 20)
                value = int(float(value) * 0.4f);
            else if (f <= 65)
                value = int(float(value) * 0.6f);
            if (value <= 0) value = 1;
            grid[std::size_t(found)] = {abirtyID, value};
            ++found;
        }
        if (found >= r - 1) break;
    }
    return grid;
}

GeneratedItem DataGenerate::ItemDataGenerate(int t) {
    GeneratedItem item{};
    int r = GetRearty(t);
    int areaNum = GlobalParam::areaID;
    if (GlobalParam::emargencyMissionFlg) {
        StoredKey inferno(Key::LastClearArea_infelno);
        areaNum = inferno.Has() ? inferno.GetInt() : StoredKey(Key::LastClearArea).GetInt();
    }
    areaNum = std::clamp(areaNum, 0, GameData::AreaData.rows() - 1);
    int level = GetLevel(areaNum);
    int id = GetDoropItem::DropItemCheck(areaNum, r == 5);
    if (id == -1) {
        LogWarn("no item kind can drop in area {}: the drop list is empty", areaNum);
        item.fill(0);
        item[kRecID] = -1;
        return item;
    }
    const IntTable& row = ItemData::ItemDatas;
    item[kRecID] = id;
    if (row(id, kItemATKUp) != 0)
        item[kRecATK] = GetKoukaNum(row(id, kItemATK), r, level, id, row(id, kItemATKUp), 0, areaNum);
    if (row(id, kItemAttackSpeed) != 0) item[kRecAttackSpeed] = row(id, kItemAttackSpeed);
    for (auto [col, field] :
         {std::pair{kItemReload, kRecReloadSpeed}, std::pair{kItemBulletNum, kRecBulletNum},
          std::pair{kItemDistance, kRecDistance}}) {
        if (row(id, col) == 0) continue;
        float u = Random::Range(0.9f + 0.015f * float(r), 1.1f + 0.015f * float(r));
        item[field] = TruncTo<int>(u * float(row(id, col)));
    }
    if (row(id, kItemHP) != 0)
        item[kRecHP] = GetKoukaNum(row(id, kItemHP), r, level, id, row(id, kItemHPUp), 0, areaNum);
    AbirtyGrid grid = CheckAbirity(id, r);
    for (int k = 0; k < 3; ++k) {
        bool empty = grid[std::size_t(k)][0] == -1;
        item[std::size_t(kRecSpID1 + 2 * k)] = empty ? -1 : grid[std::size_t(k)][0];
        item[std::size_t(kRecSpKouka1 + 2 * k)] = empty ? -1 : grid[std::size_t(k)][1];
    }
    item[kRecRearty] = r;
    item[kRecLevel] = level;
    StoredKey(Key::GetMaterialCount).AddInt(1);
    return item;
}

}  // namespace lanehop
