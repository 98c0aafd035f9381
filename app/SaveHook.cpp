/*
 * Wraps a settings store in a HookedStore, which owns it, forwards every call and counts the
 * writes of the current transaction. The armed flag and the pause live in one HookState, shared by
 * the wrapper and the console command, so a script can arm a store that was opened before it
 * started.
 */
#include "app/SaveHook.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/ConsoleCommands.h"

namespace lanehop {

namespace {

struct HookState {
    int hooks = 0;  // hooked stores alive
    bool armed = false;
    int pauseMs = 0;
};

HookState& Hook() {
    static HookState state;
    return state;
}

// Standard error is unbuffered: a line is out before the next write starts, even if the program is
// killed right after it.
void Mark(const std::string& line) {
    std::fputs(("save-hook: " + line + "\n").c_str(), stderr);
}

class HookedStore final : public SettingsStore {
public:
    // The count of living wrappers tells the console command whether there is anything to arm.
    explicit HookedStore(std::unique_ptr<SettingsStore> inner) : inner_(std::move(inner)) { ++Hook().hooks; }
    ~HookedStore() override { --Hook().hooks; }

    bool Get(std::string_view key, StoredValue& out) override { return inner_->Get(key, out); }
    bool Has(std::string_view key) override { return inner_->Has(key); }
    std::map<std::string, StoredValue> All() override { return inner_->All(); }
    bool Persistent() const override { return inner_->Persistent(); }

    void Set(std::string_view key, const StoredValue& value) override {
        // The inner store writes first, so a "write" line means that this call has already
        // returned.
        inner_->Set(key, value);
        Wrote(key);
    }
    void Delete(std::string_view key) override {
        inner_->Delete(key);
        Wrote(key);
    }
    void DeleteAll() override {
        inner_->DeleteAll();
        // Counts as one write, however many keys it removes.
        Wrote("(every key)");
    }

    void Begin() override {
        inner_->Begin();
        // Tracked even while unarmed, so arming in the middle of a transaction reports from the
        // next write on; the numbering then starts at 1 there.
        inTransaction_ = true;
        writes_ = 0;
        if (!Hook().armed) return;
        Mark("begin");
        Pause();
    }
    void Commit() override {
        // One line before and one after: if only "commit" was printed, the program stopped
        // somewhere inside the commit.
        if (Hook().armed && inTransaction_) Mark("commit " + std::to_string(writes_));
        inner_->Commit();
        if (Hook().armed && inTransaction_) Mark("committed " + std::to_string(writes_));
        inTransaction_ = false;
    }
    void Rollback() override {
        inner_->Rollback();
        if (Hook().armed && inTransaction_) Mark("rolled back");
        inTransaction_ = false;
    }

private:
    void Wrote(std::string_view key) {
        // Writes outside a transaction are neither counted, reported nor delayed.
        if (!Hook().armed || !inTransaction_) return;
        ++writes_;
        Mark("write " + std::to_string(writes_) + " " + std::string(key));
        Pause();
    }
    static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(Hook().pauseMs)); }

    std::unique_ptr<SettingsStore> inner_;
    bool inTransaction_ = false;
    int writes_ = 0;
};

}  // namespace

std::unique_ptr<SettingsStore> WrapWithSaveHook(std::unique_ptr<SettingsStore> store) {
    // A null store comes back as null, so callers can still test for it, and no hook is counted.
    if (!store) return store;
    return std::make_unique<HookedStore>(std::move(store));
}

void RegisterSaveHookCommands() {
    ConsoleCommands::Add("save-hook", "save-hook MS", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        // The range is tested on the 64-bit value, before it is narrowed to int.
        if (a.size() != 1 || !a[0].is_number_integer() || a[0].get<std::int64_t>() < 0 ||
            a[0].get<std::int64_t>() > 10000) {
            ctx.error = "usage: save-hook MS (MS from 0 to 10000)";
            return false;
        }
        if (Hook().hooks == 0) {
            ctx.error = "save-hook: the program was not started with --save-hook and a store file";
            return false;
        }
        Hook().armed = true;
        Hook().pauseMs = int(a[0].get<std::int64_t>());
        // What the script printed so far is out before the first hooked write.
        ctx.out.flush();
        Mark("armed");
        return true;
    });
}

}  // namespace lanehop
