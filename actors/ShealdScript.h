// actors/ShealdScript.h — a shield an enemy carries in front of it: it takes the heroine's shots that
// meet it, wears down by the weapon's shield-break value and breaks.
#pragma once
#include <cstdint>

#include "platform/Component.h"
#include "platform/Object.h"

namespace lanehop {

class Animator;
class EnemyScript;
class GameObject;

class ShealdScript final : public Component {
    LANEHOP_COMPONENT(ShealdScript)
public:
    std::int32_t shealdHP = 0;  // template
    Ref<EnemyScript> enemyScript;
    bool dontBreakFlg = false;  // template: unbreakable
    Ref<GameObject> gardBreakEff;
    bool breakFlg = false;
    Ref<Animator> anime;

    // skillFlg 1: struck by a sub-weapon shot; 0: by a main-weapon bullet.
    void HitSheald(int skillFlg);
    void ShealdBreak();
};

}  // namespace lanehop
