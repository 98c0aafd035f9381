// bench/bench_settings.cpp — what a durable Set costs, and what the store adds over plain SQLite.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/StoredSettings.h"

using namespace lanehop;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kKeys = 200;
constexpr int kRepeats = 50;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The same file layout and upsert as the store, written with nothing in between.
class RawLoop {
public:
    explicit RawLoop(const fs::path& p) {
        sqlite3_open(p.c_str(), &db_);
        sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db_,
                     "CREATE TABLE IF NOT EXISTS settings("
                     "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_,
                           "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                           -1, &upsert_, nullptr);
    }
    ~RawLoop() {
        sqlite3_finalize(upsert_);
        sqlite3_close(db_);
    }
    void Write(const std::vector<std::string>& keys, const std::vector<std::string>& values) {
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            sqlite3_bind_text(upsert_, 1, keys[i].data(), int(keys[i].size()), SQLITE_STATIC);
            sqlite3_bind_int(upsert_, 2, 2);
            sqlite3_bind_text(upsert_, 3, values[i].data(), int(values[i].size()), SQLITE_STATIC);
            sqlite3_step(upsert_);
            sqlite3_reset(upsert_);
        }
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
};

}  // namespace

int main() {
    InitLog("warn");
    std::string folder = (fs::temp_directory_path() / "lanehop-bench-settings-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "bench_settings: cannot make a temporary folder\n");
        return 0;
    }
    const fs::path dir = folder;
    std::printf("stored settings  sqlite WAL synchronous=NORMAL  %d keys x %d repeats\n", kKeys, kRepeats);

    StoredSettings::Use(OpenSqliteStore((dir / "store.db").string()));
    if (!StoredSettings::Store().Persistent()) {
        std::fprintf(stderr, "bench_settings: the store did not open\n");
        return 0;
    }

    // Durable single Sets: each one a commit of its own.
    int sets = 0;
    Clock::time_point start = Clock::now(), end = start + std::chrono::seconds(1);
    while (Clock::now() < end) {
        for (int i = 0; i < 100; ++i, ++sets)
            StoredSettings::SetInt("Gem", sets);
    }
    double perSecond = sets / std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("  durable single Set: %.0f per second\n", perSecond);

    std::vector<std::string> keys, values;
    for (int i = 0; i < kKeys; ++i) {
        keys.push_back("ItemData" + std::to_string(i));
        values.push_back("3:1:2:0:" + std::to_string(250 + i) + ":0:0:0:12:-1:-1:-1:0:0:0:0:0:");
    }
    RawLoop raw(dir / "raw.db");
    std::vector<double> store, loop;
    for (int r = 0; r < kRepeats + 5; ++r) {
        Clock::time_point t0 = Clock::now();
        {
            StoredSettings::Transaction tx;
            for (int i = 0; i < kKeys; ++i)
                StoredSettings::SetString(keys[std::size_t(i)], values[std::size_t(i)]);
            tx.Commit();
        }
        Clock::time_point t1 = Clock::now();
        raw.Write(keys, values);
        Clock::time_point t2 = Clock::now();
        if (r < 5) continue;  // warm-up: the first rounds make the pages
        store.push_back(Ms(t1 - t0));
        loop.push_back(Ms(t2 - t1));
    }
    double a = Median(store), b = Median(loop);
    std::printf("  %d-key transaction: %.3f ms  raw sqlite3 loop: %.3f ms  ratio %.2f  (medians)\n", kKeys, a,
                b, a / b);

    StoredSettings::Use(MakeMemoryStore());
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
