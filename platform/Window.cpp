/*
 * Owns the SDL window, its OpenGL context and the renderer's lifetime, and turns device events
 * into Input calls. Open builds these in order and registers the window as an engine service;
 * Close takes them down again. Each Render draws and presents unless minimised, then pumps events,
 * so a key or a resize takes effect in the following frame. Sizes are kept twice, in window units
 * for device positions and in drawable pixels for drawing, and ToViewport joins them.
 */
#include "platform/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/Canvas.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneRendering.h"
#include "platform/ScreenControl.h"
#include "platform/Screenshot.h"
#include "platform/Time.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace lanehop {

namespace {

// The GL driver keeps some allocations for the life of the process and frees none of them at
// exit; under the leak checker those are the driver's, not ours, so calls into it are not tracked.
struct [[maybe_unused]] DriverCalls {
#if defined(__SANITIZE_ADDRESS__)
    // The checker counts these calls, so scopes may nest: tracking resumes when the outermost one
    // ends.
    DriverCalls() {
        __lsan_disable();
    }
    ~DriverCalls() {
        __lsan_enable();
    }
#endif
};

// Returned by reference so Open and Close can set it. Null whenever no window is fully open.
Window*& Current() {
    static Window* w = nullptr;
    return w;
}

// A variable set to an empty string counts as not set.
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

Vector2 WindowToViewportPixels(Vector2 px, int w, int h) {
    // In a window 1534 high with a viewport at y 100 and 1334 high, the bar on top is 1534 - 100 -
    // 1334 = 100, so pixel row 100 becomes row 0.
    Viewport vp = FitReference(w, h);
    // The viewport counts from the bottom; window pixels from the top.
    return Vector2(px.x - float(vp.x), px.y - float(h - vp.y - vp.height));
}

Vector2 WindowPixelToReference(Vector2 px, int w, int h) {
    Viewport vp = FitReference(w, h);
    // A viewport without size would make the scale below zero and divide by it.
    if (vp.width < 1 || vp.height < 1) return Vector2(0, 0);
    Vector2 in = WindowToViewportPixels(px, w, h);
    // One scale serves both axes because the fit keeps the reference's proportions. With a 375 ×
    // 667 viewport s is 0.5, so its top middle (187.5, 0) becomes (375, 1334).
    float s = float(vp.width) / 750.0f;
    return Vector2(in.x / s, (float(vp.height) - in.y) / s);
}

// Looks at the environment only; opening a window can still fail after this says yes.
bool Window::DisplayAvailable() {
    return EnvSet("SDL_VIDEODRIVER") || EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

Window* Window::Get() {
    return Current();
}

// With a window already open this succeeds and ignores the options. Every failure undoes the steps
// before it in reverse order and leaves Current null, so a later call can start afresh.
bool Window::Open(const WindowOptions& options, std::string& error) {
    if (Current()) return true;
    if (!DisplayAvailable()) {
        error = "no display";
        return false;
    }
    DriverCalls driver;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers come as fingers, not also as a mouse
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display (") + SDL_GetError() + ")";
        return false;
    }
    std::string driverName = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    bool offscreen = driverName == "offscreen" || driverName == "dummy";
    // An off-screen driver is accepted only if SDL_VIDEODRIVER names that very driver, as a test
    // run would do.
    if (offscreen && !(asked && driverName == asked)) {
        // SDL fell back to drawing nowhere: as good as no display.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display";
        return false;
    }

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the 3D view has its own depth, in its own target

    int w = options.width, h = options.height;
    // Both sizes must be positive; one given alone is replaced along with the other.
    if (w <= 0 || h <= 0) {
        // Portrait, as tall as the display comfortably allows; the reference itself when offscreen.
        w = 750, h = 1334;
        SDL_Rect usable;
        if (!offscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 100) {
            // A usable height of 1000 gives 900, and a width of 900 * 750 / 1334 = 505.
            // Multiplying first matters: in whole numbers 900 / 1334 would be 0.
            h = std::min(1334, int(float(usable.h) * 0.9f));
            w = h * 750 / 1334;
        }
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* sw = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!sw) {
        error = std::string("no window (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(sw);
    if (!ctx) {
        error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
        SDL_DestroyWindow(sw);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_MakeCurrent(sw, ctx);
    // Init needs the context to be current, and it fills in error itself.
    if (!Renderer::Get().Init(error)) {
        SDL_GL_DeleteContext(ctx);
        SDL_DestroyWindow(sw);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }

    // Made only once everything that can fail has succeeded, so no half-built window is ever
    // published.
    auto* win = new Window();
    win->window_ = sw;
    win->context_ = ctx;
    win->fullscreen_ = options.fullscreen;
    win->pauseOnFocusLoss_ = options.pauseOnFocusLoss;
    Current() = win;
    QualitySettings::SetVSyncCount(1);  // a window syncs to the display unless the settings say otherwise
    // swapInterval_ starts at -2, which matches neither 0 nor 1, so this first call always reaches
    // SDL.
    win->ApplySwapInterval();
    win->UpdateSize();
    ScreenControl::ApplyToWindow();
    win->Install();
    LogInfo("window {}x{} on {} ({})", win->drawableW_, win->drawableH_, driverName,
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

// Does nothing without a window. The service is removed first so the engine no longer calls it,
// and the renderer shuts down while its context still exists.
void Window::Close() {
    Window* w = Current();
    if (!w) return;
    DriverCalls driver;
    Engine::Get().RemoveService(w);
    if (w->paused_) w->FocusChanged(true);
    Renderer::Get().Shutdown();
    SDL_GL_DeleteContext(SDL_GLContext(w->context_));
    SDL_DestroyWindow(static_cast<SDL_Window*>(w->window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Current() = nullptr;
    delete w;
    // Without a window the game's screen is the plain reference size again.
    Screen::SetSize(750, 1334);
}

void Window::Install() {
    const auto& s = Engine::Get().services();
    // Added only when absent, since a second entry would render the window twice in a frame.
    if (std::find(s.begin(), s.end(), this) == s.end()) Engine::Get().AddService(this);
}

// Called for each drawn frame, so a changed setting is picked up without a reopen. Any count above
// 1 is treated as 1.
void Window::ApplySwapInterval() {
    int want = QualitySettings::vSyncCount > 0 ? 1 : 0;
    if (want == swapInterval_) return;
    // Adaptive sync first where the driver has it; any failure just leaves the old interval.
    if (want == 1 && SDL_GL_SetSwapInterval(-1) == 0) {
        swapInterval_ = want;
        return;
    }
    SDL_GL_SetSwapInterval(want);
    // Recorded even if SDL refused, so a driver without support is not asked again on each frame.
    swapInterval_ = want;
}

// The two sizes differ on high-density displays: events count in window units, drawing in drawable
// pixels. If the fitted viewport is empty, Screen keeps its last size.
void Window::UpdateSize() {
    auto* sw = static_cast<SDL_Window*>(window_);
    SDL_GetWindowSize(sw, &windowW_, &windowH_);
    SDL_GL_GetDrawableSize(sw, &drawableW_, &drawableH_);
    Viewport vp = viewport();
    // The game's screen is the fitted reference, not the window with its bars.
    if (vp.width > 0 && vp.height > 0) Screen::SetSize(vp.width, vp.height);
}

void Window::Resize(int w, int h) {
    SDL_SetWindowSize(static_cast<SDL_Window*>(window_), std::max(1, w), std::max(1, h));
    // Handles the resize events now instead of after the next frame. The size is then read once
    // more in case none had arrived.
    PumpEvents();
    UpdateSize();
}

void Window::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) !=
        0) {
        // fullscreen_ keeps its value on failure, so the next toggle still starts from the real
        // state.
        LogWarn("fullscreen not changed: {}", SDL_GetError());
        return;
    }
    fullscreen_ = on;
    UpdateSize();
}

// Focus and minimising are two reasons for one pause, which ends only when both are gone. The
// scale is saved just on entering it: at 1.5, losing focus saves 1.5 and sets 0, and minimising
// after that changes nothing, so the 0 is never saved over the 1.5.
void Window::FocusChanged(bool focused) {
    focused_ = focused;
    bool away = !focused_ || minimised_;
    if (away && !paused_ && pauseOnFocusLoss_) {
        paused_ = true;
        scaleBeforePause_ = Time::timeScale;
        Time::timeScale = 0;
    } else if (!away && paused_) {
        paused_ = false;
        // The game may have set its own scale meanwhile; only our pause is undone.
        if (Time::timeScale == 0) Time::timeScale = scaleBeforePause_;
    }
}

Vector2 Window::ToViewport(float x, float y) const {
    // A drawable 1500 wide behind a window 750 wide gives 2, so a click at x 100 is drawable pixel
    // 200. A window size of 0 falls back to 1 to avoid dividing by it.
    float sx = windowW_ > 0 ? float(drawableW_) / float(windowW_) : 1;
    float sy = windowH_ > 0 ? float(drawableH_) / float(windowH_) : 1;
    return WindowToViewportPixels(Vector2(x * sx, y * sy), drawableW_, drawableH_);
}

void Window::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        HandleEvent(&e);
}

// Takes a void pointer so the header needs no SDL types.
void Window::HandleEvent(const void* raw) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    UpdateSize();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    FocusChanged(false);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    FocusChanged(true);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimised_ = true;
                    // Focus itself has not changed; passing the known value makes the pause be
                    // judged again with the new minimised_.
                    FocusChanged(focused_);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimised_ = false;
                    FocusChanged(focused_);
                    UpdateSize();
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            SDL_Keycode k = e.key.keysym.sym;
            bool down = e.type == SDL_KEYDOWN;
            // Shortcuts are taken before Input, so the game gets no key-down for them. Skipping
            // repeats keeps a held F11 from flipping back and forth.
            if (down && !e.key.repeat) {
                if (k == SDLK_F11 ||
                    ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))) {
                    SetFullscreen(!fullscreen_);
                    break;
                }
                if (k == SDLK_F12) {
                    screenshotPending_ = true;
                    break;
                }
            }
            // A held key reaches the game as one press, not as a stream of them.
            if (e.key.repeat) break;
            const char* name = SDL_GetKeyName(k);
            if (!name || !*name) break;
            if (down)
                Input::KeyDown(name);
            else
                Input::KeyUp(name);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // The mouse is pointer 0. Events SDL makes up from touches are dropped, because the
            // finger events already report them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                Input::WindowPointerDown(0, ToViewport(float(e.button.x), float(e.button.y)));
            else
                Input::WindowPointerUp(0, ToViewport(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            Input::WindowPointerMove(0, ToViewport(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The device id goes into the key as well, since finger ids may repeat from one touch
            // device to another.
            long long key = (static_cast<long long>(e.tfinger.touchId) << 20) ^
                            static_cast<long long>(e.tfinger.fingerId);
            auto it = fingers_.find(key);
            if (e.type == SDL_FINGERDOWN && it == fingers_.end()) {
                // Finds the lowest pointer id not in use, from 1 because 0 is the mouse. With 1
                // and 3 held, 1 is taken and 2 is free, so the new finger becomes 2; a lifted
                // finger's id is used again.
                int id = 1;
                for (bool taken = true; taken; ++id) {
                    taken = false;
                    for (auto& [k, v] : fingers_)
                        taken = taken || v == id;
                    if (!taken) break;
                }
                it = fingers_.emplace(key, id).first;
            }
            // A move or release of a finger whose press was not seen has no pointer id and is
            // ignored.
            if (it == fingers_.end()) break;
            // SDL gives finger positions as fractions from 0 to 1, so they are scaled to window
            // units first.
            Vector2 p = ToViewport(e.tfinger.x * float(windowW_), e.tfinger.y * float(windowH_));
            if (e.type == SDL_FINGERDOWN)
                Input::WindowPointerDown(it->second, p);
            else if (e.type == SDL_FINGERMOTION)
                Input::WindowPointerMove(it->second, p);
            else {
                // The id is read from the entry, so the release must be sent before the entry is
                // erased.
                Input::WindowPointerUp(it->second, p);
                fingers_.erase(it);
            }
            break;
        }
        default:
            break;
    }
}

void Window::Render() {
    if (!minimised_) {
        DriverCalls driver;
        ApplySwapInterval();
        Renderer::Get().DrawFrame(drawableW_, drawableH_);
        // Handled before the swap, because the back buffer's content is undefined after it. The
        // flag is cleared first, so a failed save is not tried again.
        if (screenshotPending_) {
            screenshotPending_ = false;
            std::string error, path = NewScreenshotPath();
            if (!SaveScreenshot(path, error)) LogWarn("screenshot not saved: {}", error);
        }
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
        ++presented_;
    }
    // Runs while minimised too; otherwise the event that restores the window would never be read.
    PumpEvents();
}

// Draws a frame of its own and reads it without presenting, so the player does not see it and the
// presented count stays. w and h are set even when reading fails.
bool Window::Capture(std::vector<unsigned char>& rgba, int& w, int& h) {
    DriverCalls driver;
    w = drawableW_;
    h = drawableH_;
    Renderer::Get().DrawFrame(w, h);
    return Renderer::Get().ReadPixels(w, h, rgba);
}

}  // namespace lanehop
