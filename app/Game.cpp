/*
 * Turns the command line into an Options value and carries one run from start-up to its exit
 * status. ParseOptions fills the options; RunGame then takes one of four paths: the balance
 * report, the window loop, a battle played by the bot, or a console script run headless. The last
 * three share one start-up order: log, window attempt, store, random seed, advert switch,
 * registrations, and only then the first scene. The report leaves before most of that.
 */
#include "app/Game.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <fstream>
#include <iostream>

#include "app/AutoPlay.h"
#include "app/Balance.h"
#include "app/Console.h"
#include "app/GameCommands.h"
#include "app/SaveHook.h"
#include "app/WindowLoop.h"
#include "core/CoreOperations.h"
#include "core/tables/Tables.h"
#include "platform/Adverts.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PlatformServices.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"
#include "scenes/Scenes.h"

namespace lanehop {

// CLI11 writes most values straight into o, so a field not named on the command line keeps its
// default from Options. Values that need a second step (the seed, the advert choice, the two
// ranges) go to locals and are copied once the parse has succeeded.
int ParseOptions(int argc, char** argv, Options& o) {
    CLI::App app{"Lanehop — hop from float unit to float unit on the beat and shoot the waves down."};
    app.set_version_flag("--version", std::string("lanehop ") + LANEHOP_VERSION);
    app.add_flag("--headless", o.headless, "no window, no audio device; frames of --frame-dt seconds");
    auto* store = app.add_option("--store", o.storePath, "file that keeps the stored settings");
    app.add_flag("--memory-store", o.memoryStore, "keep stored settings in memory only (tests)")
        ->excludes(store);
    std::uint64_t seed = 0;
    auto* seedOpt = app.add_option("--seed", seed, "seed of the shared random generator");
    app.add_option("--scene", o.scene, "first scene")
        ->check(CLI::IsMember({"Home", "Main", "Game", "Opning", "Ending"}));
    app.add_option("--script", o.script,
                   "automation console commands, one per line (FILE, or - for standard input)");
    app.add_flag("--autoplay", o.autoplay, "the bot plays the battles");
    auto* frameDt = app.add_option("--frame-dt", o.frameDt, "seconds of one headless frame")
                        ->check(CLI::Range(0.0001, 1.0));
    app.add_option("--log-level", o.logLevel, "trace, debug, info, warn, error or off")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
    std::string ads = "house";
    app.add_option("--ads", ads, "house: the game's own adverts; none: no advert is ever available")
        ->check(CLI::IsMember({"house", "none"}));
    // For crash tests only, so it is left out of --help; with --memory-store it has nothing to hook.
    app.add_flag("--save-hook", o.saveHook, "let the console command save-hook slow and trace saves")
        ->group("");
    auto* balance = app.add_flag("--balance", o.balance,
                                 "the bot plays every area, difficulty and boss battle with the "
                                 "equipment a player would have there, and tables the results");
    std::string areas = "0-99", difficulties = "0-3";
    app.add_option("--runs", o.balanceRuns, "battles per cell of the balance report")
        ->check(CLI::Range(1, 1000))
        ->needs(balance);
    app.add_option("--areas", areas, "areas of the balance report, A-B (0-99)")->needs(balance);
    app.add_option("--difficulties", difficulties, "difficulties of the balance report, A-B (0-3)")
        ->needs(balance);
    app.add_option("--jobs", o.balanceJobs, "worker processes of the balance report (default: one per core)")
        ->check(CLI::Range(1, 256))
        ->needs(balance);
    app.add_option("--csv", o.balanceCsv, "also write the balance table as CSV to this file")->needs(balance);
    // The help and version exceptions derive from ParseError, so they must be caught first;
    // otherwise --help would end with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the message and returns CLI11's own error code, which is dropped so that
        // a bad option ends with 2.
        app.exit(e);
        return 2;
    }
    // Copied only when the option was given: an empty o.seed means "no seed", which differs from
    // --seed 0.
    if (*seedOpt) o.seed = seed;
    o.noAds = ads == "none";
    // frameDt has a default, so its value cannot show whether the user chose it. RunGame needs to
    // know, because the report keeps its own frame length unless one was given.
    o.frameDtGiven = frameDt->count() > 0;
    if (o.balance) {
        std::string why;
        const int areaCount = GameData::AreaData.rows();
        // The highest area follows the table: 100 rows allow 0 to 99. The second range is read
        // only when the first is good, so why holds the reason for the first bad one.
        if (!ParseBalanceRange(areas, 0, areaCount - 1, o.firstArea, o.lastArea, why) ||
            !ParseBalanceRange(difficulties, 0, 3, o.firstDifficulty, o.lastDifficulty, why)) {
            std::cerr << "lanehop: --balance: " << why << std::endl;
            return 2;
        }
    }
    return -1;
}

void SetUpGame() {
    InstallPlatformServices();
    RegisterCoreOperations();
    RegisterScenes();
    Console::RegisterBuiltins();
    RegisterPlatformCommands();
    RegisterGameCommands();
    RegisterAutoPlayCommands();
    RegisterSaveHookCommands();
}

namespace {

// Memory wins over everything else. With the save hook, a file that cannot be opened falls through
// to the ordinary path below; no hooked store exists then, and the console command save-hook
// refuses to run.
void OpenStore(const Options& o) {
    if (o.memoryStore) {
        StoredSettings::Use(MakeMemoryStore());
        return;
    }
    const std::string path = o.storePath.empty() ? DefaultStorePath() : o.storePath;
    if (o.saveHook) {
        if (std::unique_ptr<SettingsStore> store = OpenSqliteStore(path)) {
            StoredSettings::Use(WrapWithSaveHook(std::move(store)));
            LogInfo("settings: stored in {}, through the save hook", path);
            return;
        }
    }
    StoredSettings::OpenFileOrMemory(path);
    if (StoredSettings::SavesOff()) LogWarn("saves are off for this run: progress will not be kept");
}

}  // namespace

int RunGame(const Options& options) {
    // A copy, because headless is switched on below when the window does not open, and the later
    // steps must see that.
    Options o = options;
    InitLog(o.logLevel);
    // The report never opens a window: its battles run in worker processes of their own.
    if (o.balance) {
        BalanceOptions b;
        b.runs = o.balanceRuns;
        b.jobs = o.balanceJobs;
        b.firstArea = o.firstArea;
        b.lastArea = o.lastArea;
        b.firstDifficulty = o.firstDifficulty;
        b.lastDifficulty = o.lastDifficulty;
        b.csvPath = o.balanceCsv;
        if (o.seed) b.seed = *o.seed;  // a fixed default, so the report repeats without one
        if (o.frameDtGiven) b.frameDt = o.frameDt;
        return RunBalance(b, std::cout, std::cerr);
    }
    std::string noWindow;
    if (!o.headless && !OpenGameWindow(o, noWindow)) {
        std::cerr << "lanehop: " << noWindow << "; running headless" << std::endl;
        o.headless = true;
    }
    OpenStore(o);
    std::uint64_t seed =
        o.seed ? *o.seed : std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    // Seeded before the registrations and the first scene, so numbers drawn while a scene loads
    // already follow the seed.
    Random::InitState(seed);
    Adverts::disabledForRun = o.noAds;
    SetUpGame();
    if (o.autoplay) AutoPlay::SetEnabled(true);
    // RunWindowed handles a script itself, so everything below is for headless runs.
    if (!o.headless) return RunWindowed(o);

    // Headless with nothing to run: the bot plays a battle of the stored area, so the command
    // shows what the game does instead of just ending.
    if (o.script.empty()) return RunAutoplayBattle(std::cout, o.frameDt);

    Engine& engine = Engine::Get();
    engine.LoadScene(o.scene);
    // One frame runs between loading the scene and the script's first line, as in RunWindowed, so
    // a script starts from the same point in both.
    engine.Frame(o.frameDt);

    Console console(std::cout, o.frameDt);
    if (o.script == "-") return console.RunScript(std::cin, "stdin");
    std::ifstream in(o.script);
    if (!in) {
        std::cerr << "lanehop: cannot read script " << o.script << std::endl;
        return 1;
    }
    return console.RunScript(in, o.script);
}

}  // namespace lanehop
