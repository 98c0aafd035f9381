/*
 * Sets an enemy up from the tables, holds it until it may act and then drives its fixed step.
 * Awake switches the hit volumes off, sets hitBackFlg as a hold and loads the statistics; DoStart
 * lifts the hold, from Start or, for an enemy with StartWaitFlg, through OnStart. From then on
 * FixedUpdate alternates between choosing a move and carrying it out, and afterwards forces the
 * position into the allowed space. The animation flags are kept here and copied to the animator,
 * so the logic also runs without one.
 */
#include "actors/EnemyScript.h"

#include <algorithm>
#include <limits>

#include "actors/BattleLinks.h"
#include "actors/PlayerScript.h"
#include "actors/ShealdScript.h"
#include "actors/SutastuChange.h"
#include "battle/FloorBuilder.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/tables/Tables.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"
#include "platform/Time.h"

namespace lanehop {

namespace {

// NaN becomes 0 and the rest is clamped before the cast, because converting a double outside the
// integer's range is undefined in C++.
std::int32_t ToInt32(double v) {
    if (!(v == v)) return 0;
    return std::int32_t(std::clamp(v, double(std::numeric_limits<std::int32_t>::min()),
                                   double(std::numeric_limits<std::int32_t>::max())));
}

void EnableCollider(Ref<Collider>& c, bool on) {
    if (c) c->SetEnabled(on);
}

}  // namespace

void EnemyScript::Register(Operations& ops) {
    // Scheduled calls and animation events reach these by name.
    RegisterAttack(ops);
    ops.Add("OffZombieRushFlg", &EnemyScript::OffZombieRushFlg);
    ops.Add("OnsuiheiidouFlg", &EnemyScript::OnsuiheiidouFlg);
    ops.Add("OnStart", &EnemyScript::OnStart);
    ops.Add("DoStart", &EnemyScript::DoStart);
    ops.Add("ResetStasu", &EnemyScript::ResetStasu);
    ops.Add("ResetTarget", &EnemyScript::ResetTarget);
    ops.Add("Off", &EnemyScript::Off);
    ops.Add("OffEnemyAttack", &EnemyScript::OffEnemyAttack);
    ops.Add("OffHitDamage", &EnemyScript::OffHitDamage);
    ops.Add("HiSheald", &EnemyScript::HiSheald);
    ops.Add("OffShealdDlg", &EnemyScript::OffShealdDlg);
    ops.Add("nobomDamageFlgOff", &EnemyScript::nobomDamageFlgOff);
    ops.Add("AllStatuReset", &EnemyScript::AllStatuReset);
    ops.Add("ShowDeadEff", &EnemyScript::ShowDeadEff);
    ops.Add("CallEventCamera", &EnemyScript::CallEventCamera);
    ops.Add("Dodead", &EnemyScript::Dodead);
    // The wave builder marks the boss it places; its death then ends the battle.
    ops.AddRaw("SetBossFlg", [](Component* self, OpCall& call) {
        // A raw operation checks its own arguments: one boolean or integer, where any integer but
        // 0 means true. Anything else reports an error and leaves bossFlg as it was.
        if (!call.args.is_array() || call.args.size() != 1 ||
            !(call.args[0].is_boolean() || call.args[0].is_number_integer())) {
            call.error = "expects true or false";
            return false;
        }
        static_cast<EnemyScript*>(self)->bossFlg =
            call.args[0].is_boolean() ? call.args[0].get<bool>() : call.args[0].get<std::int64_t>() != 0;
        call.result = nullptr;
        return true;
    });
}

// The reference is filled on first need and looked up again whenever it is empty, so callers must
// still allow for null.
SettingManerger* EnemyScript::Setting() {
    if (SettingManerger* s = setting.get()) return s;
    setting = SettingManerger::Find();
    return setting.get();
}

PlayerScript* EnemyScript::Heroine() {
    SettingManerger* s = Setting();
    return s ? s->playerControoler.get() : nullptr;
}

Vector3 EnemyScript::HeroinePos() {
    // Without a heroine in the scene the enemies still come down the lane towards its start.
    PlayerScript* p = Heroine();
    return p ? p->transform().position() : Vector3(0, 0, 0);
}

// enemyID itself is left unchanged; only table reads fall back to row 0.
int EnemyScript::Row() const {
    return EnemyData::EnemyDatas.InRange(enemyID, 0) ? enemyID : 0;
}

std::int32_t EnemyScript::Col(int column) const {
    return EnemyData::EnemyDatas.At(Row(), column, 0);
}

void EnemyScript::SetMoveFlg(bool on) {
    moveFlg_ = on;
    if (animeter) animeter->SetBool("MoveFlg", on);
}

void EnemyScript::SetAttackFlg1(bool on) {
    attackFlg1_ = on;
    if (animeter) animeter->SetBool("AttackFlg1", on);
}

void EnemyScript::PlayState(const char* state) {
    if (animeter) animeter->Play(state);
}

void EnemyScript::SetVelocity(const Vector3& v) {
    // moveVec records the wanted velocity even when there is no rigid body to take it.
    moveVec = v;
    if (rigitBody) rigitBody->velocity = v;
}

void EnemyScript::Awake() {
    if (!animeter) animeter = gameObject().GetComponent<Animator>();
    if (!rigitBody) rigitBody = gameObject().GetComponent<Rigidbody>();
    if (!col) col = gameObject().GetComponent<Collider>();
    if (!EnemyData::EnemyDatas.InRange(enemyID, 0)) {
        LogWarn("enemy {}: id {} is outside the enemy table; row 0 is used", gameObject().name, enemyID);
    }
    EnableCollider(col, false);
    if (shealdScript) {
        shealdScript->enemyScript = this;
        if (auto* c = shealdScript->gameObject().GetComponent<Collider>()) c->SetEnabled(false);
    }
    // Borrowed as a hold: FixedUpdate chooses and makes no moves while it is set, and DoStart
    // clears it.
    hitBackFlg = true;
    ++GlobalParam::enemyNum;
    // Remembers that this enemy is in the global count, so that it can be taken out once and not
    // twice.
    counted_ = true;
    // Both factors must be rolled before GetEnemyData, which multiplies health and speed by them.
    bairitu = Random::Range(0.9f, 1.1f);
    randamSpeed = Random::Range(0.9f, 1.1f);
    // Taken before the first step, since FixedUpdate puts the model node back to this place each
    // time it runs to its end.
    if (graficBodyTransForm) defaltLocalPos = graficBodyTransForm->transform().localPosition;
    GetEnemyData();
}

void EnemyScript::Prepare() {
    // Room for the brood of two summoners falling close together.
    if (deadInstanceEnemyID >= 0 && deadInstanceEnemyNum > 0)
        Engine::Get().Prebuild(FloorBuilder::EnemyTemplate(deadInstanceEnemyID),
                               std::size_t(deadInstanceEnemyNum) * 2);
}

void EnemyScript::OnDestroy() {
    // An enemy taken away by anything but death or the dead line still gives back its attack slot.
    OffEnemyAttack();
}

void EnemyScript::GetEnemyData() {
    tmpDatas = &EnemyData::EnemyDatas;
    std::array<std::int64_t, 5> st = GetState::GetEnemyStatsu(Row());
    // The product is cut to a whole number: health 101 with a factor of 1.1 gives 111.
    st[0] = std::int64_t(double(st[0]) * bairitu);
    st[2] = std::int64_t(double(st[2]) * randamSpeed);
    // An aura id of -1 means the row has none, and the aura component keeps its own values.
    if (Col(kEnemyAuraID) != -1 && sutastuChangeScript) {
        sutastuChangeScript->koukaID = Col(kEnemyAuraID);
        sutastuChangeScript->koukaNum = Col(kEnemyAuraPower);
    }
    hitEffType = Col(kEnemyHitEffect);
    float stop = float(Col(kEnemyStopDistance));
    // Spread by 15 percent either way, so enemies of one row halt at different distances: 10 in
    // the table gives 8.5 to 11.5.
    dontMoveZpos = tmpDontMoveZpos = Random::Range(0.85f * stop, 1.15f * stop);
    MaxHP = HP = ToInt32(double(st[0]));
    ATK = ToInt32(double(st[1]));
    baseMoveSpeed = ZombieRushFlg ? float(st[2]) : float(st[2]) / 100.0f;
    attackTime = float(st[3]) / 100.0f;
    AttackDistance = float(st[4]) / 100.0f;
    moveID = Col(kEnemyMoveID);
    if (ZombieRushFlg) {
        moveType = 2;
        // The rush ends 1.75 to 2 seconds from now, when OffZombieRushFlg puts the enemy on move
        // type 1.
        Invoke("OffZombieRushFlg", 2.0f - Random::Range(0.0f, 0.25f));
    }
    // Zero stands for no multiplier; applied as a number it would stop the enemy.
    if (speedBairitu != 0) baseMoveSpeed *= speedBairitu;
    if (animeter) animeter->SetFloat("animeSpeed", baseMoveSpeed);
    defoltVec = transform().position();
    // Must come after attackTime is set, because the routine takes its interval from it.
    if (enemyType == 2) StartCoroutine(ColliderSwich());
    shotID = Col(kEnemyAttackKind);
    shotSpeed = float(Col(kEnemyShotSpeed)) / 100.0f;
    OffTime = float(Col(kEnemyKnockBack)) / 100.0f;
    // A waiting enemy gets no move yet; OnStart makes up for this call.
    if (!StartWaitFlg) SetMoveData();
}

void EnemyScript::Start() {
    if (!StartWaitFlg) DoStart();
}

// Undoes the hold from Awake: the enemy's and the shield's hit volumes come on and hitBackFlg goes
// off.
void EnemyScript::DoStart() {
    EnableCollider(col, true);
    if (shealdScript)
        if (auto* c = shealdScript->gameObject().GetComponent<Collider>()) c->SetEnabled(true);
    hitBackFlg = false;
}

void EnemyScript::OnStart() {
    DoStart();
    SetMoveData();
}

void EnemyScript::OffZombieRushFlg() {
    ZombieRushFlg = false;
    // Clearing the flag together with the reversal keeps a second call from turning moveSpeed
    // round again.
    if (sideMoveFlg) {
        sideMoveFlg = false;
        moveSpeed = -moveSpeed;
    }
    moveType = 1;
}

// With both flags off and no knock-back, the next FixedUpdate chooses a new move, except for move
// type 4, which goes on with DoMove.
void EnemyScript::ResetStasu() {
    SetMoveFlg(false);
    SetAttackFlg1(false);
    SetVelocity(Vector3(0));
}

void EnemyScript::ResetTarget() {
    ResetStasu();
}

void EnemyScript::CheckTargetDead() {
    // Enemies keep no target of their own; the check only settles their animation flags.
    ResetStasu();
}

void EnemyScript::GetBossMove() {
    const IntTable& b = EnemyData::BossDatas;
    int row = GlobalParam::bossBattleID;
    if (!b.InRange(row, 0)) {
        LogWarn("boss pattern: boss {} is outside the boss table; pattern 0 of boss 0", row);
        row = 0;
    }
    int r = Random::Range(0, 100);
    bool low = double(HP) < 0.4 * double(MaxHP);
    int c1 = b(row, kBossPattern1Chance);
    int c2 = b(row, kBossPattern2Chance);
    int pattern = 0;
    // Pattern 2 needs health below 40 percent. With chances of 30 for pattern 1 and 20 for pattern
    // 2, a healthy boss takes pattern 1 on 0 to 29 and otherwise 0. A weakened one takes 2 on 0 to
    // 19, 1 on 20 to 49 and 0 above, so pattern 1 keeps its 30 in 100.
    if (r < c2 && low)
        pattern = 2;
    else if (r < c1 || (r < c1 + c2 && low))
        pattern = 1;
    bossAttackType = pattern;
    shotID = b(row, BossPatternCol(pattern, kBossAttackKind));
    // The distance is taken whole, while shot speed, damage factor and delay are hundredths: 150
    // there means 1.5.
    AttackDistance = float(b(row, BossPatternCol(pattern, kBossAttackDistance)));
    shotObjNum = b(row, BossPatternCol(pattern, kBossShotTemplate));
    shotSpeed = float(b(row, BossPatternCol(pattern, kBossShotSpeed))) / 100.0f;
    attackBairitu = float(b(row, BossPatternCol(pattern, kBossAttackBairitu))) / 100.0f;
    OffTime = float(b(row, BossPatternCol(pattern, kBossAttackDelay))) / 100.0f;
}

Routine EnemyScript::ColliderSwich() {
    // Read once at the start, so a later change of attackTime does not alter the rhythm. An
    // attackTime of 2 switches the hit volume every second.
    const float wait = attackTime * 0.5f;
    for (;;) {
        // A zero interval would spin in one frame; the table gives blinkers a real one.
        co_await WaitForSeconds(std::max(wait, Time::fixedDeltaTime));
        if (col) col->SetEnabled(!col->enabled());
    }
}

void EnemyScript::FixedUpdate() {
    if (deadFlg) return;
    const float dt = Time::deltaTime;
    // Nothing in an enemy's step moves her, so where she stands is read once for the whole step.
    const Vector3 her = HeroinePos();
    // Knock-back and attack suspend the choice and execution of moves, but the position limits
    // further down still apply.
    if (!hitBackFlg && !attackFlg1_) {
        if (moveFlg_) {
            // A move lasts until its added-up time passes moveTime; the step that notices this
            // chooses the next move instead of moving.
            moveAddTime += dt;
            if (moveTime < moveAddTime)
                SetMoveData(her);
            else
                DoMove(her);
        } else if (moveType == 4) {
            DoMove(her);
        } else {
            SetMoveData(her);
        }
    }
    // Checked again because the move just made may have ended this enemy.
    if (deadFlg || gameObject().destroyed()) return;
    Vector3 p = transform().position();
    // The stop line moves with the heroine: with her at z 2 and a distance of 8.5, an enemy at z 9
    // is put back to 10.5. A table distance of 0 or less lifts this limit.
    if (p.z < her.z + dontMoveZpos && Col(kEnemyStopDistance) > 0) p.z = her.z + dontMoveZpos;
    const BattleVolume v = BattleLinks::Volume();
    if (p.y < v.maxYpos[0])
        p.y = v.maxYpos[0];
    else if (p.y > v.maxYpos[1])
        p.y = v.maxYpos[1];
    if (p.x < v.xPos[0])
        p.x = v.xPos[0];
    else if (p.x > v.xPos[1])
        p.x = v.xPos[1];
    // Written only when a limit changed something, which spares an enemy inside the bounds a
    // needless move.
    if (p != transform().position()) transform().SetPosition(p);
    if (hpBar && HPBarPos) hpBar->transform().SetPosition(HPBarPos->transform().position());
    if (graficBodyTransForm) graficBodyTransForm->transform().SetLocalPosition(defaltLocalPos);
}

}  // namespace lanehop
