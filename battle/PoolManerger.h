// battle/PoolManerger.h — the battle's front desk for pooled things: each kind of effect, damage
// number, HP bar and shot has its pool, and callers ask here by kind.
#pragma once
#include <vector>

#include "battle/GenericPool.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class SettingManerger;

class PoolManerger final : public Component {
    LANEHOP_COMPONENT(PoolManerger)
public:
    Ref<SettingManerger> setting;
    std::vector<Ref<GenericPool>> hitEff;      // hit and impact effects by kind
    std::vector<Ref<GenericPool>> hpBar;       // [0], [1]: two HP-bar styles
    std::vector<Ref<GenericPool>> damageText;  // [0], [1]: two damage-number styles
    std::vector<Ref<GenericPool>> ShotObj;     // projectiles by template index

    // Rotations are accepted as the callers pass them and not used: pooled things face the camera.
    GameObject* InstangeObj0(const Vector3& position, int id);
    PoolableObject* InstangeObj1(const Vector3& position, int type);
    GameObject* InstangeObj2(const Vector3& position, const Quaternion& rotation);
    GameObject* InstangeObj3(const Vector3& position, const Quaternion& rotation);
    GameObject* InstangeObj4(const Vector3& position, const Quaternion& rotation);
    PoolableObject* InstangeObj5(const Vector3& position);
    GameObject* InstangeObj6(const Vector3& position, const Quaternion& rotation);
    PoolableObject* ShotObjBuild(const Vector3& position, int type);

    static void Register(Operations& ops);

private:
    // The pool of a kind, or null (logged) for a kind outside the list.
    GenericPool* PoolOf(const std::vector<Ref<GenericPool>>& list, int index, const char* what) const;
    static GameObject* ObjectOf(PoolableObject* p) { return p ? &p->gameObject() : nullptr; }
};

}  // namespace lanehop
