/*
 * Moves an equipment item between its stored text, the 17-value record, JSON and the struct with
 * named members, with the record as the hub. Both readers fill a local record and copy it out only
 * on success, so a failed read leaves the caller's record alone. The text reader also checks IDs
 * against the tables, while the JSON reader checks only shape and number type. Narrowing to int
 * happens last, in the constructor, by clamping.
 */
#include "core/MaterialDataList.h"

#include <limits>

#include "core/RecordText.h"
#include "core/tables/Tables.h"

namespace lanehop {

std::string ItemText(const ItemRecord& record) {
    return RecordText(record);
}

// Reading stops after 17 pieces, so whatever follows them is ignored. The reason can be filled
// even when the result is true: a replaced ability ID leaves a note there.
bool ParseItemText(std::string_view text, ItemRecord& out, std::string& why) {
    ItemRecord r{};
    std::string_view rest = text, piece;
    bool more = true;
    for (int i = 0; i < kItemRecordSize; ++i) {
        if (!NextRecordPiece(rest, more, piece)) {
            why = "only " + std::to_string(i) + " of 17 values";
            return false;
        }
        if (!ParseRecordPiece(piece, r[i])) {
            why = "value " + std::to_string(i) + " is not a number";
            return false;
        }
    }
    // The range is tested before the cast, since 4294967296 would be cut to 0 and pass as item 0.
    // Such values are turned into -1 instead.
    if (!ItemData::ItemDatas.InRange(r[kRecID] < 0 || r[kRecID] > INT32_MAX ? -1 : int(r[kRecID]), 0)) {
        why = "item ID " + std::to_string(r[kRecID]) + " is not in the item table";
        return false;
    }
    // Here id is a position in the record, not an ability. The effect value sits right after it,
    // so a bad ID at position 8 resets 8 to -1 and 9 to 0.
    for (int id : {kRecSpID1, kRecSpID2, kRecSpID3}) {
        if (r[id] < -1 || r[id] >= kAbirtyIDCount) {
            why = "ability ID " + std::to_string(r[id]) + " read as none";
            r[id] = -1;
            r[id + 1] = 0;
        }
    }
    out = r;
    return true;
}

namespace {
// Must follow the order of ItemField; writing and reading JSON both index it by record position.
constexpr const char* kItemFieldNames[kItemRecordSize] = {
    "ID",     "ATK",          "AttackSpeed", "reloadSpeed",  "BulletNum",   "distance",
    "Sp_id1", "Sp_id_kouka1", "Sp_id2",      "Sp_id_kouka2", "Sp_id3",      "Sp_id_kouka3",
    "rearty", "Level",        "HP",          "dataIndex",    "kyoukakaisuu"};

bool Int64From(const Json& j, std::int64_t& out) {
    if (!j.is_number_integer()) return false;
    // Without this a value above INT64_MAX would wrap to a negative one in the read below.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return false;
    out = j.get<std::int64_t>();
    return true;
}
}  // namespace

Json ItemRecordJson(const ItemRecord& record) {
    Json out = Json::object();
    for (int i = 0; i < kItemRecordSize; ++i)
        out[kItemFieldNames[i]] = record[std::size_t(i)];
    return out;
}

// A missing object key reads 0, ability IDs included, so "no ability" has to be given as -1.
// Unknown keys are ignored.
bool ItemRecordFromJson(const Json& j, ItemRecord& out, std::string& error) {
    ItemRecord r{};
    if (j.is_array()) {
        // With 15 values the record ends at HP; the data index and upgrade count then stay 0.
        if (j.size() < 15 || j.size() > kItemRecordSize) {
            error = "an item record has 15 to 17 values";
            return false;
        }
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!Int64From(j[i], r[i])) {
                error = "item value " + std::to_string(i) + " is not a 64-bit integer";
                return false;
            }
    } else if (j.is_object()) {
        for (int i = 0; i < kItemRecordSize; ++i) {
            auto it = j.find(kItemFieldNames[i]);
            if (it == j.end()) continue;
            if (!Int64From(*it, r[std::size_t(i)])) {
                error = std::string("item field ") + kItemFieldNames[i] + " is not a 64-bit integer";
                return false;
            }
        }
    } else {
        error = "expects an item record (array or object)";
        return false;
    }
    out = r;
    return true;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would give
// -1294967296.
int ClampToInt(std::int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(v);
}

// Reads by named position because the members are declared in another order than the record. The
// first three stats after the ID stay 64-bit and are not clamped.
MaterialDataList::MaterialDataList(const ItemRecord& r)
    : ID(ClampToInt(r[kRecID])),
      ATK(r[kRecATK]),
      AttackSpeed(r[kRecAttackSpeed]),
      reloadSpeed(r[kRecReloadSpeed]),
      BulletNum(ClampToInt(r[kRecBulletNum])),
      distance(ClampToInt(r[kRecDistance])),
      rearty(ClampToInt(r[kRecRearty])),
      HP(ClampToInt(r[kRecHP])),
      Level(ClampToInt(r[kRecLevel])),
      dataIndex(ClampToInt(r[kRecDataIndex])),
      Sp_id1(ClampToInt(r[kRecSpID1])),
      Sp_id2(ClampToInt(r[kRecSpID2])),
      Sp_id3(ClampToInt(r[kRecSpID3])),
      Sp_id_kouka1(ClampToInt(r[kRecSpKouka1])),
      Sp_id_kouka2(ClampToInt(r[kRecSpKouka2])),
      Sp_id_kouka3(ClampToInt(r[kRecSpKouka3])),
      kyoukakaisuu(ClampToInt(r[kRecKyoukakaisuu])) {}

// The braces fill by position, so this order must match ItemField: Level comes before HP here,
// unlike in the struct.
ItemRecord MaterialDataList::ToRecord() const {
    return {ID,     ATK,          AttackSpeed, reloadSpeed,  BulletNum,   distance,
            Sp_id1, Sp_id_kouka1, Sp_id2,      Sp_id_kouka2, Sp_id3,      Sp_id_kouka3,
            rearty, Level,        HP,          dataIndex,    kyoukakaisuu};
}

// Uses the same keys as kItemFieldNames, so ItemRecordFromJson can read the result.
Json MaterialDataList::ToJson() const {
    return Json{{"ID", ID},
                {"ATK", ATK},
                {"AttackSpeed", AttackSpeed},
                {"reloadSpeed", reloadSpeed},
                {"BulletNum", BulletNum},
                {"distance", distance},
                {"rearty", rearty},
                {"HP", HP},
                {"Level", Level},
                {"dataIndex", dataIndex},
                {"Sp_id1", Sp_id1},
                {"Sp_id2", Sp_id2},
                {"Sp_id3", Sp_id3},
                {"Sp_id_kouka1", Sp_id_kouka1},
                {"Sp_id_kouka2", Sp_id_kouka2},
                {"Sp_id_kouka3", Sp_id_kouka3},
                {"kyoukakaisuu", kyoukakaisuu}};
}

}  // namespace lanehop
