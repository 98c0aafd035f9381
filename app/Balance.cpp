/*
 * Plays the battles of the game headlessly, many at a time, and tabulates how each one goes for a
 * player who improves her equipment between them. RunBalance walks the cells of BalanceOrder: one
 * chain battle for each cell that is not a probe hands its stored settings to the next cell, while
 * further runs and probes start from the same settings and leave the progression alone. The
 * engine, GlobalParam and the settings store are shared by the whole process, so the battles run
 * in forked workers, one at a time in each. Tasks and results cross the pipes as single lines of
 * JSON, with the settings inside. A worker restores them, lets the bot fight in PlayBalanceBattle
 * and, for a chain task, does the home sitting before it sends the new settings back.
 */
#include "app/Balance.h"

#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>
#include <tuple>

#include "actors/EnemyScript.h"
#include "actors/LevelGenerator.h"
#include "actors/PlayerScript.h"
#include "app/AutoPlay.h"
#include "app/Game.h"
#include "core/GetDoropItem.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Adverts.h"
#include "platform/DateTime.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"
#include "scenes/FloatUnitTemplates.h"
#include "scenes/GameScene.h"

#ifdef LANEHOP_PGO_GENERATE
// libgcov's: writes a training build's counts now.
extern "C" void __gcov_dump(void);
#endif

namespace lanehop {

// ---------------------------------------------------------------- cells

std::string BalanceCell::Name() const {
    // The boss test has to come first: a probe such as {4, 3, 9, true} also has difficulty 3, and
    // would otherwise carry the same name as the inferno row of area 4.
    if (boss >= 0) return fmt::format("boss {}", boss);
    if (difficulty == 3) return fmt::format("area {} inferno", area);
    return fmt::format("area {} d{}", area, difficulty);
}

// A boss set in the cell wins; a plain inferno cell takes its boss from the area table; any other
// cell gives -1, which PlayBalanceBattle stores as the battle's boss ID for a normal area.
int BalanceCell::BossOfBattle() const {
    if (boss >= 0) return boss;
    return difficulty == 3 ? GameData::AreaData(area, kAreaInfernoBoss) : -1;
}

// The area select's order: each normal area on difficulties 0, 1, 2 (the next plate opens with the
// clear); a boss of the boss list once its area is behind her; inferno once the last boss falls.
// Bosses 7 … 15 have no plate of their own: the game meets them only as inferno areas. Their rows
// are probes of that same inferno battle from where she stands before the area, so their rewards
// (and "BossBattle" beyond 6) never bend the progression.
std::vector<BalanceCell> BalanceOrder() {
    // The position in this list matters beyond play order: RunSeed mixes in the index, so
    // inserting or moving a cell changes the seeds of the cells behind it as well as the settings
    // they start from.
    std::vector<BalanceCell> order;
    const int areas = GameData::AreaData.rows();
    for (int a = 0; a < areas; ++a) {
        for (int d = 0; d <= 2; ++d)
            order.push_back({a, d, -1, false});
        // Boss plates are played at difficulty 2, directly behind the area they belong to, so they
        // start with what its three difficulties brought.
        for (int b = 0; b < kBossFirstInferno; ++b)
            if (EnemyData::BossDatas(b, kBossArea) == a) order.push_back({a, 2, b, false});
    }
    // A second pass over the areas, because no inferno cell may start before every normal area and
    // boss plate is behind her.
    for (int a = 0; a < areas; ++a) {
        // The probes stand in front of the area's own inferno cell: RunBalance gives them the
        // settings known at that point, which are the ones that cell starts from too.
        for (int b = kBossFirstInferno; b < kBossCount; ++b)
            if (EnemyData::BossDatas(b, kBossArea) == a) order.push_back({a, 3, b, true});
        order.push_back({a, 3, -1, false});
    }
    return order;
}

// Reads "2-5" as 2 to 5 and a bare "7" as 7 to 7, both ends inclusive. On failure it returns false
// with the reason in why, and first and last may already have been overwritten, so a caller must
// not use them then.
bool ParseBalanceRange(const std::string& text, int lo, int hi, int& first, int& last, std::string& why) {
    auto number = [](const std::string& s, int& out) {
        // Nine digits at most keep the value below 1,000,000,000, which std::stoi can hold without
        // throwing. Signs and blanks are refused here.
        if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), ::isdigit)) return false;
        out = std::stoi(s);
        return true;
    };
    // The split is at the first dash, so "-3" leaves an empty left part and "1-2-3" leaves "2-3"
    // on the right; number() refuses both.
    const auto dash = text.find('-');
    bool ok = dash == std::string::npos
                  ? number(text, first) && number(text, last)
                  : number(text.substr(0, dash), first) && number(text.substr(dash + 1), last);
    if (!ok) {
        why = fmt::format("'{}' is not a range A-B", text);
        return false;
    }
    if (first > last || first < lo || last > hi) {
        why = fmt::format("range {}-{} is outside {}-{}", first, last, lo, hi);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- stored settings as JSON

namespace {

// Each stored type becomes a different kind of JSON value, since RestoreStore has nothing else to
// tell an integer from a float. Widening a float to double is exact, so the same float comes back.
Json SnapshotStore() {
    Json j = Json::object();
    for (const auto& [key, value] : StoredSettings::Store().All()) {
        if (const auto* i = std::get_if<std::int32_t>(&value))
            j[key] = *i;
        else if (const auto* f = std::get_if<float>(&value))
            j[key] = double(*f);
        else
            j[key] = std::get<std::string>(value);
    }
    return j;
}

// Replaces the whole store with an empty one in memory first, so no key of an earlier battle in
// this process survives. Values that are neither number nor string are skipped.
void RestoreStore(const Json& j) {
    StoredSettings::Use(MakeMemoryStore());
    SettingsStore& store = StoredSettings::Store();
    for (const auto& [key, value] : j.items()) {
        // The integer test decides the stored type: 3 comes back as an integer setting, 3.0 as a
        // float.
        if (value.is_number_integer())
            store.Set(key, StoredValue(std::int32_t(value.get<std::int64_t>())));
        else if (value.is_number_float())
            store.Set(key, StoredValue(float(value.get<double>())));
        else if (value.is_string())
            store.Set(key, StoredValue(value.get<std::string>()));
    }
}

// Scatters neighbouring inputs over all 64 bits. Every step can be undone (an addition, xor with a
// right shift, multiplication by an odd number), so two different inputs cannot give the same
// output; the overflow is ordinary unsigned wrapping.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A run's seed depends on the chosen seed, the cell's index and the run number, not on the worker
// or the moment it is played. The shift keeps cell and run apart for runs below 1,048,576: cell 3,
// run 2 gives 3,145,730 before mixing.
std::uint64_t RunSeed(std::uint64_t seed, int cell, int run) {
    return Mix(Mix(seed) ^ (std::uint64_t(cell) << 20) ^ std::uint64_t(run));
}

// ---------------------------------------------------------------- the home sitting

int Col(int id, int col) {
    return ItemData::ItemDatas.At(id, col, 0);
}

// What the equip list compares for an item at a position, with her level, perks and armour
// abilities applied by the game's own recomputation: damage per second of the main weapon, total
// damage of a sub-weapon pull, maximum HP for armour.
double EquipValue(int slot, int position) {
    // Has the game compute her values as if this slot were worn, then reads them from GlobalParam.
    // The trial values stay there afterwards, which is why EquipBest recomputes at its end.
    GetState::GetItemParam(slot, position);
    using G = GlobalParam;
    switch (position) {
        case 0:
            // attackSpeed is a divisor, so a larger one means slower fire: ATK 30 with 4 shots and
            // attackSpeed 20 scores 30 * 4 / 20 = 6. Zero scores 0 instead of dividing.
            return G::attackSpeed > 0 ? double(G::ATK) * Col(G::weaponItemID, kItemShotNum) / G::attackSpeed
                                      : 0;
        case 1:
            return double(G::skillParam[kRecATK]) * Col(G::subWeaponItemID, kItemShotNum);
        default:
            return double(G::MaxHP);
    }
}

// Picks the best item for each position and stores the choice. Later positions are scored with the
// earlier choices already written to the settings.
void EquipBest() {
    for (int pos = 0; pos < GetState::kEquipPositions; ++pos) {
        GetState::GetMaterialDataList(pos, false);
        const int current = GetState::EquipedItemSlot(pos);
        int best = current;
        // What she wears sets the mark to beat, and only a strictly better item replaces it, so a
        // tie changes nothing. An empty position starts at -1, below even an item worth 0.
        double bestValue = current == -1 ? -1 : EquipValue(current, pos);
        for (const MaterialDataList& m : GetState::haveMaterialDataList) {
            double v = EquipValue(m.dataIndex, pos);
            if (v > bestValue) {
                bestValue = v;
                best = m.dataIndex;
            }
        }
        if (best != current) StoredKey(Key::EpuipeMaterial, pos).SetInt(best);
    }
    // The trials left the last candidate's numbers in GlobalParam; this recomputes them without a
    // candidate, from the choices just stored.
    GetState::GetItemParam(-1, -1);
}

// Sells every item the list returns, so EquipBest must have run first or a better item would go
// with the rest.
void SellTheRest() {
    GetState::GetMaterialDataList(-1, false);
    // The slots are copied out before the first sale, so no sale happens while a loop is still
    // walking the shared list.
    std::vector<int> slots;
    for (const MaterialDataList& m : GetState::haveMaterialDataList)
        slots.push_back(m.dataIndex);
    for (int slot : slots)
        GetState::SellItem(slot);
}

// The workshop's odds and gains, as its window applies them.
constexpr int kMaxKyouka = 9;
// In gems, indexed by tool like the rows of kBaseRate, dearer tools having the better odds.
constexpr int kToolPrice[3] = {75, 150, 300};
// Rows are the tools, columns the upgrades the item already has: after three upgrades tool 0
// starts from 50 and tool 1 from 100. Values above 100 leave room for an item's bias to be
// subtracted before SuccessRate clamps the result.
constexpr int kBaseRate[3][10] = {{130, 95, 75, 50, 25, 10, 5, 3, 2, 1},
                                  {130, 120, 110, 100, 90, 75, 40, 25, 15, 4},
                                  {160, 150, 140, 130, 120, 110, 95, 85, 65, 40}};

// Brings a stored counter into 0 to 100 while it is still 64 bits wide, so the narrowing to int
// cannot overflow. Negative values count as none.
int Count(std::int64_t v) {
    return v < 0 ? 0 : int(std::min<std::int64_t>(v, 100));
}

// button 0 power (HP for armour), 1 fire rate or charge time, 2 range.
int SuccessRate(const ItemRecord& r, int tool, int button) {
    // The base rate falls with every upgrade made. For weapons the item's bias is taken off and
    // upgrades spent on other buttons add to it. Example for power with tool 0: 3 upgrades, 1 of
    // them power, bias 10 gives 50 - 15 + 2 * 5 = 45. Armour uses the base rate alone.
    const int n = Count(r[kRecKyoukakaisuu]);
    const int id = int(r[kRecID]);
    // The table ends at 9 upgrades; beyond that the base is 0, which also keeps the index in
    // range.
    int base = n <= 9 ? kBaseRate[tool][n] : 0;
    int rate = base;
    if (Col(id, kItemCategory) != kItemCategoryArmour) {
        // Points for each earlier upgrade that went to another button: 5, 7 or 9 by tool. The
        // difference works because Kyouka raises the total and the chosen button's own counter
        // together.
        const int w = 2 * tool + 5;
        if (button == 0)
            rate = base - int(base * Col(id, kItemKyoukaATKBias) * 3 / 100) + (n - Count(r[kRecSpID1])) * w;
        else if (button == 1)
            rate = base - int(base * Col(id, kItemKyoukaSpeedBias) / 100) + (n - Count(r[kRecSpKouka1])) * w;
        else
            rate = base + (n - Count(r[kRecSpID2])) * w;
    }
    return std::clamp(rate, 1, 100);
}

// The new value of a property p when the item gets its k-th upgrade; id2 picks the formula and id
// the item whose bias applies. The growing factor is 1.055 for the first upgrade and the shrinking
// one 0.945, each moving a little further from 1 with k.
std::int64_t KyoukaNum(int id2, std::int64_t p, int k, int id) {
    const float c = (1.05f + 0.005f * float(k)) * float(p);
    const float d = (0.95f - 0.005f * float(k)) * float(p);
    switch (id2) {
        case 0: {
            // With p 100, k 1 and bias 20: c is 105.5, and 105.5 + 21.1 is cut to 126. The line
            // below guarantees a gain of at least 1, which small values would lose to the cut.
            auto e = std::int64_t(c * float(Col(id, kItemKyoukaATKBias)) / 100.0f + c);
            return e < p + 1 ? p + 1 : e;
        }
        case 1: {
            // Times shrink. With p 100, k 1 and bias 20, D is 94 and 18 more comes off, giving 76;
            // the result stops at 5.
            auto D = std::int64_t(d);
            return std::max<std::int64_t>(5, D - Col(id, kItemKyoukaSpeedBias) * D / 100);
        }
        case 2: {
            // The same bias works the other way here: 94 + 18 = 112, longer than the 100 it
            // started from. UpgradeEquipment checks for this before choosing the button.
            auto D = std::int64_t(d);
            return std::max<std::int64_t>(5, D + Col(id, kItemKyoukaSpeedBias) * D / 100);
        }
        case 3:
            return std::int64_t((1.1f + 0.01f * float(k)) * float(p));
        default:
            return std::int64_t(c + 1);
    }
}

// One attempt with a tool; the tool is spent either way. True on success.
bool Kyouka(ItemRecord& r, int button, int tool) {
    // Changes r in memory and leaves storing it to the caller. The caller must already own a tool
    // of this kind, as the stock is lowered unchecked.
    const int n = Count(r[kRecKyoukakaisuu]);
    const int rate = SuccessRate(r, tool, button);
    StoredKey(Key::KyoukaItem, tool).AddInt(-1);
    // Five points are added to the rate: at rate 65 a roll below 70 succeeds. UpgradeEquipment
    // adds the same 5 when it weighs odds, and the two must agree. A failure leaves the item and
    // its upgrade count as they were.
    if (Random::Range(0, 100) >= rate + 5) return false;
    const int id = int(r[kRecID]);
    const int kind = Col(id, kItemCategory);
    // The formulas take the number of the upgrade being made, not of those already made, so the
    // first one uses k = 1.
    const int k = n + 1;
    if (kind == kItemCategoryArmour) {
        r[kRecHP] = KyoukaNum(4, r[kRecHP], k, id);
    } else if (button == 0) {
        r[kRecATK] = KyoukaNum(0, r[kRecATK], k, id);
        // The button's own counter, which SuccessRate compares with the total. Armour keeps none,
        // since its odds do not depend on the button.
        r[kRecSpID1] = Count(r[kRecSpID1]) + 1;
    } else if (button == 1) {
        if (kind == kItemCategoryMain)
            r[kRecAttackSpeed] = KyoukaNum(1, r[kRecAttackSpeed], k, id);
        else
            r[kRecReloadSpeed] = KyoukaNum(2, r[kRecReloadSpeed], k, id);
        r[kRecSpKouka1] = Count(r[kRecSpKouka1]) + 1;
    } else {
        r[kRecDistance] = KyoukaNum(3, r[kRecDistance], k, id);
        r[kRecSpID2] = Count(r[kRecSpID2]) + 1;
    }
    r[kRecKyoukakaisuu] = k;
    return true;
}

// A sensible player upgrades what she has on, main weapon first: only with odds of 70 % or better,
// with the cheapest tool that gives them, bought when she has none; range is left alone (the lane
// brings the monsters to her). A charge time that would grow is not an improvement.
constexpr int kGoodOdds = 70;

void UpgradeEquipment() {
    for (int pos : {0, 2, 1}) {
        const int slot = GetState::EquipedItemSlot(pos);
        ItemRecord r;
        if (slot == -1 || !GetState::TryItemDatas(slot, r)) continue;
        const int id = int(r[kRecID]);
        const bool armour = Col(id, kItemCategory) == kItemCategoryArmour;
        bool changed = false;
        // Ends in every case: a success raises the count towards kMaxKyouka, and a failure uses up
        // a tool, of which her stock and her gems allow a limited number. A failed attempt is
        // simply tried again.
        while (Count(r[kRecKyoukakaisuu]) < kMaxKyouka) {
            std::vector<int> buttons{0};
            if (!armour) buttons.push_back(1);
            int button = -1, tool = -1;
            // Tools are tried from the cheapest up, and the search stops at the first one with
            // which some button reaches kGoodOdds; a dearer tool with still better odds is not
            // considered.
            for (int t = 0; t < 3 && tool < 0; ++t) {
                for (int b : buttons) {
                    // Computes the charge time the upgrade would give and drops the button unless
                    // it is shorter. A time of 100 with no bias becomes 94 and passes; with bias
                    // 20 it becomes 112 and is dropped.
                    if (b == 1 && Col(id, kItemCategory) == kItemCategorySub &&
                        KyoukaNum(2, r[kRecReloadSpeed], Count(r[kRecKyoukakaisuu]) + 1, id) >=
                            r[kRecReloadSpeed])
                        continue;
                    const int odds = SuccessRate(r, t, b) + 5;
                    // Among the buttons that qualify, the better odds win. Power comes first in
                    // the list and the comparison is strict, so a tie goes to power.
                    if (odds >= kGoodOdds && (button < 0 || odds > SuccessRate(r, t, button) + 5)) button = b;
                }
                if (button >= 0) tool = t;
            }
            if (tool < 0) break;
            // A tool in stock is used before gems are spent. When she can afford none, work on
            // this item stops and the next position gets its turn.
            if (StoredKey(Key::KyoukaItem, tool).GetInt() <= 0) {
                StoredKey gem(Key::Gem);
                if (gem.GetInt() < kToolPrice[tool]) break;
                gem.AddInt(-kToolPrice[tool]);
                StoredKey(Key::KyoukaItem, tool).AddInt(1);
            }
            // Gathered with |= so that a failure after a success does not hide the success; the
            // item is written back once, after the loop.
            changed |= Kyouka(r, button, tool);
        }
        if (changed) GetState::SetItemData(r, slot);
    }
}

// How much a perk helps a bot that stands in the lane and shoots: attack and HP first.
double PerkValue(const ParkDataList& p) {
    // Weights by ability number, used for buffs and debuffs alike, so a debuff on a valued ability
    // costs more than one she would hardly notice.
    auto weight = [](int ability) {
        switch (ability) {
            case 2:
            case 4:
                return 3.0;
            case 10:
            case 11:
            case 12:
            case 21:
                return 2.0;
            case 0:
            case 1:
            case 6:
            case 14:
            case 15:
            case 17:
                return 1.0;
            default:
                return 0.3;
        }
    };
    // The divisor that puts buffs of different scales on one footing, held at 1 or more so the
    // division is always valid.
    const int base = std::max(1, ParkData::ParkDatas.At(p.parkID, 2, 1));
    // Example: a buff of 10 over a base of 5 at weight 3 scores 6; a debuff of 15 at weight 2
    // takes off 3, leaving 3. A negative debuff ID means the perk has none.
    double v = weight(p.buffID) * double(p.buffNum) / base;
    if (p.debuffID >= 0) v -= weight(p.debuffID) * std::abs(p.debuffNum) / 10.0;
    return v;
}

void DrawAndEquipPerks() {
    ParkRecord drawn;
    // Two draws at most in one sitting. Gems and price are read again before each, so the first
    // draw's cost counts against the second.
    for (int draws = 0; draws < 2 && StoredKey(Key::Gem).GetInt() >= GetState::GetGatyaPoint(); ++draws)
        if (GetState::BuyParkGatya(-1, drawn) == -1) break;
    // Every owned perk, equipped or not, competes for the three positions.
    std::vector<ParkDataList> all;
    GetState::GetParkDataList();
    all = GetState::haveParkDataList;
    for (int n = 0; n < GetState::kEquipPositions; ++n) {
        int slot = GetState::EquipedParkSlot(n);
        // A position may name a slot with no perk data stored; it is skipped, while the positions
        // themselves are emptied below in any case.
        if (slot != -1 && StoredKey(Key::ParkData, slot).Has())
            all.emplace_back(GetState::GetParkData(slot), slot);
        // All positions are cleared before the choice, so one that finds no worthy perk stays
        // empty instead of keeping its old one.
        StoredKey(Key::EquipPark, n).SetInt(-1);
    }
    // Best first, and the lower slot first among equals, which makes the outcome independent of
    // the order in which the perks were gathered.
    std::stable_sort(all.begin(), all.end(), [](const ParkDataList& a, const ParkDataList& b) {
        return PerkValue(a) > PerkValue(b) || (PerkValue(a) == PerkValue(b) && a.dataIndex < b.dataIndex);
    });
    std::vector<int> ids;
    int n = 0;
    for (const ParkDataList& p : all) {
        // The number of perks she may wear can be smaller than the number of positions; the lower
        // of the two is the limit.
        if (n >= std::min(GlobalParam::maxParkNum, GetState::kEquipPositions)) break;
        // Perks that do more harm than good are passed over, and so is a second copy of a perk
        // already chosen. Both end among the spares that are sold.
        if (PerkValue(p) <= 0 || std::find(ids.begin(), ids.end(), p.parkID) != ids.end()) continue;
        ids.push_back(p.parkID);
        StoredKey(Key::EquipPark, n++).SetInt(p.dataIndex);
    }
    // The list is fetched again because the first one was made before the choice: selling from it
    // could sell a perk that has just been put on.
    GetState::GetParkDataList();
    std::vector<int> spare;
    for (const ParkDataList& p : GetState::haveParkDataList)
        spare.push_back(p.dataIndex);
    for (int slot : spare)
        GetState::SellPark(slot);
}

}  // namespace

void BalanceHomeSitting() {
    // Choosing must come before selling, since SellTheRest keeps nothing back for a later
    // comparison.
    EquipBest();
    SellTheRest();
    // Perks first: a draw's bonus stays when the gun is replaced, an upgrade goes with the gun.
    DrawAndEquipPerks();
    UpgradeEquipment();
    // Perks and upgrades have changed her values since the first pass. With the spares sold there
    // is little left to choose, but the pass also recomputes those values from the final
    // equipment.
    EquipBest();
}

// ---------------------------------------------------------------- one battle

namespace {
constexpr std::int64_t kBalanceClock = 1'767'225'600;  // 2026-01-01 00:00 UTC
}  // namespace

// Plays one battle from the settings in before and returns what it measured. With after given, it
// also does the home sitting and puts the resulting settings there, whatever the outcome. The
// order of the set-up counts: globals are reset, then settings, seed and clock are put in place,
// and only then is the game built on them.
BalanceRun PlayBalanceBattle(const BalanceCell& cell, const Json& before, std::uint64_t seed,
                             const BalanceOptions& o, Json* after) {
    using STEP = GlobalParam::STEP;
    Engine::Reset();
    GlobalParam::ResetForTests();
    // The drop lists would outlive a battle in one sitting of the game; each battle here starts as
    // a fresh launch, so its drops do not depend on the battle played before it in this process.
    GetDoropItem::ResetForTests();
    // Null stands for a new player, as for the first cell: an empty store, which is given its
    // first contents further down.
    if (before.is_object())
        RestoreStore(before);
    else
        StoredSettings::Use(MakeMemoryStore());
    Random::InitState(seed);
    // A fixed clock: the stored play times are then part of the seed's run like everything else.
    DateTime::SetNowForTests(DateTime::FromUnixSeconds(kBalanceClock));
    Adverts::disabledForRun = true;
    SetUpGame();
    AutoPlay::Install();
    AutoPlay::SetEnabled(true);
    // A store without the starting data gets it here, before the level is read and the scene
    // loads.
    if (StoredKey(Key::GameDataInstanceFlg).GetInt() == 0) GetState::GameDataInstance();

    BalanceRun run;
    // Read before the fight, so experience won in it does not show in the row's starting level.
    run.level = StoredKey(Key::PlayerLevel).GetInt();
    // Area, difficulty and boss must be set before the scene loads, because the stage is made from
    // them.
    StoredKey(Key::NowArea).SetInt(cell.area);
    StoredKey(Key::difficultNum).SetInt(cell.difficulty);
    GlobalParam::bossBattleID = cell.BossOfBattle();
    Engine& engine = Engine::Get();
    engine.LoadScene("Game");

    engine.Frame(o.frameDt);  // the stage load recomputes her values
    {
        using G = GlobalParam;
        // The same formula as EquipValue for the main weapon, so the reported figure is the one
        // the home sitting chose by.
        run.dps = G::attackSpeed > 0
                      ? std::round(double(G::ATK) * Col(G::weaponItemID, kItemShotNum) / G::attackSpeed)
                      : 0;
        run.weapon = G::weaponItemID;
        run.maxHp = G::MaxHP;
        run.range = std::round(G::attackDistance);
    }
    // Limits are turned into whole frames, rounded up: 100 seconds at 0.5 a frame are 200 frames.
    const long limit = long(std::ceil(o.battleLimit / o.frameDt));
    double ended = -1;
    long afterEnd = 0;  // frames since the end: the landing on the clear panel and the pose
    // If the clear panel never offers its exits, the battle is left 30 simulated seconds after the
    // win.
    const long bookBy = long(std::ceil(30 / o.frameDt));
    // A battle in which nothing moves on (no hit, no kill, no wave, no step) for a long while will
    // not end: it is a timeout at once, not after the whole limit.
    const long perSecond = std::max(1L, long(std::lround(1 / o.frameDt)));
    std::vector<EnemyScript*> enemies;
    // The state at the last check that showed progress: step, wave, kills, the enemies' total HP
    // and hers. The -1 values make the first comparison count as a change.
    std::tuple<int, int, int, std::int64_t, std::int64_t> seen{-1, -1, -1, -1, -1};
    double movedAt = 0;
    bool stalled = false;
    for (long frame = 0; frame < limit && !stalled; ++frame) {
        engine.Frame(o.frameDt);
        const STEP s = GlobalParam::nowStep;
        // The end is stamped once, on the first frame that shows it; the frames after it do not
        // lengthen the reported battle.
        if (ended < 0 && (s == STEP::GAMECLEAR || s == STEP::GAMEOVER)) ended = Time::time;
        if (ended < 0) {
            if (frame % perSecond) continue;
            // Only the fight can stall: a boss's opening scene, read line by line, holds everything
            // else still for longer than the limit.
            if (s != STEP::GAME) {
                // Moving the mark along here means the stall clock starts from zero when the fight
                // resumes.
                movedAt = Time::time;
                continue;
            }
            enemies.clear();
            engine.FindObjectsOfType(enemies);
            std::int64_t hp = 0;
            // Dead enemies may still be in the scene and add nothing. One sum is enough, since a
            // hit on any living enemy alters it.
            for (const EnemyScript* e : enemies)
                hp += e->deadFlg ? 0 : e->HP;
            decltype(seen) now{int(s), GlobalParam::waveCount, GlobalParam::enemyKiillNum, hp,
                               GlobalParam::HP};
            // Any difference counts as progress, damage to her included. A stall is declared once
            // the same values have lasted longer than stallLimit.
            if (now != seen) {
                seen = now;
                movedAt = Time::time;
            } else if (Time::time - movedAt > o.stallLimit) {
                stalled = true;
            }
            continue;
        }
        ++afterEnd;
        // Two simulated seconds after a defeat the run is over; there is no result to wait for.
        if (s == STEP::GAMEOVER && afterEnd * o.frameDt >= 2) break;
        if (s == STEP::GAMECLEAR) {
            // The player leaves once the result has counted up and offers its exits: by then it has
            // stored what it adds to the clear (the rank's experience, the difficulty level).
            PlayerScript* her = FindObjectOfType<PlayerScript>();
            GameObject* window = her ? her->gameClearWindow.get() : nullptr;
            const bool counted = engine.Find("ResultButtons") != nullptr;
            if ((window && window->activeSelf() && counted) || afterEnd >= bookBy) break;
        }
    }
    // Read again because the loop can end through several exits. If the frame limit falls while
    // the result is still counting, the battle is nevertheless a clear.
    const STEP s = GlobalParam::nowStep;
    run.outcome = s == STEP::GAMECLEAR ? "clear" : s == STEP::GAMEOVER ? "death" : "timeout";
    run.stalled = stalled;
    // The IDs of the enemies still alive show what the bot could not finish. They are sorted, so
    // the order in which the engine finds objects does not reach the report.
    if (stalled) {
        enemies.clear();
        engine.FindObjectsOfType(enemies);
        for (const EnemyScript* e : enemies)
            if (!e->deadFlg) run.stuck.push_back(e->enemyID);
        std::sort(run.stuck.begin(), run.stuck.end());
    }
    run.seconds = std::round(((ended >= 0 ? ended : Time::time)) * 100) / 100;
    // A percentage with one decimal: 137 of 300 HP is 0.4567, rounded as 457 thousandths and
    // reported as 45.7. The clamp covers HP below zero or above the maximum.
    run.hpLeft =
        GlobalParam::MaxHP > 0
            ? std::round(std::clamp(double(GlobalParam::HP) / double(GlobalParam::MaxHP), 0.0, 1.0) * 1000) /
                  10
            : 0;
    if (s == STEP::GAMEOVER) run.hpLeft = 0;
    run.drops = GlobalParam::getItemCount;
    run.kills = GlobalParam::enemyKiillNum;
    run.enemiesLeft = GlobalParam::enemyNum;
    run.waves = GlobalParam::waveCount;
    // Everything reported must be read by now, since the reset and the home sitting replace the
    // battle's values. The snapshot comes last so that it holds the new equipment.
    if (after) {
        Engine::Reset();
        BalanceHomeSitting();
        *after = SnapshotStore();
    }
    Engine::Reset();
    return run;
}

// ---------------------------------------------------------------- workers

namespace {

BalanceRun ErrorRun() {
    BalanceRun r;
    r.outcome = "error";
    return r;
}

// The keys here and in RunFromJson must match: a key known to one side alone does not raise an
// error but leaves that field at its default.
Json RunJson(const BalanceRun& r) {
    return Json{{"outcome", r.outcome}, {"seconds", r.seconds}, {"hp", r.hpLeft},     {"drops", r.drops},
                {"kills", r.kills},     {"level", r.level},     {"dps", r.dps},       {"left", r.enemiesLeft},
                {"waves", r.waves},     {"stalled", r.stalled}, {"weapon", r.weapon}, {"range", r.range},
                {"stuck", r.stuck},     {"maxHp", r.maxHp}};
}

// A missing field takes its default and a missing outcome reads as "error", so even an empty
// object gives a usable run.
BalanceRun RunFromJson(const Json& j) {
    BalanceRun r;
    r.outcome = j.value("outcome", "error");
    r.seconds = j.value("seconds", 0.0);
    r.hpLeft = j.value("hp", 0.0);
    r.drops = j.value("drops", 0);
    r.kills = j.value("kills", 0);
    r.level = j.value("level", 0);
    r.dps = j.value("dps", 0.0);
    r.enemiesLeft = j.value("left", 0);
    r.waves = j.value("waves", 0);
    r.stalled = j.value("stalled", false);
    r.weapon = j.value("weapon", -1);
    r.range = j.value("range", 0.0);
    r.stuck = j.value("stuck", std::vector<int>{});
    r.maxHp = j.value("maxHp", std::int64_t(0));
    return r;
}

// Joins pieces until the newline arrives, because a line carrying stored settings can be longer
// than the buffer. The newline stays in line. False means the input ended with nothing read; a
// last line without a newline still counts.
bool ReadLine(FILE* in, std::string& line) {
    line.clear();
    char buf[65536];
    while (std::fgets(buf, sizeof buf, in)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') return true;
    }
    return !line.empty();
}

// A worker answers one task line with one result line until its input closes.
[[noreturn]] void WorkerLoop(int inFd, int outFd, const BalanceOptions& o) {
    // Runs in the forked child and does not return. The end of its input is the signal to leave,
    // which StopWorker gives by closing the pipe.
    InitLog(o.workerLogLevel);
    FILE* in = fdopen(inFd, "r");
    FILE* out = fdopen(outFd, "w");
    std::string line;
    while (in && out && ReadLine(in, line)) {
        // Parsing without exceptions: a broken line is answered with an error run, so the parent
        // still gets its one reply and does not wait forever.
        Json task = Json::parse(line, nullptr, false);
        Json reply = Json::object();
        if (task.is_discarded()) {
            reply["result"] = RunJson(ErrorRun());
        } else {
            // The probe flag is left false because it matters to the scheduling in RunBalance, not
            // to the battle.
            BalanceCell cell{task.value("area", 0), task.value("difficulty", 0), task.value("boss", -1),
                             false};
            Json after;
            // Only a chain task needs the settings afterwards, so other runs skip the home sitting
            // and send a short reply.
            const bool chain = task.value("chain", false);
            BalanceRun r = PlayBalanceBattle(cell, task["state"], task.value("seed", std::uint64_t(1)), o,
                                             chain ? &after : nullptr);
            reply["result"] = RunJson(r);
            if (chain) reply["state"] = std::move(after);
        }
        reply["id"] = task.is_discarded() ? -1 : task.value("id", -1);
        std::string text = reply.dump() + "\n";
        std::fwrite(text.data(), 1, text.size(), out);
        // Without the flush the reply would sit in the buffer while the parent waits for it and
        // this process waits for its next task.
        std::fflush(out);
    }
    // _exit does not flush streams, so standard error is flushed by hand. It is used so that exit
    // handlers and buffers inherited from the parent do not run or print a second time.
    std::fflush(stderr);
#ifdef LANEHOP_PGO_GENERATE
    __gcov_dump();  // _exit skips the counts a training build writes at exit
#endif
    _exit(0);
}

// The parent's view of one child: its process and the near ends of its two pipes. Null handles and
// pid -1 mean no child is running.
struct Worker {
    pid_t pid = -1;
    FILE* to = nullptr;
    FILE* from = nullptr;
    int task = -1;  // in flight, or -1
};

// Connects two pipes, forks, and leaves the child in WorkerLoop; only the parent returns. After
// false, the caller stops all workers with StopWorker.
bool StartWorker(Worker& w, const std::vector<Worker>& all, const BalanceOptions& o) {
    int down[2], up[2];
    if (pipe(down) != 0) return false;
    if (pipe(up) != 0) {
        close(down[0]);
        close(down[1]);
        return false;
    }
    // Text still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {down[0], down[1], up[0], up[1]})
            close(fd);
        return false;
    }
    if (pid == 0) {
        // The child inherits the parent's ends of the other workers' pipes. Kept open, they would
        // hide the end of input from those workers, and StopWorker would wait for them in vain.
        for (const Worker& other : all) {
            if (other.to) close(fileno(other.to));
            if (other.from) close(fileno(other.from));
        }
        // The same holds for the far ends of its own pipes: with its copy of the writing end open,
        // it would never see its input close.
        close(down[1]);
        close(up[0]);
        WorkerLoop(down[0], up[1], o);
    }
    // The parent drops the child's ends, so that reading from a worker that died reports the end
    // instead of blocking.
    close(down[0]);
    close(up[1]);
    w.pid = pid;
    w.to = fdopen(down[1], "w");
    w.from = fdopen(up[0], "r");
    w.task = -1;
    return w.to && w.from;
}

// The order matters: closing the input is what lets the child leave, and only then can waitpid
// return. A child in mid-battle notices after that battle. A second call does nothing, which lets
// the error paths stop all workers regardless.
void StopWorker(Worker& w) {
    if (w.to) std::fclose(w.to);
    if (w.from) std::fclose(w.from);
    w.to = w.from = nullptr;
    if (w.pid > 0) waitpid(w.pid, nullptr, 0);
    w.pid = -1;
}

// One battle to play. The state is shared between all tasks that start from it, so queuing many
// runs copies a pointer, not the settings.
struct Task {
    int cell = 0;  // index in the order
    int run = 0;
    bool chain = false;
    std::shared_ptr<const Json> state;
};

// Sorts its own copy. An even count averages the middle two, so 10, 20, 40, 50 gives 30; no values
// give NaN, which Num prints as "-".
double Median(std::vector<double> v) {
    if (v.empty()) return std::nan("");
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Row {
    std::string cell;
    int area = 0, difficulty = 0, boss = -1, level = 0, runs = 0;
    int clears = 0, deaths = 0, timeouts = 0, errors = 0, stalls = 0;
    double clearRate = 0, medianSeconds = 0, medianHp = 0, dropsPerBattle = 0, dps = 0, range = 0;
    int weapon = -1;
    std::int64_t maxHp = 0;
    std::string stuck;                  // enemy IDs left in the stalled runs
    double timeoutLeft = std::nan("");  // median enemies alive when a run timed out
};

Row Summarise(const BalanceCell& c, const std::vector<BalanceRun>& runs) {
    Row r;
    r.cell = c.Name();
    r.area = c.area;
    r.difficulty = c.difficulty;
    r.boss = c.boss;
    r.runs = int(runs.size());
    // Every run of a cell starts from the same settings.
    r.level = runs.empty() ? 0 : runs[0].level;
    r.dps = runs.empty() ? 0 : runs[0].dps;
    r.weapon = runs.empty() ? -1 : runs[0].weapon;
    r.range = runs.empty() ? 0 : runs[0].range;
    r.maxHp = runs.empty() ? 0 : runs[0].maxHp;
    // Times come from clears and enemies left from timeouts, while HP and drops cover every run.
    // Deaths and errors thus pull the HP median down with their 0.
    std::vector<double> times, hp, left;
    double drops = 0;
    for (const BalanceRun& b : runs) {
        if (b.outcome == "clear") {
            ++r.clears;
            times.push_back(b.seconds);
        } else if (b.outcome == "death") {
            ++r.deaths;
        } else if (b.outcome == "timeout") {
            ++r.timeouts;
            r.stalls += b.stalled;
            for (int id : b.stuck)
                r.stuck += (r.stuck.empty() ? "" : " ") + std::to_string(id);
            left.push_back(b.enemiesLeft);
        } else {
            ++r.errors;
        }
        hp.push_back(b.hpLeft);
        drops += b.drops;
    }
    // The share is of all runs, errors included: 7 clears in 8 runs is 87.5.
    r.clearRate = runs.empty() ? 0 : 100.0 * r.clears / double(runs.size());
    r.medianSeconds = Median(times);
    r.medianHp = Median(hp);
    r.timeoutLeft = Median(left);
    r.dropsPerBattle = runs.empty() ? 0 : drops / double(runs.size());
    return r;
}

std::string Num(double v, int decimals) {
    return std::isnan(v) ? "-" : fmt::format("{:.{}f}", v, decimals);
}

// A compact view for reading: errors are added to the timeouts column here, while WriteCsv keeps
// them apart.
void WriteTable(std::ostream& out, const std::vector<Row>& rows) {
    out << fmt::format("{:<16} {:>5} {:>8} {:>5} {:>7} {:>8} {:>6} {:>6} {:>8} {:>6}\n", "cell", "level",
                       "dps", "runs", "clear%", "median_s", "hp%", "deaths", "timeouts", "drops");
    for (const Row& r : rows)
        out << fmt::format("{:<16} {:>5} {:>8} {:>5} {:>7} {:>8} {:>6} {:>6} {:>8} {:>6}\n", r.cell, r.level,
                           Num(r.dps, 0), r.runs, Num(r.clearRate, 0), Num(r.medianSeconds, 1),
                           Num(r.medianHp, 1), r.deaths, r.timeouts + r.errors, Num(r.dropsPerBattle, 2));
}

void WriteCsv(std::ostream& out, const std::vector<Row>& rows) {
    // The column names must stay in step with the values of the row format below. Fields need no
    // quoting, since cell names hold no commas and stuck IDs are joined with spaces.
    out << "cell,area,difficulty,boss,level,runs,clears,clear_rate,median_clear_s,median_hp_left_pct,deaths,"
           "timeouts,errors,drops_per_battle,start_dps,timeout_enemies_left,stalled,weapon,range,stuck_"
           "enemies,start_hp\n";
    for (const Row& r : rows)
        out << fmt::format("{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}\n", r.cell, r.area,
                           r.difficulty, r.boss, r.level, r.runs, r.clears, Num(r.clearRate, 1),
                           Num(r.medianSeconds, 2), Num(r.medianHp, 1), r.deaths, r.timeouts, r.errors,
                           Num(r.dropsPerBattle, 3), Num(r.dps, 0), Num(r.timeoutLeft, 1), r.stalls, r.weapon,
                           Num(r.range, 0), r.stuck, r.maxHp);
}

// Both ranges include their ends. A boss plate is selected under difficulty 2 and a probe under 3,
// as BalanceOrder enters them.
bool Selected(const BalanceCell& c, const BalanceOptions& o) {
    return c.area >= o.firstArea && c.area <= o.lastArea && c.difficulty >= o.firstDifficulty &&
           c.difficulty <= o.lastDifficulty;
}

}  // namespace

// Returns 0 on success, 2 when nothing matches the selection, and 1 when a worker cannot be
// started or the CSV cannot be written. The table goes to out; progress and complaints go to err.
int RunBalance(const BalanceOptions& o, std::ostream& out, std::ostream& err) {
    const auto started = std::chrono::steady_clock::now();
    const std::vector<BalanceCell> order = BalanceOrder();
    const int cells = int(order.size());
    std::vector<bool> selected(std::size_t(cells), false);
    // Play stops at the last chosen cell, but the chain cells before it are played even when not
    // chosen, because they produce the settings it starts from.
    int last = -1, wanted = 0;
    for (int k = 0; k < cells; ++k)
        if (Selected(order[std::size_t(k)], o)) {
            selected[std::size_t(k)] = true;
            last = k;
            ++wanted;
        }
    if (last < 0) {
        err << "lanehop: --balance: no battle matches the chosen areas and difficulties" << std::endl;
        return 2;
    }
    // hardware_concurrency may return 0 when the number is unknown; one worker is then used.
    int jobs = o.jobs > 0 ? o.jobs : int(std::max(1u, std::thread::hardware_concurrency()));

    // Every chain battle (the progression's own) up to the last chosen cell, plus the further runs.
    int chainBattles = 0;
    for (int k = 0; k <= last; ++k)
        if (!order[std::size_t(k)].probe) ++chainBattles;
    // Run 0 of a chosen chain cell is the chain battle itself, so it is taken off once. With 10
    // runs of the third cell alone: 3 + 10 - 1 = 12 battles.
    const int totalBattles = chainBattles + wanted * o.runs - [&] {
        int chosenChain = 0;
        for (int k = 0; k <= last; ++k)
            if (selected[std::size_t(k)] && !order[std::size_t(k)].probe) ++chosenChain;
        return chosenChain;
    }();

    // Writing to a worker that has died must come back as an error, not end this process. The
    // children inherit the setting, as it is made before they are forked.
    signal(SIGPIPE, SIG_IGN);
    std::vector<Worker> workers(static_cast<std::size_t>(jobs));
    for (Worker& w : workers)
        if (!StartWorker(w, workers, o)) {
            err << "lanehop: --balance: cannot start a worker process" << std::endl;
            for (Worker& x : workers)
                StopWorker(x);
            return 1;
        }

    std::vector<std::vector<BalanceRun>> results(static_cast<std::size_t>(cells));
    // Grows only, and a task is known by its index, so the indices in queue, chainAt and
    // Worker::task stay valid.
    std::vector<Task> tasks;
    std::deque<int> queue;  // further runs, first come first played
    int chainAt = -1;       // the chain task's index in `tasks` once it is queued or running
    bool chainBusy = false;

    // With the state before cell k known, everything that starts from it is queued.
    auto stateBefore = [&](int k, std::shared_ptr<const Json> state) {
        // Passes over the probes, which do not change the settings, and stops at the first chain
        // cell: what follows it must wait for the settings that battle brings.
        for (; k <= last; ++k) {
            const BalanceCell& c = order[std::size_t(k)];
            const bool chosen = selected[std::size_t(k)];
            // The chain battle serves as run 0 of its own cell. A probe has no chain battle, so
            // its run 0 is queued with the rest.
            const int first = c.probe ? 0 : 1;
            if (chosen)
                for (int r = first; r < o.runs; ++r) {
                    tasks.push_back({k, r, false, state});
                    queue.push_back(int(tasks.size()) - 1);
                }
            if (!c.probe) {
                tasks.push_back({k, 0, true, state});
                chainAt = int(tasks.size()) - 1;
                return;
            }
        }
        chainAt = -1;
    };
    // A null state makes the first cell start as a new player.
    stateBefore(0, std::make_shared<const Json>());

    const bool tty = isatty(STDERR_FILENO) == 1;
    int done = 0, lastShown = -1;
    auto progress = [&](int cell) {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Off a terminal, a line appears about every twentieth of the work: with 200 battles step
        // is 10. The minimum of 1 prevents a division by zero in short runs.
        const int step = std::max(1, totalBattles / 20);
        if (!tty && done / step == lastShown && done != totalBattles) return;
        lastShown = done / step;
        err << (tty ? "\r" : "")
            << fmt::format("balance: {}/{} battles, {} jobs, {:.0f} s, last {}   ", done, totalBattles, jobs,
                           wall, order[std::size_t(cell)].Name())
            << (tty ? "" : "\n") << std::flush;
    };

    auto send = [&](Worker& w, int t) {
        const Task& task = tasks[std::size_t(t)];
        const BalanceCell& c = order[std::size_t(task.cell)];
        Json j{{"id", t},        {"area", c.area},      {"difficulty", c.difficulty},
               {"boss", c.boss}, {"chain", task.chain}, {"seed", RunSeed(o.seed, task.cell, task.run)}};
        j["state"] = task.state ? *task.state : Json();
        std::string text = j.dump() + "\n";
        // Marked busy before the write, so a failed write needs no handling of its own: the dead
        // worker's pipe shows its end in the poll loop, which records the error and replaces it.
        w.task = t;
        if (task.chain) chainBusy = true;
        if (std::fwrite(text.data(), 1, text.size(), w.to) != text.size() || std::fflush(w.to) != 0)
            LogWarn("balance: a worker did not take its task");
    };

    auto finish = [&](int t, const BalanceRun& run, const Json* state) {
        const Task task = tasks[std::size_t(t)];  // a copy: queuing more tasks moves them
        // Chain battles of cells nobody chose are played for their settings, and their results are
        // dropped.
        if (selected[std::size_t(task.cell)]) {
            // Kept by run number, so the table never depends on which run came back first.
            auto& runs = results[std::size_t(task.cell)];
            // Places are filled with error runs first, so a run that brings no result shows as an
            // error and not as a gap.
            if (runs.size() < std::size_t(o.runs)) runs.resize(std::size_t(o.runs), ErrorRun());
            runs[std::size_t(task.run)] = run;
        }
        ++done;
        if (task.chain) {
            chainBusy = false;
            // A worker that failed leaves the progression where it was.
            auto next = state && state->is_object() ? std::make_shared<const Json>(*state) : task.state;
            stateBefore(task.cell + 1, next);
        }
        progress(task.cell);
    };

    while (true) {
        for (Worker& w : workers) {
            if (w.task != -1) continue;
            // The chain battle goes first because it alone opens up further work; a delay there
            // could leave the other workers idle. One at a time is in play.
            if (chainAt != -1 && !chainBusy) {
                int t = chainAt;
                chainAt = -1;
                send(w, t);
            } else if (!queue.empty()) {
                send(w, queue.front());
                queue.pop_front();
            }
        }
        std::vector<pollfd> fds;
        std::vector<Worker*> busy;
        for (Worker& w : workers)
            if (w.task != -1) {
                fds.push_back({fileno(w.from), POLLIN, 0});
                busy.push_back(&w);
            }
        // Idle workers have just been offered everything there is, so if none is busy, no work is
        // left.
        if (fds.empty()) break;
        // A failed wait, such as one broken by a signal, starts the round again; busy workers keep
        // their tasks.
        if (poll(fds.data(), nfds_t(fds.size()), -1) < 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = *busy[i];
            std::string line;
            // Waits for the whole line. As a worker has one task at a time, nothing of a later
            // reply can stay unseen in the stream's buffer, where poll would not notice it.
            Json reply = ReadLine(w.from, line) ? Json::parse(line, nullptr, false) : Json();
            const int t = w.task;
            w.task = -1;
            if (!reply.is_object()) {
                // The worker died with its battle: that battle is an error, and a new worker takes over.
                LogWarn("balance: the worker playing {} ended without a result",
                        order[std::size_t(tasks[std::size_t(t)].cell)].Name());
                StopWorker(w);
                // Without a state, a lost chain battle lets the next cell start from the settings
                // this one had, so the progression goes on.
                finish(t, ErrorRun(), nullptr);
                if (!StartWorker(w, workers, o)) {
                    err << "lanehop: --balance: cannot restart a worker process" << std::endl;
                    for (Worker& x : workers)
                        StopWorker(x);
                    return 1;
                }
                continue;
            }
            BalanceRun run = RunFromJson(reply.value("result", Json::object()));
            finish(t, run, reply.contains("state") ? &reply["state"] : nullptr);
        }
    }
    for (Worker& w : workers)
        StopWorker(w);
    if (tty) err << "\n";

    // The table in the area select's own arrangement: areas by difficulty, then the boss plates.
    std::vector<int> shown;
    for (int k = 0; k < cells; ++k)
        if (selected[std::size_t(k)] && order[std::size_t(k)].boss < 0) shown.push_back(k);
    // Play order puts the inferno cells behind all normal ones; sorting brings each area's rows
    // together, as in area 0 d0, d1, d2, inferno, area 1 d0.
    std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
        const BalanceCell &x = order[std::size_t(a)], &y = order[std::size_t(b)];
        return x.area != y.area ? x.area < y.area : x.difficulty < y.difficulty;
    });
    std::vector<int> bosses;
    for (int k = 0; k < cells; ++k)
        if (selected[std::size_t(k)] && order[std::size_t(k)].boss >= 0) bosses.push_back(k);
    std::stable_sort(bosses.begin(), bosses.end(),
                     [&](int a, int b) { return order[std::size_t(a)].boss < order[std::size_t(b)].boss; });
    shown.insert(shown.end(), bosses.begin(), bosses.end());
    std::vector<Row> rows;
    for (int k : shown)
        rows.push_back(Summarise(order[std::size_t(k)], results[std::size_t(k)]));
    WriteTable(out, rows);
    out << std::flush;
    if (!o.csvPath.empty()) {
        std::ofstream csv(o.csvPath);
        WriteCsv(csv, rows);
        // One check after writing is enough for a file that did not open, since the stream then
        // stays in its failed state. The table has been printed by this time and is not lost.
        if (!csv) {
            err << "lanehop: --balance: cannot write " << o.csvPath << std::endl;
            return 1;
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    err << fmt::format("balance: {} cells, {} battles, {} jobs, wall time {:.1f} s\n", rows.size(), done,
                       jobs, wall)
        << std::flush;
    return 0;
}

}  // namespace lanehop
