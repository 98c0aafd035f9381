// platform/StoredSettings.h — the persistent key-value store: int, float and string values by key.
// Reading a missing key, or a key stored under another type, gives the caller's default.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace lanehop {

using StoredValue = std::variant<std::int32_t, float, std::string>;

// One backing store. Every Set is durable when it returns, unless a transaction is open, in which
// case the whole transaction becomes durable at Commit or vanishes at Rollback.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual bool Get(std::string_view key, StoredValue& out) = 0;
    virtual void Set(std::string_view key, const StoredValue& value) = 0;
    virtual bool Has(std::string_view key) = 0;
    virtual void Delete(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    virtual std::map<std::string, StoredValue> All() = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // False when the store keeps nothing across runs (memory store, or saves are off).
    virtual bool Persistent() const = 0;
};

std::unique_ptr<SettingsStore> MakeMemoryStore();

// Opens (or creates) an SQLite store at path. A file that is not a database or fails its check is
// moved aside to "<path>.corrupt-<timestamp>" with a message, and a fresh store starts. A path that
// cannot be opened or written gives nullptr and a message; the caller falls back to memory.
std::unique_ptr<SettingsStore> OpenSqliteStore(const std::string& path);

struct SqliteStoreOptions {
    // How long a write waits for another process (a second copy of the game) holding the file.
    int busyTimeoutMs = 2000;
};
std::unique_ptr<SettingsStore> OpenSqliteStore(const std::string& path, const SqliteStoreOptions& options);

// "$XDG_DATA_HOME/lanehop/settings.db", else "~/.local/share/lanehop/settings.db".
std::string DefaultStorePath();

// The game's view of the store (static, as the game's code calls it from anywhere).
class StoredSettings {
public:
    static void Use(std::unique_ptr<SettingsStore> store);  // replaces the store in use
    static SettingsStore& Store();                          // a memory store until Use is called
    // Opens the default or given path; on failure uses memory and reports saves as off.
    static void OpenFileOrMemory(const std::string& path);
    static bool SavesOff();

    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // All-or-nothing group of changes: commits when Commit is called, rolls back when it goes out
    // of scope without. Nested transactions join the outer one; a nested one that ends without Commit
    // spoils the whole group, so the outer Commit rolls back too (its part was left half-done).
    class Transaction {
    public:
        Transaction();
        ~Transaction();
        void Commit();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        bool outer_ = false;
        bool done_ = false;
        std::uint64_t generation_ = 0;  // which store it belongs to; Use() starts a new one
    };
};

}  // namespace lanehop
