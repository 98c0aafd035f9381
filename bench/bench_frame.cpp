// A headless frame with many objects: the cost of the engine's own frame, and whether a steady frame
// allocates. Prints figures; never fails.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/AllocationCounter.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace lanehop {
namespace {

// Turns at 90 a second about y, so a 1/60 s update adds 1.5.
class Spinner : public Component {
    LANEHOP_COMPONENT(Spinner)
public:
    void Update() override { transform().Rotate(Vector3(0, 90 * Time::deltaTime, 0)); }
};

class Mover : public Component {
    LANEHOP_COMPONENT(Mover)
public:
    Vector3 velocity{0, 0, 1};
    // Advances one unit a second and returns to z 0 once past 100, keeping x and y. With the grid
    // in main the farthest object starts at z 39 and 2120 frames last about 35 s, so the return is
    // not reached here.
    void FixedUpdate() override {
        transform().SetLocalPosition(transform().localPosition + velocity * Time::deltaTime);
        if (transform().localPosition.z > 100) {
            const Vector3& at = transform().localPosition;
            transform().SetLocalPosition(Vector3(at.x, at.y, 0));
        }
    }
};

class Blinker : public Component {
    LANEHOP_COMPONENT(Blinker)
public:
    float t = 0;
    int flips = 0;
    // Restarts from zero rather than subtracting 0.5, so the time past the half second is dropped
    // at each flip.
    void LateUpdate() override {
        t += Time::deltaTime;
        if (t > 0.5f) {
            t = 0;
            ++flips;
        }
    }
};

}  // namespace
}  // namespace lanehop

int main() {
    using namespace lanehop;
    InitLog("warn");
    const int objects = 2000, warmup = 120, frames = 2000;
    Engine& e = Engine::Get();
    for (int i = 0; i < objects; ++i) {
        GameObject& go = e.CreateObject("obj");
        // Fifty objects to a row, with integer division choosing the row: object 123 stands at x
        // 23, z 2.
        go.transform().SetLocalPosition(Vector3(float(i % 50), 0, float(i / 50)));
        go.AddComponent<Spinner>();
        go.AddComponent<Mover>();
        go.AddComponent<Blinker>();
    }
    // Untimed frames first, so one-off allocations made here are not counted as steady ones.
    for (int i = 0; i < warmup; ++i)
        e.Frame(1.0 / 60.0);

    std::vector<double> ms;
    // Reserved before the allocation count is read; otherwise the vector's own growth would show
    // up as frame allocations.
    ms.reserve(frames);
    long allocBefore = g_allocations.load();
    for (int i = 0; i < frames; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        e.Frame(1.0 / 60.0);
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    long allocs = g_allocations.load() - allocBefore;
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("headless frame  objects=%d components=%d frames=%d\n", objects, objects * 3, frames);
    // The sorted times are read by index: with 2000 frames p50 is ms[1000] and p99 is ms[1980].
    std::printf("  mean %.3f ms  p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", sum / frames, ms[frames / 2],
                ms[size_t(frames * 0.99)], ms.back());
    std::printf("  heap allocations per steady frame: %.2f\n", double(allocs) / frames);
    return 0;
}
