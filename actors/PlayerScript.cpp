/*
 * Fires the heroine's main weapon at the enemy she has locked and runs the magazine, reload and
 * charge gauge around it. EnemySarch polls for a target; Update counts the time and starts
 * InstanceShotObj when a shot is due, which spends bullets and calls DoReload after the last one.
 * LateUpdate pins her to the rig, drops a target that has passed her and moves AimeTarget, which
 * the look-at pose follows. Search sets nowTarget and targetBouns as a pair, but only nowTarget is
 * ever cleared here, so check nowTarget before trusting targetBouns. GetPlayerStatsu caches values
 * from GlobalParam and has to run again when those change.
 */
#include "actors/PlayerScript.h"

#include <cmath>
#include <limits>
#include <string>

#include "actors/BattleLinks.h"
#include "actors/EnemyScript.h"
#include "actors/SohtObjScript.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/tables/Tables.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Slider.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace lanehop {

namespace {

// A column of the equipped main weapon's row; a bad item id reads as an empty row, with a message.
std::int32_t Weapon(int column) {
    const IntTable& t = ItemData::ItemDatas;
    // With 0 in every column InstanceShotObj gets a count of 0, so a bad id fires nothing.
    if (!t.InRange(GlobalParam::weaponItemID, column)) {
        LogWarn("main weapon {} is outside the item table", GlobalParam::weaponItemID);
        return 0;
    }
    return t(GlobalParam::weaponItemID, column);
}

}  // namespace

// InstanceShotObj hands two of these names to Invoke as strings, so a rename here has to be made
// there too.
void PlayerScript::Register(Operations& ops) {
    ops.Add("TargetChangeButton", &PlayerScript::TargetChangeButton);
    ops.Add("DoReload", &PlayerScript::DoReload);
    ops.Add("EndReload", &PlayerScript::EndReload);
    ops.Add("OffMazzleFlash0", &PlayerScript::OffMazzleFlash0);
    ops.Add("OffMazzleFlash1", &PlayerScript::OffMazzleFlash1);
    ops.Add("OffMazzleFlash2", &PlayerScript::OffMazzleFlash2);
    ops.Add("GetNearTarget", &PlayerScript::GetNearTarget);
    ops.Add("GetPlayerStatsu", &PlayerScript::GetPlayerStatsu);
    ops.Add("HideReroal", &PlayerScript::HideReroal);
    ops.Add("ResetTarget", &PlayerScript::ResetTarget);
    RegisterDefence(ops);
    RegisterClear(ops);
}

SettingManerger* PlayerScript::Setting() {
    // Looked up again on each call until one is found, then kept.
    if (!setting) setting = SettingManerger::Find();
    return setting.get();
}

bool PlayerScript::Held() {
    return Input::touchCount() > 0 || Input::GetMouseButton(0) || Input::GetKey("space");
}

bool PlayerScript::HitFlg() const {
    return animeter && animeter->HasParameter("HitFlg") && animeter->GetBool("HitFlg");
}

void PlayerScript::Awake() {
    if (!animeter) animeter = gameObject().GetComponent<Animator>();
    GlobalParam::casualMoveFlg = false;
    // The place LateUpdate puts her back to each frame, so it is taken before anything moves her.
    defaltLoaclPos = transform().localPosition;
    SetupDefence();
    GetPlayerStatsu();
}

void PlayerScript::HideReroal() {
    if (reroalObj) reroalObj->SetActive(false);
}

void PlayerScript::OnEnable() {
    // The battle hides and shows her at its start, which ends her routines: the search starts anew.
    StartCoroutine(EnemySarch());
    StartAutoHeal();
}

void PlayerScript::ShowBullets() {
    if (bulletNumText) bulletNumText->text = std::to_string(bulletNum) + "/" + std::to_string(maxBulletNum);
}

void PlayerScript::MazzleFlash(int i, bool on) {
    if (i >= 0 && i < int(mazzleFlasf.size()) && mazzleFlasf[i]) mazzleFlasf[i]->SetActive(on);
}

void PlayerScript::GetPlayerStatsu() {
    // Starts well past the 0.1 s tick, so the first automatic refill does not wait.
    bulletAddTime = 10;
    // Hundredths of a second: 150 gives 1.5 s.
    chageMaxTime = float(GlobalParam::skillParam[3]) / 100.0f;
    if (!(chageMaxTime > 0)) {
        // Without a charge time the gauge would divide by zero; the usual 1.5 s stands in. At her
        // creation the battle's values are not worked out yet; the controller asks again once they are.
        LogDebug("sub weapon charge time {} is not positive; 1.5 s used", GlobalParam::skillParam[3]);
        chageMaxTime = 1.5f;
    }
    if (chageBar) chageBar->SetValue(0);
    // The ability is a percentage and fractions are dropped: 30 bullets with 25 give 30 + 7 = 37.
    maxBulletNum = GlobalParam::bulletNum + GlobalParam::bulletNum * GlobalParam::abirty[14] / 100;
    bulletNum = maxBulletNum;
    ShowBullets();
    StartAutoHeal();
    shotSENum = Weapon(kItemShotSound);
    SizeMikiri();
}

void PlayerScript::AddCharge(float dt) {
    // The ability adds its percentage of plain time, unaffected by chageTimeAgeinst: with a factor
    // of 1 and an ability of 50, one second charges 1.5 s.
    chageTime += dt * chageTimeAgeinst + dt * GlobalParam::abirty[7] / 100.0f;
}

void PlayerScript::Update() {
    if (GlobalParam::nowStep != STEP::GAME) return;
    const float dt = Time::deltaTime;
    const bool held = Held();
    // A running skill blocks charging unless skillMoveFlg allows it.
    const bool mayCharge = !skillDoFlg || skillMoveFlg;
    if (!held) {
        if (onButtonFlg) {
            // A release during the hit animation stays pending: onButtonFlg is kept, and the shot
            // goes off in the first unheld frame after it.
            if (!HitFlg()) {
                DoChageShot();
                onButtonFlg = false;
            }
        } else if (GlobalParam::controolStyle == 1 && mayCharge) {
            AddCharge(dt);
        }
    } else if (mayCharge) {
        onButtonFlg = true;
        AddCharge(dt);
    }

    // Automatic refill works only while nothing is held, and never from an empty magazine, which
    // is left to the reload.
    if (!held && GlobalParam::abirty[19] > 0 && bulletNum > 0) {
        bulletAddTime += dt;
        if (bulletAddTime >= 0.1f && bulletNum < maxBulletNum) {
            // Each tick adds the ability in thousandths of the magazine and carries the fraction
            // over: 50 bullets with 30 give 1.5, so one bullet now and 0.5 kept, then two on the
            // next tick.
            addAutoREloadBulletNum += float(maxBulletNum) * GlobalParam::abirty[19] / 1000.0f;
            int whole = int(addAutoREloadBulletNum);
            addAutoREloadBulletNum -= float(whole);
            bulletNum = std::min(maxBulletNum, bulletNum + whole);
            ShowBullets();
            bulletAddTime = 0;
        }
    }

    // Once charged, the gauge stays full until maxChageFlg is cleared, although chageTime may go
    // on growing.
    if (!maxChageFlg) ShowChageBar();

    if (!skillDoFlg && bulletNum > 0 && !HitFlg()) {
        // Time builds up without a target too, so a newly found enemy can be shot at once.
        // attackSpeed is the interval between pulls: a smaller value fires faster.
        addAttackTime += dt + dt * GlobalParam::abirty[10] / 100.0f;
        if (nowTarget && addAttackTime >= GlobalParam::attackSpeed) {
            addAttackTime = 0;
            StartCoroutine(InstanceShotObj());
        }
    }

    if (reloadFlg) {
        reloadAddTime += dt + dt * GlobalParam::abirty[15] / 100.0f;
        if (reloadAddTime >= GlobalParam::reloadTime) {
            EndReload();
            reloadAddTime = 0;
        }
    }

    TrackMikiri(dt);
}

void PlayerScript::ShowChageBar() {
    // Whole charges held: with 1.5 s per charge, 1.4 s is level 0 and 1.5 s is level 1. Any
    // difference from tmpSkillLevel counts as charged, a drop included, so whoever resets
    // chageTime must reset tmpSkillLevel with it.
    int level = int(chageTime / chageMaxTime);
    if (level != tmpSkillLevel) {
        tmpSkillLevel = level;
        chageTimeAgeinst = 1;
        if (chageBar) chageBar->SetValue(1);
        BattleLinks::SoundPlay(Setting(), 15);
        maxChageFlg = true;
        if (chageBarImage && chageBarColor.size() > 3) chageBarImage->color = chageBarColor[3];
        if (GlobalParam::controolStyle == 1) onButtonFlg = true;  // fires next frame without a touch
    }
    if (level == 0 && chageBar) chageBar->SetValue(std::fmod(chageTime, chageMaxTime) / chageMaxTime);
}

bool PlayerScript::Targetable(EnemyScript* e, EnemyScript* excluded) const {
    return e && !e->deadFlg && e != excluded;
}

void PlayerScript::Search(EnemyScript* excluded, bool sound) {
    static std::vector<GameObject*> found;  // kept: she searches many times a second
    found.clear();
    Engine::Get().FindGameObjectsWithTag("Enemy", found);
    const Vector3 me = transform().position();
    float best = std::numeric_limits<float>::infinity();
    for (GameObject* go : found) {
        auto* e = go->GetComponent<EnemyScript>();
        if (!Targetable(e, excluded)) continue;
        float d = glm::length(go->transform().position() - me);
        // The range limit is inclusive, and of two equally near enemies the first found wins. If
        // none qualifies, nowTarget and targetBouns keep their old values.
        if (d > maxTargetRange || !(d < best)) continue;
        best = d;
        nowTarget = e;
        targetBouns = e->col;
        if (sound) BattleLinks::SoundPlay(Setting(), 6);
    }
}

void PlayerScript::GetNearTarget() {
    Search(nullptr, false);
}

void PlayerScript::TargetChange() {
    Search(tmpNoeTarget.get(), true);
}

void PlayerScript::TargetChangeButton() {
    // Excluding the current target makes the button pick the nearest other one. With enemies at
    // 10, 20 and 30, repeated presses swap between the first two.
    tmpNoeTarget = nowTarget;
    TargetChange();
}

// A lock holds until the enemy dies, passes her or is reset; a nearer enemy does not take it over.
Routine PlayerScript::EnemySarch() {
    for (;;) {
        if (!nowTarget) {
            GetNearTarget();
        } else if (nowTarget->deadFlg) {
            // Cleared first, because a search that finds nothing would leave the dead enemy
            // locked.
            nowTarget = nullptr;
            GetNearTarget();
        }
        co_await WaitForSeconds(0.1f);
    }
}

// Fires one pull as a burst. Mode 1 spends one bullet and plays one sound for the whole burst,
// after the loop; mode 2 sends homing shots; other modes spend a bullet and play a sound per shot.
Routine PlayerScript::InstanceShotObj() {
    const float d = float(Weapon(kItemShotDelay)) / 100.0f;
    const int count = Weapon(kItemShotNum);
    const int mode = Weapon(kItemFireMode);
    const float s = float(Weapon(kItemSpread)) / 100.0f;
    // Every bullet of one pull flies at the enemy that was the target when the trigger was pulled.
    Ref<Collider> aimed = targetBouns;
    Ref<EnemyScript> aimedEnemy = nowTarget;
    for (int i = 0; i < count; ++i) {
        // Skipping also passes over the wait below, so a hit or an empty magazine drops the rest
        // of the burst within the same frame.
        if (HitFlg() || bulletNum == 0) continue;
        const int hand = fireGunNum;
        Invoke(hand == 0 ? "OffMazzleFlash0" : "OffMazzleFlash1", 0.1f);
        MazzleFlash(hand, true);
        Vector3 muzzle = mazzleFlasf[hand] ? mazzleFlasf[hand]->transform().position()
                                           : transform().position() + Vector3(0, 1.2f, 0.5f);
        SohtObjScript* shot = BattleLinks::ShotObjBuild(Setting(), muzzle, Weapon(kItemBulletKind));
        if (shot) {
            shot->skillID = -1;
            shot->ATK = GlobalParam::ATK;
            // atkBairitu is an added share: 0.5 turns an attack of 200 into 300. At a quarter of
            // her health or less, the ability's percentage comes on top of that: 10 gives 330.
            shot->ATK += std::int64_t(atkBairitu * float(shot->ATK));
            if (double(GlobalParam::HP) <= 0.25 * double(GlobalParam::MaxHP))
                shot->ATK += shot->ATK * GlobalParam::abirty[20] / 100;
            // Already filled in, since the Setting() call above looks it up.
            shot->setting = setting;
            shot->playerShotFlg = true;
            Vector3 centre = aimed        ? aimed->bounds().center
                             : AimeTarget ? AimeTarget->transform().position()
                                          : muzzle + Vector3(0, 0, targetMargin);
            // The spread is an offset in units at the target's depth, not an angle, so the same
            // value scatters more widely in angle at close range.
            shotVec = Vector3(centre.x + Random::Range(-s, s), centre.y + Random::Range(-s, s), centre.z);
            // An explosive shot carries its whole attack in the blast; the direct touch deals
            // nothing.
            if (shot->bomDamageOnlyFlg) {
                shot->bomATK = shot->ATK;
                shot->ATK = 0;
            }
            if (mode == 1) {
                shot->transform().LookAt(shotVec);
            } else if (mode == 2) {
                shot->HormingFlg = true;
                shot->hormingTarget = aimedEnemy ? &aimedEnemy->gameObject() : nullptr;
            } else {
                --bulletNum;
                shot->transform().LookAt(shotVec);
                ShowBullets();
                if (bulletNum <= 0) {
                    bulletNum = 0;
                    DoReload();
                }
                BattleLinks::ShotSoundPlay(Setting(), shotSENum);
            }
        }
        // No wait follows the last bullet; a delay of 0 fires the whole burst in one frame.
        if (d > 0 && bulletNum > 0 && i + 1 < count) co_await WaitForSeconds(d);
    }
    // Swapped once per pull, not per bullet.
    fireGunNum = fireGunNum == 0 ? 1 : 0;
    if (mode == 1 && bulletNum > 0) {
        BattleLinks::ShotSoundPlay(Setting(), shotSENum);
        --bulletNum;
        ShowBullets();
        if (bulletNum <= 0) {
            bulletNum = 0;
            DoReload();
        }
    }
}

void PlayerScript::DoReload() {
    // A second start would overwrite reloadSE_, and the first sound loop could no longer be
    // stopped by EndReload.
    if (reloadFlg) return;
    reloadFlg = true;
    if (animeter && animeter->HasParameter("ReloadFlg")) animeter->SetBool("ReloadFlg", true);
    if (reroalObj) reroalObj->SetActive(true);
    reloadSE_ = StartCoroutine(ReloadSE());
}

// Has no end of its own; EndReload stops it through reloadSE_.
Routine PlayerScript::ReloadSE() {
    for (;;) {
        BattleLinks::SoundPlay(Setting(), 24);
        co_await WaitForSeconds(0.5f);
    }
}

void PlayerScript::EndReload() {
    // Also works with no reload running: it then simply fills the magazine.
    bulletNum = maxBulletNum;
    ShowBullets();
    if (reroalObj) reroalObj->SetActive(false);
    if (reloadSE_) StopCoroutine(reloadSE_);
    reloadSE_ = {};
    if (animeter && animeter->HasParameter("ReloadFlg")) animeter->SetBool("ReloadFlg", false);
    reloadFlg = false;
}

void PlayerScript::LateUpdate() {
    if (deadFlg) return;
    // Held where the rig carries her; set only when something moved her off it, so her parts keep
    // their world places for the rest of the frame.
    Transform& t = transform();
    if (!SameBits(t.localPosition, defaltLoaclPos)) t.SetLocalPosition(defaltLoaclPos);
    if (!SameBits(t.localRotation, QuaternionIdentity())) t.SetLocalRotation(QuaternionIdentity());
    if (nowTarget) {
        // This t is the enemy's position and hides the Transform of the same name above.
        const Vector3 t = nowTarget->transform().position();
        // With targetOutRange at -1 and her at z 50, an enemy at 48.9 is dropped and one at 49 is
        // kept. AimeTarget stays put for this frame, and EnemySarch looks for a new target on its
        // next poll.
        if (t.z < transform().position().z + targetOutRange) {
            nowTarget = nullptr;  // it passed her
            return;
        }
        Vector3 aim = targetBouns ? targetBouns->bounds().center : t;
        if (AimeTarget) AimeTarget->transform().SetPosition(aim);
    } else if (GlobalParam::nowStep != STEP::GAMECLEAR) {
        Vector3 ahead = shiarPos ? shiarPos->transform().position() : transform().position();
        if (AimeTarget) AimeTarget->transform().SetPosition(ahead + Vector3(0, 0, targetMargin));
    }
}

void PlayerScript::OnAnimatorIK(int /*layer*/) {
    if (!animeter || !AimeTarget) return;
    animeter->SetLookAtWeight(1, 1, 1, 1, 0.5f);
    animeter->SetLookAtPosition(AimeTarget->transform().position());
}

}  // namespace lanehop
