#include "scenes/EnemyTemplates.h"

#include "scenes/Visuals.h"

#include <string>
#include <utility>
#include <vector>

#include "actors/EnemyScript.h"
#include "actors/ShealdScript.h"
#include "actors/SohtObjScript.h"
#include "actors/SutastuChange.h"
#include "core/tables/Tables.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"

namespace lanehop {

namespace {

// The silhouettes of the enemy families; sizes are whole-body hit volumes in scene units.
enum class Family { Walker, Flyer, Heavy, Shooter, Shielded, Minion, Boss };

Family FamilyOf(int enemyID) {
    switch (enemyID) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 5:
        case 12:
        case 15:
            return Family::Walker;
        case 6:
        case 7:
        case 8:
        case 14:
        case 24:
        case 25:
            return Family::Flyer;
        case 18:
        case 19:
        case 20:
            return Family::Heavy;
        case 9:
        case 13:
        case 16:
            return Family::Shielded;
        case 27:
        case 28:
        case 29:
            return Family::Minion;
        default:
            return enemyID >= kEnemyFirstBoss ? Family::Boss : Family::Shooter;
    }
}

std::string LookOf(Family f, int enemyID) {
    switch (f) {
        case Family::Walker: return "walker";
        case Family::Flyer: return "flyer";
        case Family::Heavy: return "heavy";
        case Family::Shooter: return "shooter";
        case Family::Shielded: return "shielded";
        case Family::Minion: return "minion";
        case Family::Boss: return "boss" + std::to_string(std::max(0, enemyID - kEnemyFirstBoss) % 9);
    }
    return "walker";
}

float ScaleOf(Family f) {
    switch (f) {
        case Family::Minion:
            return 0.7f;
        case Family::Heavy:
            return 2.2f;
        case Family::Boss:
            return 4.0f;
        default:
            return 1.0f;
    }
}

AnimatorState State(std::string name, float length, bool loop = false) {
    AnimatorState s;
    s.name = std::move(name);
    s.length = length;
    s.loop = loop;
    return s;
}

AnimatorTransition OnFlag(const char* from, const char* to, const char* flag, bool on) {
    return AnimatorTransition(from, to,
                              {AnimatorCondition(flag, on ? ConditionMode::If : ConditionMode::IfNot)});
}

AnimatorTransition AtEnd(const std::string& from, const char* to) {
    return AnimatorTransition(from, to, {}, true, 1);
}

void AddEnemyAnimator(GameObject& root, bool boss) {
    Animator& a = root.AddComponent<Animator>();
    a.AddParameter("MoveFlg", AnimatorParameterType::Bool);
    a.AddParameter("AttackFlg1", AnimatorParameterType::Bool);
    a.AddParameter("animeSpeed", AnimatorParameterType::Float, 1);
    a.AddState(State("Idle", 1, true));
    a.AddState(State("Move", 0.8f, true));
    a.AddState(State("Hit0", 0.25f));
    a.AddState(State("Dead", 1.5f));
    a.AddState(State("Jump", 0.4f));
    // The attack states; their attack moments come with the attacks themselves.
    a.AddState(State("Attack1", 1.2f));
    std::vector<std::string> back = {"Hit0", "Jump", "Attack1"};
    if (boss)
        for (int i = 0; i < 3; ++i) {
            a.AddState(State("Attack" + std::to_string(i), 2.0f));
            back.push_back("Attack" + std::to_string(i));
        }
    a.AddTransition(OnFlag("Idle", "Move", "MoveFlg", true));
    a.AddTransition(OnFlag("Move", "Idle", "MoveFlg", false));
    for (const std::string& s : back)
        a.AddTransition(AtEnd(s, "Idle"));
}

void BuildEnemy(GameObject& root, int enemyID, bool boss) {
    const Family f = FamilyOf(enemyID);
    const float k = ScaleOf(f);
    root.tag = "Enemy";
    root.layer = kLayerEnemy;
    Rigidbody& rb = root.AddComponent<Rigidbody>();
    rb.useGravity = false;

    Collider* col = nullptr;
    if (f == Family::Flyer || f == Family::Minion) {
        auto& s = root.AddComponent<SphereCollider>();
        s.radius = 0.8f * k;
        s.center = Vector3(0, 0.8f * k, 0);
        col = &s;
    } else if (f == Family::Heavy || f == Family::Boss) {
        auto& b = root.AddComponent<BoxCollider>();
        b.size = Vector3(1.6f, 2.0f, 1.6f) * k;
        b.center = Vector3(0, 1.0f * k, 0);
        col = &b;
    } else {
        auto& c = root.AddComponent<CapsuleCollider>();
        c.radius = 0.6f;
        c.height = 2.0f;
        c.center = Vector3(0, 1.0f, 0);
        col = &c;
    }
    col->isTrigger = true;
    AddEnemyAnimator(root, boss);
    // What the player sees: the family's model, at the family's scale.
    GameObject& look = Engine::Get().CreateObject("Look", &root.transform());
    look.transform().localScale = Vector3(k);
    AddVisuals(look, LookOf(f, enemyID));

    GameObject& body = Engine::Get().CreateObject("Body", &root.transform());
    GameObject& barPos = Engine::Get().CreateObject("HPBarPos", &root.transform());
    barPos.transform().localPosition = Vector3(0, 2.4f * k, 0);

    EnemyScript& e = root.AddComponent<EnemyScript>();
    e.enemyID = enemyID;
    e.col = col;
    e.graficBodyTransForm = &body;
    e.HPBarPos = &barPos;
    e.ShotObj = "EnemyShot0";
    e.ShotObj2 = "EnemyShot1";
    e.ShotObj3 = "EnemyShot2";
    e.noFowrdFlg = enemyID == 17;  // the sentry weaves in place
    e.enemyType = enemyID == 22 ? 2 : 0;
    if (enemyID == 21) {  // the summoner's brood
        e.deadInstanceEnemyID = 27;
        e.deadInstanceEnemyNum = 3;
    }

    if (f == Family::Shielded) {
        // A plate in front of the body (towards -z, where the heroine is): front shots meet it first.
        GameObject& sh = Engine::Get().CreateObject("Sheald", &root.transform());
        sh.tag = "Sheald";
        sh.layer = kLayerEnemy;
        sh.transform().localPosition = Vector3(0, 1.0f, 1.0f);  // the enemy faces -z: local +z is its front
        auto& box = sh.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = Vector3(1.8f, 2.2f, 0.3f);
        ShealdScript& s = sh.AddComponent<ShealdScript>();
        s.shealdHP = 300;
        e.shealdScript = &s;
    }
    if (EnemyData::EnemyDatas.At(enemyID, kEnemyAuraID, -1) != -1) {
        GameObject& aura = Engine::Get().CreateObject("Aura", &root.transform());
        aura.tag = "StastuChange";
        aura.layer = kLayerEnemyAura;
        auto& s = aura.AddComponent<SphereCollider>();
        s.isTrigger = true;
        s.radius = 3.0f * k;
        e.sutastuChangeScript = &aura.AddComponent<SutastuChange>();
    }
    if (boss) {
        e.StartWaitFlg = true;
        GameObject& cam = Engine::Get().CreateObject("EventCamera", &root.transform());
        cam.transform().localPosition = Vector3(0, 3 * k, -6 * k);
        cam.SetActive(false);
        e.eventCamera = &cam;
    }
}

// The heroine's shots: round and fast enough to read, never so fast that one step skips a body.
void BuildPlayerShot(GameObject& root, int kind) {
    AddVisuals(root, "shotPlayer");
    root.tag = "PlayerAttack";
    root.layer = kLayerPlayerShot;
    Rigidbody& rb = root.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    rb.useGravity = false;
    auto& s = root.AddComponent<SphereCollider>();
    s.isTrigger = true;
    s.radius = 0.35f;
    SohtObjScript& p = root.AddComponent<SohtObjScript>();
    p.speed = 32;  // 0.64 per step, within its 0.7 width
    p.destroyTime = 3;
    p.hitBackKeisuu = 0.3f;
    p.playerShotFlg = true;
    switch (kind) {
        case 1:
            p.DontdestroyFlg = true;  // piercing
            break;
        case 2:
            p.hitPrefab = "PlayerBom";
            p.bomDamageOnlyFlg = true;
            break;
        case 3:
            p.HormingFlg = true;
            break;
        default:
            break;
    }
}

void BuildBom(GameObject& root, bool player) {
    root.tag = player ? "PlayerAttack" : "EnemyAttack";
    root.layer = player ? kLayerPlayerShot : kLayerEnemyShot;
    Rigidbody& rb = root.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    rb.useGravity = false;
    auto& s = root.AddComponent<SphereCollider>();
    s.isTrigger = true;
    s.radius = 2.5f;
    SohtObjScript& p = root.AddComponent<SohtObjScript>();
    p.BomFlg = true;
    p.destroyTime = 1;
    p.playerShotFlg = player;
}

void BuildEnemyShot(GameObject& root, int kind) {
    AddVisuals(root, "shotEnemy");
    root.tag = "EnemyAttack";
    root.layer = kLayerEnemyShot;
    Rigidbody& rb = root.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    rb.useGravity = false;
    auto& s = root.AddComponent<SphereCollider>();
    s.isTrigger = true;
    s.radius = kind == 2 ? 0.8f : 0.45f;  // table speeds reach 35 per second: 0.7 per step
    SohtObjScript& p = root.AddComponent<SohtObjScript>();
    p.destroyTime = 4;
    if (kind == 1) {
        p.shotBreakFlg = true;  // a missile she can shoot down
        p.hp = 3;
        p.hitPrefab = "EnemyBom";
    }
    if (kind == 2) p.shakeFlg = true;
}

}  // namespace

void SetupActorLayers() {
    Physics::SetLayerName(kLayerPlayer, "Player");
    Physics::SetLayerName(kLayerEnemy, "Enemy");
    Physics::SetLayerName(kLayerPlayerShot, "PlayerShot");
    Physics::SetLayerName(kLayerEnemyShot, "EnemyShot");
    Physics::SetLayerName(kLayerEnemyAura, "EnemyAura");
    Physics::IgnoreLayerCollision(kLayerPlayerShot, kLayerPlayer);
    Physics::IgnoreLayerCollision(kLayerPlayerShot, kLayerPlayerShot);
    Physics::IgnoreLayerCollision(kLayerEnemyShot, kLayerEnemy);
    Physics::IgnoreLayerCollision(kLayerEnemyShot, kLayerEnemyShot);
    Physics::IgnoreLayerCollision(kLayerEnemyAura, kLayerEnemy);
    Physics::IgnoreLayerCollision(kLayerEnemyAura, kLayerPlayerShot);
    Physics::IgnoreLayerCollision(kLayerEnemyAura, kLayerEnemyShot);
    Physics::IgnoreLayerCollision(kLayerEnemyAura, kLayerEnemyAura);
}

void RegisterActorTemplates() {
    SetupActorLayers();
    Engine& eng = Engine::Get();
    for (int id = 0; id < EnemyData::EnemyDatas.rows(); ++id)
        eng.RegisterTemplate("Enemy" + std::to_string(id),
                             [id](GameObject& root) { BuildEnemy(root, id, id >= kEnemyFirstBoss); });
    for (int b = 0; b < kBossCount; ++b) {
        int body = EnemyData::BossDatas.At(b, kBossEnemyID, kEnemyFirstBoss);
        if (!EnemyData::EnemyDatas.InRange(body, 0)) body = kEnemyFirstBoss;
        eng.RegisterTemplate("Boss" + std::to_string(b),
                             [body](GameObject& root) { BuildEnemy(root, body, true); });
    }
    for (int k = 0; k < 4; ++k)
        eng.RegisterTemplate("PlayerShot" + std::to_string(k),
                             [k](GameObject& root) { BuildPlayerShot(root, k); });
    eng.RegisterTemplate("PlayerBom", [](GameObject& root) { BuildBom(root, true); });
    for (int k = 0; k < 3; ++k)
        eng.RegisterTemplate("EnemyShot" + std::to_string(k),
                             [k](GameObject& root) { BuildEnemyShot(root, k); });
    eng.RegisterTemplate("EnemyBom", [](GameObject& root) { BuildBom(root, false); });
}

}  // namespace lanehop
