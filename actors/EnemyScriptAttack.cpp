// The enemy's attack approach: claiming a shared attack slot, the attack state, its end and the slot's
// return; and the minions an enemy bursts into.
#include <string>

#include "actors/BattleLinks.h"
#include "actors/EnemyScript.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/tables/Tables.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace lanehop {

namespace {

void GiveUp(EnemyScript& e) {
    // No free slot: run back home fast and try again from there.
    e.moveType = 4;
    e.moveTime = 1000;
    e.moveSpeed *= 3;
    e.DoMove();
}

}  // namespace

void EnemyScript::DoAttack() {
    if (GlobalParam::enemyAttackNum >= GlobalParam::enemyAttackMaxNum) {
        if (moveType == 11) GiveUp(*this);
        return;
    }
    if (attackFlg1_) return;
    if (Col(kEnemyAttackStance) == 2) {
        SetMoveFlg(true);
    } else if (Col(kEnemyAttackStance) == 1) {
        SetMoveFlg(false);
        SetVelocity(Vector3(0));
    }
    Invoke("Off", OffTime + 1);  // ends the attack even if its animation never reaches the attack moment
    PlayState("Attack1");
    SetAttackFlg1(true);
    if (moveType == 11) dontMoveZpos = transform().position().z - HeroinePos().z;
    ++GlobalParam::enemyAttackNum;
    BattleLinks::GameView(Setting(), "ShowAttackMark");
    nowAttackFlg = true;
}

void EnemyScript::DoBossAttack() {
    if (GlobalParam::enemyAttackNum >= GlobalParam::enemyAttackMaxNum) {
        GiveUp(*this);
        return;
    }
    if (attackFlg1_) return;
    if (Col(kEnemyAttackStance) == 2) {
        SetMoveFlg(true);
    } else if (Col(kEnemyAttackStance) == 1) {
        SetMoveFlg(false);
        SetVelocity(Vector3(0));
    }
    Invoke("Off", OffTime + 2);
    std::string state = "Attack" + std::to_string(bossAttackType);
    if (animeter) animeter->Play(state);
    SetAttackFlg1(true);
    dontMoveZpos = transform().position().z - HeroinePos().z;
    ++GlobalParam::enemyAttackNum;
    BattleLinks::GameView(Setting(), "ShowAttackMark");
    nowAttackFlg = true;
}

void EnemyScript::Off() {
    SetAttackFlg1(false);
    if (!attackEff.empty() && attackEff[0]) attackEff[0]->SetActive(false);
    if (moveType == 11 || moveType == 14) GiveUp(*this);
    Invoke("OffEnemyAttack", GlobalParam::attackNumREcoverTime);
}

void EnemyScript::OffEnemyAttack() {
    if (!nowAttackFlg) return;
    --GlobalParam::enemyAttackNum;
    nowAttackFlg = false;
}

void EnemyScript::DeadEnemyInstance() {
    instanceDeadEnemyCount = 0;
    StartCoroutine(SummonMinions());
}

Routine EnemyScript::SummonMinions() {
    const std::string name = "Enemy" + std::to_string(deadInstanceEnemyID);
    if (!Engine::Get().HasTemplate(name)) {
        LogWarn("enemy {}: no minion template {}", gameObject().name, name);
        co_return;
    }
    // The position is read each time: a dying summoner still falls while its minions appear.
    while (instanceDeadEnemyCount < deadInstanceEnemyNum) {
        Vector3 p = transform().position();
        p += Vector3(Random::Range(-5.0f, 5.0f),
                     Random::Range(-5.0f, 5.0f) + float(Col(kEnemyMuzzleHeight)) / 100.0f, 0);
        if (GameObject* m = Instantiate(name, p, QuaternionEuler(0, 180, 0)))
            if (auto* e = m->GetComponent<EnemyScript>()) e->setting = setting;
        ++instanceDeadEnemyCount;
        if (instanceDeadEnemyCount < deadInstanceEnemyNum) co_await WaitForSeconds(0.025f);
    }
}

}  // namespace lanehop
