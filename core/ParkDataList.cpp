/*
 * Converts an owned perk between its stored text, the 6-value record and JSON. The readers build a
 * local record and hand it over only when everything passed. Only the text reader checks the perk
 * and ability IDs against their tables.
 */
#include "core/ParkDataList.h"

#include <limits>

#include "core/RecordText.h"
#include "core/tables/Tables.h"

namespace lanehop {

std::string ParkText(const ParkRecord& record) {
    return RecordText(record);
}

bool ParseParkText(std::string_view text, ParkRecord& out, std::string& why) {
    ParkRecord r{};
    std::string_view rest = text, piece;
    bool more = true;
    int pieces = 0;
    // Runs on past the sixth value on purpose, to see whether the text ends right after its last
    // colon.
    while (NextRecordPiece(rest, more, piece)) {
        if (pieces < kParkRecordSize) {
            std::int64_t v = 0;
            // Parsed as 64-bit first, so a number too large for int is noticed instead of cut.
            if (!ParseRecordPiece(piece, v) || v < std::numeric_limits<int>::min() ||
                v > std::numeric_limits<int>::max()) {
                why = "value " + std::to_string(pieces) + " is not a 32-bit number";
                return false;
            }
            r[pieces] = int(v);
        } else if (pieces == kParkRecordSize && !piece.empty()) {
            why = "text after the last value";
            return false;
        }
        // Piece 7 may only be the empty end; an eighth stops the loop at once, however long the
        // text is.
        if (++pieces > kParkRecordSize + 1) {
            why = "more than 6 values";
            return false;
        }
    }
    // Catches short texts, including six values without the closing colon, which make 6 pieces.
    if (pieces != kParkRecordSize + 1) {
        why = std::to_string(pieces) + " pieces instead of 7";
        return false;
    }
    if (!ParkData::ParkDatas.InRange(r[kParkParkID], 0)) {
        why = "perk ID " + std::to_string(r[kParkParkID]) + " is not in the perk table";
        return false;
    }
    // Here id is the ability itself, and a bad one fails the whole text. -1 passes as no ability.
    for (int id : {r[kParkBuffID], r[kParkDebuffID]})
        if (id < -1 || id >= kAbirtyIDCount) {
            why = "ability ID " + std::to_string(id) + " is outside the abilities";
            return false;
        }
    out = r;
    return true;
}

namespace {
// In the order of ParkField, which both JSON directions index.
constexpr const char* kParkFieldNames[kParkRecordSize] = {"rearty",  "parkID",   "buffID",
                                                          "buffNum", "debuffID", "debuffNum"};

bool IntFrom(const Json& j, int& out) {
    if (!j.is_number_integer()) return false;
    // Keeps huge unsigned values from wrapping into the int range in the signed read that follows.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max()))
        return false;
    auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = int(v);
    return true;
}
}  // namespace

Json ParkRecordJson(const ParkRecord& record) {
    Json out = Json::object();
    for (int i = 0; i < kParkRecordSize; ++i)
        out[kParkFieldNames[i]] = record[std::size_t(i)];
    return out;
}

bool ParkRecordFromJson(const Json& j, ParkRecord& out, std::string& error) {
    ParkRecord r{};
    // An array must have exactly six values; any other length ends in the general error below.
    if (j.is_array() && j.size() == kParkRecordSize) {
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!IntFrom(j[i], r[i]))
                return error = "perk value " + std::to_string(i) + " is not a 32-bit integer", false;
    } else if (j.is_object()) {
        for (int i = 0; i < kParkRecordSize; ++i) {
            auto it = j.find(kParkFieldNames[i]);
            // A missing key leaves 0, and other keys are ignored, so the dataIndex written by
            // ParkDataList::ToJson does no harm here.
            if (it != j.end() && !IntFrom(*it, r[std::size_t(i)]))
                return error = std::string("perk field ") + kParkFieldNames[i] + " is not a 32-bit integer",
                       false;
        }
    } else {
        return error = "expects a perk record (6 values or an object)", false;
    }
    out = r;
    return true;
}

// Adds the slot to the six record values; it is not part of the record and is lost when read back.
Json ParkDataList::ToJson() const {
    return Json{{"rearty", rearty},      {"parkID", parkID},     {"buffID", buffID},
                {"buffNum", buffNum},    {"debuffID", debuffID}, {"debuffNum", debuffNum},
                {"dataIndex", dataIndex}};
}

}  // namespace lanehop
