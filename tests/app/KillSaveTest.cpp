// Saving a clear survives a kill: the real program is killed with SIGKILL at random moments while it
// stores a battle's picked-up items and the clear's rewards. Every store it leaves behind must hold
// all of them or none, open cleanly, and start the game.
//
// The kills are placed by the program's save hook (--save-hook, console "save-hook MS"): it reports
// each step of a transaction on standard error and waits a little after each write, so a kill can be
// aimed between any two writes; a share of the trials runs at full speed and a share is killed at any
// moment of the run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/StoredSettings.h"

extern char** environ;

namespace lanehop {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr std::uint64_t kDefaultKillSeed = 20240611;  // LANEHOP_KILL_SEED replaces it
constexpr int kTrials = 60;
constexpr int kPauseMs = 15;  // the hook's wait after each write of the save, in the aimed trials
constexpr int kLanes = 2;     // trials run two at a time

// A new game's first battle on seed 3: five enemies shot down, each dropping an item (drop chance
// raised to 100 %), rarity 0 sold automatically, so the save both sells and stores. She rides on to
// the clear panel; landing on it starts the pose, which ends in the clear's rewards. The settings are
// printed before the save and after it.
std::string BattleScript(int pauseMs) {
    return R"(call GetState.GameDataInstance
set AutoItemSellRearty int 0
scene Game
until-step GAMESTANDBY 5
global abirty[3] 100
global nextStep 2
until-step WAVEREDY 1
until-step GAME 2
seconds 2.1
call EnemyScript.Dodead
seconds 2.1
call EnemyScript.Dodead
until-step WAVEEND 1
until-step GAME 2
seconds 2.1
call EnemyScript.Dodead
seconds 2.1
call EnemyScript.Dodead
seconds 2.1
call EnemyScript.Dodead
until-step GAMECLEAR 2
call GetState.getMaterialDataList
dump settings
save-hook )" +
           std::to_string(pauseMs) +
           R"(
seconds 8
dump settings
seconds 3
)";
}
constexpr int kBattleSeed = 3;

// The game started again on what a kill left: the settings it reads, then the home screen.
constexpr const char* kStartScript = "dump settings\nscene Main\nframes 10\n";

std::uint64_t KillSeed() {
    if (const char* s = std::getenv("LANEHOP_KILL_SEED"); s && *s) return std::strtoull(s, nullptr, 10);
    return kDefaultKillSeed;
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The JSON lines a run printed, in order.
std::vector<Json> JsonLines(const std::string& text) {
    std::vector<Json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || (line[0] != '{' && line[0] != '[')) continue;
        Json j = Json::parse(line, nullptr, false);
        if (!j.is_discarded()) out.push_back(std::move(j));
    }
    return out;
}

std::vector<Json> Objects(const std::string& text) {
    std::vector<Json> all = JsonLines(text), out;
    for (Json& j : all)
        if (j.is_object()) out.push_back(std::move(j));
    return out;
}

// One run of the real program; its standard output goes to a file, its standard error to a pipe that
// the test reads for the hook's lines.
struct Child {
    pid_t pid = -1;
    int err = -1;
    std::string errText;
    Clock::time_point started;
    int status = 0;
};

bool Start(Child& c, const std::vector<std::string>& args, const fs::path& outFile) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<std::string> all{LANEHOP_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    c.started = Clock::now();
    int rc = posix_spawn(&c.pid, LANEHOP_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        c.pid = -1;
        return false;
    }
    c.err = fds[0];
    return true;
}

enum class Read { kFound, kClosed, kTimedOut };

// Reads standard error until `needle` is in it, the pipe closes (the program is gone) or the deadline
// passes; an empty needle reads to the end.
Read ReadUntil(Child& c, const std::string& needle, Clock::time_point deadline) {
    char buf[4096];
    while (needle.empty() || c.errText.find(needle) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Read::kTimedOut;
        pollfd p{c.err, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) continue;
        ssize_t n = read(c.err, buf, sizeof buf);
        if (n <= 0)
            return !needle.empty() && c.errText.find(needle) != std::string::npos ? Read::kFound
                                                                                  : Read::kClosed;
        c.errText.append(buf, std::size_t(n));
    }
    return Read::kFound;
}

bool Await(Child& c, const std::string& needle, Clock::time_point deadline) {
    return ReadUntil(c, needle, deadline) == Read::kFound;
}

// Ends the run (with SIGKILL when kill is set, or when it does not end within a minute) and reads
// what it wrote before it went.
void Finish(Child& c, bool kill) {
    if (c.pid <= 0) return;
    if (kill) ::kill(c.pid, SIGKILL);
    if (ReadUntil(c, "", Clock::now() + std::chrono::seconds(60)) == Read::kTimedOut) {
        c.errText += "\n(no end within a minute: killed)";
        ::kill(c.pid, SIGKILL);
    }
    waitpid(c.pid, &c.status, 0);
    close(c.err);
    c.pid = -1;
}

bool Killed(const Child& c) {
    return WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGKILL;
}

std::vector<std::string> BattleArgs(const fs::path& store, const fs::path& script) {
    return {"--headless",  "--store", store.string(), "--seed",   std::to_string(kBattleSeed),
            "--log-level", "warn",    "--save-hook",  "--script", script.string()};
}

// The stored settings as the program's "dump settings" prints them, read through our own store.
Json StoreSettings(const fs::path& db) {
    std::unique_ptr<SettingsStore> store = OpenSqliteStore(db.string());
    if (!store) return nullptr;
    Json o = Json::object();
    for (auto& [key, value] : store->All())
        std::visit([&](auto& v) { o[key] = v; }, value);
    return Json::parse(o.dump());
}

// key → value after the save, or null where the save deletes the key.
Json Changes(const Json& before, const Json& after) {
    Json d = Json::object();
    for (auto& [k, v] : after.items())
        if (!before.contains(k) || before[k] != v) d[k] = v;
    for (auto& [k, v] : before.items())
        if (!after.contains(k)) d[k] = nullptr;
    return d;
}

// The keys the first transaction after the hook was armed wrote: the clear's. The result window
// that comes up after it stores its own values in transactions of their own.
std::set<std::string> ClearSaveKeys(const std::string& err, int& writes) {
    std::set<std::string> keys;
    writes = 0;
    const std::size_t begin = err.find("save-hook: begin");
    const std::size_t end = err.find("save-hook: committed", begin);
    if (begin == std::string::npos || end == std::string::npos) return keys;
    std::istringstream in(err.substr(begin, end - begin));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string hook, write, n, key;
        if (words >> hook >> write >> n >> key && write == "write") {
            keys.insert(key);
            ++writes;
        }
    }
    return keys;
}

// changes split into the keys of the clear's save and the rest.
void SplitChanges(const Json& changes, const std::set<std::string>& clearKeys, Json& clear, Json& later) {
    clear = Json::object();
    later = Json::object();
    for (auto& [k, v] : changes.items())
        (clearKeys.count(k) ? clear : later)[k] = v;
}

Json Without(Json state, const Json& keys) {
    for (auto& [k, v] : keys.items())
        state.erase(k);
    return state;
}

Json Apply(Json state, const Json& changes) {
    for (auto& [k, v] : changes.items()) {
        if (v.is_null())
            state.erase(k);
        else
            state[k] = v;
    }
    return state;
}

// How far the save had got when the run ended, by the hook's lines.
enum class Moment { kBefore, kDuring, kCommitting, kAfter };
const char* MomentName(Moment m) {
    switch (m) {
        case Moment::kBefore:
            return "before the save";
        case Moment::kDuring:
            return "between writes";
        case Moment::kCommitting:
            return "inside the commit";
        case Moment::kAfter:
            return "after the commit";
    }
    return "?";
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

Moment MomentOf(const std::string& err) {
    if (err.find("save-hook: committed") != std::string::npos) return Moment::kAfter;
    if (err.find("save-hook: commit ") != std::string::npos) return Moment::kCommitting;
    if (err.find("save-hook: begin") != std::string::npos) return Moment::kDuring;
    return Moment::kBefore;
}

enum class Aim { kAnyMoment, kFullSpeed, kBetweenWrites };
const char* AimName(Aim a) {
    switch (a) {
        case Aim::kAnyMoment:
            return "killed at any moment of the run";
        case Aim::kFullSpeed:
            return "killed in a save at full speed";
        case Aim::kBetweenWrites:
            return "aimed at a step of a slowed save";
    }
    return "?";
}

struct Reference {
    Json before, after, changes;
    Json later;            // what the result window stores after the clear's save
    int writes = 0;        // writes in the save's transaction
    double toBeginMs = 0;  // from the start of a run to the save's begin
    double saveMs = 0;     // the paused save, begin to committed
    double fullSpeedSaveMs = 0;
    Json pickedUp;
};

struct Trial {
    int index = 0;
    Aim aim = Aim::kBetweenWrites;
    std::string plan;  // where the kill was aimed
    bool started = false, killed = false, reachedAim = true;
    Moment moment = Moment::kBefore;
    int writesSeen = 0;
    Json store;          // read through our store after the kill
    Json printedBefore;  // what the killed run printed just before the save, if it got there
    bool corruptMovedAside = false;
    int gameStatus = -1;  // the game started on a copy of the store
    Json gameSettings;
    std::string gameErr;
};

fs::path MakeTempDir() {
    std::string templ = (fs::temp_directory_path() / "lanehop-killsave-XXXXXX").string();
    if (!mkdtemp(templ.data())) return {};
    return templ;
}

void CopyStore(const fs::path& from, const fs::path& to) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path f = from.string() + suffix;
        std::error_code ec;
        if (fs::exists(f, ec))
            fs::copy_file(f, to.string() + suffix, fs::copy_options::overwrite_existing, ec);
    }
}

class KillSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitLog("error");
        dir_ = MakeTempDir();
        ASSERT_FALSE(dir_.empty());
        WriteFile(dir_ / "paused.txt", BattleScript(kPauseMs));
        WriteFile(dir_ / "fast.txt", BattleScript(0));
        WriteFile(dir_ / "start.txt", kStartScript);
    }
    void TearDown() override {
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(dir_, ec);
    }

    // A complete run, not killed: what the save changes and how long its parts take.
    void RunReference(const std::string& script, Reference& ref, bool paused) {
        fs::path run = dir_ / ("reference-" + script);
        fs::create_directories(run);
        Child c;
        ASSERT_TRUE(Start(c, BattleArgs(run / "s.db", dir_ / script), run / "out.txt"));
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        ASSERT_TRUE(Await(c, "save-hook: begin", deadline)) << c.errText;
        const auto begin = Clock::now();
        ASSERT_TRUE(Await(c, "save-hook: committed", deadline)) << c.errText;
        const auto committed = Clock::now();
        Finish(c, false);
        ASSERT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0) << c.errText;
        // The clear's transaction first, then the result window's own.
        EXPECT_GE(CountOf(c.errText, "save-hook: begin"), 1) << c.errText;
        EXPECT_EQ(CountOf(c.errText, "save-hook: rolled back"), 0) << c.errText;
        int writes = 0;
        const std::set<std::string> clearKeys = ClearSaveKeys(c.errText, writes);

        std::string out = ReadFile(run / "out.txt");
        std::vector<Json> dumps = Objects(out);
        ASSERT_EQ(dumps.size(), 2u) << out;
        Json clear, later;
        SplitChanges(Changes(dumps[0], dumps[1]), clearKeys, clear, later);
        if (!paused) {
            ref.fullSpeedSaveMs = Ms(committed - begin).count();
            EXPECT_EQ(clear, ref.changes) << "a run at full speed saved otherwise";
            return;
        }
        ref.before = dumps[0];
        ref.after = dumps[1];
        ref.changes = clear;
        ref.later = later;
        ref.writes = writes;
        ref.toBeginMs = Ms(begin - c.started).count();
        ref.saveMs = Ms(committed - begin).count();
        for (Json& j : JsonLines(out))
            if (j.is_array()) ref.pickedUp = j;
        // What the run printed after the save is what it left on disk.
        EXPECT_EQ(StoreSettings(run / "s.db"), ref.after);
    }

    Trial RunTrial(int index, const Reference& ref, std::uint64_t seed) {
        Trial t;
        t.index = index;
        std::mt19937_64 rng(seed + 0x9e3779b97f4a7c15ull * std::uint64_t(index + 1));
        const int kind = std::uniform_int_distribution<int>(0, 19)(rng);
        t.aim = kind < 2 ? Aim::kAnyMoment : kind < 5 ? Aim::kFullSpeed : Aim::kBetweenWrites;
        fs::path run = dir_ / ("trial-" + std::to_string(index));
        fs::create_directories(run / "game");
        const fs::path db = run / "s.db";

        Child c;
        t.started = Start(c, BattleArgs(db, dir_ / (t.aim == Aim::kFullSpeed ? "fast.txt" : "paused.txt")),
                          run / "out.txt");
        if (!t.started) return t;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        std::ostringstream plan;
        if (t.aim == Aim::kAnyMoment) {
            double ms = std::uniform_real_distribution<double>(0, ref.toBeginMs + ref.saveMs)(rng);
            plan << "any moment: " << int(ms) << " ms after the start";
            std::this_thread::sleep_until(c.started + std::chrono::microseconds(long(ms * 1000)));
        } else if (t.aim == Aim::kFullSpeed) {
            double ms = std::uniform_real_distribution<double>(0, 2 * ref.fullSpeedSaveMs)(rng);
            plan << "full speed: " << int(ms * 1000) << " us after the save began";
            t.reachedAim = Await(c, "save-hook: begin", deadline);
            std::this_thread::sleep_for(std::chrono::microseconds(long(ms * 1000)));
        } else {
            // Step 0 is the begin, step k the k-th write: the kill comes within the pause after it.
            // The last step is the commit, which has no pause: the kill follows it at once.
            const int step = std::uniform_int_distribution<int>(0, ref.writes + 1)(rng);
            const bool commit = step == ref.writes + 1;
            double ms = std::uniform_real_distribution<double>(0, commit ? 0.3 : kPauseMs)(rng);
            std::string marker = step == 0 ? "save-hook: begin"
                                 : commit  ? "save-hook: commit "
                                           : "save-hook: write " + std::to_string(step) + " ";
            plan << "aimed: " << int(ms * 1000) << " us after \"" << marker << "\"";
            t.reachedAim = Await(c, marker, deadline);
            std::this_thread::sleep_for(std::chrono::microseconds(long(ms * 1000)));
        }
        t.plan = plan.str();
        Finish(c, true);
        t.killed = Killed(c);
        t.moment = MomentOf(c.errText);
        t.writesSeen = CountOf(c.errText, "save-hook: write ");
        std::vector<Json> printed = Objects(ReadFile(run / "out.txt"));
        if (!printed.empty()) t.printedBefore = printed[0];

        // The game gets its own copy, so it recovers the journal the kill left itself.
        CopyStore(db, run / "game" / "s.db");
        t.store = StoreSettings(db);
        for (auto& e : fs::directory_iterator(run))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos)
                t.corruptMovedAside = true;

        Child game;
        if (Start(game,
                  {"--headless", "--store", (run / "game" / "s.db").string(), "--seed", "1", "--log-level",
                   "warn", "--script", (dir_ / "start.txt").string()},
                  run / "game" / "out.txt")) {
            Finish(game, false);
            t.gameStatus = WIFEXITED(game.status) ? WEXITSTATUS(game.status) : 128 + WTERMSIG(game.status);
            t.gameErr = game.errText;
            std::vector<Json> dumps = Objects(ReadFile(run / "game" / "out.txt"));
            if (!dumps.empty()) t.gameSettings = dumps[0];
        }
        return t;
    }

    fs::path dir_;
};

TEST_F(KillSaveTest, EveryKilledSaveLeavesAllOrNoneOfTheClear) {
    const std::uint64_t seed = KillSeed();
    std::cout << "kill moments from seed " << seed << " (LANEHOP_KILL_SEED=" << seed << " repeats them)\n";

    Reference ref;
    RunReference("paused.txt", ref, true);
    if (HasFatalFailure()) return;
    RunReference("fast.txt", ref, false);
    if (HasFatalFailure()) return;

    // The battle must give a save worth killing: items stored and sold, gems, progress keys.
    int itemKeys = 0;
    for (auto& [k, v] : ref.changes.items())
        if (k.rfind("ItemData", 0) == 0) ++itemKeys;
    int sold = 0;
    for (const Json& m : ref.pickedUp)
        if (m.value("rearty", -1) == 0 && m.value("ATK", 0) > -10000) ++sold;
    EXPECT_GE(itemKeys, 1) << "no picked-up item was stored; battle seed " << kBattleSeed
                           << " needs a change";
    EXPECT_GE(sold, 1) << "no picked-up item was sold; battle seed " << kBattleSeed << " needs a change";
    for (const char* key :
         {"Gem", "GetItemNumCount", "LastClearArea", "GiftMissonProgress0", "ClearStage_0_0"})
        EXPECT_TRUE(ref.changes.contains(key)) << key << " is not among the save's changes: " << ref.changes;
    std::cout << "the save: " << ref.pickedUp.size() << " items picked up (" << sold << " sold), "
              << ref.writes << " writes in one transaction, changes " << ref.changes << "\n"
              << "reference: save begins " << int(ref.toBeginMs) << " ms into the run; paused save "
              << int(ref.saveMs) << " ms; full-speed save " << ref.fullSpeedSaveMs << " ms\n";
    if (HasFailure()) return;

    std::vector<Trial> trials(kTrials);
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < kLanes; ++lane)
        lanes.emplace_back([&, lane] {
            for (int i = lane; i < kTrials; i += kLanes)
                trials[std::size_t(i)] = RunTrial(i, ref, seed);
        });
    for (std::thread& l : lanes)
        l.join();

    std::map<std::string, int> byMoment, byVerdict;
    std::map<std::string, std::map<std::string, int>> byAim;
    std::map<int, int> byWrites;  // kills between writes, by how many writes were done
    for (const Trial& t : trials) {
        SCOPED_TRACE("trial " + std::to_string(t.index) + " (" + t.plan + "), " + MomentName(t.moment) +
                     ", " + std::to_string(t.writesSeen) + " writes seen");
        ASSERT_TRUE(t.started) << "the program did not start";
        EXPECT_TRUE(t.reachedAim) << "the run never reached the aimed moment";
        EXPECT_TRUE(t.killed) << "the run ended before the kill";
        ASSERT_TRUE(t.store.is_object()) << "the store left by the kill does not open";
        EXPECT_FALSE(t.corruptMovedAside) << "the store left by the kill was found damaged";

        // Key by key against the clear's changes: each is at its new value (all) or not (none).
        bool all = true, none = true;
        for (auto& [k, v] : ref.changes.items()) {
            const bool has = t.store.contains(k), wasThere = ref.before.contains(k);
            if (!(v.is_null() ? !has : has && t.store[k] == v)) all = false;
            // Killed before the save, the store may be from before the new game: the key absent.
            if (has ? !(wasThere && t.store[k] == ref.before[k]) : wasThere && t.moment != Moment::kBefore)
                none = false;
        }
        EXPECT_TRUE(all != none) << "part of the clear was stored: " << t.store;
        // Once the save had begun, the rest of the store is exactly what the run had before it.
        if (t.moment != Moment::kBefore) {
            ASSERT_TRUE(t.printedBefore.is_object()) << "the run printed no settings before the save";
            const Json after = Apply(t.printedBefore, ref.changes);
            const Json store = Without(t.store, ref.later);
            EXPECT_TRUE(store == Without(t.printedBefore, ref.later) || store == Without(after, ref.later))
                << t.store;
        }
        if (t.moment == Moment::kBefore || t.moment == Moment::kDuring) {
            EXPECT_TRUE(none) << "changes showed before the commit";
        }
        if (t.moment == Moment::kAfter) {
            EXPECT_TRUE(all) << "a committed save was lost";
        }

        EXPECT_EQ(t.gameStatus, 0) << "the game did not start on the store: " << t.gameErr;
        EXPECT_EQ(t.gameSettings, t.store) << "the game read other settings than the store holds";
        EXPECT_EQ(t.gameErr.find("settings:"), std::string::npos) << t.gameErr;

        ++byMoment[MomentName(t.moment)];
        ++byAim[AimName(t.aim)][MomentName(t.moment)];
        ++byVerdict[all ? "all of it" : none ? "none of it" : "part of it"];
        if (t.moment == Moment::kDuring) ++byWrites[t.writesSeen];
    }

    std::cout << kTrials << " kills:";
    for (Moment m : {Moment::kBefore, Moment::kDuring, Moment::kCommitting, Moment::kAfter})
        std::cout << " " << MomentName(m) << " " << byMoment[MomentName(m)] << ";";
    for (auto& [aim, moments] : byAim) {
        std::cout << "\n  " << aim << ":";
        for (auto& [moment, n] : moments)
            std::cout << " " << moment << " " << n << ";";
    }
    std::cout << "\n  between writes, by writes done:";
    for (auto [writes, n] : byWrites)
        std::cout << " " << writes << ":" << n;
    std::cout << "\n  store afterwards:";
    for (auto& [verdict, n] : byVerdict)
        std::cout << " " << verdict << " " << n << ";";
    std::cout << std::endl;
    // The kills must land inside the save, or the test shows nothing.
    EXPECT_GE(byMoment[MomentName(Moment::kDuring)], kTrials / 4) << "too few kills landed inside the save";
    EXPECT_GE(byVerdict["all of it"], 1);
    EXPECT_GE(byVerdict["none of it"], 1);
}

}  // namespace
}  // namespace lanehop
