// The heroine's specials: super time, the near-miss boost, and the charged sub-weapon shot with the
// gun-parry window it opens.
#include <string>

#include "actors/BattleLinks.h"
#include "actors/EnemyScript.h"
#include "actors/PlayerScript.h"
#include "actors/SohtObjScript.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Random.h"
#include "platform/Slider.h"
#include "platform/Tween.h"

namespace lanehop {

namespace {

// What a boost adds to the rates; it takes back exactly this.
void AddRates(int sign) {
    // Plain addition, so boosts stack: super time and the near-miss boost together add 200, 200
    // and 300. Each start has to be matched by one end, which the callers' flags see to.
    GlobalParam::abirty[7] += sign * 100;
    GlobalParam::abirty[10] += sign * 100;
    GlobalParam::abirty[15] += sign * 150;
}

void ShowObj(Ref<GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}

constexpr float kChageShotWithoutAnimation = 0.5f;  // a heroine with no shot animation ends it here

}  // namespace

void PlayerScript::DoSuperTime() {
    CancelInvoke("EndSuperTime");
    Invoke("EndSuperTime", 7);
    PlayEff(superTimeEff, true);
    if (superTimeFlg) return;  // a second pick-up only extends it
    superTimeFlg = true;
    atkBairitu += 0.5f;
    AddRates(1);
}

void PlayerScript::EndSuperTime() {
    // Without this test a second call would take the 0.5 and the rates off again and leave her
    // weaker than before the boost.
    if (!superTimeFlg) return;
    superTimeFlg = false;
    PlayEff(superTimeEff, false);
    atkBairitu -= 0.5f;
    AddRates(-1);
}

// A gunpartFlg of 1 means a parry, other values a near miss. A call while the boost runs restarts
// its timer, effects and sound but adds no second boost and does not count toward a streak.
void PlayerScript::DoScrach(int gunpartFlg) {
    CancelInvoke("EndScrach");
    Invoke("EndScrach", 1.75f);
    PlayEff(scrachTimeEff, true);
    if (eff) {
        eff->SetActive(true);
        if (auto* tw = eff->GetComponent<Tween>()) tw->Restart();
    }
    BattleLinks::SoundPlay(Setting(), 47);
    if (scrachFlg) return;
    // Kept in a field so that EndScrach subtracts the same amount even if ability 24 has changed
    // since. With 20 it is 1.5 + 0.2 = 1.7.
    scrachAtk_ = 1.5f + float(GlobalParam::abirty[24]) / 100.0f;
    atkBairitu += scrachAtk_;
    AddRates(1);
    scrachFlg = true;
    // The best streak of the battle feeds the gift missions.
    const bool parry = gunpartFlg == 1;
    int& streak = parry ? GlobalParam::gunParySuccsessNum : GlobalParam::mikiriSuccsessNum;
    ++streak;
    StoredKey best(Key::GiftMissonProgress, parry ? 3 : 2);
    if (best.GetInt() < streak) best.SetInt(streak);
}

void PlayerScript::EndScrach() {
    if (eff) {
        if (auto* tw = eff->GetComponent<Tween>()) tw->Complete();
        eff->SetActive(false);
    }
    if (!scrachFlg) return;
    atkBairitu -= scrachAtk_;
    scrachAtk_ = 0;
    AddRates(-1);
    CancelInvoke("EndScrach");
    scrachFlg = false;
    PlayEff(scrachTimeEff, false);
}

void PlayerScript::DoChageShot() {
    if (tmpSkillLevel <= 0 || skillDoFlg) return;
    skillDoFlg = true;
    const bool animated = SetAnimBool("ChageShootFlg", true);
    ShowObj(weaponObj[0], false);
    ShowObj(weaponObj[1], false);
    if (GlobalParam::controolStyle == 0) {
        // Releasing the charge in drag control opens the parry: her body grows to meet the shots.
        gunParyFlg = true;
        if (playerCol) {
            playerCol->radius *= 2;
            playerCol->height *= 1.75f;
        }
        CancelInvoke("OnCollider");
        // Ability 22 lengthens the 0.35 second window by a percentage: 50 gives 0.35 + 0.175 =
        // 0.525.
        Invoke("OnCollider", 0.35f + 0.35f * float(GlobalParam::abirty[22]) / 100.0f);
    }
    if (!animated) {
        // No shot animation to call the moment and the end: take them here.
        ShotChage();
        Invoke("EndChageShot", kChageShotWithoutAnimation);
    }
}

void PlayerScript::OnCollider() {
    // The flag allows one shrink for each growth; dividing twice would leave her collider smaller
    // than it began. The divisors have to match the factors in DoChageShot.
    if (!gunParyFlg) return;
    gunParyFlg = false;
    if (playerCol) {
        playerCol->radius /= 2;
        playerCol->height /= 1.75f;
    }
}

// The charge is emptied while the burst may still be firing. The burst takes its strength from
// skillParam, not from tmpSkillLevel, so the reset does not weaken it, and DoChageShot refuses
// until the level is above 0 again.
void PlayerScript::ShotChage() {
    StartCoroutine(InstanceSkillObj());
    chageTime = 0;
    tmpSkillLevel = 0;
    if (chageBarImage && !chageBarColor.empty()) chageBarImage->color = chageBarColor[0];
    if (chageBar) chageBar->SetValue(0);
    chageTimeAgeinst = 1;
}

void PlayerScript::EndChageShot() {
    ShowObj(weaponObj[0], true);
    ShowObj(weaponObj[1], true);
    SetAnimBool("ChageShootFlg", false);
    skillDoFlg = false;
    maxChageFlg = false;
}

void PlayerScript::SwichSubWeapon() {
    ShowObj(weaponObj[2], true);
    ShowObj(weaponObj[3], false);
}

void PlayerScript::SwichNormalWeapon() {
    ShowObj(weaponObj[2], false);
    ShowObj(weaponObj[3], true);
    MazzleFlash(2, false);
}

Routine PlayerScript::InstanceSkillObj() {
    const IntTable& t = ItemData::ItemDatas;
    const int row = int(GlobalParam::skillParam[0]);
    if (!t.InRange(row, 0)) {
        LogWarn("sub weapon {} is outside the item table", row);
        SetAnimBool("ChageShootFlg", false);
        co_return;
    }
    auto col = [&](int c) { return t.At(row, c, 0); };
    // The table holds hundredths: a delay of 25 means 0.25 seconds.
    float d = float(col(kItemShotDelay)) / 100.0f;
    const int count = col(kItemShotNum);
    const int mode = col(kItemFireMode);
    const float s = float(col(kItemSpread)) / 100.0f;
    SettingManerger* hub = Setting();
    if (mode == 1 || count == 1) {
        // A volley, or a single shot: one flash and one report for all of it.
        d = 0;
        MazzleFlash(2, true);
        Invoke("OffMazzleFlash2", 0.1f);
        BattleLinks::ShotSoundPlay(hub, 1);
    }
    // The aim is taken once, so a change of target during the burst does not turn the later shots.
    // With no collider to aim at they go to AimeTarget, or else straight ahead.
    Ref<Collider> aimed = targetBouns;
    Ref<EnemyScript> aimedEnemy = nowTarget;
    const int kind = t.At(GlobalParam::subWeaponItemID, kItemBulletKind, 0);
    for (int i = 0; i < count; ++i) {
        // While HitFlg is true the round is dropped together with its wait, so the loop runs on
        // without a pause.
        if (HitFlg()) continue;
        const int hand = fireGunNum;
        Vector3 muzzle = mazzleFlasf[std::size_t(hand)]
                             ? mazzleFlasf[std::size_t(hand)]->transform().position()
                             : transform().position() + Vector3(0, 1.2f, 0.5f);
        if (SohtObjScript* shot = BattleLinks::ShotObjBuild(hub, muzzle, kind)) {
            Vector3 centre = aimed        ? aimed->bounds().center
                             : AimeTarget ? AimeTarget->transform().position()
                                          : muzzle + Vector3(0, 0, targetMargin);
            // The spread shifts the aim point, not the angle: 50 in the table is up to 0.5 units
            // either way on x and y, whatever the distance.
            shot->transform().LookAt(
                Vector3(centre.x + Random::Range(-s, s), centre.y + Random::Range(-s, s), centre.z));
            shot->ATK = std::int64_t(double(GlobalParam::skillParam[1]) * (1.0 + double(atkBairitu)));
            // Comes on top of the boosts at a quarter of MaxHP or less: skillParam[1] = 200 with
            // atkBairitu 0.5 gives 300, and 20 in ability 20 makes it 360.
            if (double(GlobalParam::HP) <= 0.25 * double(GlobalParam::MaxHP))
                shot->ATK += shot->ATK * GlobalParam::abirty[20] / 100;
            shot->playerShotFlg = true;
            shot->setting = setting;
            shot->MaltiHitTime = float(col(kItemMultiHit)) / 100.0f;
            shot->hitBackKeisuu = float(col(kItemKnockBack)) / 100.0f;
            shot->skillID = GlobalParam::subWeaponItemID;
            // This follows the bonuses so that bomATK carries them; the direct hit is then left at
            // 0.
            if (shot->bomDamageOnlyFlg) {
                shot->bomATK = shot->ATK;
                shot->ATK = 0;
            }
            if (aimedEnemy)
                shot->hormingTarget = &aimedEnemy->gameObject();  // homes only if its template does
            else
                shot->HormingFlg = false;
            // Placed last so that mode 2 overrides the choice above: the shot homes on AimeTarget
            // even when no enemy was locked.
            if (mode == 2) {
                shot->HormingFlg = true;
                shot->hormingTarget = AimeTarget;
            }
        }
        if (d > 0) {
            MazzleFlash(2, true);
            // The flash lasts half the gap, so with a delay of 0.2 it goes dark after 0.1 and the
            // next shot lights it anew.
            Invoke("OffMazzleFlash2", d / 2);
            BattleLinks::ShotSoundPlay(hub, 1);
            co_await WaitForSeconds(d);
        }
    }
    SetAnimBool("ChageShootFlg", false);
}

}  // namespace lanehop
