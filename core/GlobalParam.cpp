/*
 * Gives the process-wide state a text interface: one table pairs field names with typed pointers,
 * and ToJson and SetField go through it, picking an Encode or Decode overload by the type pointed
 * to. The two sides must agree on each type's form, because ResetForTests feeds a snapshot made by
 * ToJson at start-up back through SetField. A refused value leaves its field as it was and comes
 * back as an error text. Beside this stand the conversion between steps and their names, the short
 * number display and the choice of the next sky.
 */
#include "core/GlobalParam.h"

#include <fmt/format.h>

#include <charconv>
#include <limits>
#include <variant>

#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace lanehop {

namespace {

using AreaTableRef = const IntTable*;
using FieldPtr =
    std::variant<STEP*, int*, bool*, float*, std::int64_t*, AreaTableRef*, std::array<int, 3>*,
                 std::array<bool, 3>*, std::array<int, GlobalParam::kAbirtyCount>*,
                 std::array<std::int64_t, GlobalParam::kSkillParamCount>*, std::array<int, 2>*, Vector2*>;

// The variant alternative follows from the member's own type, so a field of a new type needs an
// alternative in FieldPtr and both an Encode and a Decode overload before the table compiles.
struct Field {
    std::string_view name;
    FieldPtr ptr;
};

using G = GlobalParam;

// Declaration order, as `dump global` shows them.
const Field kFields[] = {
    {"nextStep", &G::nextStep},
    {"nowStep", &G::nowStep},
    {"langage", &G::langage},
    {"audioFlg", &G::audioFlg},
    {"enemyNum", &G::enemyNum},
    {"areaID", &G::areaID},
    {"maxWaveCount", &G::maxWaveCount},
    {"waveCount", &G::waveCount},
    {"retryFlg", &G::retryFlg},
    {"tmpAreaData", &G::tmpAreaData},
    {"itemLoopCount", &G::itemLoopCount},
    {"haveMaxItemNum", &G::haveMaxItemNum},
    {"haveItemNum", &G::haveItemNum},
    {"allSellNum", &G::allSellNum},
    {"getItemCount", &G::getItemCount},
    {"windowOpenFlg", &G::windowOpenFlg},
    {"haveGem", &G::haveGem},
    {"HP", &G::HP},
    {"MaxHP", &G::MaxHP},
    {"ATK", &G::ATK},
    {"attackSpeed", &G::attackSpeed},
    {"reloadTime", &G::reloadTime},
    {"bulletNum", &G::bulletNum},
    {"attackDistance", &G::attackDistance},
    {"weaponItemID", &G::weaponItemID},
    {"subWeaponItemID", &G::subWeaponItemID},
    {"abirty", &G::abirty},
    {"comboCount", &G::comboCount},
    {"comboBairitu", &G::comboBairitu},
    {"nowExp", &G::nowExp},
    {"difficultNum", &G::difficultNum},
    {"clearPortBuildFlg", &G::clearPortBuildFlg},
    {"skillParam", &G::skillParam},
    {"haveParkNum", &G::haveParkNum},
    {"maxHaveParkNum", &G::maxHaveParkNum},
    {"maxParkNum", &G::maxParkNum},
    {"criticalPar", &G::criticalPar},
    {"skillCriticalPar", &G::skillCriticalPar},
    {"enemyAttackNum", &G::enemyAttackNum},
    {"enemyAttackMaxNum", &G::enemyAttackMaxNum},
    {"attackNumREcoverTime", &G::attackNumREcoverTime},
    {"endingFlg", &G::endingFlg},
    {"adMoveiType", &G::adMoveiType},
    {"tmpGetGem", &G::tmpGetGem},
    {"camerashakeFlg", &G::camerashakeFlg},
    {"defaltScreen", &G::defaltScreen},
    {"controolStyle", &G::controolStyle},
    {"bossBattleID", &G::bossBattleID},
    {"enemyKiillNum", &G::enemyKiillNum},
    {"mikiriSuccsessNum", &G::mikiriSuccsessNum},
    {"gunParySuccsessNum", &G::gunParySuccsessNum},
    {"bossDeadFlg", &G::bossDeadFlg},
    {"casualMoveFlg", &G::casualMoveFlg},
    {"mikiriMoveVec", &G::mikiriMoveVec},
    {"emargencyMissionFlg", &G::emargencyMissionFlg},
    {"enemyMaxNum", &G::enemyMaxNum},
    {"emargencyTimeLimit", &G::emargencyTimeLimit},
};

// Indexed by step value plus one, since NONE is -1: "GAME" sits at index 5 and has the value 4.
// ParseStep and StepName both count on this order.
constexpr std::string_view kStepNames[] = {"NONE",      "TITLE",   "GAMESTANDBY", "WAVEREDY",
                                           "WAVEEND",   "GAME",    "GAMEOVER",    "GAMECLEAR",
                                           "TYUTOREAL", "BATTING", "EVENT",       "NUM"};

// --- encoding
Json Encode(STEP v) {
    // Written as the number, not the name; Decode takes either, so the snapshot can be read back.
    return int(v);
}
Json Encode(int v) {
    return v;
}
Json Encode(bool v) {
    return v;
}
// Widening a float is exact, so 0.05f comes back unchanged when Decode narrows it again.
Json Encode(float v) {
    return v;
}
Json Encode(std::int64_t v) {
    return v;
}
// A table is written by name, as an address would mean nothing to a reader of the dump.
Json Encode(AreaTableRef v) {
    return v ? Json(v->name()) : Json(nullptr);
}
Json Encode(const Vector2& v) {
    return Json::array({v.x, v.y});
}
template <typename T, std::size_t N>
Json Encode(const std::array<T, N>& a) {
    Json out = Json::array();
    for (const T& v : a)
        out.push_back(Encode(v));
    return out;
}

// --- decoding: false with a reason, and the field untouched
bool Decode(const Json& j, int& out, std::string& error) {
    if (!j.is_number_integer()) return error = "expects an integer", false;
    // Must come before the signed read below: 18446744073709551615 would turn into -1 there and
    // pass the range test.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max()))
        return error = "integer out of range", false;
    auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return error = "integer out of range", false;
    out = int(v);
    return true;
}
bool Decode(const Json& j, std::int64_t& out, std::string& error) {
    if (!j.is_number_integer()) return error = "expects an integer", false;
    // The same guard for 64 bits, where the value would otherwise wrap to a negative number.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        return error = "integer out of range", false;
    out = j.get<std::int64_t>();
    return true;
}
bool Decode(const Json& j, bool& out, std::string& error) {
    if (j.is_boolean()) return out = j.get<bool>(), true;
    // Integers work as flags too: 0 is false, and 2 or -1 is true.
    if (j.is_number_integer()) return out = j.get<std::int64_t>() != 0, true;
    return error = "expects true or false", false;
}
bool Decode(const Json& j, float& out, std::string& error) {
    if (!j.is_number()) return error = "expects a number", false;
    out = j.get<float>();
    return true;
}
bool Decode(const Json& j, STEP& out, std::string& error) {
    // Parsed into a local first, so a failed parse cannot reach the live step.
    STEP s;
    if (j.is_string()) {
        if (!GlobalParam::ParseStep(j.get<std::string>(), s)) return error = "unknown step", false;
    } else if (j.is_number_integer()) {
        // Goes through text so that numbers and names share the checks in ParseStep.
        if (!GlobalParam::ParseStep(std::to_string(j.get<std::int64_t>()), s))
            return error = "unknown step", false;
    } else {
        return error = "expects a step name or number", false;
    }
    out = s;
    return true;
}
bool Decode(const Json& j, AreaTableRef& out, std::string& error) {
    if (j.is_null()) return out = nullptr, true;
    // Stores the address of the shared table, not a copy. AreaData is the one table that can be
    // chosen by name.
    if (j.is_string() && j.get<std::string>() == GameData::AreaData.name())
        return out = &GameData::AreaData, true;
    return error = std::string("expects null or \"") + GameData::AreaData.name() + "\"", false;
}
bool Decode(const Json& j, Vector2& out, std::string& error) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        return error = "expects [x,y]", false;
    out = Vector2(j[0].get<float>(), j[1].get<float>());
    return true;
}
template <typename T, std::size_t N>
bool Decode(const Json& j, std::array<T, N>& out, std::string& error) {
    if (!j.is_array() || j.size() != N) return error = "expects an array of " + std::to_string(N), false;
    // Works on a copy: if entry 2 of 3 is bad, entries 0 and 1 must not already have changed in
    // the live array.
    std::array<T, N> tmp = out;
    for (std::size_t i = 0; i < N; ++i)
        if (!Decode(j[i], tmp[i], error)) return error = "entry " + std::to_string(i) + " " + error, false;
    out = tmp;
    return true;
}

// Exact, case-sensitive match; null when the name is unknown, which SetField turns into an error.
const Field* FindField(std::string_view name) {
    for (const Field& f : kFields)
        if (f.name == name) return &f;
    return nullptr;
}

// Taken before any code runs, so ResetForTests returns to the values of a fresh process.
const Json kInitial = GlobalParam::ToJson();

}  // namespace

// Tries the names first, then a decimal number. On failure out is not written.
bool GlobalParam::ParseStep(std::string_view text, STEP& out) {
    for (int i = 0; i < int(std::size(kStepNames)); ++i)
        if (kStepNames[i] == text) return out = STEP(i - 1), true;
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Comparing end with the end of the text refuses leftovers such as "6x", which from_chars
    // alone would accept as 6.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    if (v < int(STEP::NONE) || v > int(STEP::NUM)) return false;
    out = STEP(v);
    return true;
}

std::string_view GlobalParam::StepName(STEP step) {
    // NONE becomes index 0 and NUM index 11; a cast value such as 12 gives 13 and falls out to the
    // empty name.
    int i = int(step) + 1;
    return i >= 0 && i < int(std::size(kStepNames)) ? kStepNames[i] : std::string_view();
}

// Each unit starts at ten of itself, so four or five digits stay visible before the switch:
// 9999999 is still "10000.0K", while 10000000 is "10.0M". The largest unit has to be tested first,
// and negative numbers mirror positive ones.
std::string GlobalParam::GEtNum(std::int64_t num) {
    // The float conversion is part of the display: large values show float rounding.
    if (num <= -10'000'000'000 || num >= 10'000'000'000)
        return fmt::format("{:.1f}B", double(float(num)) / 1e9);
    if (num <= -10'000'000 || num >= 10'000'000) return fmt::format("{:.1f}M", double(float(num)) / 1e6);
    if (num <= -10'000 || num >= 10'000) return fmt::format("{:.1f}K", double(float(num)) / 1e3);
    return std::to_string(num);
}

void GlobalParam::GetSkyID() {
    int day = StoredKey(Key::DayTime).GetInt();
    // A stored day outside 0 … 3 starts the cycle again rather than picking no sky.
    int newDay = (day < 0 || day + 1 >= 4) ? 0 : day + 1;
    static constexpr int kCloudy[4] = {7, 3, 8, 4};
    static constexpr int kClear[4] = {0, 1, 5, 2};
    // Both lists are indexed by the new day, so day 0 moves to day 1 and stores sky 3 or 1, and
    // day 3 wraps to day 0 and stores 7 or 0.
    int sky = Random::Range(0, 2) == 1 ? kCloudy[newDay] : kClear[newDay];
    // Day and sky are written under one transaction because the sky was picked for exactly that
    // day.
    StoredSettings::Transaction tx;
    StoredKey(Key::DayTime).SetInt(newDay);
    StoredKey(Key::SkyID).SetInt(sky);
    tx.Commit();
}

Json GlobalParam::ToJson() {
    Json out = Json::object();
    // The generic lambda is compiled once per pointer type, which selects the Encode overload;
    // values are read at the moment of the call.
    for (const Field& f : kFields)
        out[std::string(f.name)] = std::visit([](auto* p) { return Encode(*p); }, f.ptr);
    return out;
}

bool GlobalParam::SetField(std::string_view field, const Json& value, std::string& error) {
    // "abirty[2]" sets one entry of an array field.
    int index = -1;
    std::string_view name = field;
    // Both brackets are needed to count as an index. "abirty[2" is looked up whole and fails as an
    // unknown field.
    if (auto open = field.find('['); open != std::string_view::npos && field.back() == ']') {
        name = field.substr(0, open);
        // For "abirty[2]" the bracket is at 6 and the size is 9, so this takes 9 - 6 - 2 = 1
        // character from position 7.
        std::string_view digits = field.substr(open + 1, field.size() - open - 2);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // A negative index must be refused here, or "abirty[-1]" would be taken as the whole
        // array.
        if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || index < 0) {
            error = "bad index in " + std::string(field);
            return false;
        }
    }
    const Field* f = FindField(name);
    if (!f) {
        error = "no GlobalParam field " + std::string(name);
        return false;
    }
    std::string why;
    bool ok = std::visit(
        [&](auto* p) -> bool {
            using T = std::remove_pointer_t<decltype(p)>;
            if (index < 0) return Decode(value, *p, why);
            // Indexing compiles only for types with a size and a subscript, so scalars fall
            // through to the error below. Vector2 is kept out by name and can only be set as a
            // whole.
            if constexpr (requires(T t) {
                              t.size();
                              t[0];
                          }) {
                if constexpr (!std::is_same_v<T, Vector2>) {
                    if (std::size_t(index) >= p->size()) return why = "index past the end", false;
                    // Decodes straight into the live entry, leaving its neighbours alone.
                    return Decode(value, (*p)[std::size_t(index)], why);
                }
            }
            return why = "is not an array", false;
        },
        f->ptr);
    // The reason gets the field text as given in front: "abirty[60]: index past the end".
    if (!ok) error = std::string(field) + ": " + why;
    return ok;
}

// Replays the snapshot field by field; one failure is logged and the rest still go on. A static
// that is not in kFields would keep its current value.
void GlobalParam::ResetForTests() {
    std::string error;
    for (auto& [name, value] : kInitial.items())
        if (!SetField(name, value, error)) LogError("GlobalParam reset: {}", error);
}

}  // namespace lanehop
