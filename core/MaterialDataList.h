// core/MaterialDataList.h — an owned or picked-up equipment item: the 17-value item record, its
// colon-terminated stored text ("0:2:20:250:60:90:-1:0:-1:0:-1:0:0:0:0:0:0:") and the in-memory form.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Json.h"

namespace lanehop {

// Value positions of the item record, the stored text and the 17-value arrays passed between parts.
enum ItemField : int {
    kRecID = 0,
    kRecATK,
    kRecAttackSpeed,
    kRecReloadSpeed,
    kRecBulletNum,
    kRecDistance,
    kRecSpID1,
    kRecSpKouka1,
    kRecSpID2,
    kRecSpKouka2,
    kRecSpID3,
    kRecSpKouka3,
    kRecRearty,
    kRecLevel,
    kRecHP,
    kRecDataIndex,
    kRecKyoukakaisuu,
    kItemRecordSize
};

using ItemRecord = std::array<std::int64_t, kItemRecordSize>;

// ATK values that mark a pick-up that is not equipment.
constexpr std::int64_t kKyoukaToolATK = -20000;  // its ID is the tool level 0 … 2
constexpr std::int64_t kSkillPickUpATK = -10000;

// The stored text: every value in decimal followed by ":".
std::string ItemText(const ItemRecord& record);

// Reads a stored text: the first 17 pieces between colons, an empty piece reading -1. False, with
// the reason, when the text has fewer pieces, a piece that is not a 64-bit decimal, or an item ID
// outside the item table. An ability ID outside the ability vocabulary reads as no ability.
bool ParseItemText(std::string_view text, ItemRecord& out, std::string& why);

struct MaterialDataList {
    int ID = 0;
    std::int64_t ATK = 0;
    std::int64_t AttackSpeed = 0;
    std::int64_t reloadSpeed = 0;
    int BulletNum = 0;
    int distance = 0;
    int rearty = 0;
    int HP = 0;
    int Level = 0;
    int dataIndex = 0;  // slot for owned items, pick-up number for picked-up ones
    int Sp_id1 = -1, Sp_id2 = -1, Sp_id3 = -1;
    int Sp_id_kouka1 = 0, Sp_id_kouka2 = 0, Sp_id_kouka3 = 0;
    int kyoukakaisuu = 0;

    MaterialDataList() = default;
    // In item-record order, with the data index at 15 and the upgrade count at 16.
    explicit MaterialDataList(const ItemRecord& r);
    ItemRecord ToRecord() const;  // data index and upgrade count included
    Json ToJson() const;

    static bool CompareReartyAsc(const MaterialDataList& a, const MaterialDataList& b) {
        return a.rearty < b.rearty;
    }
    static bool CompareReartyDesc(const MaterialDataList& a, const MaterialDataList& b) {
        return a.rearty > b.rearty;
    }
    static bool CompareLevelAsc(const MaterialDataList& a, const MaterialDataList& b) {
        return a.Level < b.Level;
    }
    static bool CompareLevelDesc(const MaterialDataList& a, const MaterialDataList& b) {
        return a.Level > b.Level;
    }
};

// The record as a JSON object with the field names, and back (from such an object, or an array of
// 15 to 17 values; missing trailing values read 0).
Json ItemRecordJson(const ItemRecord& record);
bool ItemRecordFromJson(const Json& j, ItemRecord& out, std::string& error);

// Clamps a 64-bit record value into an int field.
int ClampToInt(std::int64_t v);

}  // namespace lanehop
