// The game as it is seen: the real program in an offscreen window (EGL, no X server) plays a fixed
// script with a fixed seed and takes screenshots that must match the stored ones in tests/golden;
// and under xvfb-run a real X window is tapped, dragged and played by the bot to the clear.
//
// When the look changes on purpose: LANEHOP_UPDATE_GOLDEN=1 ctest -R "e2e|Screen" rewrites them.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Screenshot.h"

namespace lanehop {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(LANEHOP_SOURCE_DIR) / "tests" / "golden";

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command in dir, its standard output and error caught in files there.
Outcome Shell(const fs::path& dir, const std::string& command) {
    std::string line = "cd '" + dir.string() + "' && " + command + " >out.txt 2>err.txt";
    Outcome r;
    int raw = std::system(line.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(dir / "out.txt");
    r.err = Slurp(dir / "err.txt");
    return r;
}

fs::path FreshDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("lanehop_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string Game(const std::string& script) {
    return std::string("'") + LANEHOP_BINARY + "' --memory-store --seed 1 --log-level info --script '" +
           (kGolden / script).string() + "'";
}

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
};

bool Load(const fs::path& p, Picture& out) {
    int n = 0;
    unsigned char* data = stbi_load(p.string().c_str(), &out.w, &out.h, &n, 4);
    if (!data) return false;
    out.rgba.assign(data, data + std::size_t(out.w) * std::size_t(out.h) * 4);
    stbi_image_free(data);
    return true;
}

// Half the size, each pixel the mean of four: the stored pictures stay small, and a one-pixel
// wobble of an edge does not count.
Picture Half(const Picture& p) {
    Picture h;
    h.w = p.w / 2;
    h.h = p.h / 2;
    h.rgba.resize(std::size_t(h.w) * std::size_t(h.h) * 4);
    for (int y = 0; y < h.h; ++y)
        for (int x = 0; x < h.w; ++x)
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int dx, int dy) {
                    return int(
                        p.rgba[(std::size_t(2 * y + dy) * std::size_t(p.w) + std::size_t(2 * x + dx)) * 4 +
                               std::size_t(c)]);
                };
                h.rgba[(std::size_t(y) * std::size_t(h.w) + std::size_t(x)) * 4 + std::size_t(c)] =
                    (unsigned char)((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
            }
    return h;
}

// Pixels whose colour moved by more than `tolerance` in some channel.
long Differing(const Picture& a, const Picture& b, int tolerance, Picture& marks) {
    marks = a;
    long n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        int d = 0;
        for (std::size_t c = 0; c < 3; ++c)
            d = std::max(d, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        bool off = d > tolerance;
        n += off ? 1 : 0;
        marks.rgba[i] = off ? 255 : a.rgba[i] / 3;
        marks.rgba[i + 1] = marks.rgba[i + 2] = off ? 0 : a.rgba[i + 1] / 3;
    }
    return n;
}

bool Updating() {
    const char* u = std::getenv("LANEHOP_UPDATE_GOLDEN");
    return u && std::string(u) == "1";
}

TEST(ScreenTest, BattlesMatchTheStoredScreenshots) {
    fs::path dir = FreshDir("golden");
    Outcome r = Shell(dir, "SDL_VIDEODRIVER=offscreen " + Game("battles.txt"));
    if (r.err.find("running headless") != std::string::npos)
        GTEST_SKIP() << "no offscreen OpenGL 3.3 here: " << r.err.substr(0, r.err.find('\n'));
    ASSERT_EQ(r.status, 0) << r.err;

    const char* shots[] = {"standby", "wave", "clear", "boss", "gameover"};
    for (const char* name : shots) {
        SCOPED_TRACE(name);
        Picture full;
        ASSERT_TRUE(Load(dir / (std::string(name) + ".png"), full)) << "no screenshot " << name;
        ASSERT_EQ(full.w, 750);
        ASSERT_EQ(full.h, 1334);
        Picture now = Half(full);
        fs::path stored = kGolden / (std::string(name) + ".png");
        if (Updating()) {
            std::string error;
            ASSERT_TRUE(WritePng(stored.string(), now.w, now.h, now.rgba, error)) << error;
            continue;
        }
        Picture want;
        ASSERT_TRUE(Load(stored, want)) << "no stored " << stored << " (LANEHOP_UPDATE_GOLDEN=1 makes it)";
        ASSERT_EQ(want.w, now.w);
        ASSERT_EQ(want.h, now.h);
        Picture marks;
        long off = Differing(now, want, 24, marks);
        // A few stray pixels (a glyph's edge, a spark) may move; a changed picture moves thousands.
        if (off > long(now.w) * now.h / 500) {
            std::string error;
            fs::path diff = dir / (std::string(name) + "-diff.png");
            WritePng(diff.string(), marks.w, marks.h, marks.rgba, error);
            ADD_FAILURE() << off << " pixels differ from " << stored << "; in red in " << diff
                          << " (the new picture is " << dir / (std::string(name) + ".png") << ")";
        }
    }
}

// Where no window can be had the game says why in one line and plays the script headless.
TEST(ScreenTest, NoWindowFallsBackToHeadlessWithOneLine) {
    struct Case {
        const char* what;
        const char* env;
        const char* says;
    };
    const Case cases[] = {
        {"no display", "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY",
         "lanehop: no display; running headless"},
        // The driver offers no 3.3 core context.
        {"old OpenGL", "env SDL_VIDEODRIVER=offscreen MESA_GL_VERSION_OVERRIDE=3.0", "OpenGL 3.3"},
    };
    fs::path dir = FreshDir("fallback");
    std::ofstream(dir / "s.txt") << "frames 2\ndump settings\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome r = Shell(dir, std::string(c.env) + " '" + LANEHOP_BINARY +
                                   "' --memory-store --seed 1 --log-level warn --script s.txt");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("running headless"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line, no more:\n" << r.err;
        EXPECT_EQ(r.out, "{}\n");
    }
}

TEST(ScreenTest, RealWindowUnderXvfbPlaysToTheClear) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is missing (scripts/setup installs it): no X server to open a window on";
    fs::path dir = FreshDir("xvfb");
    // Without SDL_VIDEODRIVER the window goes to the X server xvfb-run starts.
    Outcome r = Shell(dir, "env -u SDL_VIDEODRIVER xvfb-run -a " + Game("window.txt") + " --autoplay");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("running headless"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" on x11 "), std::string::npos) << "the window was not an X one:\n" << r.err;
    EXPECT_NE(r.out.find("\"nowStep\":6,"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace lanehop
