// bench_animation — a crowd of animated models (rig curves, events, look-at) and tweens, run for a
// minute of game time: time per frame of the animation and tween passes, and heap allocations per
// frame once warmed up.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/AllocationCounter.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Rig.h"
#include "platform/Tween.h"

namespace lanehop {
namespace {

class Footsteps : public Component {
    LANEHOP_COMPONENT(Footsteps)
public:
    long steps = 0;
    void Step(int foot) { steps += foot; }
    // Gives the look-at pass work on each model. The Animator must sit on the same object, because
    // the result of GetComponent is used without a test.
    void OnAnimatorIK(int) override {
        auto* a = gameObject().GetComponent<Animator>();
        a->SetLookAtPosition(Vector3(0, 1.5f, 20));
        a->SetLookAtWeight(1, 0.3f, 1, 0, 0.5f);
    }
    // The animation events set up in BuildModel name this operation, so the two spellings of
    // "Step" must stay the same.
    static void Register(Operations& ops) { ops.Add("Step", &Footsteps::Step); }
};

constexpr const char* kJoints[] = {"hips",  "spine", "head", "armL",  "armR",  "foreL",
                                   "foreR", "legL",  "legR", "shinL", "shinR", "tail"};

void BuildModel(int i) {
    GameObject& go = Engine::Get().CreateObject("Model");
    // Models stand in rows of 25: model 27 gets x 2 and z 1.
    go.transform().SetLocalPosition(Vector3(float(i % 25), 0, float(i / 25)));
    go.AddComponent<Footsteps>();
    Rig& rig = go.AddComponent<Rig>();
    for (const char* name : kJoints)
        rig.AddJoint(name, Engine::Get().CreateObject(name, &go.transform()));
    Animator& anim = go.AddComponent<Animator>();
    AnimatorState run("Run", 0.6f, true);
    // One rotation curve for each joint; its first and last keys are equal, so the 0.6 s loop
    // closes without a jump.
    for (const char* name : kJoints)
        run.curves.push_back({name,
                              CurveChannel::LocalRotation,
                              CurveInterpolation::Smooth,
                              {{0, {0, 0, 0}}, {0.3f, {30, 10, 0}}, {0.6f, {0, 0, 0}}}});
    run.events.push_back(AnimationEvent::At(0.15f, "Step", 1));
    run.events.push_back(AnimationEvent::At(0.45f, "Step", 2));
    anim.AddState(std::move(run));
    anim.AddState(AnimatorState("Hit", 0.3f, false));
    anim.AddParameter("Hit", AnimatorParameterType::Trigger);
    anim.AddTransition({"Run", "Hit", {{"Hit"}}});
    anim.AddTransition({"Hit", "Run", {}, true, 1});

    Tween& bob = go.AddComponent<Tween>();
    bob.property = TweenProperty::LocalPosition;
    // Read after the object has its place in the grid, so each model bobs half a unit up from
    // there and not from the origin.
    bob.from = Vector4(go.transform().localPosition, 0);
    bob.to = bob.from + Vector4(0, 0.5f, 0, 0);
    bob.duration = 0.8f;
    bob.ease = Ease::InOutSine;
    bob.loops = -1;
    bob.loopType = LoopType::Yoyo;
}

}  // namespace
}  // namespace lanehop

int main() {
    using namespace lanehop;
    using Clock = std::chrono::steady_clock;
    const int models = 500;
    const int frames = 3600;
    const double dt = 1.0 / 60;
    Engine::Reset();
    Animator::Install();
    Tween::Install();
    for (int i = 0; i < models; ++i)
        BuildModel(i);

    std::vector<double> ms;
    // Reserved in full, so that push_back does not allocate during the frames whose allocations
    // are counted.
    ms.reserve(frames);
    std::vector<Animator*> anims;
    Engine::Get().FindObjectsOfType(anims);
    long allocsAfterWarmup = 0;
    for (int f = 0; f < frames; ++f) {
        // One hit every 90 frames, or 1.5 s of game time. The index wraps at the number of
        // animators: with 500, frame 540 picks entry 40. The hits at frames 0 and 90 fall within
        // the warm-up.
        if (f % 90 == 0) anims[size_t(f) % anims.size()]->SetTrigger("Hit");
        // Warm-up is the first 120 frames, two game seconds. The count is read before frame 120
        // runs, so that frame is the first of the 3480 counted.
        if (f == 120) allocsAfterWarmup = g_allocations.load();
        auto t0 = Clock::now();
        Engine::Get().Frame(dt);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    long allocs = g_allocations.load() - allocsAfterWarmup;
    std::vector<double> sorted(ms.begin() + 120, ms.end());
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double p) {
        // With 3480 times, p 0.99 reads index 3445 and p 0.5 reads index 1740; the min keeps p 1
        // inside the vector.
        return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
    };
    // The 12 curves and 2 events are written out in the text, so they must be changed by hand
    // along with kJoints or the events in BuildModel.
    std::printf(
        "animation models=%d joints=%zu curves/model=12 events/model=2 tweens=%d frames=%d dt=1/60 s\n",
        models, std::size(kJoints), models, frames);
    std::printf("  frame (whole engine frame) p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", pct(0.5), pct(0.99),
                sorted.back());
    std::printf("  per model per frame p50 %.2f us\n", pct(0.5) * 1000 / models);
    std::printf("  heap allocations per frame after warm-up: %.2f\n", double(allocs) / double(frames - 120));
    Engine::Reset();
    return 0;
}
