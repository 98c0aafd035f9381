// platform/Window.h — the game's window: portrait, resizable, the 750 × 1334 reference fitted in it
// with black bars; an OpenGL 3.3 core context for the renderer; device events turned into the same
// input the console gives (pointer, fingers, keys). F11 or Alt+Enter toggles fullscreen, F12 saves
// a screenshot; losing focus or being minimised pauses the game until it comes back.
//
// The window takes its turn in the frame as a service: it draws at the render step, presents, and
// then reads the device, so what happened by the end of one frame is sampled at the start of the next.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/Renderer.h"

namespace lanehop {

// A window position (pixels, origin top-left) as a position inside its fitted reference (pixels,
// origin top-left), for a window of w × h pixels. Points on the bars land outside 0 … size.
Vector2 WindowToViewportPixels(Vector2 pixels, int w, int h);
// The same point in reference units (origin bottom-left, y up), as `tap` takes them.
Vector2 WindowPixelToReference(Vector2 pixels, int w, int h);

struct WindowOptions {
    int width = 0, height = 0;  // 0: a portrait window that fits the display
    bool fullscreen = false;
    bool pauseOnFocusLoss = true;  // off for scripted runs, which must not stop when unwatched
};

class Window final : public EngineService {
public:
    static constexpr const char* kTitle = "Lanehop";

    // Opens the window, its GL context and the renderer, and adds the window to the frame. False
    // with a one-line reason when there is no display or no OpenGL 3.3 core.
    static bool Open(const WindowOptions& options, std::string& error);
    static void Close();
    static Window* Get();  // null when no window is open
    // A display to open a window on: X11, Wayland, or SDL_VIDEODRIVER set.
    static bool DisplayAvailable();
    // Adds the window to the frame again (after Engine::Reset).
    void Install();

    void Render() override;

    // Reads pending device events now (the loop calls it before the first frame, too).
    void PumpEvents();
    bool quitRequested() const { return quit_; }
    void RequestQuit() { quit_ = true; }
    bool paused() const { return paused_; }
    bool minimised() const { return minimised_; }
    bool fullscreen() const { return fullscreen_; }
    void SetFullscreen(bool on);
    // What losing and regaining focus does (time scale 0, then the scale it had).
    void FocusChanged(bool focused);

    int drawableWidth() const { return drawableW_; }
    int drawableHeight() const { return drawableH_; }
    Viewport viewport() const { return FitReference(drawableW_, drawableH_); }
    void Resize(int w, int h);  // as if the player had dragged the border

    // Draws the current state now and reads it back: RGBA, top row first, the whole drawable.
    bool Capture(std::vector<unsigned char>& rgba, int& w, int& h);
    // Frames presented so far.
    long framesPresented() const { return presented_; }

private:
    Window() = default;
    void HandleEvent(const void* sdlEvent);
    void UpdateSize();
    Vector2 ToViewport(float windowX, float windowY) const;
    void ApplySwapInterval();

    void* window_ = nullptr;   // SDL_Window
    void* context_ = nullptr;  // SDL_GLContext
    int drawableW_ = 0, drawableH_ = 0, windowW_ = 0, windowH_ = 0;
    bool quit_ = false;
    bool paused_ = false;
    bool focused_ = true;
    bool minimised_ = false;
    bool fullscreen_ = false;
    bool pauseOnFocusLoss_ = true;
    bool screenshotPending_ = false;
    float scaleBeforePause_ = 1;
    int swapInterval_ = -2;
    long presented_ = 0;
    std::map<long long, int> fingers_;  // device finger id → input pointer id (1 and up)
};

}  // namespace lanehop
