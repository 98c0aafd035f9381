// The heroine's defence: what an enemy attack or a pick-up does when it touches her, her timed
// invulnerability and guard, the near-miss volume that trails her, regeneration and her death.
#include <algorithm>
#include <string>

#include "actors/BattleLinks.h"
#include "actors/EnemyScript.h"
#include "actors/PlayerScript.h"
#include "actors/SohtObjScript.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"

namespace lanehop {

namespace {

constexpr int kEffGuard = 3;  // effect-pool kinds
constexpr int kEffHit = 1;
constexpr int kNumDamage = 1;  // damage-number kinds
constexpr int kNumHeal = 2;
constexpr int kNumGem = 5;

// A component on her object or above it that answers `op` (her movement sits on the float unit side).
Component* AnswerOf(GameObject& from, std::string_view op) {
    // The walk goes from her object up to the root and the first enabled match wins, so a
    // component on her own object comes before one on the unit.
    for (Transform* t = &from.transform(); t; t = t->parent())
        for (auto& c : t->gameObject().components())
            if (c->Ops().Find(op) && c->isActiveAndEnabled()) return c.get();
    return nullptr;
}

}  // namespace

// Invoke and CancelInvoke in this class use these same strings, noDamageFlgOff and EndScrach among
// them, so a renamed operation needs its calls changed as well.
void PlayerScript::RegisterDefence(Operations& ops) {
    ops.Add("HitDamage", &PlayerScript::HitDamage);
    ops.Add("OffHit", &PlayerScript::OffHit);
    ops.Add("DoGurad", &PlayerScript::DoGurad);
    ops.Add("HideGuardEff", &PlayerScript::HideGuardEff);
    ops.Add("noDamageFlgOff", &PlayerScript::noDamageFlgOff);
    ops.Add("HideInvisibleEff", &PlayerScript::HideInvisibleEff);
    ops.Add("DropItem", &PlayerScript::DropItem);
    ops.Add("DoDead", &PlayerScript::DoDead);
    ops.Add("DoSuperTime", &PlayerScript::DoSuperTime);
    ops.Add("EndSuperTime", &PlayerScript::EndSuperTime);
    ops.Add("DoScrach", &PlayerScript::DoScrach);
    ops.Add("EndScrach", &PlayerScript::EndScrach);
    ops.Add("DoChageShot", &PlayerScript::DoChageShot);
    ops.Add("OnCollider", &PlayerScript::OnCollider);
    ops.Add("ShotChage", &PlayerScript::ShotChage);
    ops.Add("EndChageShot", &PlayerScript::EndChageShot);
    ops.Add("SwichSubWeapon", &PlayerScript::SwichSubWeapon);
    ops.Add("SwichNormalWeapon", &PlayerScript::SwichNormalWeapon);
}

void PlayerScript::PlayEff(Ref<ParticleSystem>& ps, bool on) {
    if (!ps) return;
    if (on)
        ps->Play();
    else
        ps->Stop();
}

void PlayerScript::ShowNumber(std::int64_t num, int kind) {
    const Vector3 p = DamageEffPoint ? DamageEffPoint->transform().position() : transform().position();
    static Json args;
    BattleLinks::GameView(Setting(), "ShowDamageText", KeptArgs(args, num, p.x, p.y, p.z, kind));
}

// The result tells whether the animator has this parameter, not whether its value changed.
// DoChageShot relies on a false to fire and end the shot by itself.
bool PlayerScript::SetAnimBool(const char* name, bool on) {
    if (!animeter || !animeter->HasParameter(name)) return false;
    animeter->SetBool(name, on);
    return true;
}

void PlayerScript::SetupDefence() {
    if (!playerCol) playerCol = gameObject().GetComponentInChildren<CapsuleCollider>(true);
    PlayEff(guardEff, false);
    PlayEff(distosionFeald, false);
    PlayEff(invisibleEff, false);
    PlayEff(superTimeEff, false);
    PlayEff(scrachTimeEff, false);
    if (barieerEff) barieerEff->SetActive(false);
    if (eff) eff->SetActive(false);
    if (!mikiriCollider) {
        // A heroine placed without her near-miss volume still gets one: it is what her sidestep is for.
        GameObject& m = Engine::Get().CreateObject("MikiriCollider");
        m.SetTag("Mikiri");  // never "Player": enemy shots would burst on it
        m.layer = gameObject().layer;
        m.transform().SetPosition(transform().position());
        auto& box = m.AddComponent<BoxCollider>();
        box.isTrigger = true;
        m.AddComponent<ScrachCollider>().ps = this;
        mikiriCollider = &m;
        // Marks the volume as made here, so OnDestroy removes it and leaves one placed in the
        // scene alone.
        ownMikiri_ = true;
    } else if (auto* sc = mikiriCollider->GetComponent<ScrachCollider>()) {
        sc->ps = this;
    }
    SizeMikiri();
}

void PlayerScript::OnDestroy() {
    if (ownMikiri_ && mikiriCollider) Destroy(*mikiriCollider);
}

// The width depends on the stored ControoleType, and ability 25 is a percentage on all three axes:
// with 20, (2.75, 3, 3) becomes (3.3, 3.6, 3.6).
void PlayerScript::SizeMikiri() {
    if (!mikiriCollider) return;
    Vector3 scale = StoredKey(Key::ControoleType).GetInt() != 1 ? Vector3(2.75f, 3, 3) : Vector3(2, 3, 3);
    scale *= 1 + float(GlobalParam::abirty[25]) / 100.0f;
    mikiriCollider->transform().SetLocalScale(scale);
}

// Outside a sidestep the volume follows her in x and y at mikiriSpeed but is set level with her on
// z, so her run down the lane opens no gap. At speed 4 and dt 0.05 it closes 0.2 of the distance
// per call.
void PlayerScript::TrackMikiri(float dt) {
    if (!mikiriCollider) return;
    Transform& t = mikiriCollider->transform();
    const Vector3 me = transform().position();
    if (GlobalParam::casualMoveFlg) {
        // She just stepped aside: the volume waits where she stood.
        mikiriVec = Vector3(GlobalParam::mikiriMoveVec.x, GlobalParam::mikiriMoveVec.y, me.z);
        t.SetPosition(mikiriVec);
        return;
    }
    Vector3 p = t.position();
    p.z = me.z;
    const Vector3 d = me - p;
    const float len = glm::length(d);
    const float step = mikiriSpeed * dt;
    mikiriVec = me;
    // A gap no longer than one step is closed outright, so the volume does not overshoot, and a
    // zero length does not reach the division by len.
    t.SetPosition(len <= step || len <= 0 ? me : p + d / len * step);
}

void PlayerScript::OnTriggerEnter(Collider& other) {
    if (deadFlg) return;
    GameObject& o = other.gameObject();
    if (o.CompareTag("EnemyAttack")) {
        TakeEnemyAttack(other);
        return;
    }
    const std::string& tag = o.tag;
    // The length test comes first so that tag[4] exists. "Item3" gives 3, while "Item7" and
    // "Item10" match nothing here.
    if (tag.size() == 5 && tag.compare(0, 4, "Item") == 0 && tag[4] >= '0' && tag[4] <= '6') {
        TakePickUp(o, tag[4] - '0');
    } else if (tag == "TorejyarBox") {
        o.SetActive(false);
        BattleLinks::SoundPlay(Setting(), 14);
        std::string error;
        if (!o.SendMessage("InstanceDropITem", Json::array({1}), error))
            LogDebug("treasure box {}: {}", o.name, error);
        if (SettingManerger* s = Setting(); s && s->getItemEff) {
            s->getItemEff->transform().SetPosition(o.transform().position());
            s->getItemEff->Play();
        }
    }
}

void PlayerScript::TakePickUp(GameObject& o, int itemID) {
    DropItem(itemID);
    o.SetActive(false);
    SettingManerger* s = Setting();
    if (!s || !s->getItemEff) return;
    s->getItemEff->transform().SetPosition(o.transform().position());
    if (itemID != 1) s->getItemEff->Play();  // the gem sparkle only follows
}

// Resolves one touch in a fixed order: an open parry, running invulnerability, a random guard,
// then the hit itself. The first that applies ends the call, so the streak counters at the bottom
// are cleared only by an attack that gets through.
void PlayerScript::TakeEnemyAttack(Collider& other) {
    GameObject& o = other.gameObject();
    SohtObjScript* shot = o.GetComponentInParent<SohtObjScript>();
    SettingManerger* s = Setting();
    const Vector3 at = DamageEffPoint ? DamageEffPoint->transform().position() : transform().position();
    if (gunParyFlg) {
        DoGurad();
        BattleLinks::InstangeObj0(s, at, kEffGuard);
        DoScrach(1);
        Invulnerable(2, 1.9f);
        if (shot) shot->DestroyParticle();
        return;
    }
    if (noDamageFlg) {
        BattleLinks::SoundPlay(s, 40);
        BattleLinks::InstangeObj0(s, at, kEffGuard);
        return;
    }
    // Both flags go up before the guard roll. ScrachCollider tests hitDamageFlg when its delay
    // runs out, so an attack that reached her, guarded or not, does not also count as a near miss.
    noDamageFlg = true;
    hitDamageFlg = true;
    // Ability 21 is the guard chance out of 100; at 0 no roll is low enough.
    if (Random::Range(0, 100) < GlobalParam::abirty[21]) {
        DoGurad();
        CancelInvoke("noDamageFlgOff");
        Invoke("noDamageFlgOff", 0.5f);
        BattleLinks::InstangeObj0(s, at, kEffGuard);
        return;
    }

    EndScrach();
    std::int64_t b = 0;
    if (shot) {
        // Multiplying before dividing keeps the reduction in whole numbers: ATK 200 with 15 in
        // ability 11 loses 30 and hits for 170, while ATK 5 loses 75 / 100 = 0 and hits for 5. An
        // enemy touched without a shot uses ability 12 instead.
        b = shot->ATK - shot->ATK * GlobalParam::abirty[11] / 100;
    } else if (EnemyScript* e = o.GetComponentInParent<EnemyScript>()) {
        const std::int64_t atk = e->ATK;
        b = atk - atk * GlobalParam::abirty[12] / 100;
    }
    GlobalParam::HP -= b;
    BattleLinks::SoundPlay(s, 13);
    ShowNumber(b, kNumDamage);
    BattleLinks::GameView(s, "HideCombo");

    // A held recovery item is spent before death is decided. It fills HP to MaxHP, so the second
    // HP test below sends her down the survivor branch.
    if (GlobalParam::HP <= 0) {
        StoredKey recover(Key::RecoverItem);
        if (recover.GetInt() > 0) {
            recover.SetInt(recover.GetInt() - 1);
            GlobalParam::HP = GlobalParam::MaxHP;
            ShowNumber(GlobalParam::MaxHP, kNumHeal);
            BattleLinks::SoundPlay(s, 46);
            BattleLinks::GameView(s, "UseItem");
        }
    }
    if (GlobalParam::HP <= 0) {
        GlobalParam::HP = 0;
        // Her movement detaches her from the float unit and lets her fall; it ends in DoDead.
        if (Component* mover = AnswerOf(gameObject(), "CallFeald")) {
            Json result;
            std::string error;
            if (!mover->CallOperation("CallFeald", Json::array(), result, error))
                LogWarn("CallFeald: {}", error);
        }
        // If nothing answered CallFeald, or the call has not led to DoDead yet, she leaves her
        // parent here with her world position kept, and dies at once.
        if (!deadFlg) {
            transform().SetParent(nullptr, true);
            DoDead();
        }
    } else {
        BattleLinks::SoundPlay(s, 9);
        HitDamage();
        // Ability 23 adds hundredths of a second: 50 gives 1.5 seconds of protection and 1.4
        // seconds of effect.
        const float bonus = float(GlobalParam::abirty[23]) / 100.0f;
        Invulnerable(1 + bonus, 0.9f + bonus);
    }
    GlobalParam::mikiriSuccsessNum = 0;
    GlobalParam::gunParySuccsessNum = 0;
}

// Shared by enemy hits and the trap pick-up. Ending the charged shot clears skillDoFlg, which
// would otherwise make DoChageShot refuse the next charge.
void PlayerScript::HitDamage() {
    SwichSubWeapon();
    EndChageShot();
    SetAnimBool("HitFlg", true);
    const Vector3 at = DamageEffPoint ? DamageEffPoint->transform().position() : transform().position();
    BattleLinks::InstangeObj0(Setting(), at, kEffHit);
}

void PlayerScript::OffHit() {
    SetAnimBool("HitFlg", false);
}

// The parry and the random guard both come here, so it has to be called while gunParyFlg still
// tells them apart.
void PlayerScript::DoGurad() {
    if (gunParyFlg) {
        BattleLinks::SoundPlay(Setting(), 39);
        PlayEff(guardEff, true);
    } else {
        BattleLinks::SoundPlay(Setting(), 50);
        PlayEff(distosionFeald, true);
    }
    Invoke("HideGuardEff", 0.5f);
}

void PlayerScript::HideGuardEff() {
    PlayEff(guardEff, false);
}

// Both flags drop together, so near misses count again from the moment attacks can hurt again.
void PlayerScript::noDamageFlgOff() {
    hitDamageFlg = false;
    noDamageFlg = false;
}

void PlayerScript::HideInvisibleEff() {
    if (barieerEff) barieerEff->SetActive(false);
    PlayEff(invisibleEff, false);
}

// Attacks are turned away for time seconds and the effect goes after hideAfter. Pending timers are
// cancelled first, so the newest call sets both ends and an older timer cannot cut it short.
void PlayerScript::Invulnerable(float time, float hideAfter) {
    noDamageFlg = true;
    CancelInvoke("noDamageFlgOff");
    Invoke("noDamageFlgOff", time);
    if (barieerEff) barieerEff->SetActive(true);
    PlayEff(invisibleEff, true);
    CancelInvoke("HideInvisibleEff");
    Invoke("HideInvisibleEff", hideAfter);
}

void PlayerScript::DropItem(int itemID) {
    SettingManerger* s = Setting();
    switch (itemID) {
        case 0:
            BattleLinks::SoundPlay(s, 14);
            EndReload();
            break;
        case 1:
            BattleLinks::SoundPlay(s, 14);
            GlobalParam::haveGem += 20;
            StoredKey(Key::Gem).SetInt(GlobalParam::haveGem);
            ShowNumber(20, kNumGem);
            break;
        case 2: {
            // The number shown is the full 30 percent even when HP is capped: at 900 of 1000 it
            // shows 300 while HP rises by 100.
            const std::int64_t heal = std::int64_t(0.3 * double(GlobalParam::MaxHP));
            GlobalParam::HP = std::min(GlobalParam::MaxHP, GlobalParam::HP + heal);
            BattleLinks::SoundPlay(s, 46);
            ShowNumber(heal, kNumHeal);
            break;
        }
        case 3:
            BattleLinks::SoundPlay(s, 14);
            DoSuperTime();
            break;
        case 4:
            BattleLinks::SoundPlay(s, 14);
            Invulnerable(6, 6);
            break;
        case 5: {
            // The trap hurts but never kills.
            const std::int64_t loss = std::int64_t(0.2 * double(GlobalParam::MaxHP));
            // With MaxHP 1000 and HP 150 the loss of 200 would leave -50, so HP becomes 1. The
            // trap does not pass through TakeEnemyAttack, so invulnerability, the guard roll and
            // the damage abilities have no say in it.
            GlobalParam::HP = std::max<std::int64_t>(1, GlobalParam::HP - loss);
            BattleLinks::SoundPlay(s, 13);
            ShowNumber(loss, kNumDamage);
            BattleLinks::GameView(s, "HideCombo");
            BattleLinks::SoundPlay(s, 9);
            HitDamage();
            const float bonus = float(GlobalParam::abirty[23]) / 100.0f;
            Invulnerable(1 + bonus, 0.9f + bonus);
            if (deadBomEff) {
                deadBomEff->transform().SetPosition(transform().position());
                deadBomEff->Play();
            }
            break;
        }
        case 6: {
            BattleLinks::SoundPlay(s, 14);
            static Json args;
            BattleLinks::GameView(s, "ShowCombo", KeptArgs(args, false));
            break;
        }
        default:
            LogWarn("pick-up {} does nothing", itemID);
            break;
    }
}

// The old loop is stopped first, so a second call does not leave two loops healing side by side.
// With ability 17 at 0, after death or while disabled, autoHeal_ stays empty.
void PlayerScript::StartAutoHeal() {
    if (autoHeal_) StopCoroutine(autoHeal_);
    autoHeal_ = {};
    if (GlobalParam::abirty[17] > 0 && !deadFlg && isActiveAndEnabled())
        autoHeal_ = StartCoroutine(AutoHeal());
}

Routine PlayerScript::AutoHeal() {
    for (;;) {
        // Ability 17 counts in hundredths of a percent of MaxHP for every two seconds: MaxHP 5000
        // with 50 gives 25. The division drops the fraction, so MaxHP 100 with 50 gives 0.
        if (GlobalParam::HP < GlobalParam::MaxHP)
            GlobalParam::HP = std::min(
                GlobalParam::MaxHP, GlobalParam::HP + GlobalParam::MaxHP * GlobalParam::abirty[17] / 10000);
        co_await WaitForSeconds(2);
    }
}

void PlayerScript::DoDead() {
    // Once only: a fall after the victory pose, or a second call, asks for nothing.
    if (deadFlg) return;
    if (auto* rb = gameObject().GetComponent<Rigidbody>()) {
        Vector3 v(0);
        if (shiarPos)
            if (auto* carrier = shiarPos->GetComponent<Rigidbody>()) v = carrier->velocity;
        // Killed by damage, she is thrown back against the carrier's motion; a fall with HP left
        // carries on forward.
        if (GlobalParam::HP <= 0) v.z = -v.z;
        rb->isKinematic = false;
        rb->useGravity = true;
        rb->velocity = v;
    }
    if (playerCol) playerCol->SetEnabled(false);
    if (animeter && !animeter->Play("Dead")) LogDebug("the heroine has no Dead state");
    SetAnimBool("DeadFlg", true);
    deadFlg = true;
    nowTarget = nullptr;
    GlobalParam::nextStep = STEP::GAMEOVER;
    StopAllCoroutines();
    // StopAllCoroutines has ended these routines, so their handles are dropped with them.
    autoHeal_ = {};
    reloadSE_ = {};
}

void ScrachCollider::Register(Operations& ops) {
    ops.Add("Scrach", &ScrachCollider::Scrach);
}

// An attack entering the volume only starts a short timer, and Scrach decides when it runs out.
// While the boost or invulnerability lasts, no timer is started.
void ScrachCollider::OnTriggerEnter(Collider& other) {
    if (!ps || ps->deadFlg || !other.gameObject().CompareTag("EnemyAttack")) return;
    if (ps->scrachFlg || ps->noDamageFlg) return;
    // Seen through only if it does not hit her in the next instant.
    Invoke("Scrach", 0.05f);
}

void ScrachCollider::Scrach() {
    // Several attacks may have queued a call within the same short delay; clearing them makes one
    // near miss of the group.
    CancelInvoke("Scrach");
    if (ps && !ps->hitDamageFlg && !ps->deadFlg) ps->DoScrach(0);
}

}  // namespace lanehop
