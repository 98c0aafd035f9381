// platform/SqliteStore.cpp — the store on disk: one SQLite file, WAL journal, prepared statements only.
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/Log.h"
#include "platform/StoredSettings.h"

namespace lanehop {

namespace {

namespace fs = std::filesystem;

// Keeps settings in one table of an SQLite file and serves from memory whatever could not be
// written there. OpenSqliteStore makes the folder, lets TryOpen check and set up the file, and
// moves a damaged one aside before a second try. The SqliteStore it returns owns the connection
// and its prepared statements. Set, Delete and DeleteAll pass through Write, which puts failed
// changes in session_; Get, Has and All let that overlay win over the file. Begin saves the
// overlay so that Rollback can bring it back. The Type numbers are stored in the type column, so
// renumbering them breaks existing files.
enum Type { kInt = 0, kFloat = 1, kString = 2 };

// After this many failed reads or writes in one run, only the count is worth telling.
constexpr int kReportLimit = 20;

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Resets and unbinds a statement when a call leaves, whatever way it leaves.
class StmtScope {
public:
    // The scope borrows the statement; the Stmt member that owns it must outlive the call.
    explicit StmtScope(sqlite3_stmt* s) : s_(s) {}
    ~StmtScope() {
        // The reset ends the statement's hold on the file and makes it ready to run again.
        // Clearing the bindings matters as much: BindText hands SQLite pointers into the caller's
        // text, which may be gone after the call.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    StmtScope(const StmtScope&) = delete;
    StmtScope& operator=(const StmtScope&) = delete;

private:
    sqlite3_stmt* s_;
};

// Binds without copying (SQLITE_STATIC), so text must stay alive until the statement is reset.
// SQLite takes the length as an int, so a longer text is refused here instead of having its size
// cut down by the cast.
int BindText(sqlite3_stmt* s, int index, std::string_view text) {
    if (text.size() > std::size_t(std::numeric_limits<int>::max())) return SQLITE_TOOBIG;
    // An empty view may carry a null pointer, which SQLite would take for NULL.
    return sqlite3_bind_text(s, index, text.data() ? text.data() : "", int(text.size()), SQLITE_STATIC);
}

// Writes the type number and the value as a pair, which Decode later checks against each other.
// The returned code is that of the value's bind.
int BindValue(sqlite3_stmt* s, int typeIndex, int valueIndex, const StoredValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) {
        sqlite3_bind_int(s, typeIndex, kInt);
        return sqlite3_bind_int(s, valueIndex, *i);
    }
    if (const auto* f = std::get_if<float>(&v)) {
        sqlite3_bind_int(s, typeIndex, kFloat);
        // SQLite keeps NaN as NULL; a NULL float reads back as NaN.
        if (std::isnan(*f)) return sqlite3_bind_null(s, valueIndex);
        return sqlite3_bind_double(s, valueIndex, double(*f));
    }
    sqlite3_bind_int(s, typeIndex, kString);
    return BindText(s, valueIndex, std::get<std::string>(v));
}

// The text call comes before the bytes call because it may convert the column, and the byte count
// must be that of the converted text. The view points into SQLite's memory and dies at the next
// step, reset or finalize, so callers copy it. A NULL column gives an empty view.
std::string_view ColumnText(sqlite3_stmt* s, int column) {
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return p ? std::string_view(p, std::size_t(sqlite3_column_bytes(s, column))) : std::string_view();
}

// The value in columns (type, value), or nothing for a record this program did not write.
std::optional<StoredValue> Decode(sqlite3_stmt* s, int typeColumn, int valueColumn) {
    // Taken before the value is read, since SQLite may convert a column on reading and its type is
    // then no longer dependable.
    int kind = sqlite3_column_type(s, valueColumn);
    switch (sqlite3_column_int(s, typeColumn)) {
        case kInt:
            if (kind == SQLITE_INTEGER) {
                sqlite3_int64 v = sqlite3_column_int64(s, valueColumn);
                // SQLite integers have 64 bits. A stored 2147483648 is one above the int32
                // maximum, so it falls through to nullopt instead of wrapping to a negative
                // number.
                if (v >= std::numeric_limits<std::int32_t>::min() &&
                    v <= std::numeric_limits<std::int32_t>::max())
                    return StoredValue(std::int32_t(v));
            }
            break;
        case kFloat:
            if (kind == SQLITE_FLOAT || kind == SQLITE_INTEGER)
                return StoredValue(float(sqlite3_column_double(s, valueColumn)));
            if (kind == SQLITE_NULL) return StoredValue(std::numeric_limits<float>::quiet_NaN());
            break;
        case kString:
            if (kind == SQLITE_TEXT || kind == SQLITE_BLOB)
                return StoredValue(std::string(ColumnText(s, valueColumn)));
            break;
    }
    return std::nullopt;
}

// Runs a statement that returns nothing worth keeping; gives SQLite's result code.
int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The file together with an overlay for this run. While dirty_ is false the file alone answers
// reads; once it is true, session_ is asked first and clearedAll_ hides whatever the file still
// holds.
class SqliteStore final : public SettingsStore {
public:
    // Takes over db, which the destructor closes. Prepare must succeed before any other method is
    // called, since they all step the prepared statements.
    SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

    ~SqliteStore() override {
        // An open transaction is undone first, while rollback_ still exists. The statements then
        // go before the connection: sqlite3_close refuses with SQLITE_BUSY while one is left, and
        // the members' own destructors would run too late.
        if (inTransaction_) Rollback();
        get_.reset();
        set_.reset();
        has_.reset();
        delete_.reset();
        deleteAll_.reset();
        all_.reset();
        begin_.reset();
        commit_.reset();
        rollback_.reset();
        sqlite3_close(db_);
    }

    // Prepares every statement once; false (with SQLite's message in why) when the file is not ours.
    bool Prepare(std::string& why) {
        // The settings table must exist by now, because preparing a statement resolves its table
        // and columns. After a failure the statements already stored are released by the
        // destructor.
        struct Entry {
            Stmt* stmt;
            const char* sql;
        };
        const Entry entries[] = {
            {&get_, "SELECT type, value FROM settings WHERE key = ?1"},
            {&set_,
             "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
            {&has_, "SELECT 1 FROM settings WHERE key = ?1"},
            {&delete_, "DELETE FROM settings WHERE key = ?1"},
            {&deleteAll_, "DELETE FROM settings"},
            {&all_, "SELECT key, type, value FROM settings"},
            {&begin_, "BEGIN IMMEDIATE"},
            {&commit_, "COMMIT"},
            {&rollback_, "ROLLBACK"},
        };
        for (const Entry& e : entries) {
            sqlite3_stmt* s = nullptr;
            // The persistent flag tells SQLite that the statement will be kept and reused for a
            // long time.
            if (sqlite3_prepare_v3(db_, e.sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
                why = sqlite3_errmsg(db_);
                sqlite3_finalize(s);
                return false;
            }
            e.stmt->reset(s);
        }
        return true;
    }

    bool Get(std::string_view key, StoredValue& out) override {
        // An overlay entry decides alone: a value is returned, an empty one means deleted, even if
        // the file still has a row for the key. With clearedAll_ set, a key missing from the
        // overlay is missing altogether.
        if (dirty_) {
            auto it = session_.find(key);
            if (it != session_.end()) {
                if (!it->second) return false;
                out = *it->second;
                return true;
            }
            if (clearedAll_) return false;
        }
        sqlite3_stmt* s = get_.get();
        StmtScope scope(s);
        int rc = BindText(s, 1, key);
        // A failed bind skips the step, and its code then falls into the error branch below. A
        // read error is reported and looks like a missing key to the caller, with out left
        // untouched.
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) return false;
        if (rc != SQLITE_ROW) {
            Report("read", key, rc);
            return false;
        }
        std::optional<StoredValue> v = Decode(s, 0, 1);
        if (!v) {
            Malformed(key);
            return false;
        }
        out = std::move(*v);
        return true;
    }

    // Follows the same overlay rules as Get but does not decode the value, so it tells whether a
    // record exists, not whether it can be read.
    bool Has(std::string_view key) override {
        if (dirty_) {
            auto it = session_.find(key);
            if (it != session_.end()) return it->second.has_value();
            if (clearedAll_) return false;
        }
        sqlite3_stmt* s = has_.get();
        StmtScope scope(s);
        int rc = BindText(s, 1, key);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Report("read", key, rc);
        return rc == SQLITE_ROW;
    }

    void Set(std::string_view key, const StoredValue& value) override {
        // The Op owns copies of key and value because it may be kept for a later replay, while the
        // lambda uses the caller's originals: Write runs it before returning.
        Write(Op{Op::kSet, std::string(key), value}, [&] {
            sqlite3_stmt* s = set_.get();
            StmtScope scope(s);
            int rc = BindText(s, 1, key);
            if (rc == SQLITE_OK) rc = BindValue(s, 2, 3, value);
            if (rc == SQLITE_OK) rc = sqlite3_step(s);
            return rc;
        });
    }

    void Delete(std::string_view key) override {
        // Deleting a key that has no row also ends in SQLITE_DONE, so it counts as a success.
        Write(Op{Op::kDelete, std::string(key), {}}, [&] {
            sqlite3_stmt* s = delete_.get();
            StmtScope scope(s);
            int rc = BindText(s, 1, key);
            if (rc == SQLITE_OK) rc = sqlite3_step(s);
            return rc;
        });
    }

    void DeleteAll() override {
        Write(Op{Op::kDeleteAll, {}, {}}, [&] {
            StmtScope scope(deleteAll_.get());
            return sqlite3_step(deleteAll_.get());
        });
    }

    // Builds the map from the file's rows, then lays the overlay over it. With file {a:1, b:2} and
    // overlay {b: deleted, c:3} the result is {a:1, c:3}. If reading stops on an error, the rows
    // read so far are kept.
    std::map<std::string, StoredValue> All() override {
        std::map<std::string, StoredValue> out;
        if (!(dirty_ && clearedAll_)) {
            sqlite3_stmt* s = all_.get();
            StmtScope scope(s);
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                // Copied at once, because the view is invalid after the next step.
                std::string key(ColumnText(s, 0));
                if (std::optional<StoredValue> v = Decode(s, 1, 2))
                    out.emplace(std::move(key), std::move(*v));
                else
                    Malformed(key);
            }
            if (rc != SQLITE_DONE) Report("read", "every key", rc);
        }
        if (dirty_) {
            for (auto& [key, value] : session_) {
                if (value)
                    out.insert_or_assign(key, *value);
                else
                    out.erase(key);
            }
        }
        return out;
    }

    // BEGIN IMMEDIATE asks for the write lock straight away, so a busy file shows up here and not
    // halfway through the changes. A second Begin adds no level: the first Commit or Rollback ends
    // the whole transaction.
    void Begin() override {
        if (inTransaction_) {
            LogWarn("settings: a transaction is already open; the new one joins it");
            return;
        }
        inTransaction_ = true;
        txFailed_ = false;
        txOps_.clear();
        // Must be taken before dirty_ is changed below, or Rollback would return to the wrong
        // view.
        saved_ = Session{dirty_, clearedAll_, session_};
        int rc = Step(begin_.get());
        if (rc != SQLITE_DONE) {
            // Most likely another copy of the game holds the file; keep the changes for this run.
            Report("start a transaction on", "", rc);
            txFailed_ = true;
            dirty_ = true;
        }
    }

    void Commit() override {
        if (!inTransaction_) return;
        inTransaction_ = false;
        // The changes are already in session_, put there by Write or KeepForSession, so nothing is
        // left to do but tell the user.
        if (txFailed_) {
            LogError("settings: a transaction could not be saved to {}; its changes last only for this run",
                     path_);
            txOps_.clear();
            return;
        }
        int rc = Step(commit_.get());
        if (rc != SQLITE_DONE) {
            // Reported before the rollback, because sqlite3_errmsg describes the connection's
            // latest call.
            Report("commit a transaction to", "", rc);
            // A failed COMMIT, for example on a busy file, can leave SQLite's transaction open. It
            // has to end here, or the next BEGIN would fail.
            if (!sqlite3_get_autocommit(db_)) Step(rollback_.get());
            KeepForSession();
        }
        txOps_.clear();
    }

    void Rollback() override {
        if (!inTransaction_) return;
        inTransaction_ = false;
        // Autocommit is on when SQLite has no transaction open, as after a failed BEGIN or a write
        // failure that was already rolled back. A ROLLBACK would then only produce an error.
        if (!sqlite3_get_autocommit(db_)) {
            int rc = Step(rollback_.get());
            if (rc != SQLITE_DONE) Report("roll back a transaction on", "", rc);
        }
        // The overlay returns to its state at Begin. This also drops changes that went to it
        // because the transaction had failed.
        dirty_ = saved_.dirty;
        clearedAll_ = saved_.clearedAll;
        session_ = std::move(saved_.values);
        txOps_.clear();
    }

    bool Persistent() const override { return true; }

private:
    // One change in a form that can be replayed. A delete leaves value at its default, and
    // DeleteAll leaves key empty too, which makes Report use its message without a key.
    struct Op {
        enum Kind { kSet, kDelete, kDeleteAll } kind;
        std::string key;
        StoredValue value;
    };
    using SessionValues = std::map<std::string, std::optional<StoredValue>, std::less<>>;
    struct Session {
        bool dirty = false;
        bool clearedAll = false;
        SessionValues values;
    };

    // For statements without parameters. The scope resets them, so they can run again.
    static int Step(sqlite3_stmt* s) {
        StmtScope scope(s);
        return sqlite3_step(s);
    }

    // Once a write has failed, the session keeps its own view on top of the file, so the game reads
    // back what it wrote for the rest of the run.
    void ApplyToSession(const Op& op) {
        dirty_ = true;
        switch (op.kind) {
            case Op::kSet:
                session_.insert_or_assign(op.key, op.value);
                break;
            case Op::kDelete:
                // The empty entry is needed: erasing the key from session_ would let the file's
                // old value show through again.
                session_.insert_or_assign(op.key, std::nullopt);
                break;
            case Op::kDeleteAll:
                // Entries from before the DeleteAll are void. Keys set afterwards are added again
                // and stay visible despite clearedAll_.
                session_.clear();
                clearedAll_ = true;
                break;
        }
    }

    // The transaction's changes did not reach the file: all of them live on in the session instead.
    void KeepForSession() {
        dirty_ = saved_.dirty;
        clearedAll_ = saved_.clearedAll;
        // Copied, not moved: after a failed write the transaction is still open for the caller,
        // and a later Rollback needs saved_.
        session_ = saved_.values;
        for (const Op& op : txOps_)
            ApplyToSession(op);
    }

    // Runs one change and decides where it lives. SQLITE_DONE means the file took it; any other
    // code sends it to the overlay. Inside a transaction the change is also listed in txOps_, and
    // the first failure switches all later changes to the overlay without trying the file.
    template <typename Run>
    void Write(Op op, Run run) {
        if (inTransaction_) {
            if (txFailed_) {
                ApplyToSession(op);
                txOps_.push_back(std::move(op));
                return;
            }
            int rc = run();
            if (rc == SQLITE_DONE) {
                // An older overlay entry would hide the new value. If session_ holds volume=5 from
                // a failed save and the file now takes volume=7, reads would still give 5 without
                // this.
                if (dirty_) ApplyToSession(op);
                txOps_.push_back(std::move(op));
                return;
            }
            Report("save", op.key, rc);
            // The failed change joins the list as well, so that KeepForSession replays it after
            // the ones that succeeded.
            txOps_.push_back(std::move(op));
            txFailed_ = true;
            // All or nothing on disk: what got in before the failure goes too.
            if (!sqlite3_get_autocommit(db_)) Step(rollback_.get());
            KeepForSession();
            return;
        }
        int rc = run();
        if (rc == SQLITE_DONE) {
            if (op.kind == Op::kDeleteAll) {
                // The file is now exactly the session's view again.
                dirty_ = clearedAll_ = false;
                session_.clear();
            } else if (dirty_) {
                ApplyToSession(op);
            }
            return;
        }
        Report("save", op.key, rc);
        ApplyToSession(op);
    }

    void Report(std::string_view what, std::string_view key, int rc) {
        // Errors 1 to 20 are logged in full, number 21 logs the closing message and later ones are
        // silent. Malformed records count towards the same limit.
        if (++reports_ > kReportLimit) {
            if (reports_ == kReportLimit + 1) LogError("settings: more errors on {}; no longer shown", path_);
            return;
        }
        // Text for the connection's latest error, so no other SQLite call may come between the
        // failure and this one. sqlite3_errstr below gives the general meaning of rc.
        const char* detail = sqlite3_errmsg(db_);
        if (key.empty())
            LogError("settings: could not {} {}: {} ({})", what, path_, detail, sqlite3_errstr(rc));
        else
            LogError("settings: could not {} \"{}\" in {}: {} ({}){}", what, key, path_, detail,
                     sqlite3_errstr(rc), what == "save" ? "; the value lasts only for this run" : "");
    }

    void Malformed(std::string_view key) {
        if (++reports_ > kReportLimit) return;
        LogWarn("settings: the record \"{}\" in {} is not one this game writes; it is skipped", key, path_);
    }

    sqlite3* db_;
    std::string path_;
    Stmt get_, set_, has_, delete_, deleteAll_, all_, begin_, commit_, rollback_;
    int reports_ = 0;

    bool dirty_ = false;       // some change lives only in session_
    bool clearedAll_ = false;  // a DeleteAll did not reach the file: its keys are gone for this run
    SessionValues session_;    // key → value, or nothing for a key deleted in this run only

    bool inTransaction_ = false;
    bool txFailed_ = false;
    std::vector<Op> txOps_;
    Session saved_;  // the session's view when the transaction began
};

// Decides what happens to the file: kDamaged has it moved aside and a new one tried, while
// kUnusable leaves it in place and gives up.
enum class Opened { kOk, kDamaged, kUnusable };

// Local time to the second: eight digits, a dash and six digits, 15 characters that fit well
// within the buffer.
std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Renames the file (and its journal files, which belong to it) to "<path>.corrupt-<timestamp>".
bool MoveAside(const std::string& path, const std::string& why) {
    std::string base = path + ".corrupt-" + Timestamp();
    std::string target = base;
    std::error_code ec;
    // A rename would replace an existing file, so a taken name gets a number: base, then base-2,
    // base-3. The "-wal" name is tested too, as the journal moves to it below.
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) {
        LogError("settings: {} is damaged ({}) and cannot be moved aside: {}", path, why, ec.message());
        return false;
    }
    // A journal left next to a fresh file would be replayed into it.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (!fs::exists(path + suffix, ec)) continue;
        fs::rename(path + suffix, target + suffix, ec);
        if (ec) {
            LogError("settings: cannot move {}{} aside: {}", path, suffix, ec.message());
            return false;
        }
    }
    LogError("settings: {} is damaged ({}); it was moved to {} and a fresh store is started", path, why,
             target);
    return true;
}

bool IsDamage(int rc) {
    // Extended codes carry the primary code in their low byte. SQLITE_CORRUPT_VTAB is 267, and 267
    // & 0xff gives 11, which is SQLITE_CORRUPT.
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Goes from checks that leave the content alone to steps that change it, so a foreign or broken
// file is recognised before setup writes to it. out is filled for kOk alone; otherwise why holds
// the reason.
Opened TryOpen(const std::string& path, const SqliteStoreOptions& options,
               std::unique_ptr<SettingsStore>& out, std::string& why) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The message is copied before the close, which frees it. SQLite usually hands back a
    // connection even when opening fails, and that one must be closed too.
    auto fail = [&](int code) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close(db);
        return IsDamage(code) ? Opened::kDamaged : Opened::kUnusable;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    // SQLite may open a write-protected file read-only although writing was asked for. That is no
    // damage, so the file stays where it is.
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close(db);
        why = "the file is read-only";
        return Opened::kUnusable;
    }

    // The check reads every page: a file cut short or overwritten fails here, before anything is written.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    std::string verdict;
    // A failed prepare skips the loop and is handled by fail below. Otherwise the first row is
    // kept: "ok" for a sound file, or the first problem found.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(check);
        if (rc == SQLITE_ROW && verdict.empty()) verdict = ColumnText(check, 0);
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_DONE) return fail(rc);
    if (verdict != "ok") {
        sqlite3_close(db);
        why = "check failed: " + verdict;
        return Opened::kDamaged;
    }

    // Another program's file with a table of this name is left as it is, before anything is changed.
    sqlite3_stmt* probe = nullptr;
    // Preparing without stepping is enough to learn whether the table has these three columns.
    rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK) {
        std::string error = sqlite3_errmsg(db);
        // The first query also fails on a new file, which has no table yet. A row here means that
        // something named settings exists with other columns; no row means that it can be created
        // below.
        rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE name = 'settings'", -1, &probe,
                                nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(probe);
        sqlite3_finalize(probe);
        if (rc == SQLITE_ROW) {
            sqlite3_close(db);
            why = "not a settings store: " + error;
            return Opened::kDamaged;
        }
        if (rc != SQLITE_DONE) return fail(rc);
    }

    sqlite3_stmt* mode = nullptr;
    std::string journal;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &mode, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(mode)) == SQLITE_ROW) journal = ColumnText(mode, 0);
    sqlite3_finalize(mode);
    if (rc != SQLITE_ROW) return fail(rc);
    if (journal != "wal") LogWarn("settings: {} cannot use a WAL journal here; using \"{}\"", path, journal);

    // The value column has no declared type, so SQLite keeps integers, floats and text as they
    // were bound. Decode depends on this: with a REAL column an int 3 would come back as a float
    // and be rejected.
    if ((rc = Exec(db, "PRAGMA synchronous = NORMAL")) != SQLITE_OK ||
        (rc = Exec(db,
                   "CREATE TABLE IF NOT EXISTS settings("
                   "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID")) !=
            SQLITE_OK)
        return fail(rc);

    // From this point fail() must not be used, as it would close a connection that the store
    // closes again. The returns below let the local store clean up.
    auto store = std::make_unique<SqliteStore>(db, path);  // owns db from here
    if (!store->Prepare(why)) {
        why = "not a settings store: " + why;
        return Opened::kDamaged;
    }
    // A file that opens may still refuse writes (a folder without write rights, another program's lock).
    if ((rc = Exec(db, "BEGIN IMMEDIATE")) != SQLITE_OK || (rc = Exec(db, "COMMIT")) != SQLITE_OK) {
        // Read before the ROLLBACK, which would replace the message. If BEGIN itself failed, the
        // ROLLBACK fails as well, and its result is ignored.
        why = sqlite3_errmsg(db);
        Exec(db, "ROLLBACK");
        return Opened::kUnusable;
    }
    out = std::move(store);
    return Opened::kOk;
}

}  // namespace

std::unique_ptr<SettingsStore> OpenSqliteStore(const std::string& path) {
    return OpenSqliteStore(path, {});
}

std::unique_ptr<SettingsStore> OpenSqliteStore(const std::string& path, const SqliteStoreOptions& options) {
    if (path.empty()) {
        LogError("settings: no file name given for the store");
        return nullptr;
    }
    std::error_code ec;
    fs::path folder = fs::path(path).parent_path();
    // A bare file name has an empty parent path and needs no folder. The error_code overloads
    // report failures through ec instead of throwing.
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            LogError("settings: cannot make the folder {}: {}", folder.string(), ec.message());
            return nullptr;
        }
    }
    if (fs::is_directory(path, ec)) {
        LogError("settings: {} is a folder, not a file", path);
        return nullptr;
    }
    // The second round exists for the fresh file that follows a successful MoveAside. If that one
    // counts as damaged too, it is reported and not moved, so the loop cannot go on making copies.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<SettingsStore> store;
        std::string why;
        Opened result = TryOpen(path, options, store, why);
        if (result == Opened::kOk) return store;
        if (result == Opened::kDamaged && attempt == 0) {
            if (!MoveAside(path, why)) return nullptr;
            continue;
        }
        LogError("settings: cannot open {} for writing: {}", path, why);
        return nullptr;
    }
    return nullptr;
}

// Builds the path without creating anything. XDG_DATA_HOME=/data gives /data/lanehop/settings.db,
// while a relative "data" is passed over and the home folder is used.
std::string DefaultStorePath() {
    // Relative values of XDG_DATA_HOME are to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            // The user database stands in when HOME is unset or empty. Its entry lies in static
            // storage, so the folder is copied into base before anything else can overwrite it.
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (home && *home) {
            base = fs::path(home) / ".local" / "share";
        } else {
            LogWarn("settings: no home folder known; the store goes in the current folder");
            base = ".";
        }
    }
    return (base / "lanehop" / "settings.db").string();
}

}  // namespace lanehop
