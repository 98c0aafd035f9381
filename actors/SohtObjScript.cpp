/*
 * Flies a shot, settles its contacts and ends its life. FixedUpdate moves it straight or through
 * Home; contacts enter by OnTriggerEnter and mostly go on to HitObj, which may end the shot and
 * spawn its burst. Timers started in Start end it if nothing is hit. A main-weapon bullet of the
 * heroine goes back through ReturnBullet, and OnDisable readies it for its next flight, while
 * other shots are destroyed. collided marks a shot that is spent, and waitFlg holds back a second
 * burst.
 */
#include "actors/SohtObjScript.h"

#include <algorithm>

#include "actors/BattleLinks.h"
#include "actors/EnemyScript.h"
#include "actors/ShealdScript.h"
#include "actors/SutastuChange.h"
#include "core/SettingManerger.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/Time.h"

namespace lanehop {

namespace {

const Vector3 kFarAway(1000, 1000, 1000);  // outside every trigger
constexpr float kPlainEffectLife = 1.0f;   // plain burst effects fade within a second

}  // namespace

// Invoke and CancelInvoke in this class name their methods by these strings, so a renamed entry
// must be changed there too.
void SohtObjScript::Register(Operations& ops) {
    ops.Add("DestroyObj", &SohtObjScript::DestroyObj);
    ops.Add("CallDestroy", &SohtObjScript::CallDestroy);
    ops.Add("DestroyParticle", &SohtObjScript::DestroyParticle);
    ops.Add("DoBomb", &SohtObjScript::DoBomb);
    ops.Add("waitFlgOff", &SohtObjScript::waitFlgOff);
    ops.Add("OffCrutin", &SohtObjScript::OffCrutin);
    ops.Add("OffHormingFlg", &SohtObjScript::OffHormingFlg);
}

void SohtObjScript::Awake() {
    if (!rb) rb = gameObject().GetComponent<Rigidbody>();
    if (!col) col = gameObject().GetComponent<Collider>();
}

void SohtObjScript::Start() {
    // The heroine's shots get a timer only when destroyTime is above 0; the others always get one
    // and end through CallDestroy, which spawns no burst.
    if (!playerShotFlg)
        Invoke("CallDestroy", destroyTime);
    else if (destroyTime > 0)
        Invoke("DestroyObj", destroyTime);
    if (MaltiHitTime <= 0 && BomFlg) Invoke("OffCrutin", 0.1f);  // an ordinary explosion hurts only at first
    if (shotrHomingFlg) Invoke("OffHormingFlg", 0.15f);
    if (shakeFlg) BattleLinks::GameView(setting.get(), "CameraShakes");
}

void SohtObjScript::OnDisable() {
    // A pooled bullet put away early must not be returned a second time by the pool's own timer, and
    // comes back from the pool as a fresh bullet.
    if (!PooledBullet()) return;
    std::string error;
    // The pool's timer belongs to another component, found here by the operation it offers; the
    // message goes out once, and not at all if no component has it.
    for (auto& c : gameObject().components())
        if (c->Ops().Find("CancelInvoge")) {
            gameObject().SendMessage("CancelInvoge", NoArgs(), error);
            break;
        }
    waitFlg = false;
    HormingFlg = false;
    period = 2;
    velocity = Vector3(0);
}

void SohtObjScript::FixedUpdate() {
    Rigidbody* body = rb.get();
    // Speed 0 also stops homing, as this return comes before Home.
    if (speed == 0 || !body || gameObject().destroyed()) return;
    const float dt = Time::deltaTime;
    if (!HormingFlg) {
        const Quaternion q = transform().rotation();
        StraightStep& k = straight_;
        // Comparing bits, not nearness, means a kept step is exactly what a new calculation would
        // give. At speed 50 and dt 0.02 the step is 1 unit long.
        if (!k.known || !SameBits(q, k.rotation) || !SameBits(speed, k.speed) || !SameBits(dt, k.dt)) {
            k.rotation = q;
            k.speed = speed;
            k.dt = dt;
            k.step = q * Vector3(0, 0, 1) * speed * dt;  // transform().forward(), times the speed, times dt
            k.known = true;
        }
        body->MovePosition(transform().position() + k.step);
        return;
    }
    Home(dt);
}

void SohtObjScript::Home(float dt) {
    GameObject* target = hormingTarget.get();
    if (!target || !target->activeInHierarchy()) {
        DestroyObj();
        return;
    }
    const Vector3 t = target->transform().position();
    const Vector3 p = transform().position();
    // With the target at z 10, the missile locks its line once its z is below 29. It turns to a
    // point 2 above and 10 beyond the target in z, and flies straight from the next step on.
    if (!playerShotFlg && p.z < t.z + 19) {
        // An enemy missile commits to its line before it arrives, so a sidestep can beat it.
        HormingFlg = false;
        lookPos = Vector3(t.x, t.y + 2, t.z + 10);
        transform().LookAt(lookPos);
        rb->MovePosition(p + transform().forward() * speed * dt);
        return;
    }
    if (playerShotFlg) {
        Vector3 d = t - p;
        // The distance is squared, so this is a hit within about 3.9 units. The shot passes its
        // own collider, so the burst point is taken from its own bounds.
        if (glm::dot(d, d) < 15) {
            if (col) HitObj(*col);
            return;
        }
    }
    lookPos = Vector3(t.x, t.y + 2, t.z + 15);
    // The time to arrive runs down towards zero; held above one step it never divides by zero.
    const float per = std::max(period, dt);
    // The pull grows as the time left shrinks: a gap of 10 from rest gives 10 * 200 / 4 = 500 with
    // 2 seconds left, but 2000 with 1 second left, which the limit below cuts to 1000 without
    // changing its direction.
    acceleration = (lookPos - p - velocity * per) * 200.0f / (per * per);
    float len = glm::length(acceleration);
    if (len > 1000) acceleration *= 1000 / len;
    period -= dt;
    // Velocity is updated before the move, so this step already uses the new pull.
    velocity += acceleration * dt;
    rb->MovePosition(p + velocity * dt);
}

void SohtObjScript::OnTriggerEnter(Collider& co) {
    // A bullet put away or destroyed earlier in the same step may still be told of contacts, which
    // must not count.
    if (bounce || !gameObject().activeInHierarchy() || gameObject().destroyed()) return;
    GameObject& o = co.gameObject();
    const Vector3 p = transform().position();
    if (o.CompareTag("Player") || o.CompareTag("Gate") || o.CompareTag("Enemy") || o.CompareTag("Ground")) {
        if (!collided) HitObj(co);
        return;
    }
    if ((o.CompareTag("Sheald") || o.CompareTag("SP_Sheald")) && !dontShealdBreakFlg) {
        BattleLinks::InstangeObj0(setting.get(), p, 2);
        ShealdScript* sheald = o.GetComponentInParent<ShealdScript>();
        // Pooled bullets wear the shield as the main weapon, other shots as a sub weapon. Of the
        // others, one with a burst or one that is itself an explosion goes on to HitObj.
        if (PooledBullet()) {
            ReturnBullet();
            if (sheald) sheald->HitSheald(0);
        } else {
            if (sheald) sheald->HitSheald(1);
            if (hitPrefab.empty() && !BomFlg)
                Destroy(gameObject());
            else
                HitObj(co);
        }
        return;
    }
    if (o.CompareTag("ShotBreakObj")) {
        // Shots with another skillID pass through such objects unchanged.
        if (!collided && skillID == -1) {
            collided = true;
            BattleLinks::InstangeObj2(setting.get(), p);
            DestroyParticle();
        }
        return;
    }
    if (o.CompareTag("PlayerAttack") && !collided && shotBreakFlg) {
        --hp;
        BattleLinks::InstangeObj0(setting.get(), p, 2);
        // A shot with hp 3 withstands two ordinary hits and falls to the third, but an attacker
        // with skillID 0 to 2 brings it down at once.
        if (SohtObjScript* attacker = o.GetComponentInParent<SohtObjScript>())
            if (attacker->skillID >= 0 && attacker->skillID <= 2) hp = 0;
        if (hp > 0) return;
        collided = true;
        DestroyParticle();
    }
}

void SohtObjScript::SpawnHitPrefab(const Vector3& at, float waitOff) {
    if (!Engine::Get().HasTemplate(hitPrefab)) {
        LogWarn("{}: no burst template \"{}\"", gameObject().name, hitPrefab);
        return;
    }
    GameObject* go = Instantiate(hitPrefab, at, QuaternionIdentity());
    if (!go) return;
    // A burst with this same component is an explosion: it inherits the side and firer and takes
    // bomATK as its own ATK. Only then is waitFlg set, for waitOff seconds, so that the shot does
    // not explode again at once.
    if (auto* bom = go->GetComponent<SohtObjScript>()) {
        bom->ATK = bomATK;
        bom->setting = setting;
        bom->playerShotFlg = playerShotFlg;
        bom->enemyScript = enemyScript;
        bom->MaltiHitTime = MaltiHitTime;
        waitFlg = true;
        Invoke("waitFlgOff", waitOff);
    } else {
        Destroy(*go, kPlainEffectLife);
    }
}

void SohtObjScript::HitObj(Collider& co) {
    const Vector3 p = transform().position();
    const Vector3 at = co.ClosestPointOnBounds(p);
    // A piercing shot flies on with collided still false, so it can hit again; one that can be
    // shot down and has a burst ends here all the same.
    if (!DontdestroyFlg || (shotBreakFlg && !hitPrefab.empty())) {
        collided = true;
        DestroyParticle();
    }
    if (!hitPrefab.empty() && !waitFlg) SpawnHitPrefab(at, 0.05f);
    if (rb) rb->isKinematic = true;
    if (healFlg && !freezeFlg)
        if (EnemyScript* e = co.gameObject().GetComponentInParent<EnemyScript>()) e->DoHeal(healPoint);
}

void SohtObjScript::ReturnBullet() {
    if (BattleLinks::ReturnToPool(gameObject())) return;
    // Out of every contact at once, as a pooled bullet would be, not only at the end of the frame.
    gameObject().SetActive(false);
    Destroy(gameObject());
}

void SohtObjScript::DestroyObj() {
    // Set first, so that during a delayed Destroy a contact with a player, gate, enemy or ground
    // no longer reaches HitObj.
    collided = true;
    if (sutastuChangeScript) {
        // Moving the carried volume away ends its contacts now, though the object lasts another
        // second.
        sutastuChangeScript->transform().SetPosition(kFarAway);
        Destroy(gameObject(), 1);
        return;
    }
    if (PooledBullet()) {
        collided = false;
        // The place is read before the bullet goes back, so the burst does not depend on what the
        // pool does with it.
        const Vector3 at = transform().position();
        ReturnBullet();
        // A bullet that times out still bursts where it was.
        if (!hitPrefab.empty() && !waitFlg) SpawnHitPrefab(at, 0.02f);
        return;
    }
    Destroy(gameObject(), playerShotFlg ? 0.01f : 1.0f);
    DoBomb();
}

void SohtObjScript::CallDestroy() {
    DestroyParticle();
}

void SohtObjScript::DestroyParticle() {
    CancelInvoke("CallDestroy");
    if (PooledBullet()) {
        // OnDisable does not reset collided, so it is cleared here, or the reused bullet would
        // ignore its first hit.
        collided = false;
        ReturnBullet();
    } else {
        Destroy(gameObject());
    }
}

void SohtObjScript::DoBomb() {
    if (collided || hitPrefab.empty() || waitFlg) return;
    SpawnHitPrefab(transform().position(), 0.02f);
}

void SohtObjScript::OffCrutin() {
    // Only the hit volume goes; the explosion itself stays until its timer ends it.
    if (col) col->SetEnabled(false);
}

void SohtObjScript::OffHormingFlg() {
    // From here FixedUpdate flies it straight along its rotation, not along the homing velocity.
    HormingFlg = false;
    hormingTarget = nullptr;
}

}  // namespace lanehop
