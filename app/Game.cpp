#include "app/Game.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <fstream>
#include <iostream>

#include "app/AutoPlay.h"
#include "app/Console.h"
#include "app/GameCommands.h"
#include "app/SaveHook.h"
#include "app/WindowLoop.h"
#include "core/CoreOperations.h"
#include "platform/Adverts.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PlatformServices.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"
#include "scenes/Scenes.h"

namespace lanehop {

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
    app.add_option("--frame-dt", o.frameDt, "seconds of one headless frame")->check(CLI::Range(0.0001, 1.0));
    app.add_option("--log-level", o.logLevel, "trace, debug, info, warn, error or off")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
    std::string ads = "house";
    app.add_option("--ads", ads, "house: the game's own adverts; none: no advert is ever available")
        ->check(CLI::IsMember({"house", "none"}));
    // For crash tests only, so it is left out of --help; with --memory-store it has nothing to hook.
    app.add_flag("--save-hook", o.saveHook, "let the console command save-hook slow and trace saves")
        ->group("");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    if (*seedOpt) o.seed = seed;
    o.noAds = ads == "none";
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
    Options o = options;
    InitLog(o.logLevel);
    std::string noWindow;
    if (!o.headless && !OpenGameWindow(o, noWindow)) {
        std::cerr << "lanehop: " << noWindow << "; running headless" << std::endl;
        o.headless = true;
    }
    OpenStore(o);
    std::uint64_t seed =
        o.seed ? *o.seed : std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    Random::InitState(seed);
    Adverts::disabledForRun = o.noAds;
    SetUpGame();
    if (o.autoplay) AutoPlay::SetEnabled(true);
    if (!o.headless) return RunWindowed(o);

    // Headless with nothing to run: the bot plays a battle of the stored area, so the command
    // shows what the game does instead of just ending.
    if (o.script.empty()) return RunAutoplayBattle(std::cout, o.frameDt);

    Engine& engine = Engine::Get();
    engine.LoadScene(o.scene);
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
