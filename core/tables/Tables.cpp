// core/tables/Tables.cpp — safe access to the compiled tables, and the name lists' holders.
#include "core/tables/Tables.h"

#include "TablesData.h"
#include "platform/Log.h"

namespace lanehop {

// The column constants are what every reader relies on; a CSV of another width must not build.
static_assert(generated::kAreaDataCols == kAreaCols);
static_assert(generated::kGiftMissionDatasCols == kGiftCols);
static_assert(generated::kEnemyDatasCols == kEnemyCols);
static_assert(generated::kEnemyMoveDatasCols == kMoveCols);
static_assert(generated::kEnemyGroopeDatasCols == kGroupCols);
// Shares the width of the table above, so one enemy ID addresses the same column in both.
static_assert(generated::kEnemyGroopeDatas_infernoCols == kGroupCols);
// Bosses and items pin the row count too, because kBossCount and kItemCount are constants that
// must match the data.
static_assert(generated::kBossDatasCols == kBossCols && generated::kBossDatasRows == kBossCount);
static_assert(generated::kItemDatasCols == kItemCols && generated::kItemDatasRows == kItemCount);
static_assert(generated::kItemDropParCols == kDropCols);
static_assert(generated::kAbirtyDataCols == kAbirtyCols);
static_assert(generated::kParkDatasCols == kParkCols);
static_assert(generated::kNegtiveParkDatasCols == kNegParkCols);

// Cells lie row after row: in a table 33 wide, [2, 3] is element 2 * 33 + 3 = 69. Column and row
// are checked separately, since [0, 33] would otherwise land on [1, 0].
std::int32_t IntTable::operator()(int row, int col) const {
    if (InRange(row, col)) return data_[row * cols_ + col];
    // The flag is mutable so that this const read can set it; later bad reads return 0 silently.
    if (!warned_) {
        warned_ = true;
        LogError("table {}: [{}, {}] is outside its {} x {} cells; reading 0", name_, row, col, rows_, cols_);
    }
    return 0;
}

// Hands out the list's own pointer, not a copy, and falls back to a literal, so the caller must
// not free it.
const char* StringTable::operator[](int i) const {
    if (InRange(i)) return items_[i];
    if (!warned_) {
        warned_ = true;
        LogError("name list {}: entry {} is outside its {} entries; reading \"\"", name_, i, size_);
    }
    return "";
}

// The constructor deduces each size from its array, so adding a name needs no change here.
const StringTable GameData::bossNameJP{"bossNameJP", kBossNameJP};
const StringTable ItemData::ItemNameJp{"ItemNameJp", kItemNameJp};
const StringTable ItemData::ItemNameEN{"ItemNameEN", kItemNameEN};
const StringTable ItemData::acsesaryName{"acsesaryName", kAcsesaryName};
const StringTable ItemData::acsesaryText{"acsesaryText", kAcsesaryText};
const StringTable ParkData::ParkNameJp{"ParkNameJp", kParkNameJp};
const StringTable ParkData::ParkNameEn{"ParkNameEn", kParkNameEn};
const StringTable PlayerData::SkillNameJp{"SkillNameJp", kSkillNameJp};
const StringTable PlayerData::SkillNameEn{"SkillNameEn", kSkillNameEn};

}  // namespace lanehop
