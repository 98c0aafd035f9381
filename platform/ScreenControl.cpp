/*
 * Keeps the wishes for display sleep and pointer lock in two globals and hands them to SDL once
 * its video subsystem is up.
 */
#include "platform/ScreenControl.h"

#include <SDL.h>

#include "platform/Log.h"

namespace lanehop {

namespace {
bool g_sleepAllowed = true;
bool g_cursorLocked = false;

bool HasVideo() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
}  // namespace

// The request is stored before the video check, so one made headless is kept for ApplyToWindow to
// replay.
void ScreenControl::SetSleepAllowed(bool allowed) {
    g_sleepAllowed = allowed;
    if (!HasVideo()) return;
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

bool ScreenControl::SleepAllowed() {
    return g_sleepAllowed;
}

void ScreenControl::SetCursorLocked(bool locked) {
    g_cursorLocked = locked;
    if (!HasVideo()) return;
    if (SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE) != 0)
        LogWarn("pointer lock not changed: {}", SDL_GetError());
}

bool ScreenControl::CursorLocked() {
    return g_cursorLocked;
}

void ScreenControl::ApplyToWindow() {
    SetSleepAllowed(g_sleepAllowed);
    SetCursorLocked(g_cursorLocked);
}

}  // namespace lanehop
