// app/WindowLoop.h — playing in a window: frames of real time, drawn and presented, until the window
// closes; or a console script run frame by frame in the window, for tests that want pictures.
#pragma once
#include <string>

#include "app/Game.h"

namespace lanehop {

// Opens the window; false with the one-line reason when the game must run headless instead.
bool OpenGameWindow(const Options& o, std::string& why);
// Runs the opened window: the script when there is one (then returns its status), else real-time
// frames until the player closes the window. Closes the window at the end.
int RunWindowed(const Options& o);

}  // namespace lanehop
