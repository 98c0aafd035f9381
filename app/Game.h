// app/Game.h — the program around the engine: options, start-up and the run loop.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace lanehop {

struct Options {
    bool headless = false;
    std::string storePath;  // empty: the user's data folder
    bool memoryStore = false;
    std::optional<std::uint64_t> seed;
    std::string scene = "Home";
    std::string script;  // file, "-" for standard input, empty for none
    bool autoplay = false;
    double frameDt = 1.0 / 60.0;
    std::string logLevel = "info";
    bool saveHook = false;  // --save-hook: crash tests may slow and trace saves (app/SaveHook.h)
    bool noAds = false;     // --ads none
    bool frameDtGiven = false;
    // --balance: the balance report instead of a game.
    bool balance = false;
    int balanceRuns = 3;
    int balanceJobs = 0;  // 0: one per core
    int firstArea = 0, lastArea = 99;
    int firstDifficulty = 0, lastDifficulty = 3;
    std::string balanceCsv;
};

// Parses the command line. Returns -1 to go on, or the exit status (0 for --help/--version, 2 for
// a bad option, with CLI11's message).
int ParseOptions(int argc, char** argv, Options& out);

// Registers scenes, templates, operations and console commands. Safe to call again after Engine::Reset.
void SetUpGame();

int RunGame(const Options& options);

}  // namespace lanehop
