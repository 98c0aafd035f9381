// Stored settings on both stores: types, defaults, deletion, transactions, and files that go bad.
#include "platform/StoredSettings.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>

#include "platform/Log.h"

namespace lanehop {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each user, removed with the object. path is set only if mkdtemp
// succeeds.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the X characters, so it needs a buffer that can be
        // changed.
        std::string name = (fs::temp_directory_path() / "lanehop-settings-XXXXXX").string();
        if (mkdtemp(name.data())) path = name;
    }
    ~TempFolder() {
        std::error_code ec;
        // Folders get their owner rights back before the removal, since entries cannot be deleted
        // from a folder without write permission.
        for (auto& e : fs::recursive_directory_iterator(path, ec))
            if (e.is_directory(ec))
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// Everything logged while it lives.
class LogCapture {
public:
    // The logger and this object share the sink. The destructor must take it out of the logger
    // again, because the sink writes into text_, which ends with this object.
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(text_)) {
        detail::Logger().sinks().push_back(sink_);
    }
    ~LogCapture() {
        auto& sinks = detail::Logger().sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    std::string Text() const { return text_.str(); }

private:
    // Must stay above sink_: members are built in order, and the sink takes a reference to this
    // stream.
    std::ostringstream text_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

// Reads in binary so that bytes compare exactly, zeros included. A file that cannot be opened
// gives an empty string.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Lists databases that were put aside under the corrupt prefix. SQLite's -wal and -shm companions
// are left out, so that one moved database counts once.
std::vector<fs::path> MovedAside(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.starts_with("settings.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            out.push_back(e.path());
    }
    return out;
}

// Equal, floats bit for bit (NaN equals NaN).
bool Same(const StoredValue& a, const StoredValue& b) {
    // The held types must match first, so an int 0 is not the same as a float 0. It also means
    // std::get<float>(b) below cannot throw.
    if (a.index() != b.index()) return false;
    if (auto* f = std::get_if<float>(&a)) {
        float g = std::get<float>(b);
        // Comparing bits tells -0.0 from 0.0, which == would call equal. The NaN test comes
        // separately because NaN never equals itself and can have several bit patterns.
        return (std::isnan(*f) && std::isnan(g)) ||
               std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(g);
    }
    return a == b;
}

// Text for failure messages, cut to 40 bytes so that the 100000-character case does not flood the
// output.
std::string Show(const StoredValue& v) {
    return std::visit(
        [](auto& x) {
            std::ostringstream o;
            o << x;
            return o.str().substr(0, 40);
        },
        v);
}

// A store that will not open marks the test as failed but still gives back a memory store, so the
// test can run on without a null pointer.
std::unique_ptr<SettingsStore> OpenOrFail(const fs::path& p, int busyTimeoutMs = 2000) {
    auto store = OpenSqliteStore(p.string(), SqliteStoreOptions{busyTimeoutMs});
    EXPECT_NE(store, nullptr) << p;
    return store ? std::move(store) : MakeMemoryStore();
}

// A second connection to the file, as another program (or a second copy of the game) would hold it.
class RawDb {
public:
    explicit RawDb(const fs::path& p) { sqlite3_open(p.c_str(), &db_); }
    // Closing also rolls back a transaction left open and frees its lock, which the failed-write
    // test uses.
    ~RawDb() { sqlite3_close(db_); }
    // Gives back SQLite's result code, so that a caller can compare it with SQLITE_OK.
    int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    // The first column of the first row, or nothing if the statement does not compile or has no
    // row.
    std::optional<std::string> Text(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        std::optional<std::string> out;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // Comes after the text has been copied into out, because finalizing frees SQLite's own
        // buffer. Finalizing a null statement, as after a failed prepare, does nothing.
        sqlite3_finalize(s);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

enum class Kind { kMemory, kSqlite };

// Each test here runs once per store, so both must behave alike. Tests call Reopen before reading
// to make sure that values come from the file on the SQLite run.
class StoredSettingsStoreTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        if (GetParam() == Kind::kSqlite)
            StoredSettings::Use(OpenOrFail(file()));
        else
            StoredSettings::Use(MakeMemoryStore());
    }
    // Replaces the store before dir_ is destroyed, so the database is closed by the time its
    // folder is deleted.
    void TearDown() override { StoredSettings::Use(MakeMemoryStore()); }
    fs::path file() const { return dir_.path / "settings.db"; }
    // Closes and opens the file again; the memory store simply goes on.
    void Reopen() {
        if (GetParam() != Kind::kSqlite) return;
        // Lets go of the old file store first. Without this step the new one would be opened, as
        // the argument of Use, while the old one still had the file open.
        StoredSettings::Use(MakeMemoryStore());
        StoredSettings::Use(OpenOrFail(file()));
    }

private:
    TempFolder dir_;
};

TEST_P(StoredSettingsStoreTest, EachTypeReadsBackExactly) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string key;
        StoredValue value;
    };
    // The strings with a zero inside are given their length, 7 and 3, because a plain literal
    // would stop at the zero. The key and value full of quotes and SQL must come back as ordinary
    // text and leave the other entries alone.
    const Case cases[] = {
        {"Gem", 120},
        {"Zero", 0},
        {"Min", std::numeric_limits<std::int32_t>::min()},
        {"Max", std::numeric_limits<std::int32_t>::max()},
        {"SEVolume", 0.1f},
        {"NegZero", -0.0f},
        {"Tiny", std::numeric_limits<float>::denorm_min()},
        {"Big", std::numeric_limits<float>::max()},
        {"Lowest", std::numeric_limits<float>::lowest()},
        {"Inf", inf},
        {"NegInf", -inf},
        {"NaN", nan},
        {"Sound", std::string("On")},
        {"Empty", std::string()},
        {"ItemData12", std::string("3:1:2:0:250:0:0:0:12:-1:-1:-1:0:0:0:0:0:")},
        {"アイテム", std::string("日本語の<color=#ffcc00>テキスト</color>")},
        {std::string("nul\0key", 7), std::string("a\0b", 3)},
        {"it's\"; DROP TABLE settings; --", std::string("'); DELETE FROM settings; --\"")},
        {"Long", std::string(100000, 'x')},
        {"", 7},
    };
    for (const Case& c : cases)
        StoredSettings::Store().Set(c.key, c.value);
    Reopen();
    for (const Case& c : cases) {
        StoredValue got;
        ASSERT_TRUE(StoredSettings::Store().Get(c.key, got)) << "key " << c.key;
        EXPECT_TRUE(Same(got, c.value)) << "key " << c.key << ": " << Show(got) << " for " << Show(c.value);
    }
    // No key was lost or merged with another: one cut at its zero byte or taken as SQL would show
    // up here or in the loop above.
    EXPECT_EQ(StoredSettings::Store().All().size(), std::size(cases));
    EXPECT_EQ(StoredSettings::GetInt("Min", 5), std::numeric_limits<std::int32_t>::min());
    // Compares bits through the typed getter as well, since 0.1 has no exact float form and a
    // detour through decimal text could change it.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(StoredSettings::GetFloat("SEVolume", 5)),
              std::bit_cast<std::uint32_t>(0.1f));
    EXPECT_EQ(StoredSettings::GetString("it's\"; DROP TABLE settings; --"), "'); DELETE FROM settings; --\"");
}

TEST_P(StoredSettingsStoreTest, ReadingAnotherTypeOrAMissingKeyGivesTheDefault) {
    StoredSettings::SetInt("AnInt", 5);
    StoredSettings::SetFloat("AFloat", 2.5f);
    StoredSettings::SetString("AString", "5");
    Reopen();
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
    };
    // A value shows only under the type it was written with; the other getters return the default
    // they are passed. The string "5" does not read as the int 5, and 2.5 is not cut to 2.
    for (auto [key, asInt, asFloat, asString] :
         {Case{"AnInt", 5, -7.5f, "dflt"}, Case{"AFloat", -7, 2.5f, "dflt"}, Case{"AString", -7, -7.5f, "5"},
          Case{"Missing", -7, -7.5f, "dflt"}}) {
        EXPECT_EQ(StoredSettings::GetInt(key, -7), asInt) << key;
        EXPECT_EQ(StoredSettings::GetFloat(key, -7.5f), asFloat) << key;
        EXPECT_EQ(StoredSettings::GetString(key, "dflt"), asString) << key;
    }
    // A key written under a new type holds only the new one.
    StoredSettings::SetString("AnInt", "now a string");
    Reopen();
    EXPECT_EQ(StoredSettings::GetInt("AnInt", -7), -7);
    EXPECT_EQ(StoredSettings::GetString("AnInt"), "now a string");
}

TEST_P(StoredSettingsStoreTest, HasKeyDeleteKeyDeleteAll) {
    StoredSettings::SetInt("A", 1);
    StoredSettings::SetString("B", "b");
    StoredSettings::DeleteKey("A");
    // Deleting a key that is not there must pass quietly and leave the others as they are.
    StoredSettings::DeleteKey("NeverThere");
    Reopen();
    EXPECT_FALSE(StoredSettings::HasKey("A"));
    EXPECT_TRUE(StoredSettings::HasKey("B"));
    EXPECT_EQ(StoredSettings::GetInt("A", -1), -1);
    StoredSettings::DeleteAll();
    Reopen();
    EXPECT_FALSE(StoredSettings::HasKey("B"));
    EXPECT_TRUE(StoredSettings::Store().All().empty());
    StoredSettings::SetInt("A", 2);  // the store still works after being emptied
    Reopen();
    EXPECT_EQ(StoredSettings::GetInt("A"), 2);
}

// The keys go in out of order, and one is deleted, so neither insertion order nor a leftover entry
// can pass.
TEST_P(StoredSettingsStoreTest, AllGivesEveryKeyInSortedOrder) {
    StoredSettings::SetInt("ItemData10", 10);
    StoredSettings::SetString("Gem", "x");
    StoredSettings::SetFloat("ItemData2", 2.0f);
    StoredSettings::SetInt("ItemData1", 1);
    StoredSettings::DeleteKey("Gem");
    Reopen();
    std::vector<std::string> keys;
    for (auto& [key, value] : StoredSettings::Store().All())
        keys.push_back(key);
    // The order is that of text, not of numbers: ItemData10 comes before ItemData2 because '1'
    // sorts before '2'.
    EXPECT_EQ(keys, (std::vector<std::string>{"ItemData1", "ItemData10", "ItemData2"}));
    EXPECT_TRUE(Same(StoredSettings::Store().All().at("ItemData2"), 2.0f));
}

TEST_P(StoredSettingsStoreTest, ATransactionThatDoesNotFinishLeavesNothing) {
    // Covers the three kinds of change to undo: Gem is overwritten, ItemData0 is new and Old is
    // deleted.
    auto changeEverything = [] {
        StoredSettings::SetInt("Gem", 99);
        StoredSettings::SetString("ItemData0", "1:2:3:");
        StoredSettings::DeleteKey("Old");
        StoredSettings::SetInt("Gem", 98);  // a key changed twice goes back to its first value
    };
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"no commit",
         [&] {
             StoredSettings::Transaction tx;
             changeEverything();
         }},
        {"no commit, with delete all",
         [&] {
             StoredSettings::Transaction tx;
             changeEverything();
             StoredSettings::DeleteAll();
             StoredSettings::SetInt("New", 1);
         }},
        {"outer ends without commit after a committed nested one",
         [&] {
             StoredSettings::Transaction outer;
             {
                 StoredSettings::Transaction inner;
                 changeEverything();
                 // An inner commit is not final. When the outer transaction ends without its own,
                 // these changes go as well, along with Level set after them.
                 inner.Commit();
             }
             StoredSettings::SetInt("Level", 3);
         }},
        {"nested one ends without commit, outer commits",
         [&] {
             StoredSettings::Transaction outer;
             StoredSettings::SetInt("Level", 3);
             {
                 StoredSettings::Transaction inner;
                 changeEverything();
             }
             // The inner transaction ended without a commit, so this one keeps nothing either:
             // even Level, which the outer one set itself, must be gone.
             outer.Commit();
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from the same two entries, Gem at 10 and Old at "keep", whatever the
        // case before it left behind.
        StoredSettings::DeleteAll();
        StoredSettings::SetInt("Gem", 10);
        StoredSettings::SetString("Old", "keep");
        const auto before = StoredSettings::Store().All();
        c.run();
        // Checked twice: first in the running store, then after Reopen, which catches an undo that
        // reached the store's view but not the file.
        EXPECT_EQ(StoredSettings::Store().All(), before) << c.name;
        Reopen();
        EXPECT_EQ(StoredSettings::Store().All(), before) << c.name << ", after reopening";
    }
}

TEST_P(StoredSettingsStoreTest, ACommittedTransactionIsKept) {
    StoredSettings::SetString("Old", "gone");
    {
        StoredSettings::Transaction outer;
        StoredSettings::SetInt("Gem", 50);
        {
            StoredSettings::Transaction inner;
            StoredSettings::SetInt("Level", 3);
            StoredSettings::DeleteKey("Old");
            // Only the inner transaction ends here. The read of Level below happens while the
            // outer one is still open, and nothing is final until that commits too.
            inner.Commit();
        }
        EXPECT_EQ(StoredSettings::GetInt("Level"), 3) << "a transaction reads its own changes";
        outer.Commit();
    }
    {
        StoredSettings::Transaction next;  // a fresh outer transaction after the last one ended
        StoredSettings::SetInt("Gem", 51);
        next.Commit();
    }
    Reopen();
    EXPECT_EQ(StoredSettings::GetInt("Gem"), 51);
    EXPECT_EQ(StoredSettings::GetInt("Level"), 3);
    EXPECT_FALSE(StoredSettings::HasKey("Old"));
}

// The last argument names the runs Sqlite and Memory instead of by number.
INSTANTIATE_TEST_SUITE_P(StoredSettings, StoredSettingsStoreTest,
                         ::testing::Values(Kind::kMemory, Kind::kSqlite),
                         [](const auto& info) { return info.param == Kind::kSqlite ? "Sqlite" : "Memory"; });

// Tests on the file itself, where each test opens the store its own way. TearDown closes it before
// the folder goes, and dir must be declared above file, which is built from its path.
class StoredSettingsFileTest : public ::testing::Test {
protected:
    void TearDown() override { StoredSettings::Use(MakeMemoryStore()); }
    TempFolder dir;
    fs::path file = dir.path / "settings.db";
};

TEST_F(StoredSettingsFileTest, EverySetIsInTheFileWhenItReturnsATransactionAtCommit) {
    StoredSettings::Use(OpenOrFail(file));
    // A separate connection sees only what has been committed, so it shows what is really in the
    // file and not what the store remembers.
    RawDb other(file);
    StoredSettings::SetString("Sound", "Off");
    EXPECT_EQ(other.Text("SELECT value FROM settings WHERE key = 'Sound'"), "Off");
    {
        StoredSettings::Transaction tx;
        StoredSettings::SetString("Sound", "On");
        // Inside the transaction the store already holds "On", while the other connection still
        // reads "Off". In WAL mode, checked at the end, a reader is not held up by an open write.
        EXPECT_EQ(other.Text("SELECT value FROM settings WHERE key = 'Sound'"), "Off");
        tx.Commit();
    }
    EXPECT_EQ(other.Text("SELECT value FROM settings WHERE key = 'Sound'"), "On");
    EXPECT_EQ(other.Text("PRAGMA journal_mode"), "wal");
}

TEST_F(StoredSettingsFileTest, ADamagedFileIsMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    };
    const Case cases[] = {
        {"random bytes",
         [](const fs::path& p) {
             // The fixed seed gives the same 8192 bytes on each run, so a failure can be repeated.
             std::mt19937 rng(5);
             std::ofstream out(p, std::ios::binary);
             for (int i = 0; i < 8192; ++i)
                 out.put(char(rng()));
         }},
        {"database cut in half",
         [](const fs::path& p) {
             {
                 // The store lives in its own block because it has to be closed before the file is
                 // cut. 300 values of 200 characters make 60000 bytes before keys and overhead.
                 auto store = OpenOrFail(p);
                 for (int i = 0; i < 300; ++i)
                     store->Set("ItemData" + std::to_string(i), std::string(200, 'x'));
             }  // closing folds the journal into the file
             // With a journal left over, part of the data would be outside the file and the cut
             // might not damage what is read.
             ASSERT_FALSE(fs::exists(p.string() + "-wal"));
             // More than 65536 bytes, so the half that is kept still has the file header and many
             // pages. The damage is in the missing rest, unlike the random bytes, which fail from
             // the start.
             ASSERT_GT(fs::file_size(p), 16 * 4096u);
             fs::resize_file(p, fs::file_size(p) / 2);
         }},
        {"another program's database",
         [](const fs::path& p) {
             RawDb db(p);
             // This is a sound SQLite file, but its settings table has other columns. Being a
             // readable database is not enough for a file to be kept in place.
             db.Exec("CREATE TABLE settings(name TEXT, colour TEXT); INSERT INTO settings VALUES('a', 'b')");
         }},
    };
    for (const Case& c : cases) {
        // A folder for each case, so that the count of moved files below starts from none.
        TempFolder folder;
        fs::path p = folder.path / "settings.db";
        c.spoil(p);
        // Taken before the open, to compare with the moved file afterwards.
        const std::string before = ReadBytes(p);
        LogCapture log;
        StoredSettings::OpenFileOrMemory(p.string());
        EXPECT_FALSE(StoredSettings::SavesOff()) << c.name;
        EXPECT_TRUE(StoredSettings::Store().Persistent()) << c.name;
        auto moved = MovedAside(folder.path);
        ASSERT_EQ(moved.size(), 1u) << c.name;
        EXPECT_EQ(ReadBytes(moved[0]), before) << c.name << ": the player's bytes are kept";
        // The log has to name the new place, as the file is no longer where it was.
        EXPECT_NE(log.Text().find(moved[0].string()), std::string::npos) << c.name << ": " << log.Text();
        EXPECT_TRUE(StoredSettings::Store().All().empty()) << c.name;
        StoredSettings::SetInt("Gem", 5);
        // Closes the fresh file so that the next open reads it from disk. That second open must
        // find it sound: the count of moved files stays at one.
        StoredSettings::Use(MakeMemoryStore());
        StoredSettings::OpenFileOrMemory(p.string());
        EXPECT_EQ(StoredSettings::GetInt("Gem"), 5) << c.name << ": the fresh store keeps what it is given";
        EXPECT_EQ(MovedAside(folder.path).size(), 1u) << c.name << ": a sound file is left where it is";
        // Closes the database before folder is removed at the end of this pass.
        StoredSettings::Use(MakeMemoryStore());
    }
}

TEST_F(StoredSettingsFileTest, AnUnwritablePlaceTurnsSavesOffAndTheGameGoesOnInMemory) {
    { std::ofstream(dir.path / "file") << "not a folder"; }
    fs::create_directories(dir.path / "locked");
    // Read and search rights without write: the folder can be entered, but no file can be made in
    // it.
    fs::permissions(dir.path / "locked", fs::perms(0500));
    // Puts a folder at the very path where the database file should be.
    fs::create_directories(dir.path / "folder" / "settings.db");
    struct Case {
        fs::path path;
        bool onlyWithoutRoot;  // root writes through file modes
    };
    // Four ways to fail: a regular file stands where a parent folder is needed, /proc takes no new
    // folders, the path is itself a folder, or its folder is not writable.
    for (auto [path, onlyWithoutRoot] :
         {Case{dir.path / "file" / "lanehop" / "settings.db", false},
          Case{"/proc/lanehop/settings.db", false}, Case{dir.path / "folder" / "settings.db", false},
          Case{dir.path / "locked" / "settings.db", true}}) {
        if (onlyWithoutRoot && geteuid() == 0) continue;
        LogCapture log;
        StoredSettings::OpenFileOrMemory(path.string());
        EXPECT_TRUE(StoredSettings::SavesOff()) << path;
        EXPECT_FALSE(StoredSettings::Store().Persistent()) << path;
        EXPECT_NE(log.Text().find("saves are off"), std::string::npos) << path << ": " << log.Text();
        EXPECT_NE(log.Text().find(path.string()), std::string::npos) << path << ": " << log.Text();
        // Without a file, values can still be set and read back during the run.
        StoredSettings::SetInt("Gem", 3);
        EXPECT_EQ(StoredSettings::GetInt("Gem"), 3) << path;
    }
    // SavesOff is not a lasting state: the next open that works clears it.
    StoredSettings::OpenFileOrMemory(file.string());
    EXPECT_FALSE(StoredSettings::SavesOff()) << "a working file turns saves on again";
}

TEST_F(StoredSettingsFileTest, AFailedWriteIsReportedAndItsValueLastsForTheRun) {
    // The wait is 20 here instead of 2000, since several writes below meet a lock that is not
    // released while they wait.
    StoredSettings::Use(OpenOrFail(file, 20));
    StoredSettings::SetString("Old", "kept");
    StoredSettings::SetInt("Gem", 1);
    auto other = std::make_unique<RawDb>(file);
    // BEGIN IMMEDIATE takes the write lock at once, before anything is written. Reads by the store
    // still work, but its writes are refused as busy.
    ASSERT_EQ(other->Exec("BEGIN IMMEDIATE"), SQLITE_OK);  // holds the write lock
    {
        LogCapture log;
        // With the lock held, a plain set, a delete and a commit each fail to reach the file. None
        // of them is dropped: they hold in memory.
        StoredSettings::SetInt("Gem", 7);
        StoredSettings::DeleteKey("Old");
        {
            StoredSettings::Transaction tx;
            StoredSettings::SetInt("Level", 4);
            StoredSettings::SetString("ItemData0", "1:");
            tx.Commit();
        }
        {
            // The lock makes no difference to a transaction without a commit: Undone must not turn
            // up among the values kept in memory.
            StoredSettings::Transaction tx;
            StoredSettings::SetInt("Undone", 1);
        }
        EXPECT_NE(log.Text().find("could not save \"Gem\""), std::string::npos) << log.Text();
    }
    // What the run should see: Gem is 7 over the 1 in the file, Old is hidden by its delete, and
    // the two keys of the committed transaction are there though not saved.
    const std::map<std::string, StoredValue> seen{{"Gem", 7}, {"ItemData0", std::string("1:")}, {"Level", 4}};
    EXPECT_EQ(StoredSettings::Store().All(), seen);
    EXPECT_EQ(StoredSettings::GetInt("Gem"), 7);
    EXPECT_FALSE(StoredSettings::HasKey("Old"));
    EXPECT_FALSE(StoredSettings::HasKey("Undone"));

    other.reset();  // the lock goes; writes reach the file again
    // This write succeeds and is saved, but it does not carry the earlier failed ones along: Gem
    // reads 7 from memory while the file still has 1.
    StoredSettings::SetInt("Later", 2);
    EXPECT_EQ(StoredSettings::GetInt("Later"), 2);
    EXPECT_EQ(StoredSettings::GetInt("Gem"), 7);
    // A newly opened store knows only the file. Later is there, Gem is back to 1, and Old is back
    // because its delete was never saved.
    StoredSettings::Use(OpenOrFail(file));
    EXPECT_EQ(StoredSettings::GetInt("Later"), 2);
    EXPECT_EQ(StoredSettings::GetInt("Gem"), 1) << "what failed to save is gone after the run";
    EXPECT_EQ(StoredSettings::GetString("Old"), "kept");
}

TEST_F(StoredSettingsFileTest, ARecordThisGameDidNotWriteGivesTheDefault) {
    StoredSettings::Use(OpenOrFail(file));
    StoredSettings::SetInt("Fine", 1);
    // Closes the store before the raw connection changes the file behind its back.
    StoredSettings::Use(MakeMemoryStore());
    {
        RawDb db(file);
        // The columns are key, type and value, and the cases show type 0 as int, 1 as float and 2
        // as string. TooBig is 2 to the power 40, far past the 32-bit limit of 2147483647.
        ASSERT_EQ(
            db.Exec("INSERT INTO settings VALUES('IntAsText', 0, 'abc'), ('UnknownType', 9, 1), "
                    "('TooBig', 0, 1099511627776), ('FloatAsInteger', 1, 3), ('StringAsBlob', 2, x'6869')"),
            SQLITE_OK);
    }
    StoredSettings::Use(OpenOrFail(file));
    LogCapture log;
    struct Case {
        const char* key;
        std::optional<StoredValue> value;
    };
    // An empty value means Get must return false. Two records of an unexpected storage class are
    // still accepted because they convert cleanly: the integer 3 becomes 3.0f, and the blob's two
    // bytes read as "hi".
    for (const auto& [key, value] : {Case{"IntAsText", {}}, Case{"UnknownType", {}}, Case{"TooBig", {}},
                                     Case{"FloatAsInteger", 3.0f}, Case{"StringAsBlob", std::string("hi")}}) {
        StoredValue got;
        EXPECT_EQ(StoredSettings::Store().Get(key, got), value.has_value()) << key;
        if (value) {
            EXPECT_TRUE(Same(got, *value)) << key;
        }
    }
    EXPECT_EQ(StoredSettings::GetInt("IntAsText", -1), -1);
    // A bad record is not passed over in silence: the log names its key.
    EXPECT_NE(log.Text().find("IntAsText"), std::string::npos) << log.Text();
    auto all = StoredSettings::Store().All();
    // Six records are in the file, Fine and the five inserted ones. Three of those are bad, which
    // leaves three.
    EXPECT_EQ(all.size(), 3u) << "the bad records are skipped, the good ones listed";
    EXPECT_EQ(all.count("Fine"), 1u);
}

TEST(StoredSettingsPathTest, DefaultPathFollowsXdgDataHomeElseHome) {
    // Copies the value, because the pointer from getenv may stop being valid once setenv is
    // called. An unset variable gives nullopt, which keeps it apart from one set to an empty
    // string.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    struct Case {
        const char* xdg;
        std::string want;
    };
    // XDG_DATA_HOME counts only when it holds an absolute path. Unset, empty and relative values
    // all fall back to .local/share under HOME.
    for (const auto& [value, want] : {Case{"/data/x", "/data/x/lanehop/settings.db"},
                                      Case{nullptr, "/home/p/.local/share/lanehop/settings.db"},
                                      Case{"", "/home/p/.local/share/lanehop/settings.db"},
                                      Case{"relative/dir", "/home/p/.local/share/lanehop/settings.db"}}) {
        setenv("HOME", "/home/p", 1);
        if (value)
            setenv("XDG_DATA_HOME", value, 1);
        else
            unsetenv("XDG_DATA_HOME");
        // EXPECT and not ASSERT: a failed case must not leave the test before the variables are
        // restored below.
        EXPECT_EQ(DefaultStorePath(), want) << (value ? value : "(unset)");
    }
    // A variable that was unset before is removed again, not set to empty, so tests that run later
    // find the environment as it was.
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

TEST(StoredSettingsPathTest, OpeningMakesTheMissingFolders) {
    TempFolder dir;
    // None of the three folders below the temporary one exists yet, so the open has to make the
    // whole chain.
    fs::path p = dir.path / "a" / "b" / "lanehop" / "settings.db";
    StoredSettings::OpenFileOrMemory(p.string());
    EXPECT_FALSE(StoredSettings::SavesOff());
    StoredSettings::SetInt("Gem", 4);
    // Closes the store before looking at the file. The open after it takes the same path with its
    // folders in place and must find the saved value.
    StoredSettings::Use(MakeMemoryStore());
    EXPECT_TRUE(fs::is_regular_file(p));
    StoredSettings::OpenFileOrMemory(p.string());
    EXPECT_EQ(StoredSettings::GetInt("Gem"), 4);
    StoredSettings::Use(MakeMemoryStore());
}

}  // namespace
}  // namespace lanehop
