// actors/BattleLinks.h — the one place where the combat actors reach the pools, the wave builder, the
// HUD, the sound controller and the drop path. Everything above actors/ is called by operation name, so
// a scene without that layer (a test, a half-built scene) logs once and the battle goes on.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/Json.h"
#include "platform/Math.h"

namespace lanehop {

class GameObject;
class Object;
class SettingManerger;
class SohtObjScript;

struct BattleVolume {
    std::array<float, 2> maxYpos{-1e9f, 1e9f};  // lowest and highest an enemy may fly
    std::array<float, 2> xPos{-1e9f, 1e9f};     // leftmost and rightmost
};

struct BattleLinks {
    // The space enemies are held in. The wave builder's values when the scene sets them here;
    // without any, nothing is clamped.
    static inline BattleVolume volume;
    static BattleVolume Volume() { return volume; }

    // A heroine's projectile of a shot kind from the shot pool, or a fresh copy of the kind's template
    // when the scene has no pool (it is then destroyed instead of returned).
    static SohtObjScript* ShotObjBuild(SettingManerger* setting, const Vector3& position, int type);
    // Back to its pool when it came from one; false when it has none (the caller destroys it).
    static bool ReturnToPool(GameObject& go);
    // Hit effect `id` of the effect pool (kinds of the effect pool; 2 = the shield spark).
    static void InstangeObj0(SettingManerger* setting, const Vector3& position, int id);
    // The deflection effect where a bullet meets something it cannot hurt.
    static void InstangeObj2(SettingManerger* setting, const Vector3& position);
    // An enemy HP bar from its pool, or null.
    static GameObject* InstangeObj4(SettingManerger* setting, const Vector3& position);

    // Calls up into hud/, services/, story/ and the drop path. A missing target is a debug line.
    static void Call(Object* target, std::string_view op, const Json& args = NoArgs());
    static void GameView(SettingManerger* setting, std::string_view op, const Json& args = NoArgs());
    static void SoundPlay(SettingManerger* setting, int audioNum);
    static void ShotSoundPlay(SettingManerger* setting, int audioNum);
};

}  // namespace lanehop
