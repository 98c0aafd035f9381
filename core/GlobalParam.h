// core/GlobalParam.h — the one process-wide game state: chosen area and difficulty, the battle
// step, the player's computed combat values, the running counters of a battle, the window locks.
// It outlives every scene and is never saved; what must outlive the process goes to stored settings.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Json.h"
#include "platform/Math.h"

namespace lanehop {

class IntTable;

struct GlobalParam {
    enum class STEP : std::int32_t {
        NONE = -1,
        TITLE = 0,
        GAMESTANDBY = 1,
        WAVEREDY = 2,
        WAVEEND = 3,
        GAME = 4,
        GAMEOVER = 5,
        GAMECLEAR = 6,
        TYUTOREAL = 7,
        BATTING = 8,
        EVENT = 9,
        NUM = 10,
    };

    static constexpr int kAbirtyCount = 50;
    static constexpr int kSkillParamCount = 17;

    // Requests go into nextStep; only the battle controller moves them into nowStep (AcknowledgeStep).
    static inline STEP nextStep = STEP::TITLE;
    static inline STEP nowStep = STEP::TITLE;
    static inline int langage = 0;  // nothing assigns it: the Japanese texts are shown
    static inline bool audioFlg = false;
    static inline int enemyNum = 0;
    static inline int areaID = 0;
    static inline int maxWaveCount = 0;
    static inline int waveCount = 0;
    static inline bool retryFlg = false;
    static inline const IntTable* tmpAreaData = nullptr;
    static inline std::array<int, 3> itemLoopCount = {1196, 11100, 1196};
    static inline int haveMaxItemNum = 100;
    static inline int haveItemNum = 0;
    static inline int allSellNum = 0;
    static inline int getItemCount = 0;
    static inline std::array<bool, 3> windowOpenFlg = {false, false, false};
    static inline int haveGem = 0;
    static inline std::int64_t HP = 0;
    static inline std::int64_t MaxHP = 0;
    static inline std::int64_t ATK = 0;
    static inline float attackSpeed = 0;
    static inline float reloadTime = 0;
    static inline int bulletNum = 0;
    static inline float attackDistance = 0;
    static inline int weaponItemID = 0;
    static inline int subWeaponItemID = 0;
    static inline std::array<int, kAbirtyCount> abirty = {};
    static inline int comboCount = 0;
    static inline float comboBairitu = 0.05f;
    static inline int nowExp = 0;
    static inline int difficultNum = 0;
    static inline bool clearPortBuildFlg = false;
    static inline std::array<std::int64_t, kSkillParamCount> skillParam = {};
    static inline int haveParkNum = 0;
    static inline int maxHaveParkNum = 103;
    static inline int maxParkNum = 3;
    static inline int criticalPar = 0;
    static inline int skillCriticalPar = 0;
    static inline int enemyAttackNum = 0;
    static inline int enemyAttackMaxNum = 1;
    static inline float attackNumREcoverTime = 0;
    static inline bool endingFlg = false;
    static inline int adMoveiType = 0;
    static inline int tmpGetGem = 0;
    static inline bool camerashakeFlg = false;
    static inline std::array<int, 2> defaltScreen = {0, 0};
    static inline int controolStyle = 0;
    static inline int bossBattleID = -1;
    static inline int enemyKiillNum = 0;
    static inline int mikiriSuccsessNum = 0;
    static inline int gunParySuccsessNum = 0;
    static inline bool bossDeadFlg = false;
    static inline bool casualMoveFlg = false;
    static inline Vector2 mikiriMoveVec = Vector2(0, 0);
    static inline bool emargencyMissionFlg = false;
    static inline int enemyMaxNum = 0;
    static inline int emargencyTimeLimit = 0;

    // --- step protocol
    static void RequestStep(STEP step) { nextStep = step; }
    // The battle controller, once per frame: true when a request waits; run its entry action, then
    // AcknowledgeStep. A second request in the same frame has already replaced the first.
    static bool PendingStep(STEP& requested) {
        requested = nextStep;
        return nextStep != STEP::NONE;
    }
    static void AcknowledgeStep() {
        nowStep = nextStep;
        nextStep = STEP::NONE;
    }
    static bool ParseStep(std::string_view nameOrNumber, STEP& out);  // "GAMECLEAR" or "6"
    static std::string_view StepName(STEP step);                      // "" outside the enumeration

    // --- helpers
    static std::string GEtNum(std::int64_t num);  // 9999 → "9999", 10000 → "10.0K", 12345678 → "12.3M"
    static void GetSkyID();                       // advances "DayTime" and picks "SkyID"

    // --- console and tests
    static Json ToJson();
    static bool SetField(std::string_view field, const Json& value, std::string& error);
    static void ResetForTests();
};

using STEP = GlobalParam::STEP;

}  // namespace lanehop
