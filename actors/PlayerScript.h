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
class Collider;
class EnemyScript;
class GameObject;
class Image;
class SettingManerger;
class Slider;
class Text;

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

    void Awake() override;
    void OnEnable() override;
    // The battle's ends hide the reload sign and drop her target.
    void HideReroal();
    void ResetTarget() { nowTarget = nullptr; }
    void Update() override;
    void LateUpdate() override;
    void OnAnimatorIK(int layer) override;

    void GetPlayerStatsu();
    void GetNearTarget();
    void TargetChange();
    void TargetChangeButton();
    void DoReload();
    void EndReload();
    void ShowChageBar();
    // The charge shot itself belongs to her specials; here the gauge it spends is emptied.
    void DoChageShot();
    void OffMazzleFlash0() { MazzleFlash(0, false); }
    void OffMazzleFlash1() { MazzleFlash(1, false); }
    void OffMazzleFlash2() { MazzleFlash(2, false); }

    bool HitFlg() const;
    // Whether a touch or key is held this frame.
    static bool Held();

    static void Register(Operations& ops);

private:
    Routine EnemySarch();
    Routine InstanceShotObj();
    Routine ReloadSE();
    void AddCharge(float dt);
    void ShowBullets();
    void MazzleFlash(int i, bool on);
    bool Targetable(EnemyScript* e, EnemyScript* excluded) const;
    void Search(EnemyScript* excluded, bool sound);
    SettingManerger* Setting();

    RoutineHandle reloadSE_;
};

}  // namespace lanehop
