// platform/Screenshot.h — screen capture to PNG: the `screenshot PATH` console command and the F12 key.
#pragma once
#include <string>
#include <vector>

namespace lanehop {

// Writes RGBA rows (top row first) as a PNG; false with a reason.
bool WritePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba,
              std::string& error);
// A new file name in $XDG_PICTURES_DIR, else ~/Pictures (made when missing), else the working folder.
std::string NewScreenshotPath();
// Captures the window into a PNG at path; false with a reason (no window, cannot write).
bool SaveScreenshot(const std::string& path, std::string& error);
// Adds `screenshot PATH` to the console. Idempotent.
void RegisterScreenshotCommand();

}  // namespace lanehop
