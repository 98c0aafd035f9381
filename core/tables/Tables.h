// core/tables/Tables.h — the balance tables: read-only integer grids compiled from the CSV files
// beside this header (tools/tablegen turns them into constant arrays at build time), and the name
// lists that go with them. Columns are addressed by the named constants below, never by bare numbers.
#pragma once
#include <cstdint>

namespace lanehop {

// A read-only 32-bit grid indexed [row, column]. Values marked x100 hold the real value times 100.
class IntTable {
public:
    constexpr IntTable(const char* name, const std::int32_t* data, int rows, int cols)
        : name_(name), data_(data), rows_(rows), cols_(cols) {}

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    const char* name() const { return name_; }
    bool InRange(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }

    // Out of range: logs once per table and returns 0, so a bad index never reads past the grid.
    std::int32_t operator()(int row, int col) const;
    // Out of range: returns fallback, silently (for callers that expect to probe).
    std::int32_t At(int row, int col, std::int32_t fallback) const {
        return InRange(row, col) ? data_[row * cols_ + col] : fallback;
    }

private:
    const char* name_;
    const std::int32_t* data_;
    int rows_;
    int cols_;
    mutable bool warned_ = false;
};

// A read-only list of texts indexed by ID.
class StringTable {
public:
    template <int N>
    constexpr StringTable(const char* name, const char* const (&items)[N])
        : name_(name), items_(items), size_(N) {}

    int size() const { return size_; }
    const char* name() const { return name_; }
    bool InRange(int i) const { return i >= 0 && i < size_; }
    // Out of range: logs once per list and returns "".
    const char* operator[](int i) const;

private:
    const char* name_;
    const char* const* items_;
    int size_;
    mutable bool warned_ = false;
};

// ---------------------------------------------------------------------------------------------
// Column indices.

// GameData::AreaData (row = area ID 0 … 99). "Normal" = difficulties 0 … 2, "inferno" = 3.
constexpr int kAreaWaveCount = 0;
constexpr int kAreaClearExp = 1;
constexpr int kAreaUnused2 = 2;
constexpr int kAreaZero = 3;  // 0 everywhere
constexpr int kAreaID = 4;    // the area ID itself
constexpr int kAreaEnemyHP = 5;
constexpr int kAreaKillExp = 6;
constexpr int kAreaGroupSize = 7;
constexpr int kAreaEnemyATK = 8;
constexpr int kAreaMusic0 = 9;  // music track for difficulty 0; 10 and 11 for difficulties 1 and 2
constexpr int kAreaMusic1 = 10;
constexpr int kAreaMusic2 = 11;
constexpr int kAreaDropPar = 12;
constexpr int kAreaSkyClass = 13;     // 6 forces the crimson sky outside inferno
constexpr int kAreaInfernoBoss = 14;  // BossDatas row, -1 = waves
constexpr int kAreaMusicInferno = 15;
constexpr int kAreaEnemyHPInferno = 16;
constexpr int kAreaEnemyATKInferno = 17;
constexpr int kAreaWaveCountInferno = 18;
constexpr int kAreaKillExpInferno = 19;
constexpr int kAreaGroupSizeInferno = 20;
constexpr int kAreaDropParInferno = 21;
constexpr int kAreaRefDps = 22;
constexpr int kAreaToughness = 23;
constexpr int kAreaRefDpsInferno = 24;
constexpr int kAreaToughnessInferno = 25;
constexpr int kAreaCols = 26;
constexpr int kAreaSkyCrimson = 6;

// GameData::GiftMissionDatas (row = gift mission ID).
constexpr int kGiftFirstTarget = 0;
constexpr int kGiftCoinsPerStep = 1;
constexpr int kGiftTargetStep = 2;
constexpr int kGiftStepCount = 3;
constexpr int kGiftCols = 4;

// EnemyData::EnemyDatas (row = enemy ID).
constexpr int kEnemyID = 0;
constexpr int kEnemyHPPar = 1;
constexpr int kEnemyATKPar = 2;
constexpr int kEnemyMoveID = 3;
constexpr int kEnemyMoveSpeed = 4;     // the stat is this x 5
constexpr int kEnemyAttackStance = 5;  // 1 stands still while attacking, 2 keeps moving
constexpr int kEnemyAttackInterval = 6;
constexpr int kEnemyStopDistance = 7;
constexpr int kEnemyAttackKind = 8;     // 0 melee, 6 spawns minions, 8 laser, others projectiles
constexpr int kEnemyShotSpeed = 9;      // x100
constexpr int kEnemyMuzzleHeight = 10;  // x100
constexpr int kEnemyShotLife = 11;      // x100 seconds
constexpr int kEnemyAttackRange = 12;   // x100
constexpr int kEnemySpawnAhead = 13;
constexpr int kEnemyAuraID = 14;  // -1 none
constexpr int kEnemyAuraPower = 15;
constexpr int kEnemyKnockBack = 16;  // x100; also the delay after an attack x100
constexpr int kEnemyExpPar = 17;
constexpr int kEnemyAimOffset = 18;
constexpr int kEnemyKnockRecover = 19;  // 0 → 0.1 s, 1 → 0.05 s, 2 → 0.025 s, 3 → none
constexpr int kEnemySpawnBias = 20;
constexpr int kEnemyHitEffect = 21;
constexpr int kEnemyAttackSound = 22;
constexpr int kEnemyDeathSound = 23;
constexpr int kEnemyCountsAsKill = 24;  // > 0: counts as a kill and may drop items
constexpr int kEnemyCols = 25;
constexpr int kEnemyAttackMelee = 0;
constexpr int kEnemyAttackMinions = 6;
constexpr int kEnemyAttackLaser = 8;
constexpr int kEnemyFirstMinion = 27;  // rows 27 … 29 are minions
constexpr int kEnemyFirstBoss = 30;    // rows 30 … 38 are boss bodies

// EnemyData::EnemyMoveDatas (row = move pattern ID): three entries of four columns.
constexpr int kMoveEntryCount = 3;
constexpr int kMoveEntryWidth = 4;
constexpr int kMoveType = 0;  // add kMoveEntryWidth × entry; -1 = no entry
constexpr int kMoveSpeedPar = 1;
constexpr int kMoveDuration = 2;  // x100 seconds
constexpr int kMoveChance = 3;
constexpr int kMoveCols = 12;
constexpr int MoveCol(int entry, int field) {
    return entry * kMoveEntryWidth + field;
}

// EnemyData::EnemyGroopeDatas / EnemyGroopeDatas_inferno: row = area ID, column = enemy ID 0 … 29,
// value = how many of that enemy the area's spawn list holds.
constexpr int kGroupCols = 30;

// EnemyData::BossDatas (row = boss ID). Three attack patterns of six fields each.
constexpr int kBossPattern0 = 0;
constexpr int kBossPattern1 = 7;
constexpr int kBossPattern2 = 14;
constexpr int kBossAttackKind = 0;  // add to a pattern's first column
constexpr int kBossAttackDistance = 1;
constexpr int kBossShotTemplate = 2;   // 1 → second template, 2 → third, other → first
constexpr int kBossShotSpeed = 3;      // x100
constexpr int kBossAttackBairitu = 4;  // x100
constexpr int kBossAttackDelay = 5;    // x100
constexpr int kBossUnused6 = 6;
constexpr int kBossPattern1Chance = 13;
constexpr int kBossPattern2Chance = 20;  // only below 40 % HP
constexpr int kBossMinion1ID = 21;
constexpr int kBossMinion1Par = 22;
constexpr int kBossMinion2ID = 23;
constexpr int kBossMinion2Par = 24;
constexpr int kBossMinion3ID = 25;
constexpr int kBossMinion3Par = 26;
constexpr int kBossMinionInterval = 27;  // seconds between spawn calls
constexpr int kBossMinionAttempts = 28;  // spawn attempts per call
constexpr int kBossEnemyID = 29;         // EnemyDatas row 30 … 38
constexpr int kBossArea = 30;            // AreaData row the battle uses
constexpr int kBossMusic = 31;
constexpr int kBossMaxMinions = 32;
constexpr int kBossCols = 33;
constexpr int BossPatternCol(int pattern, int field) {
    return (pattern == 0 ? kBossPattern0 : pattern == 1 ? kBossPattern1 : kBossPattern2) + field;
}
constexpr int BossMinionIDCol(int entry) {
    return kBossMinion1ID + 2 * entry;
}
constexpr int BossMinionParCol(int entry) {
    return kBossMinion1Par + 2 * entry;
}
constexpr int kBossCount = 16;
constexpr int kBossFirstInferno = 7;  // bosses 7 … 15 are the inferno bosses

// ItemData::ItemDatas (row = item ID).
constexpr int kItemATK = 0;
constexpr int kItemATKUp = 1;
constexpr int kItemAttackSpeed = 2;  // seconds between shots x100
constexpr int kItemReload = 3;       // reload or charge time x100
constexpr int kItemBulletNum = 4;
constexpr int kItemDistance = 5;
constexpr int kItemAbirtySet = 6;  // AbirtyData row, -1 = none
constexpr int kItemIcon = 7;
constexpr int kItemCategory = 8;    // 0 main, 1 sub, 2 armour
constexpr int kItemShotNum = 9;     // projectiles per trigger pull
constexpr int kItemKnockBack = 10;  // x100
constexpr int kItemSpread = 11;     // x100
constexpr int kItemShotDelay = 12;  // x100
constexpr int kItemBulletKind =
    13;  // projectile template; sub weapons: 0 normal 1 piercing 2 exploding 3 homing
constexpr int kItemFireMode = 14;  // 1 volley (one bullet per pull)
constexpr int kItemMultiHit = 15;  // x100
constexpr int kItemHP = 16;
constexpr int kItemHPUp = 17;
constexpr int kItemSpecialDrop = 18;
constexpr int kItemCritical = 19;
constexpr int kItemBonusPar = 20;
constexpr int kItemShotSound = 21;
constexpr int kItemShieldBreak = 22;
constexpr int kItemKyoukaATKBias = 23;
constexpr int kItemKyoukaSpeedBias = 24;
constexpr int kItemCols = 25;
constexpr int kItemCategoryMain = 0;
constexpr int kItemCategorySub = 1;
constexpr int kItemCategoryArmour = 2;
constexpr int kItemKindCount = 38;  // kind i's stronger twin is i + 38
constexpr int kItemCount = 76;

// ItemData::ItemDropPar (row = drop entry).
constexpr int kDropItemID = 0;
constexpr int kDropFirstMission = 1;
constexpr int kDropBaseWeight = 2;
constexpr int kDropGrowth = 3;
constexpr int kDropCap = 4;
constexpr int kDropFadeMission = 5;
constexpr int kDropFadeRate = 6;
constexpr int kDropCols = 7;

// ItemData::AbirtyData (row = ability set): four entries of four columns.
constexpr int kAbirtyEntryCount = 4;
constexpr int kAbirtyEntryWidth = 4;
constexpr int kAbirtyID = 0;  // add kAbirtyEntryWidth × entry; -1 = empty
constexpr int kAbirtyMin = 1;
constexpr int kAbirtyMax = 2;  // exclusive
constexpr int kAbirtyWeight = 3;
constexpr int kAbirtyCols = 16;
constexpr int AbirtyCol(int entry, int field) {
    return entry * kAbirtyEntryWidth + field;
}

// Ability IDs (index GlobalParam.abirty).
constexpr int kAbirtyIDCount = 26;

// ParkData::ParkDatas (row = perk ID).
constexpr int kParkAbirtyID = 0;
constexpr int kParkID = 1;
constexpr int kParkBase = 2;
constexpr int kParkStep = 3;
constexpr int kParkWeight = 4;
constexpr int kParkCols = 5;

// ParkData::NegtiveParkDatas (row = penalty ID).
constexpr int kNegParkAbirtyID = 0;
constexpr int kNegParkMin = 1;
constexpr int kNegParkMax = 2;  // exclusive
constexpr int kNegParkWeight = 3;
constexpr int kNegParkCols = 4;

// ---------------------------------------------------------------------------------------------
// Names by ID, as the game shows them.

// Boss names by boss ID: the seven of the normal game, the judge, then the inferno bosses in the same order.
inline constexpr const char* const kBossNameJP[] = {
    "嫉妬のレヴィーリアン", "強欲のマグラナス", "暴食のバルゼルブ", "怠惰のベリグロール",
    "色欲のサキュヴァリス", "傲慢のルシェール", "憤怒のデアモス",   "審判者",
    "嫉妬のレヴィーリアン", "強欲のマグラナス", "暴食のバルゼルブ", "怠惰のベリグロール",
    "色欲のサキュヴァリス", "傲慢のルシェール", "憤怒のデアモス",   "審判者",
};

// Item names by item ID; kind i's stronger twin i + 38 carries the same name with "_改".
inline constexpr const char* const kItemNameJp[] = {
    "マンハンター",
    "クイックビー",
    "ウッドペッカー",
    "タイラント",
    "ストライカー",
    "クリスバレット",
    "グレネードランチャー",
    "ガバメント",
    "バレッジM2",
    "ディーグル",
    "ソードオフ",
    "ヴァルキリー",
    "マグナム",
    "ミンチメーカー",
    "レッドアサルト",
    "タクティカルアーム",
    "タンクキラー",
    "ビッグマウス",
    "コマンドライン",
    "ライトアサシン",
    "ロングキャノン",
    "ロケットスター",
    "クイックブラスター",
    "ホットショット",
    "ガーディアン",
    "レザーベスト",
    "防弾ベスト",
    "プロテクター",
    "月の帷子",
    "マジックプレート",
    "狩人の帷子",
    "スチールベスト",
    "退魔の帷子",
    "ハイプロテクター",
    "シルバーベスト",
    "クリムゾンローブ",
    "ゴールドベスト",
    "クリスタルメイル",
    "マンハンター_改",
    "クイックビー_改",
    "ウッドペッカー_改",
    "タイラント_改",
    "ストライカー_改",
    "クリスバレット_改",
    "グレネードランチャー_改",
    "ガバメント_改",
    "バレッジM2_改",
    "ディーグル_改",
    "ソードオフ_改",
    "ヴァルキリー_改",
    "マグナム_改",
    "ミンチメーカー_改",
    "レッドアサルト_改",
    "タクティカルアーム_改",
    "タンクキラー_改",
    "ビッグマウス_改",
    "コマンドライン_改",
    "ライトアサシン_改",
    "ロングキャノン_改",
    "ロケットスター_改",
    "クイックブラスター_改",
    "ホットショット_改",
    "ガーディアン_改",
    "レザーベスト_改",
    "防弾ベスト_改",
    "プロテクター_改",
    "月の帷子_改",
    "マジックプレート_改",
    "狩人の帷子_改",
    "スチールベスト_改",
    "退魔の帷子_改",
    "ハイプロテクター_改",
    "シルバーベスト_改",
    "クリムゾンローブ_改",
    "ゴールドベスト_改",
    "クリスタルメイル_改",
};

// English item names (language 1).
inline constexpr const char* const kItemNameEN[] = {
    "Man Hunter",
    "Quick Bee",
    "Woodpecker",
    "Tyrant",
    "Striker",
    "Kris Bullet",
    "Grenade Launcher",
    "Government",
    "Barrage M2",
    "D-Eagle",
    "Sawed-Off",
    "Valkyrie",
    "Magnum",
    "Mince Maker",
    "Red Assault",
    "Tactical Arm",
    "Tank Killer",
    "Big Mouth",
    "Command Line",
    "Light Assassin",
    "Long Cannon",
    "Rocket Star",
    "Quick Blaster",
    "Hot Shot",
    "Guardian",
    "Leather Vest",
    "Bulletproof Vest",
    "Protector",
    "Moon Mail",
    "Magic Plate",
    "Hunter's Mail",
    "Steel Vest",
    "Exorcist's Mail",
    "High Protector",
    "Silver Vest",
    "Crimson Robe",
    "Gold Vest",
    "Crystal Mail",
    "Man Hunter Mk2",
    "Quick Bee Mk2",
    "Woodpecker Mk2",
    "Tyrant Mk2",
    "Striker Mk2",
    "Kris Bullet Mk2",
    "Grenade Launcher Mk2",
    "Government Mk2",
    "Barrage M2 Mk2",
    "D-Eagle Mk2",
    "Sawed-Off Mk2",
    "Valkyrie Mk2",
    "Magnum Mk2",
    "Mince Maker Mk2",
    "Red Assault Mk2",
    "Tactical Arm Mk2",
    "Tank Killer Mk2",
    "Big Mouth Mk2",
    "Command Line Mk2",
    "Light Assassin Mk2",
    "Long Cannon Mk2",
    "Rocket Star Mk2",
    "Quick Blaster Mk2",
    "Hot Shot Mk2",
    "Guardian Mk2",
    "Leather Vest Mk2",
    "Bulletproof Vest Mk2",
    "Protector Mk2",
    "Moon Mail Mk2",
    "Magic Plate Mk2",
    "Hunter's Mail Mk2",
    "Steel Vest Mk2",
    "Exorcist's Mail Mk2",
    "High Protector Mk2",
    "Silver Vest Mk2",
    "Crimson Robe Mk2",
    "Gold Vest Mk2",
    "Crystal Mail Mk2",
};

// Accessory names by accessory ID.
inline constexpr const char* const kAcsesaryName[] = {
    "ローファー",
    "予備弾倉ポーチ",
    "舞踏会の仮面",
    "狐の面(横)",
    "狐の面(前)",
    "狐の面(後ろ)",
    "メガネ(ピンク)",
    "アイスクリームヘッド",
    "イカバキューンの帽子",
    "メガネ(黒)",
    "軍用ヘルメット",
    "赤魔道士の帽子",
    "カラーコーン",
    "貴婦人の帽子",
    "シャドログヘルム",
    "アメフトヘルム",
    "ベースボールキャップ",
    "ガスマスク(改良型)",
    "ウサミミ",
    "ガスマスク(初期型)",
    "ゴーグル(頭)",
    "猫帽子",
    "王冠",
    "マスク(軍用)",
    "マスク(ゴースト)",
    "軍用ヘッドセット",
    "ウエスタンハット",
    "シェリフハット",
    "悪魔の翼",
    "バックパック",
    "寝袋",
    "仮面ライドーマンのスーツ",
    "仮面ニンジャーエックスのスーツ",
    "ゴーグル(顔)",
};

// Accessory descriptions by accessory ID.
inline constexpr const char* const kAcsesaryText[] = {
    "歩きやすい革靴。\n長い任務でも足が疲れない。",
    "予備の弾倉を入れる腰のポーチ。\n備えあれば憂いなし。",
    "仮面舞踏会で使われる華やかな仮面。",
    "横にずらしてかぶる狐の面。\nお祭り気分で出撃だ。",
    "顔を隠す狐の面。\n正体は誰にもわからない。",
    "後ろ向きにかぶる狐の面。\n背中にも目がある…かもしれない。",
    "ピンク色のおしゃれなメガネ。",
    "アイスクリームの形の帽子。\n溶ける心配はない。",
    "イカバキューンの帽子。\n墨は出ない。",
    "黒ぶちのメガネ。\n知的に見える。",
    "頑丈な軍用ヘルメット。\n頭を守る基本装備。",
    "赤魔道士の帽子。\n魔法は使えない。",
    "工事現場のカラーコーン。\nなぜかよく似合う。",
    "貴婦人のつばの広い帽子。\n戦場でも優雅に。",
    "シャドログの兜。\n影の戦士の証。",
    "アメフトのヘルメット。\nタックルにも耐える。",
    "野球帽。\n日差しよけにちょうどいい。",
    "改良型のガスマスク。\n毒の霧も怖くない。",
    "ウサギの耳の飾り。\nよく跳べそうな気がする。",
    "初期型のガスマスク。\n古いが頼れる。",
    "頭に上げたゴーグル。\n出番を待っている。",
    "猫の形の帽子。\nにゃー。",
    "金色の王冠。\n戦場の女王の証。",
    "口元を覆う軍用のマスク。",
    "幽霊の顔のマスク。\n敵も驚く。",
    "軍用のヘッドセット。\n司令官の声がよく聞こえる。",
    "西部劇のハット。\n早撃ちが得意になりそう。",
    "保安官のハット。\n正義の味方の証。",
    "悪魔の翼の飾り。\n飛べはしない。",
    "大きなバックパック。\n何でも入る。",
    "丸めた寝袋。\nどこでも眠れる。",
    "仮面ライドーマンのスーツ。\n変身ポーズは練習中。",
    "仮面ニンジャーエックスのスーツ。\n忍ぶ気はない。",
    "顔にかけたゴーグル。\n砂ぼこりもへっちゃら。",
};

// Perk names by perk ID.
inline constexpr const char* const kParkNameJp[] = {
    "ヘッドシューター",
    "クリティカルパワー",
    "強化弾",
    "グッドラック",
    "アドレナリン注射",
    "デモリッシャー",
    "ビッグガンナー",
    "ミラクルハンド",
    "タクティカルスコープ",
    "ライトウェイト",
    "ラピッドファイア",
    "マジックバリア",
    "フィジカルバリア",
    "シールドブレイカー",
    "拡張マガジン",
    "クイックリロード",
    "戦闘データ解析",
    "エンジェルブラッド",
    "ゴッドイーター",
    "オートローダー",
    "村雨の龍",
    "ディストーションフィールド",
    "ガンパリィマスター",
    "バリアエネルギー強化",
    "カウンターブースト",
    "心眼",
};

// English perk names (language 1).
inline constexpr const char* const kParkNameEn[] = {
    "Head Shooter",         "Critical Power",   "Enhanced Rounds",   "Good Luck",
    "Adrenaline Shot",      "Demolisher",       "Big Gunner",        "Miracle Hand",
    "Tactical Scope",       "Lightweight",      "Rapid Fire",        "Magic Barrier",
    "Physical Barrier",     "Shield Breaker",   "Extended Magazine", "Quick Reload",
    "Combat Data Analysis", "Angel Blood",      "God Eater",         "Auto Loader",
    "Murasame Dragon",      "Distortion Field", "Gun Parry Master",  "Barrier Energy Boost",
    "Counter Boost",        "Mind's Eye",
};

// Skill item names by skill ID.
inline constexpr const char* const kSkillNameJp[] = {
    "ヒールドローン", "ガードドローン", "アタックドローン", "照明弾",   "煙幕弾",     "閃光弾",
    "冷凍弾",         "焼夷弾",         "電撃弾",           "毒霧弾",   "重力弾",     "誘導ミサイル",
    "爆撃要請",       "支援射撃",       "衛星レーザー",     "応急手当", "救急パック", "強化アンプル",
    "加速ブースター", "防御フィールド", "反射シールド",     "地雷",     "自動砲台",   "狙撃支援",
    "弾薬補給",       "戦術スキャン",   "時間停止",         "分身",     "挑発",       "全弾発射",
    "空中跳躍",       "緊急回避",       "精神集中",         "覚醒",     "最終兵器",
};

// English skill item names (language 1).
inline constexpr const char* const kSkillNameEn[] = {
    "Heal Drone",     "Guard Drone",       "Attack Drone",    "Flare",
    "Smoke Shell",    "Flash Shell",       "Freeze Shell",    "Incendiary Shell",
    "Shock Shell",    "Poison Mist Shell", "Gravity Shell",   "Guided Missile",
    "Air Strike",     "Covering Fire",     "Satellite Laser", "First Aid",
    "Med Pack",       "Power Ampoule",     "Speed Booster",   "Guard Field",
    "Reflect Shield", "Land Mine",         "Auto Turret",     "Sniper Support",
    "Ammo Supply",    "Tactical Scan",     "Time Stop",       "Doppelganger",
    "Taunt",          "Full Burst",        "Air Jump",        "Emergency Dodge",
    "Focus",          "Awakening",         "Ultimate Weapon",
};

// ---------------------------------------------------------------------------------------------
// Holders, with the game's own names. The grids are defined in the generated tables source.

struct GameData {
    static const IntTable AreaData;
    static const IntTable GiftMissionDatas;
    static const StringTable bossNameJP;
};

struct EnemyData {
    static const IntTable EnemyDatas;
    static const IntTable EnemyMoveDatas;
    static const IntTable EnemyGroopeDatas;
    static const IntTable BossDatas;
    static const IntTable EnemyGroopeDatas_inferno;
};

struct ItemData {
    static const IntTable ItemDatas;
    static const IntTable ItemDropPar;
    static const IntTable AbirtyData;
    static const StringTable ItemNameJp;
    static const StringTable ItemNameEN;
    static const StringTable acsesaryName;
    static const StringTable acsesaryText;
};

struct ParkData {
    static const IntTable ParkDatas;
    static const IntTable NegtiveParkDatas;
    static const StringTable ParkNameJp;
    static const StringTable ParkNameEn;
};

struct PlayerData {
    static const StringTable SkillNameJp;
    static const StringTable SkillNameEn;
};

}  // namespace lanehop
