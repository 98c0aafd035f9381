// battle/BattleCalls.h — how the battle flow reaches the components of the layers above it (the HUD,
// the player, the story events, the adverts, the level generator, the enemies): by operation name.
// The names below are the ones those components register; a neighbour the scene lacks is skipped.
#pragma once
#include <string_view>

#include "platform/Json.h"
#include "platform/Object.h"

namespace lanehop {

class Component;
class GameObject;
class SettingManerger;

namespace ops {
// GameView (battle HUD)
inline constexpr std::string_view kSetPlayerHPBar = "SetPlayerHPBar";
inline constexpr std::string_view kStartShowGameText = "StartShowGameText";            // (int type)
inline constexpr std::string_view kSetTargetButtonText = "SetTargetButtonText";        // (string label)
inline constexpr std::string_view kShowTargetChangeButton = "ShowTargetChangeButton";  // (bool shown)
// PlayerScript
inline constexpr std::string_view kHideReroal = "HideReroal";            // hides the reload indicator
inline constexpr std::string_view kGetPlayerStatsu = "GetPlayerStatsu";  // re-reads her values
inline constexpr std::string_view kResetTarget = "ResetTarget";
inline constexpr std::string_view kSetEmargencyMissionObj =
    "SetEmargencyMissionObj";  // (int index, bool shown)
// SoundController
inline constexpr std::string_view kSoundPlay = "SoundPlay";  // (int id)
// ADController
inline constexpr std::string_view kCheckAdButton = "CheckAdButton";
inline constexpr std::string_view kInterStatiol = "InterStatiol";
// TyutorealControoler
inline constexpr std::string_view kCallShowText = "CallShowText";  // (int tutorial)
// EventControoler
inline constexpr std::string_view kStartOpningEvent = "StartOpningEvent";
// LevelGenerator (found by type name: the scene holds one)
inline constexpr std::string_view kLevelGenerator = "LevelGenerator";
inline constexpr std::string_view kStartWithSong = "StartWithSong";
// MaterialWindow
inline constexpr std::string_view kOpenWindow = "OpenWindow";  // (int preselect, int mode)
// EnemyScript on a spawned enemy or boss
inline constexpr std::string_view kEnemyScript = "EnemyScript";
inline constexpr std::string_view kSetBossFlg = "SetBossFlg";  // (bool)
// Platform (float unit) taken from a float-unit pool
inline constexpr std::string_view kPlatform = "Platform";
inline constexpr std::string_view kShowClearPanel = "ShowClearPanel";
}  // namespace ops

// Calls op on target when it is in the scene. A missing neighbour is logged at debug level and the
// battle goes on (false); a neighbour that lacks the operation is logged as an error.
bool CallUp(Object* target, std::string_view op, const Json& args = NoArgs());

// The heroine's object: the hub's player, else the object tagged "Player", found even while hidden.
GameObject* FindPlayerObject(const SettingManerger* hub);

// The first component on the object whose type name is typeName, or null (a type of a higher layer).
Component* ComponentNamed(GameObject& go, std::string_view typeName);

}  // namespace lanehop
