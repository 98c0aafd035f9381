/*
 * Turns the window's pixels into a PNG. The console command hands its path to SaveScreenshot,
 * which captures into an RGBA buffer and passes that to WritePng; a failure travels back as false
 * with a text in error. NewScreenshotPath stands apart: it chooses a file name but writes no
 * picture.
 */
#include "platform/Screenshot.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/ConsoleCommands.h"
#include "platform/Log.h"
#include "platform/Window.h"

namespace lanehop {

bool WritePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba,
              std::string& error) {
    // Four bytes a pixel, so 2x2 needs at least 16. The sides are widened before multiplying, so a
    // large picture cannot overflow int.
    if (w < 1 || h < 1 || rgba.size() < std::size_t(w) * std::size_t(h) * 4) {
        error = "no picture to write";
        return false;
    }
    std::error_code ec;
    std::filesystem::path p(path);
    // ec is not looked at: if the folder cannot be made, the write below fails and reports it.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string NewScreenshotPath() {
    namespace fs = std::filesystem;
    fs::path dir;
    if (const char* x = std::getenv("XDG_PICTURES_DIR"); x && *x)
        dir = x;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = fs::path(home) / "Pictures";
    std::error_code ec;
    if (!dir.empty()) fs::create_directories(dir, ec);
    // Taken when neither variable is set, or when the folder could not be made.
    if (dir.empty() || ec) dir = ".";
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    fs::path p = dir / (std::string("lanehop-") + stamp + ".png");
    // The stamp stops at seconds, so another shot within the same second gets "-2", then "-3".
    for (int n = 2; fs::exists(p, ec); ++n)
        p = dir / (std::string("lanehop-") + stamp + "-" + std::to_string(n) + ".png");
    return p.string();
}

bool SaveScreenshot(const std::string& path, std::string& error) {
    Window* w = Window::Get();
    if (!w) {
        error =
            "screenshot needs a window (run without --headless; SDL_VIDEODRIVER=offscreen needs no X server)";
        return false;
    }
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
    if (!w->Capture(rgba, width, height)) {
        error = "the window could not be read back";
        return false;
    }
    if (!WritePng(path, width, height, rgba, error)) return false;
    LogInfo("screenshot {} ({}x{})", path, width, height);
    return true;
}

void RegisterScreenshotCommand() {
    ConsoleCommands::Add("screenshot", "screenshot PATH",
                         [](const std::vector<Json>& a, ConsoleContext& ctx) {
                             // The order matters: a[0] must exist before its type is tested, and
                             // be a string before it is read as one.
                             if (a.size() != 1 || !a[0].is_string() || a[0].get<std::string>().empty()) {
                                 ctx.error = "usage: screenshot PATH";
                                 return false;
                             }
                             return SaveScreenshot(a[0].get<std::string>(), ctx.error);
                         });
}

}  // namespace lanehop
