// core/StoredKeys.h — the catalog of every stored-settings key the game uses: its name or name
// pattern, value type, the value read when it is absent, and what a new game writes. Every reader
// and writer goes through StoredKey, so no key is spelt twice in the code base.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/StoredSettings.h"

namespace lanehop {

// One entry per catalog row, named after the key (or the key's prefix for patterned keys).
enum class Key : int {
    // save state and scenes
    GameDataInstanceFlg,
    NowArea,
    difficultNum,
    DefaltDungeonID,
    EndingFlg,
    ShowEndingWindow,
    DayTime,
    SkyID,
    bestScore,
    // progress
    LastClearArea,
    LastClearArea_infelno,
    BossBattle,
    ClearStage,  // "ClearStage_" + area + "_" + difficulty
    DifficultLevel,
    ClearDifficultLevel,
    Rank,
    RericTiket,
    nowExp,  // written by the result window, never read back ("NowEXP" is read)
    // player growth
    PlayerLevel,
    NowEXP,
    UnlockPoint,
    StatsuUp5,
    // currency and consumables
    Gem,
    OrderCoin,
    ParkGatyaTcikets,
    GatyaBuyNum,
    KyoukaItem,  // "KyoukaItem_" + tool level
    RecoverItem,
    HealItem_0,
    GetItemNumCount,
    GetMaterialCount,
    // owned items and perks
    ItemData,  // "ItemData" + slot
    ProtectionItem,
    EpuipeMaterial,  // "EpuipeMaterial_" + position
    ParkData,        // "ParkData" + slot
    ProtectionPark,
    EquipPark,    // "EquipPark" + position
    EquipeSkill,  // "EquipeSkill_" + position
    AutoItemSellRearty,
    AutoSkillSellRearty,
    sortNum,
    ParkSortNum,
    // accessories and avatar
    HaveAccsesary,
    acsesaryObj,
    PlayerParts,  // "PlayerParts_" + part + "_" + variant
    // gift missions
    GiftMissonProgress,
    GiftMissonClear,
    // emergency missions
    EmargencyStartFlg,
    EmargencyWinCount,
    CheckNum,
    TmpEmargencyMissonID,
    TmpDpsLevel,
    emargencyPlayTime,
    tmpPlayTime,
    // settings
    ControoleType,
    MoveSpeed,
    TargetButtonPos,
    BGMVol,
    SEVol,
    Sound,
    camerashakeFlg,
    GraficSetting,
    Quarity,
    FPSFlg,
    LangageFlg,
    // adverts, login bonus, sharing
    ADCount,
    AdButtonTime,
    AdButtonTime2,
    GetLoginBunasTime,
    ReviewWindowFlg,
    shear,
    GetBattleShearButtonTime,
    // tutorials
    TrainingTyutorealFlg,  // + tutorial id
    Count
};

enum class KeyType : std::uint8_t { Int, Float, String };

// What a new game writes under a key: for a pattern, value(a, b) for every a < firstCount and
// b < secondCount. Keys the new game fills another way (the starting items) say so with a note.
struct NewGameWrite {
    int firstCount = 0;  // 0: the new game does not write this key
    int secondCount = 1;
    double (*value)(int a, int b) = nullptr;
    std::string_view note = {};
};

struct KeyInfo {
    Key key;
    std::string_view pattern;  // "{}" stands for a number in plain decimal
    KeyType type;
    bool presence;  // read with HasKey: absent and a stored 0 mean different things
    double absentNumber;
    std::string_view absentText;
    NewGameWrite newGame;
};

class StoredKeys {
public:
    static std::span<const KeyInfo> Catalog();
    static const KeyInfo& Info(Key key);
    // The key's name with its numbers filled in ("ItemData" + 7 → "ItemData7").
    static std::string Name(Key key, int a = 0, int b = 0);
    // Writes every new-game value of the catalog that is a plain value (not the starting items).
    static void WriteNewGameValues();
};

// A key with its numbers, read and written with the catalog's type and absent value.
class StoredKey {
public:
    // Its name is kept in the key itself: making one, as the game does all the time, costs no allocation.
    explicit StoredKey(Key key, int a = 0, int b = 0);

    std::string_view name() const { return {name_, length_}; }
    Key key() const { return key_; }

    bool Has() const { return StoredSettings::HasKey(name()); }
    void Delete() const { StoredSettings::DeleteKey(name()); }
    int GetInt() const;
    int GetInt(int absent) const { return StoredSettings::GetInt(name(), absent); }
    float GetFloat() const;
    std::string GetString() const;
    void SetInt(int value) const;
    void SetFloat(float value) const;
    void SetString(std::string_view value) const;
    // Adds to an int key, saturating instead of wrapping.
    int AddInt(int delta) const;

private:
    Key key_;
    char name_[48];  // the longest pattern with two numbers of ten digits and signs fits
    std::uint8_t length_ = 0;
};

}  // namespace lanehop
