/*
 * Holds the table of stored-setting keys and the code that turns a Key plus up to two numbers into
 * a stored name and a typed read or write. A StoredKey builds its name once, at construction; its
 * typed getters and setters then consult the catalog row, log a type mismatch and pass the call on
 * to StoredSettings. Rows are found by the Key's numeric value, so table and enum must keep the
 * same order, which is checked at compile time. A new game walks the same table to write its
 * starting numbers.
 */
#include "core/StoredKeys.h"

#include <array>
#include <limits>
#include <unordered_map>

#include "platform/Log.h"

namespace lanehop {

namespace {

constexpr KeyType I = KeyType::Int;
constexpr KeyType F = KeyType::Float;
constexpr KeyType S = KeyType::String;
// Names the presence column in the rows below; rows without it spell out false.
constexpr bool kPresence = true;

// A write for a key without numbers: with both counts at 1, value is called once, with a = 0 and b
// = 0. A plain function pointer keeps the row constexpr, so the lambdas passed here must not
// capture.
constexpr NewGameWrite One(double (*value)(int, int)) {
    return NewGameWrite{1, 1, value};
}

// key, name or pattern, type, presence, absent value, absent text, new-game write
constexpr KeyInfo kCatalog[] = {
    // save state and scenes
    {Key::GameDataInstanceFlg, "GameDataInstanceFlg", I, false, 0, "", One([](int, int) { return 1.0; })},
    {Key::NowArea, "NowArea", I, false, 0, "", {}},
    {Key::difficultNum, "difficultNum", I, false, 0, "", {}},
    {Key::DefaltDungeonID, "DefaltDungeonID", I, false, 0, "", {}},
    {Key::EndingFlg, "EndingFlg", I, false, 0, "", {}},
    {Key::ShowEndingWindow, "ShowEndingWindow", I, false, 0, "", {}},
    {Key::DayTime, "DayTime", I, false, 0, "", {}},
    {Key::SkyID, "SkyID", I, false, 0, "", {}},
    {Key::bestScore, "bestScore", I, false, 0, "", {}},
    // progress
    {Key::LastClearArea, "LastClearArea", I, kPresence, 0, "", {}},
    {Key::LastClearArea_infelno, "LastClearArea_infelno", I, kPresence, 0, "", {}},
    {Key::BossBattle, "BossBattle", I, kPresence, 0, "", {}},
    {Key::ClearStage, "ClearStage_{}_{}", I, kPresence, 0, "", {}},
    {Key::DifficultLevel, "DifficultLevel", I, false, 0, "", {}},
    {Key::ClearDifficultLevel, "ClearDifficultLevel", I, false, 0, "", {}},
    {Key::Rank, "Rank", I, false, 0, "", {}},
    {Key::RericTiket, "RericTiket", I, false, 0, "", {}},
    {Key::nowExp, "nowExp", I, false, 0, "", {}},
    // player growth
    {Key::PlayerLevel, "PlayerLevel", I, false, 0, "", {}},
    {Key::NowEXP, "NowEXP", I, false, 0, "", {}},
    {Key::UnlockPoint, "UnlockPoint", I, false, 0, "", {}},
    {Key::StatsuUp5, "StatsuUp5", I, false, 0, "", {}},
    // currency and consumables
    {Key::Gem, "Gem", I, false, 0, "", One([](int, int) { return 100.0; })},
    {Key::OrderCoin, "OrderCoin", I, false, 0, "", {}},
    {Key::ParkGatyaTcikets, "ParkGatyaTcikets", I, false, 0, "", {}},
    {Key::GatyaBuyNum, "GatyaBuyNum", I, false, 0, "", {}},
    {Key::KyoukaItem, "KyoukaItem_{}", I, false, 0, "", {}},
    {Key::RecoverItem, "RecoverItem", I, false, 0, "", {}},
    {Key::HealItem_0, "HealItem_0", I, false, 0, "", {}},
    {Key::GetItemNumCount,
     "GetItemNumCount",
     I,
     false,
     0,
     "",
     {0, 1, nullptr, "3: one per starting item stored"}},
    {Key::GetMaterialCount, "GetMaterialCount", I, false, 0, "", {}},
    // owned items and perks
    {Key::ItemData, "ItemData{}", S, kPresence, 0, "", {0, 1, nullptr, "slots 0, 1, 2: the starting items"}},
    {Key::ProtectionItem, "ProtectionItem{}", I, false, 0, "", {}},
    {Key::EpuipeMaterial, "EpuipeMaterial_{}", I, false, 0, "", {3, 1, [](int a, int) { return double(a); }}},
    {Key::ParkData, "ParkData{}", S, kPresence, 0, "", {}},
    {Key::ProtectionPark, "ProtectionPark{}", I, false, 0, "", {}},
    {Key::EquipPark, "EquipPark{}", I, false, 0, "", {3, 1, [](int, int) { return -1.0; }}},
    {Key::EquipeSkill, "EquipeSkill_{}", I, false, 0, "", {}},
    {Key::AutoItemSellRearty, "AutoItemSellRearty", I, false, 0, "", One([](int, int) { return -1.0; })},
    {Key::AutoSkillSellRearty, "AutoSkillSellRearty", I, false, 0, "", {}},
    {Key::sortNum, "sortNum", I, false, 0, "", {}},
    {Key::ParkSortNum, "ParkSortNum", I, false, 0, "", {}},
    // accessories and avatar
    {Key::HaveAccsesary, "HaveAccsesary_{}", I, kPresence, 0, "", {}},
    {Key::acsesaryObj, "acsesaryObj_{}", I, false, 0, "", {}},
    {Key::PlayerParts,
     "PlayerParts_{}_{}",
     I,
     false,
     0,
     "",
     {7, 2, [](int part, int) { return part < 5 ? -1.0 : 0.0; }}},
    // gift missions
    {Key::GiftMissonProgress, "GiftMissonProgress{}", I, false, 0, "", {}},
    {Key::GiftMissonClear, "GiftMissonClear{}", I, false, 0, "", {}},
    // emergency missions
    {Key::EmargencyStartFlg, "EmargencyStartFlg", I, false, 0, "", {}},
    {Key::EmargencyWinCount, "EmargencyWinCount", I, kPresence, 0, "", {}},
    {Key::CheckNum, "CheckNum", I, false, 0, "", {}},
    {Key::TmpEmargencyMissonID, "TmpEmargencyMissonID", I, false, 0, "", {}},
    {Key::TmpDpsLevel, "TmpDpsLevel", I, false, 0, "", {}},
    {Key::emargencyPlayTime, "emargencyPlayTime", I, false, 0, "", {}},
    {Key::tmpPlayTime, "tmpPlayTime", S, false, 0, "", {}},
    // settings
    {Key::ControoleType, "ControoleType", I, false, 0, "", One([](int, int) { return 1.0; })},
    {Key::MoveSpeed, "MoveSpeed", F, kPresence, 0, "", {}},
    {Key::TargetButtonPos, "TargetButtonPos", I, false, 0, "", {}},
    {Key::BGMVol, "BGMVol", F, false, 0, "", One([](int, int) { return 100.0; })},
    {Key::SEVol, "SEVol", F, false, 0, "", One([](int, int) { return 100.0; })},
    {Key::Sound, "Sound", S, kPresence, 0, "", {}},
    {Key::camerashakeFlg, "camerashakeFlg", I, false, 0, "", {}},
    {Key::GraficSetting, "GraficSetting", I, false, 0, "", {}},
    {Key::Quarity, "Quarity", I, false, 0, "", One([](int, int) { return 1.0; })},
    {Key::FPSFlg, "FPSFlg", I, false, 0, "", {}},
    {Key::LangageFlg, "LangageFlg", I, false, 0, "", {}},
    // adverts, login bonus, sharing
    {Key::ADCount, "ADCount", I, kPresence, 0, "", {}},
    {Key::AdButtonTime, "AdButtonTime", S, kPresence, 0, "", {}},
    {Key::AdButtonTime2, "AdButtonTime2", S, kPresence, 0, "", {}},
    {Key::GetLoginBunasTime, "GetLoginBunasTime", S, kPresence, 0, "", {}},
    {Key::ReviewWindowFlg, "ReviewWindowFlg", I, false, 0, "", {}},
    {Key::shear, "shear", I, kPresence, 0, "", {}},
    {Key::GetBattleShearButtonTime, "GetBattleShearButtonTime", S, false, 0, "", {}},
    // tutorials
    {Key::TrainingTyutorealFlg, "TrainingTyutorealFlg{}", I, false, 0, "", {}},
};

// StoredKeys::Info indexes the table by enum value, so row i has to describe Key(i). A Key added
// to the enum without a row at the same position stops the build instead of shifting the later
// keys onto wrong rows.
constexpr bool CatalogInEnumOrder() {
    if (std::size(kCatalog) != std::size_t(Key::Count)) return false;
    for (std::size_t i = 0; i < std::size(kCatalog); ++i)
        if (kCatalog[i].key != Key(i)) return false;
    return true;
}
static_assert(CatalogInEnumOrder(), "the catalog lists every Key once, in enum order");

// Needs nothing but push_back from Out, so the same code fills a std::string or the fixed Room
// below.
template <typename Out>
void AppendNumber(Out& out, int n) {
    char buf[16];
    int len = 0;
    // Negating as unsigned keeps the lowest int defined: -2147483648 becomes 2147483648, which an
    // int could not hold.
    unsigned u = n < 0 ? 0u - unsigned(n) : unsigned(n);
    // Runs at least once, so 0 gives "0". Digits come out lowest first: 37 is stored as '7', '3'
    // and then emitted from the back.
    do {
        buf[len++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (n < 0) out.push_back('-');
    while (len)
        out.push_back(buf[--len]);
}

// Logs the first mismatch of a Key and stays silent afterwards. The flag belongs to the Key, not
// to its numbers, so ItemData3 and ItemData7 share one. It only reports; the caller carries on
// with the type it asked for.
void WarnType(const StoredKey& k, KeyType used) {
    static std::array<bool, std::size_t(Key::Count)> warned{};
    auto& w = warned[std::size_t(k.key())];
    if (w) return;
    w = true;
    // Indexed by the numeric value of KeyType, so the order must follow that enum.
    static constexpr const char* kNames[] = {"int", "float", "string"};
    LogError("stored key {} is a {} key, used as {}", k.name(), kNames[int(StoredKeys::Info(k.key()).type)],
             kNames[int(used)]);
}

}  // namespace

std::span<const KeyInfo> StoredKeys::Catalog() {
    return kCatalog;
}

// A negative key turns into a huge size_t, so one comparison covers both ends. A value outside the
// table, Key::Count included, yields row 0, and the reference is valid either way.
const KeyInfo& StoredKeys::Info(Key key) {
    auto i = std::size_t(key);
    return i < std::size(kCatalog) ? kCatalog[i] : kCatalog[0];
}

namespace {
// Copies the pattern, putting a in place of the first "{}" and b in place of a later one:
// PlayerParts with 4 and 1 gives "PlayerParts_4_1". A pattern without "{}" ignores both numbers.
template <typename Out>
void WriteName(Out& out, Key key, int a, int b) {
    std::string_view p = StoredKeys::Info(key).pattern;
    int used = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '{' && i + 1 < p.size() && p[i + 1] == '}') {
            AppendNumber(out, used++ == 0 ? a : b);
            // Steps over the closing brace, which would otherwise be copied into the name.
            ++i;
        } else {
            out.push_back(p[i]);
        }
    }
}

// A key's own room for its name.
struct Room {
    char* at;
    std::size_t size, capacity;
    bool overflow;
    // Characters past the capacity are dropped and remembered in overflow, so size never exceeds
    // capacity.
    void push_back(char c) {
        if (size < capacity)
            at[size++] = c;
        else
            overflow = true;
    }
};
}  // namespace

// Builds into a growing string, so unlike StoredKey it has no length limit.
std::string StoredKeys::Name(Key key, int a, int b) {
    std::string out;
    WriteName(out, key, a, b);
    return out;
}

// The name is written straight into name_ without a terminator; length_ alone marks its end. The
// longest case, PlayerParts with two lowest ints, takes 12 + 11 + 1 + 11 = 35 of the 48
// characters.
StoredKey::StoredKey(Key key, int a, int b) : key_(key) {
    Room room{name_, 0, sizeof name_, false};
    WriteName(room, key, a, b);
    // Must be set before the log call below, since name() reads it. The capacity of 48 fits in
    // eight bits.
    length_ = std::uint8_t(room.size);
    if (room.overflow)
        LogError("stored key name \"{}…\" is longer than {} characters: cut", name(), sizeof name_);
}

// Writes without checking Has first, and deletes nothing. EpuipeMaterial_0 to _2 receive 0, 1 and
// 2; PlayerParts covers 7 x 2 = 14 keys, with -1 for parts 0 to 4 and 0 for parts 5 and 6.
void StoredKeys::WriteNewGameValues() {
    for (const KeyInfo& k : kCatalog) {
        // Skips keys a new game leaves alone and also those with only a note, such as ItemData,
        // whose counts must not be used here.
        if (!k.newGame.value) continue;
        for (int a = 0; a < k.newGame.firstCount; ++a)
            for (int b = 0; b < k.newGame.secondCount; ++b) {
                StoredKey key(k.key, a, b);
                double v = k.newGame.value(a, b);
                // Anything that is not Float goes out as an int, so a String row has to leave
                // value null.
                if (k.type == KeyType::Float)
                    key.SetFloat(float(v));
                else
                    key.SetInt(int(v));
            }
    }
}

// A mismatch is logged, yet the read still goes ahead as an int. The overload taking its own
// absent value bypasses both this check and the catalog's default.
int StoredKey::GetInt() const {
    const KeyInfo& k = StoredKeys::Info(key_);
    if (k.type != KeyType::Int) WarnType(*this, KeyType::Int);
    return StoredSettings::GetInt(name(), int(k.absentNumber));
}

float StoredKey::GetFloat() const {
    const KeyInfo& k = StoredKeys::Info(key_);
    if (k.type != KeyType::Float) WarnType(*this, KeyType::Float);
    return StoredSettings::GetFloat(name(), float(k.absentNumber));
}

std::string StoredKey::GetString() const {
    const KeyInfo& k = StoredKeys::Info(key_);
    if (k.type != KeyType::String) WarnType(*this, KeyType::String);
    return StoredSettings::GetString(name(), k.absentText);
}

// The type check comes first but does not block the write; the setters below work the same way.
void StoredKey::SetInt(int value) const {
    if (StoredKeys::Info(key_).type != KeyType::Int) WarnType(*this, KeyType::Int);
    StoredSettings::SetInt(name(), value);
}

void StoredKey::SetFloat(float value) const {
    if (StoredKeys::Info(key_).type != KeyType::Float) WarnType(*this, KeyType::Float);
    StoredSettings::SetFloat(name(), value);
}

void StoredKey::SetString(std::string_view value) const {
    if (StoredKeys::Info(key_).type != KeyType::String) WarnType(*this, KeyType::String);
    StoredSettings::SetString(name(), value);
}

// Sums in 64 bits, where two ints cannot overflow, then clamps: 2147483647 + 1 is stored as
// 2147483647. An absent key counts from the catalog's absent value.
int StoredKey::AddInt(int delta) const {
    std::int64_t v = std::int64_t(GetInt()) + delta;
    if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) v = std::numeric_limits<int>::min();
    SetInt(int(v));
    // Returns what was stored, which after clamping differs from the plain sum.
    return int(v);
}

}  // namespace lanehop
