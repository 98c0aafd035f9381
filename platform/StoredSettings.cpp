// platform/StoredSettings.cpp — the game's static view of the store, typed reads and transactions.
#include "platform/StoredSettings.h"

#include "platform/Log.h"

namespace lanehop {

namespace {

// Routes the game's typed reads and writes to one shared store and groups changes into nested
// transactions. The state is shared by all callers and has no lock. The outermost Transaction
// alone calls the store's Begin, Commit or Rollback; inner ones can just mark the group as
// spoiled. The generation number ties a Transaction to the store it began on.
struct State {
    std::unique_ptr<SettingsStore> store;
    bool savesOff = false;
    bool inTransaction = false;  // the store has an open transaction begun by an outer Transaction
    bool spoiled = false;        // a nested Transaction ended without Commit
    std::uint64_t generation = 1;
};

// Built on first use, so it also works when called while other static objects are being set up.
State& S() {
    static State state;
    return state;
}

// The stored type must match exactly; nothing is converted. After SetInt(key, 3), GetFloat(key,
// 1.5f) gives 1.5.
template <typename T>
T Read(std::string_view key, T defaultValue) {
    StoredValue v;
    if (!StoredSettings::Store().Get(key, v)) return defaultValue;
    if (const T* p = std::get_if<T>(&v)) return *p;
    LogDebug("settings: \"{}\" is stored as another type; the default is used", key);
    return defaultValue;
}

}  // namespace

void StoredSettings::Use(std::unique_ptr<SettingsStore> store) {
    State& s = S();
    if (!store) {
        LogError("settings: no store given; using memory");
        store = MakeMemoryStore();
    }
    // Must happen before the old store is replaced, while it can still undo its changes.
    if (s.inTransaction && s.store) {
        LogError("settings: store replaced while a transaction was open; its changes are dropped");
        s.store->Rollback();
    }
    s.inTransaction = false;
    s.spoiled = false;
    ++s.generation;  // transactions still in scope now belong to nothing
    s.store = std::move(store);
    s.savesOff = false;
}

SettingsStore& StoredSettings::Store() {
    State& s = S();
    if (!s.store) s.store = MakeMemoryStore();
    return *s.store;
}

void StoredSettings::OpenFileOrMemory(const std::string& path) {
    std::unique_ptr<SettingsStore> store = OpenSqliteStore(path);
    if (store) {
        Use(std::move(store));
        LogInfo("settings: stored in {}", path);
        return;
    }
    LogError("settings: {} cannot be used, so saves are off: settings are kept in memory until exit", path);
    Use(MakeMemoryStore());
    // Set after Use, which clears the flag.
    S().savesOff = true;
}

bool StoredSettings::SavesOff() {
    return S().savesOff;
}

int StoredSettings::GetInt(std::string_view key, int defaultValue) {
    return Read<std::int32_t>(key, defaultValue);
}

float StoredSettings::GetFloat(std::string_view key, float defaultValue) {
    return Read(key, defaultValue);
}

std::string StoredSettings::GetString(std::string_view key, std::string_view defaultValue) {
    return Read(key, std::string(defaultValue));
}

void StoredSettings::SetInt(std::string_view key, int value) {
    Store().Set(key, std::int32_t(value));
}
void StoredSettings::SetFloat(std::string_view key, float value) {
    Store().Set(key, value);
}
void StoredSettings::SetString(std::string_view key, std::string_view value) {
    Store().Set(key, std::string(value));
}
bool StoredSettings::HasKey(std::string_view key) {
    return Store().Has(key);
}
void StoredSettings::DeleteKey(std::string_view key) {
    Store().Delete(key);
}
void StoredSettings::DeleteAll() {
    Store().DeleteAll();
}

StoredSettings::Transaction::Transaction() {
    State& s = S();
    generation_ = s.generation;
    // A nested transaction keeps outer_ false, so it neither begins nor ends anything in the
    // store.
    if (s.inTransaction) return;
    outer_ = true;
    s.inTransaction = true;
    s.spoiled = false;
    Store().Begin();
}

// Works once per object; later calls do nothing. For a nested transaction it merely sets done_,
// which keeps the destructor from spoiling the group.
void StoredSettings::Transaction::Commit() {
    if (done_) return;
    done_ = true;
    State& s = S();
    // After Use the numbers differ, for example 1 here and 2 in the state, so an old transaction
    // cannot commit one that was begun on the new store.
    if (!outer_ || generation_ != s.generation || !s.inTransaction) return;
    s.inTransaction = false;
    if (s.spoiled) {
        LogError(
            "settings: a nested part of a transaction did not finish; the whole transaction is rolled back");
        Store().Rollback();
        return;
    }
    Store().Commit();
}

StoredSettings::Transaction::~Transaction() {
    if (done_) return;
    State& s = S();
    if (generation_ != s.generation || !s.inTransaction) return;
    if (!outer_) {
        // The outer transaction is still running, so the rollback is left to its Commit or
        // destructor.
        s.spoiled = true;
        return;
    }
    s.inTransaction = false;
    Store().Rollback();
}

}  // namespace lanehop
