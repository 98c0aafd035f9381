// bench_render — the game drawn at the 750 × 1334 reference in an offscreen window (llvmpipe where
// there is no GPU): the cold start to the title's first frame; the last area on inferno played by the
// bot; a stress scene of some 300 objects; an empty clear-only frame in the same run; and the memory
// before the window, with it, at the title, at its peak in the battle, and what it is made of.
// The battle's music is made and held as in a window with a sound device (where it is made on the
// audio worker as the battle stands by), but no device mixes it: the memory is there, the mixing's
// processor time is not. LANEHOP_BENCH_MAPS=1 lists the largest resident mappings after the battle, and
// what the memory is made of with the window and at the title too. Prints
// figures; never fails on a time. An argument saves the battle's last frame there as a PNG, to see what was
// measured; a second, its last frame with the danger flash up. LANEHOP_BENCH_PARTS names the parts to
// measure, of battle, danger, stress and clear (e.g. "battle" alone, to profile it); all by default.
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "app/AutoPlay.h"
#include "app/Game.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "hud/GameView.h"
#include "platform/Audio.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "platform/PlatformServices.h"
#include "platform/Random.h"
#include "platform/RectTransform.h"
#include "platform/Renderer.h"
#include "platform/SceneRendering.h"
#include "platform/Screenshot.h"
#include "platform/StoredSettings.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "scenes/Visuals.h"
#include "services/SoundManager.h"

using namespace lanehop;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BuildBattle() {
    Engine& e = Engine::Get();
    GameObject& cam = e.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetLocalPosition(Vector3(0, 5.5f, -9));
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
        u.transform().SetLocalPosition(Vector3(i % 2 ? 3.5f : -3.5f, -0.5f, float(i) * 6));
        AddVisuals(u, i == 7 ? "clearPanel" : "floatUnit");
    }
    const char* kinds[] = {"walker", "flyer", "heavy", "shooter", "shielded", "minion"};
    for (int i = 0; i < 240; ++i) {
        GameObject& en = e.CreateObject("Enemy");
        en.transform().SetLocalPosition(
            Vector3(float(i % 12) * 1.6f - 9, float(i % 3), 12 + float(i / 12) * 3));
        AddVisuals(en, kinds[i % 6]);
    }
    GameObject& boss = e.CreateObject("Boss");
    boss.transform().SetLocalPosition(Vector3(0, 0, 80));
    AddVisuals(boss, "boss6");
    for (int i = 0; i < 50; ++i) {
        GameObject& s = e.CreateObject("Shot");
        s.transform().SetLocalPosition(Vector3(float(i % 5) - 2, 0.6f, 2 + float(i) * 0.8f));
        AddVisuals(s, i % 2 ? "shotPlayer" : "shotEnemy");
    }
    GameObject& fx = e.CreateObject("Sparks");
    fx.transform().SetLocalPosition(Vector3(0, 1, 10));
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
    double fps, p50, p99, max, cpuMs, mainMs, finishMs;
};

// Processor time of every thread (the GL driver draws on several): steadier than the wall clock on
// a busy machine.
double MainThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3 +
           (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) * 1e-3;
}

// Starts the peak resident memory again from what is resident now (Linux); false where it cannot.
bool RestartPeak() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    bool ok = std::fputs("5", f) >= 0;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// Peak and current resident memory of the process, in MB (Linux; 0 elsewhere).
void Memory(double& peakMb, double& nowMb) {
    peakMb = nowMb = 0;
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        long kb = 0;
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) peakMb = double(kb) / 1024;
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) nowMb = double(kb) / 1024;
    }
    std::fclose(f);
}

// Where the resident memory is, from the process's own map: the GL driver's code (LLVM, Mesa),
// other mapped files (our program, libraries, fonts), and memory made at run time (the heap: ours and
// the driver's alike, its textures and compiled shaders among them).
struct MemoryParts {
    double driverCodeMb = 0, filesMb = 0, madeMb = 0;
};

MemoryParts MemoryByKind() {
    MemoryParts parts;
    std::FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return parts;
    char line[512];
    double* into = &parts.madeMb;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long lo = 0, hi = 0;
        char path[400] = "";
        if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %399s", &lo, &hi, path) >= 2 && hi > lo) {
            const std::string p = path;
            bool file = !p.empty() && p[0] == '/';
            bool driver = p.find("libLLVM") != std::string::npos || p.find("/dri/") != std::string::npos ||
                          p.find("libgallium") != std::string::npos ||
                          p.find("libglapi") != std::string::npos;
            into = driver ? &parts.driverCodeMb : file ? &parts.filesMb : &parts.madeMb;
            continue;
        }
        long kb = 0;
        if (std::sscanf(line, "Rss: %ld kB", &kb) == 1) *into += double(kb) / 1024;
    }
    std::fclose(f);
    return parts;
}

// The largest resident mappings (a file's each on its own line), with LANEHOP_BENCH_MAPS set.
void PrintLargestMappings() {
    if (!std::getenv("LANEHOP_BENCH_MAPS")) return;
    std::FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return;
    std::vector<std::pair<double, std::string>> maps;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long lo = 0, hi = 0;
        char path[400] = "";
        if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %399s", &lo, &hi, path) >= 2 && hi > lo) {
            maps.emplace_back(
                0, std::string(path[0] ? path : "[anon]") + " " + std::to_string((hi - lo) >> 10) + " kB");
            continue;
        }
        long kb = 0;
        if (std::sscanf(line, "Rss: %ld kB", &kb) == 1 && !maps.empty())
            maps.back().first = double(kb) / 1024;
    }
    std::fclose(f);
    std::sort(maps.begin(), maps.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < maps.size() && i < 40; ++i)
        std::printf("    %.2f MB %s\n", maps[i].first, maps[i].second.c_str());
}

void PrintMemoryParts(const char* when) {
    MemoryParts m = MemoryByKind();
    struct mallinfo2 heap = mallinfo2();
    std::printf(
        "  memory %s: GL driver code %.1f MB, other files %.1f MB, made at run time %.1f MB (malloc in use "
        "%.1f MB, of it the renderer's textures %.1f MB, sound clips %.1f MB)\n",
        when, m.driverCodeMb, m.filesMb, m.madeMb, double(heap.uordblks + heap.hblkhd) / 1048576,
        double(Renderer::Get().textureBytes()) / 1048576, double(Audio::ClipBytes()) / 1048576);
}

template <typename After>
Figures Measure(int frames, After after) {
    std::vector<double> ms;
    ms.reserve(std::size_t(frames));
    double finishMs = 0;
    auto begin = Clock::now();
    double cpu0 = CpuMs(), main0 = MainThreadMs();
    for (int i = 0; i < frames; ++i) {
        auto t = Clock::now();
        Engine::Get().Frame(1.0 / 60);
        auto submitted = Clock::now();
        glFinish();  // the frame is done when its pixels are
        ms.push_back(Ms(Clock::now() - t));
        finishMs += Ms(Clock::now() - submitted);
        after();
    }
    double total = Ms(Clock::now() - begin);
    double cpu = (CpuMs() - cpu0) / frames, mainMs = (MainThreadMs() - main0) / frames;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))]; };
    return Figures{1000.0 * frames / total, at(0.5), at(0.99), ms.back(), cpu, mainMs, finishMs / frames};
}

void Print(const char* what, const Figures& f) {
    std::printf("  %s: %.1f frames per second, p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", what, f.fps, f.p50,
                f.p99, f.max);
    std::printf("  %s: processor time %.2f ms a frame on all threads, %.2f ms on the main one\n", what,
                f.cpuMs, f.mainMs);
    std::printf("  %s: %.2f ms a frame waiting for the rasteriser after the frame was handed over\n", what,
                f.finishMs);
}

using STEP = GlobalParam::STEP;

constexpr int kArea = 99, kDifficulty = 3;
constexpr int kBattleFrames = 600;  // 10 s of play measured, after 5 s to fill the pools

// Her values far above the area's, so the bot's battle runs on (taken again while it stands by).
// The HP bar is set again from them: set from her own values, it would count up to the raised ones
// for the whole battle, below a quarter of them, and keep the danger flash up as no full-HP battle does.
void RaiseHeroine() {
    GlobalParam::ATK = 1'000'000'000;
    GlobalParam::MaxHP = GlobalParam::HP = 1'000'000'000;
    if (GameView* view = FindObjectOfType<GameView>(); view && view->tmpPlayerHP != GlobalParam::MaxHP)
        view->SetPlayerHPBar();
}

// Whether a part is to be measured (see the top).
bool Measured(const char* part) {
    const char* parts = std::getenv("LANEHOP_BENCH_PARTS");
    if (!parts || !*parts) return true;
    const std::string all = std::string(",") + parts + ",";
    return all.find(std::string(",") + part + ",") != std::string::npos;
}

bool DangerShown() {
    return Engine::Get().Find("DangarEff") != nullptr;
}

// The battle's music made and played as a device that sounds would have it (see the top); with
// LANEHOP_BENCH_SILENT set, not made at all, as with no device.
void HearMusic() {
    static const bool silent = std::getenv("LANEHOP_BENCH_SILENT") != nullptr;
    if (SoundManager* music = SoundManager::Instance(); music && !music->musicHeard && !silent) {
        music->musicHeard = true;
        if (music->currentSong >= 0) music->SetSong(music->currentSong);
    }
}

bool Ended() {
    return GlobalParam::nowStep == STEP::GAMECLEAR || GlobalParam::nowStep == STEP::GAMEOVER;
}

// Frames until the battle is in play and warmed up; false when it ended or never began.
bool PlayUntilWarm() {
    Engine& e = Engine::Get();
    double playSince = -1;
    for (int i = 0; i < 60 * 120; ++i) {
        STEP s = GlobalParam::nowStep;
        if (s == STEP::GAMESTANDBY || s == STEP::EVENT || s == STEP::TITLE) RaiseHeroine();
        e.Frame(1.0 / 60);
        HearMusic();
        if (Ended()) return false;
        if (playSince < 0 && GlobalParam::nowStep == STEP::GAME) playSince = Time::time;
        if (playSince >= 0 && Time::time - playSince >= 5) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto cold = Clock::now();
    InitLog("error");
    double peakMb = 0, nowMb = 0;
    Memory(peakMb, nowMb);
    const double bareMb = nowMb;
    std::string why;
    WindowOptions wo;
    wo.width = 750;
    wo.height = 1334;
    wo.pauseOnFocusLoss = false;
    if (!Window::Open(wo, why)) {
        std::printf("render 750x1334: no window here (%s); nothing measured\n", why.c_str());
        return 0;
    }
    Memory(peakMb, nowMb);
    const double windowMb = nowMb;
    const bool split = std::getenv("LANEHOP_BENCH_MAPS") != nullptr;
    if (split) PrintMemoryParts("with the window");
    QualitySettings::SetVSyncCount(0);
    StoredSettings::Use(MakeMemoryStore());
    Random::InitState(1);
    SetUpGame();
    GetState::GameDataInstance();
    Engine::Get().LoadScene("Home");
    Engine::Get().Frame(1.0 / 60);
    glFinish();
    double coldMs = Ms(Clock::now() - cold);
    std::printf("render 750x1334 offscreen, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("  cold start to the title's first frame: %.1f ms\n", coldMs);
    Memory(peakMb, nowMb);
    std::printf(
        "  memory before the window %.1f MB, with the window and GL context %.1f MB, at the title %.1f MB\n",
        bareMb, windowMb, nowMb);
    if (split) PrintMemoryParts("at the title");

    // The busiest battle, the bot playing it.
    StoredKey(Key::NowArea).SetInt(kArea);
    StoredKey(Key::difficultNum).SetInt(kDifficulty);
    AutoPlay::SetEnabled(true);
    Engine::Get().LoadScene("Game");
    // The title's own peak is behind us: from here on the peak is the battle's (its loading too).
    Memory(peakMb, nowMb);
    const double runPeakMb = peakMb;
    const bool battlePeak = RestartPeak();
    Figures battle{};
    double playPeakMb = 0;
    const bool wanted = Measured("battle") || Measured("danger");
    const bool played = wanted && PlayUntilWarm();
    if (played) {
        std::size_t peakObjects = 0;
        int peakParts = 0, peakParticles = 0, peakDraws = 0, peakTriangles = 0;
        battle = Measure(kBattleFrames, [&] {
            peakObjects = std::max(peakObjects, Engine::Get().ObjectCount());
            const Renderer::Stats& st = Renderer::Get().stats();
            peakParts = std::max(peakParts, st.meshParts);
            peakParticles = std::max(peakParticles, st.particles);
            peakDraws = std::max(peakDraws, st.drawCalls);
            peakTriangles = std::max(peakTriangles, st.triangles);
        });
        std::printf("  battle area %d difficulty %d, bot playing: at step %s, wave %d/%d, kills %d\n", kArea,
                    kDifficulty, std::string(GlobalParam::StepName(GlobalParam::nowStep)).c_str(),
                    GlobalParam::waveCount, GlobalParam::maxWaveCount, GlobalParam::enemyKiillNum);
        std::printf(
            "  battle at most: %zu objects, %d mesh parts drawn, %d triangles, %d particles, %d draw calls\n",
            peakObjects, peakParts, peakTriangles, peakParticles, peakDraws);
        Print("battle", battle);
        std::printf("  danger flash %s at the end of it\n", DangerShown() ? "up" : "down");
        if (SoundManager* music = SoundManager::Instance())
            std::printf("  battle music: track %d %s\n", music->currentSong,
                        music->track && music->track->isPlaying() ? "made and playing" : "not playing");
        // The peak is the battle's before a screenshot's buffers are made, and again after them.
        auto shoot = [&](int arg) {
            double peak = 0, now = 0;
            Memory(peak, now);
            playPeakMb = std::max(playPeakMb, peak);
            std::string error;
            if (argc > arg && !SaveScreenshot(argv[arg], error))
                std::fprintf(stderr, "screenshot: %s\n", error.c_str());
            if (argc > arg && battlePeak) RestartPeak();
        };
        shoot(1);
        // Her HP at a fifth, as late in a hard battle (still far more than the area can take): the
        // flash is up over all of it.
        if (GameView* view = FindObjectOfType<GameView>(); view && Measured("danger")) {
            GlobalParam::HP = GlobalParam::MaxHP / 5;
            view->tmpPlayerHP = GlobalParam::HP;
            view->ShowHP();
            Figures danger = Measure(kBattleFrames / 2, [] {});
            std::printf("  danger flash %s while measured\n", DangerShown() ? "up" : "down");
            Print("battle, danger flash up", danger);
            shoot(2);
        }
    } else if (wanted) {
        std::printf("  battle area %d: did not reach its play (step %s); not measured\n", kArea,
                    std::string(GlobalParam::StepName(GlobalParam::nowStep)).c_str());
    }
    Memory(peakMb, nowMb);
    peakMb = std::max(peakMb, playPeakMb);
    if (battlePeak)
        std::printf(
            "  peak memory in the battle: %.1f MB (before it, at the title: %.1f MB; resident now %.1f MB)\n",
            peakMb, runPeakMb, nowMb);
    else
        std::printf("  peak memory after the battle: %.1f MB (resident now %.1f MB)\n", peakMb, nowMb);
    PrintMemoryParts("after the battle");
    PrintLargestMappings();
    AutoPlay::SetEnabled(false);

    // A stress scene: more on screen than any battle.
    Engine::Reset();
    Window::Get()->Install();
    if (Measured("stress")) {
        BuildBattle();
        for (int i = 0; i < 10; ++i)
            Engine::Get().Frame(1.0 / 60);
        std::size_t parts = 0;
        for (auto& go : Engine::Get().objects()) {
            std::vector<MeshRenderer*> m;
            go->GetComponents(m);
            parts += m.size();
        }
        Figures stress = Measure(200, [] {});
        const Renderer::Stats& s = Renderer::Get().stats();
        std::printf(
            "  stress scene: %zu objects, %zu mesh parts (%d drawn, %d triangles), %d particles, %d glyphs, "
            "%d draw calls\n",
            Engine::Get().ObjectCount(), parts, s.meshParts, s.triangles, s.particles, s.glyphs, s.drawCalls);
        Print("stress scene", stress);
        Engine::Reset();
        Window::Get()->Install();
    }

    if (!Measured("clear")) {
        Window::Close();
        return 0;
    }
    GameObject& cam = Engine::Get().CreateObject("Main Camera");
    cam.AddComponent<Camera>().clearFlags = Camera::ClearFlags::SolidColor;
    Figures empty = Measure(200, [] {});
    Print("clear-only", empty);
    if (played && Measured("battle") && empty.cpuMs > 0 && empty.fps > 0)
        std::printf("  a battle frame costs %.1f clear-only frames of wall time, %.1f of processor time\n",
                    empty.fps / battle.fps, battle.cpuMs / empty.cpuMs);
    Window::Close();
    return 0;
}
