// core/ParkDataList.h — an owned perk: the 6-value perk record, its colon-terminated stored text
// ("2:0:0:210:5:-12:") and the in-memory form.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "platform/Json.h"

namespace lanehop {

enum ParkField : int {
    kParkRearty = 0,
    kParkParkID,
    kParkBuffID,
    kParkBuffNum,
    kParkDebuffID,
    kParkDebuffNum,
    kParkRecordSize
};

using ParkRecord = std::array<int, kParkRecordSize>;

std::string ParkText(const ParkRecord& record);

// Reads a stored text. It must split into exactly 7 pieces (6 values and the empty piece after the
// last colon); an empty piece reads -1. False, with the reason, when it does not, when a piece is
// not a 32-bit decimal, or when the perk ID or an ability ID is outside its table; the game then
// uses six zeros, which add nothing.
bool ParseParkText(std::string_view text, ParkRecord& out, std::string& why);

Json ParkRecordJson(const ParkRecord& record);
bool ParkRecordFromJson(const Json& j, ParkRecord& out, std::string& error);

struct ParkDataList {
    int rearty = 0;
    int parkID = 0;
    int buffID = -1;
    int buffNum = 0;
    int debuffID = -1;
    int debuffNum = 0;
    int dataIndex = 0;  // slot

    ParkDataList() = default;
    ParkDataList(const ParkRecord& r, int slot)
        : rearty(r[0]),
          parkID(r[1]),
          buffID(r[2]),
          buffNum(r[3]),
          debuffID(r[4]),
          debuffNum(r[5]),
          dataIndex(slot) {}
    ParkRecord ToRecord() const { return {rearty, parkID, buffID, buffNum, debuffID, debuffNum}; }
    Json ToJson() const;

    static bool CompareReartyAsc(const ParkDataList& a, const ParkDataList& b) { return a.rearty < b.rearty; }
    static bool CompareReartyDesc(const ParkDataList& a, const ParkDataList& b) {
        return a.rearty > b.rearty;
    }
};

}  // namespace lanehop
