// core/ParkDataGenerate.h — a new random perk: kind by weight, rarity, a bonus from the rarity's
// band, and a penalty on another ability that rarer perks are more and more likely to be spared.
#pragma once
#include "core/ParkDataList.h"

namespace lanehop {

struct ParkDataGenerate {
    static inline int maxPar = 0;      // sum of the perk weights, on first use
    static inline int maximamPar = 0;  // sum of the penalty weights, on first use

    static ParkRecord ParkGenerate();
    static int GetParkID();
    static int GetRearty();
    // A penalty row other than MainParkID; -1 when the table offers none.
    static int GetNegativeParkID(int MainParkID);
};

}  // namespace lanehop
