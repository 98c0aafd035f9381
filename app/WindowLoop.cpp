#include "app/WindowLoop.h"

#include "platform/Audio.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/Console.h"
#include "platform/Engine.h"
#include "platform/SceneRendering.h"
#include "platform/Window.h"

namespace lanehop {

namespace {

using Clock = std::chrono::steady_clock;

// Frames per second to hold to: the display's pace with vertical sync, else the target frame rate
// (none when it is -1). Vertical sync alone does not pace an offscreen window, so both cap.
double FrameCap() {
    if (QualitySettings::vSyncCount > 0) return 60.0 / double(QualitySettings::vSyncCount);
    return QualitySettings::targetFrameRate > 0 ? double(QualitySettings::targetFrameRate) : 0;
}

int RunScriptInWindow(const Options& o) {
    std::ifstream file;
    std::istream* in = &std::cin;
    std::string name = "stdin";
    if (o.script != "-") {
        file.open(o.script);
        if (!file) {
            std::cerr << "lanehop: cannot read script " << o.script << std::endl;
            return 1;
        }
        in = &file;
        name = o.script;
    }
    // Script frames keep their fixed length, so a run is the same in a window as headless; each
    // one is drawn.
    Console console(std::cout, o.frameDt);
    std::string line;
    int lineNo = 0;
    while (std::getline(*in, line)) {
        ++lineNo;
        if (Window::Get()->quitRequested()) return 0;
        if (!console.RunLine(line)) {
            std::cerr << name << ":" << lineNo << ": " << console.error() << std::endl;
            return 1;
        }
    }
    return 0;
}

int RunRealTime() {
    Engine& engine = Engine::Get();
    Window& w = *Window::Get();
    auto last = Clock::now();
    while (!w.quitRequested()) {
        auto start = Clock::now();
        double dt = std::chrono::duration<double>(start - last).count();
        last = start;
        engine.Frame(std::clamp(dt, 0.0, 0.25));
        if (w.minimised()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // nothing to show: stay cool
            continue;
        }
        if (double cap = FrameCap(); cap > 0) {
            auto due =
                start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap));
            std::this_thread::sleep_until(due);
        }
    }
    return 0;
}

}  // namespace

bool OpenGameWindow(const Options& o, std::string& why) {
    WindowOptions wo;
    wo.pauseOnFocusLoss = o.script.empty();
    return Window::Open(wo, why);
}

int RunWindowed(const Options& o) {
    // A window is played by a person: sound goes to the device (or, without one, silently on).
    Audio::OpenDevice();
    Audio::SetRealTime(o.script.empty());  // a person plays: music is made, the beat follows the device
    Engine& engine = Engine::Get();
    engine.LoadScene(o.scene);
    Window::Get()->PumpEvents();
    engine.Frame(o.frameDt);
    int status = o.script.empty() ? RunRealTime() : RunScriptInWindow(o);
    // The device's thread mixes from the game's sounds: it stops before they go at exit.
    Audio::CloseDevice();
    Window::Close();
    return status;
}

}  // namespace lanehop
