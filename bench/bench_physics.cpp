// bench_physics — 300 moving trigger bodies in a lane, one physics step at a time: time per step and
// heap allocations per step once warm.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/AllocationCounter.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"

namespace lanehop {
namespace {

// The count is static, shared by every instance. Only the enemies get this component, so a shot
// entering an enemy is counted on the enemy's side alone.
class HitCounter final : public Component {
    LANEHOP_COMPONENT(HitCounter)
public:
    static inline long hits = 0;
    void OnTriggerEnter(Collider&) override { ++hits; }
};

constexpr int kEnemies = 150, kShots = 150;
constexpr float kLaneHalfWidth = 3, kLaneHeight = 2, kLaneLength = 60, kStep = 0.02f;

// Takes the vector by value so that sorting leaves the caller's samples in step order. The index
// is clamped to the last element: q 1.0 on 3000 samples gives 3000, which becomes 2999, the
// maximum. The vector must not be empty.
double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

// Objects that leave the lane come back in at the other end (a teleport, so not swept).
void Wrap(std::vector<Transform*>& ts) {
    // Both tests use the position copied before any move, so an object is shifted at most once a
    // call: z 61.2 becomes 1.2 and z -0.02 becomes 59.98. One lane length is enough because the
    // fastest body covers only 1.2 units between calls.
    for (Transform* t : ts) {
        Vector3 p = t->localPosition;
        if (p.z > kLaneLength) t->SetLocalPosition(Vector3(p.x, p.y, p.z - kLaneLength));
        if (p.z < 0) t->SetLocalPosition(Vector3(p.x, p.y, p.z + kLaneLength));
    }
}

int Run() {
    Engine::Reset();
    Physics::ResetSettings();
    // A fixed seed repeats the random sequence from run to run. Positions, enemy speeds and the
    // later queries all draw from it in turn, so changing a body count also shifts everything
    // drawn afterwards.
    Random::InitState(1);
    std::vector<Transform*> movers;
    auto place = [] {
        return Vector3(Random::Range(-kLaneHalfWidth, kLaneHalfWidth), Random::Range(0.0f, kLaneHeight),
                       Random::Range(0.0f, kLaneLength));
    };
    for (int i = 0; i < kEnemies; ++i) {
        GameObject& go = Engine::Get().CreateObject("enemy");
        go.transform().SetLocalPosition(place());
        go.AddComponent<BoxCollider>().isTrigger = true;
        auto& rb = go.AddComponent<Rigidbody>();
        rb.useGravity = false;
        // Enemies head towards z 0 while the shots go the other way, so they keep meeting.
        rb.velocity = Vector3(0, 0, -Random::Range(1.0f, 4.0f));
        go.AddComponent<HitCounter>();
        // Keeps a raw pointer to the object's transform, so the objects must stay alive until the
        // last Wrap.
        movers.push_back(&go.transform());
    }
    for (int i = 0; i < kShots; ++i) {
        GameObject& go = Engine::Get().CreateObject("shot");
        go.transform().SetLocalPosition(place());
        auto& s = go.AddComponent<SphereCollider>();
        s.radius = 0.1f;
        s.isTrigger = true;
        auto& rb = go.AddComponent<Rigidbody>();
        rb.useGravity = false;
        // At 0.02 s a step this is 1.2 units, six times the shot's 0.2 diameter, so a shot can
        // pass right over places where no step ends.
        rb.velocity = Vector3(0, 0, 60);
        movers.push_back(&go.transform());
    }

    using Clock = std::chrono::steady_clock;
    const int warmup = 300, measured = 3000;
    // 300 steps are 6 s, in which a shot runs 360 units, or six lane lengths, before anything is
    // measured.
    for (int i = 0; i < warmup; ++i) {
        Physics::Simulate(kStep);
        Wrap(movers);
    }
    std::vector<double> ms;
    ms.reserve(measured);
    // The counter has been running since the warm-up, so only the difference from here belongs to
    // the measured steps.
    long hitsBefore = HitCounter::hits;
    long allocBefore = g_allocations.load();
    for (int i = 0; i < measured; ++i) {
        auto t0 = Clock::now();
        Physics::Simulate(kStep);
        auto t1 = Clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // Outside the timed pair, so the teleports don't add to the step time, though any
        // allocation they made would still be counted.
        Wrap(movers);
    }
    long allocs = g_allocations.load() - allocBefore;
    long hits = HitCounter::hits - hitsBefore;

    // Queries, for scale.
    RaycastHit hit;
    std::vector<Collider*> found;
    // One vector serves all the overlap queries, with room made before their clock starts.
    found.reserve(64);
    const int queries = 2000;
    auto q0 = Clock::now();
    int rayHits = 0;
    // Each ray starts at z 0 at mid height and runs the full 60 units of the lane. The hit result
    // is added as 0 or 1, and drawing the random x is part of the time.
    for (int i = 0; i < queries; ++i)
        rayHits += Physics::Raycast(Vector3(Random::Range(-3.0f, 3.0f), 1, 0), Vector3(0, 0, 1), hit, 60);
    auto q1 = Clock::now();
    long overlapFound = 0;
    for (int i = 0; i < queries; ++i)
        overlapFound += Physics::OverlapSphere(place(), 1.5f, found);
    auto q2 = Clock::now();

    double mean = 0;
    for (double v : ms)
        mean += v;
    mean /= double(ms.size());
    std::printf(
        "physics colliders=%d (%d box enemies at 1-4 units/s, %d sphere shots r=0.1 at 60 units/s), "
        "lane %gx%gx%g, step=%g s, %d steps after %d warm-up\n",
        kEnemies + kShots, kEnemies, kShots, 2 * kLaneHalfWidth, kLaneHeight, kLaneLength, kStep, measured,
        warmup);
    std::printf("  fixed step p50 %.3f ms  p99 %.3f ms  max %.3f ms  mean %.3f ms\n", Percentile(ms, 0.5),
                Percentile(ms, 0.99), Percentile(ms, 1.0), mean);
    std::printf("  heap allocations per step after warm-up: %.3f\n", double(allocs) / measured);
    std::printf("  trigger reports per step: %.2f\n", double(hits) / measured);
    std::printf("  ray cast (60 units through the lane): %.2f us each, %d of %d hit\n",
                std::chrono::duration<double, std::micro>(q1 - q0).count() / queries, rayHits, queries);
    std::printf("  overlap sphere r=1.5: %.2f us each, %.2f colliders found on average\n",
                std::chrono::duration<double, std::micro>(q2 - q1).count() / queries,
                double(overlapFound) / queries);
    // Comes after the last use of the transform pointers in movers.
    Engine::Reset();
    return 0;
}

}  // namespace
}  // namespace lanehop

int main() {
    return lanehop::Run();
}
