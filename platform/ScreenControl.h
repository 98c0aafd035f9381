// platform/ScreenControl.h — keeping the screen awake and locking the pointer to the window. They act
// on the window when there is one and only record the request headless, so game code calls them
// the same way everywhere.
#pragma once

namespace lanehop {

class ScreenControl {
public:
    // False keeps the display from sleeping or dimming while the game runs (battles, long dialogs).
    static void SetSleepAllowed(bool allowed);
    static bool SleepAllowed();
    // True hides the pointer and keeps it in the window (relative motion only).
    static void SetCursorLocked(bool locked);
    static bool CursorLocked();
    // Applies the recorded requests to a window made after they were set.
    static void ApplyToWindow();
};

}  // namespace lanehop
