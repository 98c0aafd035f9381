// Whole headless battles played by the autoplay bot with the heroine's values raised (so each runs to
// its end): the last area on inferno, and the heaviest boss battle (the most minions at once). For
// each: how fast the game runs, what one frame costs, how many objects it holds at most, and whether
// a steady frame allocates. Prints figures; never fails. LANEHOP_BENCH_BATTLE=area or =boss plays
// only that battle.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "actors/EnemyScript.h"
#include "app/AutoPlay.h"
#include "app/Game.h"
#include "bench/AllocationCounter.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"
#include "services/SoundBank.h"

namespace lanehop {
namespace {

using Clock = std::chrono::steady_clock;

// This thread's processor time, and the process's page faults: on a busy machine the first frame's
// wall time says more of the other processes than of it.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
long PageFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}
using STEP = GlobalParam::STEP;

constexpr int kArea = 99;
constexpr int kDifficulty = 3;  // inferno
constexpr std::uint64_t kSeed = 1;
constexpr double kFrameDt = 1.0 / 60.0;
constexpr double kLimitSeconds = 1800;
constexpr double kWarmUpSeconds = 5;  // of play, after the start: pools filled, first waves placed

double Percentile(std::vector<double>& v, double q) {
    if (v.empty()) return 0;
    std::size_t i = std::min(v.size() - 1, std::size_t(q * double(v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + long(i), v.end());
    return v[i];
}

constexpr double kBossFightSeconds = 60;  // how long her attack lets the boss live

struct Battle {
    int area, difficulty;
    int boss;  // -1: the area's waves
};

// The boss battle with the most minions at once; of those, one that also summons, then the last.
Battle HeaviestBoss() {
    int best = 0;
    auto weight = [](int b) {
        const IntTable& r = EnemyData::BossDatas;
        bool summons = false;
        for (int p = 0; p < 3; ++p)
            summons = summons || r(b, BossPatternCol(p, kBossAttackKind)) == kEnemyAttackMinions;
        return r(b, kBossMaxMinions) * 2 + (summons ? 1 : 0);
    };
    for (int b = 1; b < kBossCount; ++b)
        if (weight(b) >= weight(best)) best = b;
    return {EnemyData::BossDatas(best, kBossArea), 2, best};
}

EnemyScript* LiveBoss() {
    static std::vector<EnemyScript*> all;
    all.clear();
    Engine::Get().FindObjectsOfType(all);
    for (EnemyScript* e : all)
        if (e->bossFlg && !e->deadFlg) return e;
    return nullptr;
}

// Her values far above the area's, taken again while the battle stands by (it computes them then).
void RaiseHeroine() {
    GlobalParam::ATK = 1'000'000'000;
    GlobalParam::MaxHP = GlobalParam::HP = 1'000'000'000;
}

// Against a boss, once the fight is on: her HP raised, her attack set so the fight lasts about
// kBossFightSeconds.
void PaceAgainst(const EnemyScript& boss) {
    GlobalParam::MaxHP = GlobalParam::HP = 1'000'000'000;
    GlobalParam::ATK = GlobalParam::skillParam[1] =
        std::max<std::int64_t>(1, boss.MaxHP / std::int64_t(kBossFightSeconds * 5));
}

// What the engine handed out again instead of building, over the templates a battle makes often.
std::size_t ReusedInstances() {
    Engine& e = Engine::Get();
    std::size_t n = 0;
    for (int id = 0; id < EnemyData::EnemyDatas.rows(); ++id)
        n += e.ReusedInstances("Enemy" + std::to_string(id));
    for (int k = 0; k < 4; ++k)
        for (const char* t : {"EnemyShot", "PlayerShot", "HitEff"})
            n += e.ReusedInstances(t + std::to_string(k));
    for (const char* t :
         {"EnemyBom", "PlayerBom", "DropMaterial", "DamageText0", "DamageText1", "HPBar0", "HPBar1"})
        n += e.ReusedInstances(t);
    return n;
}

int Run(const Battle& battle) {
    Engine::Reset();
    GlobalParam::ResetForTests();
    StoredSettings::Use(MakeMemoryStore());
    Random::InitState(kSeed);
    SetUpGame();
    AutoPlay::Install();
    GetState::GameDataInstance();
    StoredKey(Key::NowArea).SetInt(battle.area);
    StoredKey(Key::difficultNum).SetInt(battle.difficulty);
    GlobalParam::bossBattleID = battle.boss;
    AutoPlay::SetEnabled(true);

    Engine& engine = Engine::Get();
    engine.LoadScene("Game");
    const bool tty = isatty(STDERR_FILENO) == 1;
    std::vector<double> frameMs;
    frameMs.reserve(std::size_t(kLimitSeconds / kFrameDt) + 1);
    std::size_t peakObjects = 0;
    long warmFrames = 0, warmAllocations = 0, maxAllocations = 0;
    double firstCpuMs = 0;
    long firstFaults = 0;
    double playSince = -1;
    long after = -1;
    bool paced = false;
    const long limit = long(kLimitSeconds / kFrameDt);
    const auto wallStart = Clock::now();
    for (long frame = 0; frame < limit && after != 0; ++frame) {
        STEP s = GlobalParam::nowStep;
        if (battle.boss < 0 && (s == STEP::GAMESTANDBY || s == STEP::EVENT || s == STEP::TITLE))
            RaiseHeroine();
        if (battle.boss >= 0 && !paced && s == STEP::GAME)
            if (const EnemyScript* boss = LiveBoss()) {
                PaceAgainst(*boss);
                paced = true;
            }
        const long allocBefore = g_allocations.load(std::memory_order_relaxed);
        const double cpu0 = frame == 0 ? CpuMs() : 0;
        const long faults0 = frame == 0 ? PageFaults() : 0;
        const auto t0 = Clock::now();
        engine.Frame(kFrameDt);
        const auto t1 = Clock::now();
        if (frame == 0) {
            firstCpuMs = CpuMs() - cpu0;
            firstFaults = PageFaults() - faults0;
        }
        const long allocated = g_allocations.load(std::memory_order_relaxed) - allocBefore;
        frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        peakObjects = std::max(peakObjects, engine.ObjectCount());
        s = GlobalParam::nowStep;
        if (playSince < 0 && s == STEP::GAME) playSince = Time::time;
        if (playSince >= 0 && Time::time - playSince >= kWarmUpSeconds && after < 0) {
            ++warmFrames;
            warmAllocations += allocated;
            maxAllocations = std::max(maxAllocations, allocated);
        }
        // A few seconds more after the end: the victory pose and its rewards are part of the battle.
        if (after < 0 && (s == STEP::GAMECLEAR || s == STEP::GAMEOVER)) after = long(5 / kFrameDt);
        if (after > 0) --after;
        if (tty && frame % 600 == 0)
            std::fprintf(stderr, "\r  %s wave %d/%d kills %d, %.0f game s   ",
                         std::string(GlobalParam::StepName(s)).c_str(), GlobalParam::waveCount,
                         GlobalParam::maxWaveCount, GlobalParam::enemyKiillNum, Time::time);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    if (tty) std::fprintf(stderr, "\n");

    const AutoPlay& bot = AutoPlay::Get();
    if (battle.boss >= 0)
        std::printf(
            "battle boss=%d area=%d difficulty=%d seed=%llu frame=%.4f s, bot playing, her HP raised, "
            "her attack paced to a %.0f s fight\n",
            battle.boss, battle.area, battle.difficulty, (unsigned long long)kSeed, kFrameDt,
            kBossFightSeconds);
    else
        std::printf(
            "battle area=%d difficulty=%d seed=%llu frame=%.4f s, bot playing, heroine's values raised\n",
            battle.area, battle.difficulty, (unsigned long long)kSeed, kFrameDt);
    std::printf("  ended at step %s after %.1f game seconds: kills %d, waves %d/%d\n",
                std::string(GlobalParam::StepName(GlobalParam::nowStep)).c_str(), Time::time,
                GlobalParam::enemyKiillNum, GlobalParam::waveCount, GlobalParam::maxWaveCount);
    std::printf("  bot: start presses %d, drag grips %d, lane taps %d, charged shots %d, dodges %d\n",
                bot.startPresses, bot.grips, bot.laneTaps, bot.chargeShots, bot.dodges);
    std::printf("  game seconds per wall second: %.0f\n", wall > 0 ? Time::time / wall : 0.0);
    const double firstMs = frameMs.empty() ? 0 : frameMs.front();  // before the percentiles sort them
    const double maxMs = frameMs.empty() ? 0 : *std::max_element(frameMs.begin(), frameMs.end());
    const double p50 = Percentile(frameMs, 0.50), p99 = Percentile(frameMs, 0.99);
    std::printf("  frame logic+physics p50 %.3f ms  p99 %.3f ms  max %.3f ms (%zu frames)\n", p50, p99, maxMs,
                frameMs.size());
    // The scene is built and its pools are filled in the first frame: a stall the player sees.
    std::printf("  first frame %.3f ms (%.3f ms of processor time, %ld page faults)\n", firstMs, firstCpuMs,
                firstFaults);
    std::printf("  peak objects alive: %zu\n", peakObjects);
    std::printf("  instances handed out again instead of built: %zu\n", ReusedInstances());
    std::printf("  heap allocations per frame after warm-up: %.2f (max %ld in one frame, %ld frames)\n",
                warmFrames ? double(warmAllocations) / double(warmFrames) : 0.0, maxAllocations, warmFrames);
    return 0;
}

}  // namespace
}  // namespace lanehop

int main() {
    lanehop::InitLog("error");
    // The game makes each sound the first time it plays it, once per process; made here first, so
    // the battles' figures are theirs alone.
    const auto t0 = std::chrono::steady_clock::now();
    for (int id = 0; id < lanehop::SoundBank::kEffectCount; ++id)
        if (lanehop::ClipRef clip = lanehop::SoundBank::Effect(id)) clip->LoadAudioData();
    for (bool accent : {false, true})
        if (lanehop::ClipRef clip = lanehop::SoundBank::Tick(accent)) clip->LoadAudioData();
    std::printf("sound effects made ahead in %.1f ms (once per process)\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    const lanehop::Battle battles[] = {{lanehop::kArea, lanehop::kDifficulty, -1}, lanehop::HeaviestBoss()};
    // LANEHOP_BENCH_BATTLE=area or =boss plays only that one (for a profiler).
    const char* only = std::getenv("LANEHOP_BENCH_BATTLE");
    for (const lanehop::Battle& b : battles) {
        const bool boss = b.boss >= 0;
        if (only && std::string(only) != (boss ? "boss" : "area")) continue;
        lanehop::Run(b);
    }
    return 0;
}
