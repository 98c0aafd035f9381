/*
 * Rolls a new perk in steps: a perk row by weight, a rarity, a bonus from that rarity's band, then
 * a penalty row that may be dropped again. Weight totals are summed on first use and kept in the
 * class's statics.
 */
#include "core/ParkDataGenerate.h"

#include "core/GetState.h"
#include "core/tables/Tables.h"
#include "platform/Random.h"

namespace lanehop {

namespace {
// Negative weights count as 0, as in PickRow; the two must agree for a draw below the total to
// find a row.
int WeightSum(const IntTable& t, int col) {
    std::int64_t s = 0;
    for (int row = 0; row < t.rows(); ++row)
        s += std::max(0, t(row, col));
    return s > INT32_MAX ? INT32_MAX : int(s);
}

// The first row at which u falls under the running sum of weights.
int PickRow(const IntTable& t, int col, int u) {
    // With weights 5, 0, 10, a u of 4 gives row 0 and 5 gives row 2; a row of weight 0 is never
    // picked.
    std::int64_t sum = 0;
    for (int row = 0; row < t.rows(); ++row) {
        sum += std::max(0, t(row, col));
        if (u < sum) return row;
    }
    return -1;
}
}  // namespace

int ParkDataGenerate::GetParkID() {
    if (maxPar == 0) maxPar = WeightSum(ParkData::ParkDatas, kParkWeight);
    int row = PickRow(ParkData::ParkDatas, kParkWeight, GetState::GetRandNum(maxPar));
    return row < 0 ? 0 : row;
}

int ParkDataGenerate::GetRearty() {
    int u = GetState::GetRandNum(100);
    return u < 35 ? 0 : u < 65 ? 1 : u < 85 ? 2 : u < 95 ? 3 : 4;
}

int ParkDataGenerate::GetNegativeParkID(int MainParkID) {
    if (maximamPar == 0) maximamPar = WeightSum(ParkData::NegtiveParkDatas, kNegParkWeight);
    if (maximamPar == 0) return -1;
    // Bounded, in case all the weight sits on the perk's own row.
    for (int tries = 0; tries < 1000; ++tries) {
        // Redrawing keeps the relative odds of the other rows.
        int row = PickRow(ParkData::NegtiveParkDatas, kNegParkWeight, GetState::GetRandNum(maximamPar));
        if (row != MainParkID) return row;
    }
    return -1;
}

ParkRecord ParkDataGenerate::ParkGenerate() {
    const IntTable& park = ParkData::ParkDatas;
    const IntTable& neg = ParkData::NegtiveParkDatas;
    int p = GetParkID();
    int r = GetRearty();
    int base = park(p, kParkBase), step = park(p, kParkStep);
    // With base 10 and step 5, rarity 2 draws between 20 and 25.
    int buffNum = Random::Range(base + r * step, base + (r + 1) * step);
    int e = GetNegativeParkID(p);
    int v = e < 0 ? 0 : Random::Range(neg(e, kNegParkMin), neg(e, kNegParkMax));
    ParkRecord out{r, p, park(p, kParkAbirtyID), buffNum, -1, 0};
    // The threshold is 0, 3, 24, 81 and 192 for rarities 0 to 4.
    if (e >= 0 && !(GetState::GetRandNum(100) < 3 * r * r * r)) {
        out[kParkDebuffID] = neg(e, kNegParkAbirtyID);
        out[kParkDebuffNum] = v;
    }
    return out;
}

}  // namespace lanehop
