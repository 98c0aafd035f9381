// actors/PlayerScript.h — the heroine in battle: her statistics, the enemy she targets, her main
// weapon's fire, magazine and reload, the charge gauge and the aim of her upper body.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class Animator;
class CapsuleCollider;
class Collider;
class EnemyScript;
class GameControoler;
class GameObject;
class Image;
class ParticleSystem;
class SettingManerger;
class Slider;
class Text;
class Tween;

class PlayerScript final : public Component {
    LANEHOP_COMPONENT(PlayerScript)
public:
    Ref<GameObject> shiarPos;  // ahead of her gun: aim straight ahead
    Ref<EnemyScript> nowTarget;
    Vector3 defaltLoaclPos{0, 0, 0};
    std::array<Ref<GameObject>, 3> mazzleFlasf;  // 0, 1 the hands, 2 the sub weapon
    Ref<Animator> animeter;
    Ref<SettingManerger> setting;
    Ref<GameObject> reroalObj;  // shown while reloading
    float chageMaxTime = 1.5f;
    int bulletNum = 0;
    float targetOutRange = -1;
    Ref<Text> bulletNumText;
    float chageTime = 0;
    bool onButtonFlg = false;
    float addAttackTime = 0;
    float bulletAddTime = 0;
    float targetMargin = 100;
    float addAutoREloadBulletNum = 0;
    std::array<Ref<GameObject>, 4> weaponObj;
    int fireGunNum = 0;
    Vector3 shotVec{0, 0, 0};
    int shotSENum = 0;
    bool reloadFlg = false;
    float reloadAddTime = 0;
    int maxBulletNum = 0;
    bool skillDoFlg = false;
    bool skillMoveFlg = false;
    Ref<GameObject> DamageEffPoint;
    Ref<Slider> chageBar;
    std::vector<Color> chageBarColor;  // 0 idle, 3 charged
    Ref<Image> chageBarImage;
    int tmpSkillLevel = 0;
    float chageTimeAgeinst = 1;
    bool maxChageFlg = false;
    bool deadFlg = false;
    Ref<GameObject> AimeTarget;
    float atkBairitu = 0;
    float maxTargetRange = 200;
    Ref<Collider> targetBouns;
    Ref<EnemyScript> tmpNoeTarget;

    // defence and specials
    Ref<GameObject> mikiriCollider;  // the near-miss volume: outside her hierarchy, it trails her
    float mikiriSpeed = 30;
    Vector3 mikiriVec{0, 0, 0};
    Ref<ParticleSystem> deadBomEff;  // the trap pick-up's burst
    bool gunParyFlg = false;
    Ref<CapsuleCollider> playerCol;  // her body
    bool hitDamageFlg = false;       // hit or guarded: the near-miss check fails
    Ref<ParticleSystem> guardEff;    // the parry's spark
    Ref<ParticleSystem> distosionFeald;
    Ref<ParticleSystem> invisibleEff;
    Ref<GameObject> barieerEff;
    bool noDamageFlg = false;
    Ref<ParticleSystem> superTimeEff;
    bool superTimeFlg = false;
    bool scrachFlg = false;  // the near-miss boost is on
    Ref<ParticleSystem> scrachTimeEff;
    Ref<GameObject> eff;  // overlay with a tween, shown during the boost

    // the victory
    Ref<GameObject> clearCameraPos;  // the camera's anchor for the pose
    Ref<Tween> gameClearText;
    Ref<GameObject> clearCamera;
    Ref<GameObject> gameClearWindow;
    Ref<GameObject> getGemObj;  // its text shows the gems won
    std::array<Ref<GameObject>, 2> hideClearButton;
    Ref<GameObject> nextAreaButton;
    std::array<Ref<GameObject>, 2> emargencyMissionObj;  // 0 won, 1 failed
    int getGemNum = 0;
    float clearPoseTime = 3;  // the pose's end comes by then even without its animation event

    void Awake() override;
    void OnEnable() override;
    // The battle's ends hide the reload sign and drop her target.
    void HideReroal();
    void ResetTarget() { nowTarget = nullptr; }
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnAnimatorIK(int layer) override;

    void GetPlayerStatsu();
    void GetNearTarget();
    void TargetChange();
    void TargetChangeButton();
    void DoReload();
    void EndReload();
    void ShowChageBar();
    // On release: the charge shot, when a level is charged and none is under way.
    void DoChageShot();

    // --- defence (a touch of an enemy attack or a pick-up)
    void OnTriggerEnter(Collider& other) override;
    void HitDamage();
    void OffHit();
    void DoGurad();
    void HideGuardEff();
    void noDamageFlgOff();
    void HideInvisibleEff();
    // Invulnerable for `time`; the barrier goes after `hideAfter`.
    void Invulnerable(float time, float hideAfter);
    void DropItem(int itemID);
    void DoDead();
    // --- boosts
    void DoSuperTime();
    void EndSuperTime();
    void DoScrach(int gunpartFlg);
    void EndScrach();
    // --- the charge shot
    void OnCollider();
    void ShotChage();
    void EndChageShot();
    void SwichSubWeapon();
    void SwichNormalWeapon();
    // The near-miss volume: at creation its size, each frame its place behind her.
    void SizeMikiri();
    void TrackMikiri(float dt);
    void OffMazzleFlash0() { MazzleFlash(0, false); }
    void OffMazzleFlash1() { MazzleFlash(1, false); }
    void OffMazzleFlash2() { MazzleFlash(2, false); }

    // --- the victory
    // Landing on the clear panel: the unit's position and whether she came by an air hike.
    void StartClearAction(float x, float y, float z, bool airHikeFlg);
    void ClearStop();
    void HideClearText();
    void SetEmargencyMissionObj(int index, bool shown);  // 0 won, 1 failed

    // What the clear booked, for the result window.
    struct ClearRewards {
        int getGemNum = 0;
        bool hideClearButton = false;  // a first clear: there is nothing to go back to yet
        bool hideNextArea = false;
    };
    // The clear's progress keys, mission counters, gems and picked-up items, all or nothing.
    static ClearRewards StoreClearRewards(GameControoler* ctrl, bool emargencyFealdFlg);

    bool HitFlg() const;
    // Whether a touch or key is held this frame.
    static bool Held();

    static void Register(Operations& ops);
    static void RegisterDefence(Operations& ops);
    static void RegisterClear(Operations& ops);

private:
    Routine EnemySarch();
    Routine InstanceShotObj();
    Routine ReloadSE();
    Routine InstanceSkillObj();
    Routine AutoHeal();
    void StartAutoHeal();
    void SetupDefence();
    void TakeEnemyAttack(Collider& other);
    void TakePickUp(GameObject& o, int itemID);
    void PlayEff(Ref<ParticleSystem>& ps, bool on);
    void ShowNumber(std::int64_t num, int kind);
    bool SetAnimBool(const char* name, bool on);
    void AddCharge(float dt);
    void ShowBullets();
    void MazzleFlash(int i, bool on);
    bool Targetable(EnemyScript* e, EnemyScript* excluded) const;
    void Search(EnemyScript* excluded, bool sound);
    SettingManerger* Setting();

    RoutineHandle reloadSE_;
    RoutineHandle autoHeal_;
    float scrachAtk_ = 0;        // the attack the running near-miss boost added
    bool ownMikiri_ = false;     // the near-miss volume was made here, not by the scene
    bool clearFlg_ = false;      // on the clear panel
    bool clearStopped_ = false;  // the pose ended and the rewards are booked
};

// The near-miss volume's component: an enemy attack that enters it and misses her counts as seen
// through.
class ScrachCollider final : public Component {
    LANEHOP_COMPONENT(ScrachCollider)
public:
    Ref<PlayerScript> ps;

    void OnTriggerEnter(Collider& other) override;
    void Scrach();

    static void Register(Operations& ops);
};

}  // namespace lanehop
