// Core data costs: the owned lists rebuilt from every filled slot, the player recomputed, drops generated.
#include <chrono>
#include <cstdio>

#include "core/DataGenerate.h"
#include "core/GetDoropItem.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"

using namespace lanehop;
using Clock = std::chrono::steady_clock;

// Reads the clock once before and once after the whole loop, so the result is a mean that includes
// the loop's small overhead but no clock read per run. runs must be above zero, since it divides
// the total.
template <typename Fn>
double MicrosPerRun(int runs, Fn&& fn) {
    auto start = Clock::now();
    for (int i = 0; i < runs; ++i)
        fn();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / runs;
}

int main() {
    // Chosen before the first item or key is written, so the setup below goes to this store.
    StoredSettings::Use(MakeMemoryStore());
    Random::InitState(1);
    GetState::GameDataInstance();
    for (int slot = 3; slot < 100; ++slot)
        GetState::SetItemData({slot % 76, 1234, 20, 250, 60, 90, 0, 12, 4, 30, 8, 5, slot % 5, 40, 900, 0, 2},
                              slot);
    for (int slot = 0; slot < 103; ++slot)
        StoredKey(Key::ParkData, slot).SetString("3:4:4:150:8:-7:");
    for (int n = 0; n < 3; ++n)
        StoredKey(Key::EquipPark, n).SetInt(n);

    std::printf("core store=memory items=100 perks=103 equipped=3+3\n");
    double lists = MicrosPerRun(2000, [] {
        GetState::GetMaterialDataList(-1, false);
        GetState::GetParkDataList();
    });
    std::printf("  rebuild owned item and perk lists (203 slots): %.1f us\n", lists);
    double player = MicrosPerRun(20000, [] { GetState::GetPlayerStatsu(); });
    std::printf("  recompute player values: %.2f us\n", player);

    GlobalParam::areaID = 60;
    GlobalParam::difficultNum = 2;
    // Called before the clock starts, so its cost stays out of the drop figure.
    GetDoropItem::GetBuildList(60);
    auto start = Clock::now();
    long long sum = 0;
    // Cycles the argument through 0, 1 and 2. Summing the first element of each result keeps the
    // work in use, and the printed checksum shows whether two runs generated the same ids.
    for (int i = 0; i < 10000; ++i)
        sum += DataGenerate::ItemDataGenerate(i % 3)[0];
    // Total for all 10000 drops, not a mean: 25 ms would be 2.5 us a drop.
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("  generate 10000 drops (area 61, difficulty 2): %.2f ms (id checksum %lld)\n", ms, sum);
    return 0;
}
