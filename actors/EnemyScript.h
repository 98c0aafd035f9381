// actors/EnemyScript.h — one enemy: its statistics, its moves inside the battle volume, its attack
// approach, the damage it takes, its status changes, its death and what that pays.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class Animator;
class Collider;
class GameObject;
class IntTable;
class LineRenderer;
class BoxCollider;
class PlayerScript;
class Rigidbody;
class SettingManerger;
class ShealdScript;
class Slider;
class SohtObjScript;
class SutastuChange;

class EnemyScript final : public Component {
    LANEHOP_COMPONENT(EnemyScript)
public:
    static constexpr int kStatusCount = 7;  // status effects 0 … 6

    Ref<SettingManerger> setting;
    Ref<Animator> animeter;
    Ref<Rigidbody> rigitBody;
    Ref<Collider> col;  // main hit volume
    std::int64_t HP = 0;
    std::int64_t MaxHP = 0;
    std::int32_t ATK = 0;
    int enemyID = 0;  // template: row of the enemy table
    bool deadFlg = false;
    Ref<ShealdScript> shealdScript;  // template: optional shield
    float AttackDistance = 0;
    float moveSpeed = 0;
    float attackTime = 0;
    int moveType = 0;
    Vector3 defoltVec{0, 0, 0};  // home point
    const IntTable* tmpDatas = nullptr;
    int enemyType = 0;  // template: 0 ordinary, 2 blinking hit volume
    Ref<GameObject> hpBar;
    Ref<Slider> hpBarSlider;
    Ref<GameObject> HPBarPos;
    Ref<SutastuChange> sutastuChangeScript;  // template: aura
    bool sideMoveFlg = false;                // template
    bool bossFlg = false;                    // set by the wave builder
    bool ZombieRushFlg = false;              // template
    float bairitu = 1;
    float randamSpeed = 1;
    float dontMoveZpos = 0;
    int moveID = 0;
    Vector3 defaltLocalPos{0, 0, 0};
    Ref<GameObject> graficBodyTransForm;  // template: the model node
    bool StartWaitFlg = false;            // template: idle until OnStart (the boss)
    float baseMoveSpeed = 0;
    float speedBairitu = 0;       // template: 0 = none
    Ref<GameObject> eventCamera;  // template: the boss's death-event camera
    float tmpDontMoveZpos = 0;
    std::string ShotObj, ShotObj2, ShotObj3;  // template: shot templates
    bool nowAttackFlg = false;
    int bossAttackType = 0;
    float moveAddTime = 0;
    float moveTime = 0;
    float sin = 0;
    Vector3 moveVec{0, 0, 0};
    float randZPos = 0;
    bool noFowrdFlg = false;  // template: weaves in place
    bool suiheiidouFlg = false;
    float sideMoveSpeed = 0;
    bool hitBackFlg = false;
    int shotID = 0;
    float shotSpeed = 0;
    int shotObjNum = 0;
    float attackBairitu = 0;
    float OffTime = 0;

    // attack
    std::vector<Ref<GameObject>> attackEff;  // template: melee effects
    int deadInstanceEnemyID = -1;            // template: minion template and count
    int deadInstanceEnemyNum = -1;
    int instanceDeadEnemyCount = 0;
    std::vector<Ref<GameObject>> mazzleFlash;  // template: muzzle flashes
    int fireNum = 0;                           // template: the flash OffMazzle hides
    Ref<LineRenderer> lerzer;                  // the beam's two points
    Ref<GameObject> lezerPoint;                // template: beam origin, shown while it fires
    Ref<BoxCollider> lezerHitCol;              // template: the beam's hit volume under lezerPoint
    int lerzerType = 0;                        // template: beam pattern 0 … 6
    float lerzaerTime = 0;
    float lerzerMargin = 0;
    bool attackSideFlg = false;
    int tmpAttackId = 0;
    Vector3 lezerHitPos{0, 0, 0};
    Vector3 tmpVec{0, 0, 0};
    bool shautFlg = false;

    // damage
    std::array<int, kStatusCount> statsuChange{};
    bool nobomDamageFlg = false;
    bool hitShealdFlg = false;
    std::string bossHPBar;  // bosses: their own HP bar template
    int hitEffType = 0;

    // --- lifecycle
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnDestroy() override;
    void Prepare() override;  // a summoner built ahead has its brood built ahead

    // --- setup and movement
    void GetEnemyData();
    void DoStart();
    void OnStart();
    void SetMoveData();
    void SetMoveData(const Vector3& her);  // her: where the heroine stands this step
    void GetMoveType();
    void GetBossMove();
    void DoMove();
    void DoMove(const Vector3& her);
    void OffZombieRushFlg();
    void OnsuiheiidouFlg() { suiheiidouFlg = true; }
    void ResetStasu();
    void ResetTarget();
    void CheckTargetDead();

    // --- attack approach
    void DoAttack();
    void DoBossAttack();
    void Off();
    void OffEnemyAttack();
    void DeadEnemyInstance();
    // The attack moment, called by the attack animations with the attack's variant.
    void ShowAttackEff1(int num);
    void InstanceShotObj();
    void STartLEzeCrutin();
    void ShowLeser();
    void AttackColOff();
    void AttackEffOff0() { HideAttackEff(0); }
    void AttackEffOff1() { HideAttackEff(1); }
    void EndShaut() { shautFlg = false; }
    void OffMazzle();
    void LookPlayer();
    // The beam's end point for the current phase; advances lerzaerTime as one tick of the sweep.
    Vector3 LezerEnd();
    bool LezerFiring() const { return bool(lerzerRoutine_); }

    // --- damage, status, death
    void HitDamage(std::int64_t damage, Vector3 vec, float hitBackKeisuu, Vector3 hitPos, int type);
    void OffHitDamage();
    void HiSheald();
    void OffShealdDlg() { hitShealdFlg = false; }
    void nobomDamageFlgOff() { nobomDamageFlg = false; }
    void InstaCeHPBar();
    void DoHeal(std::int64_t healNum);
    void DoStasuCahnge(int koukaID, int koukaNum);
    void ResetStasuCahnge(int koukaID, int koukaNum);
    void AllStatuReset();
    void Dodead();
    void ShowDeadEff();
    void CallEventCamera();
    void CheackDropItem();

    // The animation flags, mirrored into the controller when there is one.
    bool MoveFlg() const { return moveFlg_; }
    bool AttackFlg1() const { return attackFlg1_; }
    void SetMoveFlg(bool on);
    void SetAttackFlg1(bool on);

    // The damage a heroine's projectile deals before criticals, and the hit type it lands with
    // (0 main weapon, 1 sub weapon, 2 beyond range). Exposed for the damage tables.
    static std::int64_t ProjectileDamage(const SohtObjScript& shot, float distance, int& type);
    // Criticals of a hit of `type`: the damage after the roll; `critical` tells whether it happened.
    static std::int64_t RollCritical(std::int64_t damage, int type, bool& critical);

    static void Register(Operations& ops);
    static void RegisterAttack(Operations& ops);  // the attack's animation events and schedules

private:
    Routine ColliderSwich();
    Routine SummonMinions();
    Routine ShotLerzer();
    void StopLerzer();
    void HideAttackEff(int num);
    PlayerScript* Heroine();
    Vector3 HeroinePos();
    SettingManerger* Setting();
    int Row() const;  // enemyID, or 0 when it is outside the table
    std::int32_t Col(int column) const;
    void Face(const Vector3& target);
    void Face(const Vector3& target, const Vector3& from);  // from: where the enemy stands now
    void FaceForward();
    void StepTowards(const Vector3& target, const Vector3& from, float dt);
    // Turns as SetRotation does, but leaves an enemy with no parent alone when it already faces that
    // way to the bit: most moves face her the same way every step, and a turn that changes nothing
    // would still mark its pose as moved, for the physics step to follow up.
    void TurnTo(const Quaternion& q);
    void SetVelocity(const Vector3& v);
    void PlayState(const char* state);
    void LeaveThroughDeadLine();
    void CountGone();
    void ReturnHPBar();

    bool moveFlg_ = false;
    bool attackFlg1_ = false;
    bool counted_ = false;  // still counted in GlobalParam.enemyNum
    RoutineHandle lerzerRoutine_;
};

}  // namespace lanehop
