// core/DataGenerate.h — a new random equipment item: kind from the drop list, then rarity, level,
// statistics and abilities.
#pragma once
#include <array>
#include <cstdint>

namespace lanehop {

// The first 15 values of the item record (ID … HP). ID -1: nothing could be generated.
using GeneratedItem = std::array<std::int64_t, 15>;
// Up to three abilities as (ability ID, value); ID -1 = empty.
using AbirtyGrid = std::array<std::array<int, 2>, 3>;

struct DataGenerate {
    // torejyarBoxRearty: 0 ordinary drops, 1 and 2 better sources (only 1 changes the odds).
    static GeneratedItem ItemDataGenerate(int torejyarBoxRearty);
    static int GetRearty(int torejyarLevel);
    static int GetLevel(int areaNum);
    static std::int64_t GetKoukaNum(std::int64_t baseNum, int rearty, int level, int itemID,
                                    std::int64_t UpParam, int paramNum, int areaNum);
    static AbirtyGrid CheckAbirity(int itemBaseID, int rearty);
    static bool CheckAddAbrty(int itemBaseID, const AbirtyGrid& abirtyData, int i);
};

}  // namespace lanehop
