// app/Balance.h — the balance report: the bot plays every area, difficulty and boss battle with the
// equipment, perks and level a player would have on reaching it, and the results are tabled.
//
// One simulated player walks the battles in the order the area select opens them. After each battle
// she sits at home: equips the best of what she owns, sells the rest, upgrades with her tools, buys
// tools and perk draws with her gems. Her stored settings before each battle are that battle's
// starting point; the further runs of a battle start from the same settings with seeds of their own.
// Every battle runs in a fresh game state inside a worker process, so its result depends only on the
// seed, the battle and its starting settings, never on which worker played it.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/Json.h"

namespace lanehop {

struct BalanceOptions {
    int runs = 3;
    int firstArea = 0, lastArea = 99;
    int firstDifficulty = 0, lastDifficulty = 3;  // boss battles count as the difficulty they are fought on
    int jobs = 0;                                 // 0: one per core
    std::string csvPath;
    std::uint64_t seed = 1;
    double frameDt = 1.0 / 30.0;
    double battleLimit = 300;  // game seconds before a battle counts as timed out: far past a sitting
    double stallLimit = 60;    // game seconds without a hit, kill, wave or step: timed out at once
    std::string workerLogLevel = "error";
};

// A battle of the report. Boss battles 0 … 15 are fought on difficulty 2 on their area row; an
// inferno area with a boss is that boss on difficulty 3.
struct BalanceCell {
    int area = 0;
    int difficulty = 0;
    int boss = -1;       // a boss-plate battle, or -1
    bool probe = false;  // played from the progression's state but not part of it
    std::string Name() const;
    int BossOfBattle() const;  // GlobalParam::bossBattleID for the battle
};

// The battles in the order the progression plays them (all 416).
std::vector<BalanceCell> BalanceOrder();

// "A-B" or "A" into a range inside [lo, hi]; false with a message otherwise.
bool ParseBalanceRange(const std::string& text, int lo, int hi, int& first, int& last, std::string& why);

struct BalanceRun {
    std::string outcome;  // "clear", "death", "timeout" or "error"
    double seconds = 0;   // game seconds until the battle ended
    double hpLeft = 0;    // percent of her maximum HP at the end
    int drops = 0;        // items picked up
    int kills = 0;
    int enemiesLeft = 0;  // alive when it ended: a timeout with few left is a battle that got stuck
    int waves = 0;        // waves finished
    int weapon = -1;      // her main weapon's item ID and range when it started
    double range = 0;
    bool stalled = false;
    std::vector<int>
        stuck;       // enemy IDs still alive when it stalled  // a timeout because nothing moved on any more
    int level = 0;   // her level when the battle started
    double dps = 0;  // her main weapon's damage per second at the start, level and perks in
    std::int64_t maxHp = 0;  // her maximum HP at the start, level, armour abilities and perks in
};

// One battle from the given stored settings (null: a new game), in a fresh game state; with `after`
// given, the home sitting follows and `after` receives the stored settings it leaves.
BalanceRun PlayBalanceBattle(const BalanceCell& cell, const Json& before, std::uint64_t seed,
                             const BalanceOptions& o, Json* after);

// The home sitting after a battle, on the stored settings in use: equip, sell, upgrade, buy.
void BalanceHomeSitting();

// The whole report: progress on err, the table on out (and the CSV file). Returns the exit status.
int RunBalance(const BalanceOptions& o, std::ostream& out, std::ostream& err);

}  // namespace lanehop
