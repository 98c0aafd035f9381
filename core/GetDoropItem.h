// core/GetDoropItem.h — the weighted drop lists of the current mission: each item kind enters the
// pool at its mission, grows in weight up to a cap, then fades, so newer kinds replace older ones.
#pragma once
#include <array>
#include <vector>

#include "platform/Json.h"

namespace lanehop {

struct DropItemDataList {
    int ID = 0;
    int syuukaiNum = 0;  // full loops of the category's loop length past the kind's entry mission
    int Par = 0;         // weight

    DropItemDataList() = default;
    DropItemDataList(int id, int par, int syuukai) : ID(id), syuukaiNum(syuukai), Par(par) {}
    Json ToJson() const { return Json{{"ID", ID}, {"syuukaiNum", syuukaiNum}, {"Par", Par}}; }
};

struct GetDoropItem {
    static inline std::vector<DropItemDataList> dropItemDataList0;  // ordinary
    static inline std::vector<DropItemDataList> dropItemDataList1;  // special kinds (none in the tables)
    static inline std::array<int, 2> maxPar = {0, 0};
    static inline int lastBuildListMissionID = -1;

    // Once per battle scene: rebuilds only when the area differs from the last build.
    static void GetBuildList(int missionID);
    static void BuildList(int missionID);
    static void GetMaxPar();
    // Draws an item kind by weight; -1 when the list is empty.
    static int DropItemCheck(int missionID, bool SPItemFlg);

    static void ResetForTests();
};

}  // namespace lanehop
