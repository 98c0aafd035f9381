// The balance report: the battles it plays and their order, the home sitting between them, one
// battle's independence from whatever ran before it, and the program's table, which must not depend
// on how many workers played it.
#include "app/Balance.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"

namespace lanehop {
namespace {

// Checks the balance report at three levels: the list of battles as plain data, the home sitting
// and single battles called in this process, and the built program run through a shell. RunProgram
// collects a run's exit status, standard output and standard error in one value, whose status
// stays -1 when the shell can't be started or doesn't exit normally. The tables are then cut into
// lines and fields by Split. Whole outputs are compared as text, so anything that varies between
// equal runs has to stay out of the table.
struct Program {
    int status = -1;
    std::string out, err;
};

// ctest runs these tests side by side, so each process keeps files of its own.
std::string OwnTempFile(const std::string& name) {
    return testing::TempDir() + "lanehop_" + std::to_string(getpid()) + "_" + name;
}

Program RunProgram(const std::string& args) {
    // Every call in a process writes to the same file, so it has to be read into the result before
    // the next run starts.
    const std::string errPath = OwnTempFile("balance_stderr.txt");
    const std::string cmd = std::string(LANEHOP_BINARY) + " " + args + " 2>" + errPath;
    Program p;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return p;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, f))
        p.out.append(buf, n);
    // Waits for the child to finish; only then is the error file complete enough to read.
    int st = pclose(f);
    p.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream e(errPath);
    std::stringstream ss;
    ss << e.rdbuf();
    p.err = ss.str();
    return p;
}

// A file that can't be opened gives an empty string, so the comparison of two reports also relies
// on the later check of the number of rows.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Cut at commas, "a,b," gives three fields, the last one empty. Cut at newlines, "x\ny\n" gives
// two lines, because the final newline ends a line and doesn't open another.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : text) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // A line's last field may be empty; a text's last line ends with its newline.
    if (!cur.empty() || sep != '\n') parts.push_back(cur);
    return parts;
}

TEST(BalanceOrderTest, EveryBattleOnceInTheOrderTheAreaSelectOpensThem) {
    const std::vector<BalanceCell> order = BalanceOrder();
    // 100 areas on 4 difficulties make 400 battles, and the 16 bosses make up the rest.
    ASSERT_EQ(order.size(), 416u);
    std::set<std::pair<int, int>> areas;
    std::set<int> bosses;
    // Holds the position of each area battle only; boss battles are checked against these
    // positions in the second pass.
    std::map<std::pair<int, int>, std::size_t> at;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const BalanceCell& c = order[k];
        if (c.boss >= 0) {
            // The insertion reports false for a boss seen before, so a duplicate is named here
            // even if the total happens to be right.
            EXPECT_TRUE(bosses.insert(c.boss).second) << c.Name();
            // The boss list's plates are fought on difficulty 2; bosses 7 … 15 only ever as inferno areas.
            EXPECT_EQ(c.difficulty, c.boss >= kBossFirstInferno ? 3 : 2) << c.Name();
            EXPECT_EQ(c.area, EnemyData::BossDatas(c.boss, kBossArea)) << c.Name();
            EXPECT_EQ(c.BossOfBattle(), c.boss);
            // Only the boss list's own plates are part of the progression.
            EXPECT_EQ(c.probe, c.boss >= kBossFirstInferno) << c.Name();
        } else {
            EXPECT_TRUE(areas.insert({c.area, c.difficulty}).second) << c.Name();
            EXPECT_FALSE(c.probe) << c.Name();
            at[{c.area, c.difficulty}] = k;
            // An inferno area is listed with boss -1 like any other area; its boss comes from the
            // area table.
            EXPECT_EQ(c.BossOfBattle(),
                      c.difficulty == 3 ? GameData::AreaData(c.area, kAreaInfernoBoss) : -1);
        }
    }
    EXPECT_EQ(areas.size(), 400u);
    EXPECT_EQ(bosses.size(), 16u);
    // A second pass, because a battle may be compared with one that stands later in the list,
    // whose position must already be known.
    for (std::size_t k = 0; k < order.size(); ++k) {
        const BalanceCell& c = order[k];
        if (c.boss >= kBossFirstInferno) {
            // the probe starts from where the inferno area itself starts
            ASSERT_LT(k + 1, order.size()) << c.Name();
            EXPECT_EQ(order[k + 1].area, c.area) << c.Name() << " comes just before its inferno area";
            EXPECT_EQ(order[k + 1].difficulty, 3) << c.Name();
            EXPECT_EQ(order[k + 1].BossOfBattle(), c.boss) << c.Name() << " is that area's battle";
        } else if (c.boss >= 0) {
            // Written with make_pair because the preprocessor would split a braced pair at its
            // comma into two macro arguments.
            EXPECT_GT(k, at[std::make_pair(c.area, 2)]) << c.Name() << " comes after its area";
            // Area 99 has no successor, so its boss is checked only against its own area.
            if (c.area + 1 < 100) {
                EXPECT_LT(k, at[std::make_pair(c.area + 1, 0)]) << c.Name() << " comes before the next area";
            }
        } else if (c.difficulty > 0) {
            EXPECT_GT(k, at[std::make_pair(c.area, c.difficulty - 1)]) << c.Name();
        } else if (c.area > 0) {
            // The battle before an area's first is the previous area's difficulty 2, not 3: all
            // inferno battles come later.
            EXPECT_GT(k, at[std::make_pair(c.area - 1, 2)]) << c.Name();
        }
    }
    // Inferno opens once the last boss of the list is beaten.
    for (int a = 0; a < 100; ++a) {
        EXPECT_GT(at[std::make_pair(a, 3)], at[std::make_pair(99, 2)]) << "area " << a << " inferno";
    }
}

class BalanceHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitLog("warn");
        Engine::Reset();
        GlobalParam::ResetForTests();
        StoredSettings::Use(MakeMemoryStore());
        Random::InitState(5);
        // Runs on the fresh store, so the tests start with a new game's belongings, the equipped
        // main weapon among them.
        GetState::GameDataInstance();
    }
    void TearDown() override { Engine::Reset(); }

    // Copies the weapon in use and changes only attack and rarity, so a comparison between the
    // copies turns on attack. Returns the slot the copy was put in, or -1 when that failed.
    static int AddMainWeapon(std::int64_t atk) {
        ItemRecord r = GetState::ItemDatas(GetState::EquipedItemSlot(0));
        r[kRecATK] = atk;
        r[kRecRearty] = 1;
        return GetState::SetItemData(r, -1);
    }
};

TEST_F(BalanceHomeTest, EquipsTheBestSellsTheRestAndSpendsTheGems) {
    // Remembered before the sitting, since the same call afterwards gives the slot of the new
    // weapon.
    const int starting = GetState::EquipedItemSlot(0);
    const int strong = AddMainWeapon(40);
    const int weak = AddMainWeapon(1);
    ASSERT_NE(strong, -1);
    ASSERT_NE(weak, -1);
    StoredKey(Key::Gem).SetInt(300);
    BalanceHomeSitting();

    EXPECT_EQ(GetState::EquipedItemSlot(0), strong) << "the weapon with more damage per second";
    EXPECT_FALSE(StoredKey(Key::ItemData, weak).Has()) << "a worse weapon is sold";
    EXPECT_FALSE(StoredKey(Key::ItemData, starting).Has()) << "the weapon taken off is sold too";
    ItemRecord on = GetState::ItemDatas(strong);
    EXPECT_GT(on[kRecKyoukakaisuu], 0) << "gems left after the draws buy a tool for the weapon";
    EXPECT_GT(on[kRecATK], 40) << "a power upgrade at full odds raises the attack";
    int perks = 0;
    for (int n = 0; n < 3; ++n)
        perks += GetState::EquipedParkSlot(n) != -1;
    EXPECT_GE(perks, 1) << "a drawn perk is put on";
    EXPECT_GE(StoredKey(Key::GatyaBuyNum).GetInt(), 1);
    EXPECT_LT(StoredKey(Key::Gem).GetInt(), 100) << "gems are spent, not hoarded";
    // What is left over stays in the store (no perk lost, nothing unequipped remains).
    GetState::GetMaterialDataList(-1, false);
    // The list is filled by the call just before it, so it has to be fetched again after the
    // sitting to show what is left.
    EXPECT_TRUE(GetState::haveMaterialDataList.empty());
}

TEST_F(BalanceHomeTest, WithNothingBetterNothingChanges) {
    StoredKey(Key::Gem).SetInt(0);
    const int main = GetState::EquipedItemSlot(0), sub = GetState::EquipedItemSlot(1),
              armour = GetState::EquipedItemSlot(2);
    // The whole record is kept, so an upgrade that touched any field would be noticed, not only
    // one that raised the attack.
    const ItemRecord before = GetState::ItemDatas(main);
    BalanceHomeSitting();
    EXPECT_EQ(GetState::EquipedItemSlot(0), main);
    EXPECT_EQ(GetState::EquipedItemSlot(1), sub);
    EXPECT_EQ(GetState::EquipedItemSlot(2), armour);
    EXPECT_EQ(GetState::ItemDatas(main), before) << "no tool and no gems: no upgrade";
    EXPECT_EQ(StoredKey(Key::Gem).GetInt(), 0);
}

TEST(BalanceBattleTest, ABattleDependsOnlyOnItsSeedAndSettings) {
    InitLog("warn");
    BalanceOptions o;
    // The fields are area, difficulty, boss and the probe mark; -1 stands for no boss from the
    // list.
    const BalanceCell first{0, 0, -1, false};
    const BalanceCell other{1, 1, -1, false};
    // A null value in place of saved data makes the battle start from a new game.
    const Json newGame;
    Json after1, after2;
    const BalanceRun a = PlayBalanceBattle(first, newGame, 11, o, &after1);
    // Played only to leave its traces in the engine, the globals and the random state. If any of
    // them reached the next battle, the repeat below would differ from the first run.
    PlayBalanceBattle(other, newGame, 12, o, nullptr);
    const BalanceRun b = PlayBalanceBattle(first, newGame, 11, o, &after2);
    EXPECT_EQ(a.outcome, "clear") << "a new player clears the first area";
    EXPECT_EQ(a.outcome, b.outcome);
    // Compared exactly, without a tolerance: the same seed must lead through the same frames.
    EXPECT_EQ(a.seconds, b.seconds);
    EXPECT_EQ(a.hpLeft, b.hpLeft);
    EXPECT_EQ(a.drops, b.drops);
    EXPECT_EQ(a.kills, b.kills);
    EXPECT_EQ(after1, after2) << "the same home sitting follows";
    EXPECT_EQ(after1.value("LastClearArea", -1), 0) << "the clear is booked before the sitting";
    // The next battle starts from what the last one left.
    const BalanceRun next = PlayBalanceBattle(BalanceCell{0, 1, -1, false}, after1, 13, o, nullptr);
    EXPECT_EQ(next.level, after1.value("PlayerLevel", 0));
}

TEST(BalanceProgramTest, ThreeCellsGiveTheSameTableWithAnyNumberOfJobs) {
    const std::string csv1 = OwnTempFile("balance1.csv"), csv2 = OwnTempFile("balance2.csv");
    // Three areas on one difficulty with two runs each, six battles in all, so three workers have
    // something to share.
    const std::string args = "--headless --balance --areas 0-2 --difficulties 0-0 --runs 2 --seed 4";
    Program one = RunProgram(args + " --jobs 1 --csv " + csv1);
    Program two = RunProgram(args + " --jobs 3 --csv " + csv2);
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(one.out, two.out);
    EXPECT_EQ(ReadFile(csv1), ReadFile(csv2));
    // The time taken differs from run to run, so it belongs on the error stream, outside the
    // output compared above.
    EXPECT_NE(two.err.find("wall time"), std::string::npos) << two.err;

    std::vector<std::string> lines = Split(one.out, '\n');
    ASSERT_EQ(lines.size(), 4u) << one.out;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(lines[0].rfind("cell", 0), 0u) << lines[0];
    std::vector<std::string> rows = Split(ReadFile(csv1), '\n');
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::string> header = Split(rows[0], ',');
    EXPECT_EQ(header.front(), "cell");
    for (int area = 0; area < 3; ++area) {
        // Row 0 is the header, so area 0 is on row 1.
        std::vector<std::string> f = Split(rows[std::size_t(area + 1)], ',');
        ASSERT_EQ(f.size(), header.size()) << rows[std::size_t(area + 1)];
        EXPECT_EQ(f[0], "area " + std::to_string(area) + " d0");
        EXPECT_EQ(f[1], std::to_string(area));
        EXPECT_EQ(f[2], "0");
        EXPECT_EQ(f[5], "2") << "runs";
        const int clears = std::stoi(f[6]), deaths = std::stoi(f[10]), timeouts = std::stoi(f[11]);
        // Every run ends in exactly one of four ways, so the four columns add up to the two runs.
        EXPECT_EQ(clears + deaths + timeouts + std::stoi(f[12]), 2) << rows[std::size_t(area + 1)];
        const double rate = std::stod(f[7]);
        // The rate is a percentage of two runs, so each clear is worth 50.
        EXPECT_DOUBLE_EQ(rate, clears * 50.0);
    }
    EXPECT_EQ(Split(rows[1], ',')[7], "100.0") << "a new player clears the first area";

    // Another seed plays other battles.
    Program other =
        RunProgram("--headless --balance --areas 0-2 --difficulties 0-0 --runs 2 --seed 5 --jobs 2");
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(other.out, one.out);
}

TEST(BalanceProgramTest, BadChoicesAreRefusedWithAMessage) {
    // The first two are well-formed ranges that are refused for their bounds: areas end at 99, and
    // 7-3 runs backwards. Text that doesn't read as a range gets the other message.
    struct Case {
        const char* args;
        const char* says;
    };
    for (auto [args, says] : {Case{"--areas 0-100", "outside"},
                              {"--areas 7-3", "outside"},
                              {"--areas -1-3", "range"},
                              {"--areas lots", "range"},
                              {"--difficulties 2-4", "outside"},
                              {"--runs 0", "--runs"},
                              {"--runs many", "--runs"},
                              {"--jobs 0", "--jobs"},
                              {"--jobs -2", "--jobs"},
                              {"--jobs x", "--jobs"}}) {
        Program p = RunProgram(std::string("--headless --balance ") + args);
        EXPECT_EQ(p.status, 2) << args;
        EXPECT_NE(p.err.find(says), std::string::npos) << args << ": " << p.err;
        // A refused run prints nothing on standard output, so the message can't be taken for a
        // table.
        EXPECT_TRUE(p.out.empty()) << args;
    }
    Program p = RunProgram("--headless --runs 3");
    EXPECT_EQ(p.status, 2) << "report options need --balance";
}

}  // namespace
}  // namespace lanehop
