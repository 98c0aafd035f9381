// platform/MemoryStore.cpp — the store that keeps nothing across runs (tests, --memory-store, saves off).
#include <optional>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/StoredSettings.h"

namespace lanehop {

namespace {

class MemoryStore final : public SettingsStore {
public:
    bool Get(std::string_view key, StoredValue& out) override {
        auto it = values_.find(key);
        if (it == values_.end()) return false;
        out = it->second;
        return true;
    }

    void Set(std::string_view key, const StoredValue& value) override {
        auto it = values_.find(key);
        if (it != values_.end()) {
            Remember(it->first, it->second);
            it->second = value;
        } else {
            Remember(key, std::nullopt);
            values_.emplace(std::string(key), value);
        }
    }

    bool Has(std::string_view key) override { return values_.find(key) != values_.end(); }

    void Delete(std::string_view key) override {
        auto it = values_.find(key);
        if (it == values_.end()) return;
        Remember(it->first, std::move(it->second));
        values_.erase(it);
    }

    void DeleteAll() override {
        if (inTransaction_)
            for (auto& [key, value] : values_)
                undo_.emplace_back(key, std::move(value));
        values_.clear();
    }

    std::map<std::string, StoredValue> All() override { return {values_.begin(), values_.end()}; }

    void Begin() override {
        if (inTransaction_) {
            LogWarn("settings: a transaction is already open; the new one joins it");
            return;
        }
        inTransaction_ = true;
        undo_.clear();
    }

    void Commit() override {
        inTransaction_ = false;
        undo_.clear();
    }

    void Rollback() override {
        if (!inTransaction_) return;
        // Newest change first, so a key touched twice ends at its value before the transaction.
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
            if (it->second)
                values_.insert_or_assign(it->first, std::move(*it->second));
            else
                values_.erase(it->first);
        }
        inTransaction_ = false;
        undo_.clear();
    }

    bool Persistent() const override { return false; }

private:
    // An undo log rather than a snapshot: a transaction costs what it changes, not the store's size.
    // Copies nothing outside a transaction: a write of a long key costs no allocation then.
    template <typename Before>
    void Remember(std::string_view key, Before&& before) {
        if (inTransaction_)
            undo_.emplace_back(std::string(key), std::optional<StoredValue>(std::forward<Before>(before)));
    }

    std::map<std::string, StoredValue, std::less<>> values_;
    bool inTransaction_ = false;
    std::vector<std::pair<std::string, std::optional<StoredValue>>> undo_;
};

}  // namespace

std::unique_ptr<SettingsStore> MakeMemoryStore() {
    return std::make_unique<MemoryStore>();
}

}  // namespace lanehop
