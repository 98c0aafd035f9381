// bench_render — frames per second of the renderer at the 750 × 1334 reference in an offscreen window
// (llvmpipe where there is no GPU): a battle-sized scene of about 300 objects, then a clear-only frame
// in the same run, and the cold start to the first frame. Prints figures; never fails on a time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "platform/PlatformServices.h"
#include "platform/RectTransform.h"
#include "platform/SceneRendering.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "scenes/Visuals.h"

using namespace lanehop;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BuildBattle() {
    Engine& e = Engine::Get();
    GameObject& cam = e.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().localPosition = Vector3(0, 5.5f, -9);
    cam.transform().SetEulerAngles(Vector3(12, 0, 0));
    cam.AddComponent<Camera>();
    GameObject& sun = e.CreateObject("Sun");
    sun.transform().SetEulerAngles(Vector3(50, -30, 0));
    sun.AddComponent<Light>();
    RenderSettings::skyId = 5;
    RenderSettings::fog = true;
    RenderSettings::fogColor = Color{0.96f, 0.64f, 0.48f, 1};

    AddVisuals(e.CreateObject("Player"), "heroine");
    for (int i = 0; i < 8; ++i) {
        GameObject& u = e.CreateObject("FloatUnit");
        u.transform().localPosition = Vector3(i % 2 ? 3.5f : -3.5f, -0.5f, float(i) * 6);
        AddVisuals(u, i == 7 ? "clearPanel" : "floatUnit");
    }
    const char* kinds[] = {"walker", "flyer", "heavy", "shooter", "shielded", "minion"};
    for (int i = 0; i < 240; ++i) {
        GameObject& en = e.CreateObject("Enemy");
        en.transform().localPosition =
            Vector3(float(i % 12) * 1.6f - 9, float(i % 3), 12 + float(i / 12) * 3);
        AddVisuals(en, kinds[i % 6]);
    }
    GameObject& boss = e.CreateObject("Boss");
    boss.transform().localPosition = Vector3(0, 0, 80);
    AddVisuals(boss, "boss6");
    for (int i = 0; i < 50; ++i) {
        GameObject& s = e.CreateObject("Shot");
        s.transform().localPosition = Vector3(float(i % 5) - 2, 0.6f, 2 + float(i) * 0.8f);
        AddVisuals(s, i % 2 ? "shotPlayer" : "shotEnemy");
    }
    GameObject& fx = e.CreateObject("Sparks");
    fx.transform().localPosition = Vector3(0, 1, 10);
    auto& ps = fx.AddComponent<ParticleSystem>();
    ps.loop = true;
    ps.rateOverTime = 200;
    ps.startLifetime = 1;
    ps.startSize = 0.4f;
    ps.startColor = Color{1, 0.8f, 0.3f, 1};

    GameObject& canvas = e.CreateObject("HUD");
    canvas.AddComponent<Canvas>();
    for (int i = 0; i < 12; ++i) {
        GameObject& t = e.CreateObject("Label", &canvas.transform());
        auto& rt = t.AddComponent<RectTransform>();
        rt.anchoredPosition = Vector2(0, 600 - 100 * i);
        rt.sizeDelta = Vector2(700, 80);
        auto& img = t.AddComponent<Image>();
        img.color = Color{0.1f, 0.1f, 0.2f, 0.5f};
        GameObject& l = e.CreateObject("Text", &t.transform());
        l.AddComponent<RectTransform>().Stretch();
        auto& text = l.AddComponent<Text>();
        text.text = "ウェーブ " + std::to_string(i + 1) + " コンボ 123";
        text.fontSize = 40;
    }
}

struct Figures {
    double fps, p50, p99, max;
};

Figures Measure(int frames) {
    std::vector<double> ms;
    ms.reserve(std::size_t(frames));
    auto begin = Clock::now();
    for (int i = 0; i < frames; ++i) {
        auto t = Clock::now();
        Engine::Get().Frame(1.0 / 60);
        glFinish();  // the frame is done when its pixels are
        ms.push_back(Ms(Clock::now() - t));
    }
    double total = Ms(Clock::now() - begin);
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))]; };
    return Figures{1000.0 * frames / total, at(0.5), at(0.99), ms.back()};
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto cold = Clock::now();
    std::string why;
    WindowOptions wo;
    wo.width = 750;
    wo.height = 1334;
    wo.pauseOnFocusLoss = false;
    if (!Window::Open(wo, why)) {
        std::printf("render 750x1334: no window here (%s); nothing measured\n", why.c_str());
        return 0;
    }
    InstallPlatformServices();
    BuildBattle();
    Engine::Get().Frame(1.0 / 60);
    glFinish();
    double coldMs = Ms(Clock::now() - cold);

    std::size_t parts = 0;
    for (auto& go : Engine::Get().objects()) {
        std::vector<MeshRenderer*> m;
        go->GetComponents(m);
        parts += m.size();
    }
    std::printf("render 750x1334 offscreen, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("  cold start to first frame: %.1f ms\n", coldMs);
    for (int i = 0; i < 10; ++i)
        Engine::Get().Frame(1.0 / 60);
    Figures battle = Measure(200);
    const Renderer::Stats& s = Renderer::Get().stats();
    std::printf("  battle scene: %zu objects, %zu mesh parts, %d particles, %d glyphs, %d draw calls\n",
                Engine::Get().ObjectCount(), parts, s.particles, s.glyphs, s.drawCalls);
    std::printf("  battle frames per second: %.1f\n", battle.fps);
    std::printf("  battle frame p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", battle.p50, battle.p99, battle.max);

    Engine::Reset();
    Window::Get()->Install();
    GameObject& cam = Engine::Get().CreateObject("Main Camera");
    cam.AddComponent<Camera>().clearFlags = Camera::ClearFlags::SolidColor;
    Figures empty = Measure(200);
    std::printf("  clear-only frames per second: %.1f\n", empty.fps);
    std::printf("  clear-only frame p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", empty.p50, empty.p99,
                empty.max);
    Window::Close();
    return 0;
}
