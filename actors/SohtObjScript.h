// actors/SohtObjScript.h — a bullet, missile or explosion: it flies straight or homes, bursts on what it
// touches, can be shot down, meets shields, and ends its life. The struck side reads its values to settle
// the damage.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Transform.h"

namespace lanehop {

class Collider;
class EnemyScript;
class GameObject;
class Rigidbody;
class SettingManerger;
class SutastuChange;

class SohtObjScript final : public Component {
    LANEHOP_COMPONENT(SohtObjScript)
public:
    Vector3 acceleration{0, 0, 0};
    bool bounce = false;           // template: ignores every contact
    float speed = 0;               // 0: never moved by this component
    std::string hitPrefab;         // template spawned where it bursts: an explosion or a plain effect
    Ref<EnemyScript> enemyScript;  // who fired it; empty for the heroine's
    bool collided = false;
    Ref<Rigidbody> rb;
    std::int64_t ATK = 0;
    bool HormingFlg = false;
    Ref<SettingManerger> setting;
    float destroyTime = 0;
    Ref<GameObject> hormingTarget;
    bool DontdestroyFlg = false;  // template: piercing
    float MaltiHitTime = 0;       // above 0: an explosion keeps its hit volume
    float hitBackKeisuu = 0;      // knock-back read by a struck enemy
    bool playerShotFlg = false;
    bool BomFlg = false;              // template: an explosion
    bool shotBreakFlg = false;        // template: can be shot down
    int skillID = -1;                 // -1 main-weapon bullet, else the sub weapon's item id
    bool dontShealdBreakFlg = false;  // template: passes shields
    bool shotrHomingFlg = false;      // template: homes only for 0.15 s
    bool bomDamageOnlyFlg = false;    // template: hurts only through its explosion
    std::int64_t bomATK = 0;
    bool shakeFlg = false;
    Vector3 velocity{0, 0, 0};  // homing velocity
    float period = 2;           // homing time to arrive
    Vector3 lookPos{0, 0, 0};
    int hp = 1;  // template: hits a shootable shot withstands
    bool waitFlg = false;
    bool freezeFlg = false;
    bool healFlg = false;
    int healPoint = 0;
    Ref<SutastuChange> sutastuChangeScript;  // template: a status-change volume it carries
    Ref<Collider> col;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& co) override;
    void OnDisable() override;

    void HitObj(Collider& co);
    void DestroyObj();
    void CallDestroy();
    void DestroyParticle();
    void DoBomb();
    void waitFlgOff() { waitFlg = false; }
    void OffCrutin();
    void OffHormingFlg();

    // A main-weapon bullet: it goes back to the shot pool instead of being destroyed.
    bool PooledBullet() const { return playerShotFlg && skillID == -1; }
    // Back to the pool, or destroyed when it came from none.
    void ReturnBullet();

    static void Register(Operations& ops);

private:
    void SpawnHitPrefab(const Vector3& at, float waitOff);
    void Home(float dt);

    // A straight bullet keeps its heading and speed for its whole flight: the step they give is
    // kept, with the bits it came from, instead of turning the heading out of the rotation each step.
    struct StraightStep {
        Quaternion rotation{0, 0, 0, 0};
        float speed = 0, dt = 0;
        Vector3 step{0, 0, 0};
        bool known = false;
    };
    StraightStep straight_;
};

}  // namespace lanehop
