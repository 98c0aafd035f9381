#include "scenes/EnemyTemplates.h"

#include "scenes/Visuals.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "actors/EnemyScript.h"
#include "actors/ShealdScript.h"
#include "actors/SohtObjScript.h"
#include "actors/SutastuChange.h"
#include "battle/GenericPool.h"
#include "core/tables/Tables.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LineRenderer.h"
#include "platform/ParticleSystem.h"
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
        case Family::Walker:
            return "walker";
        case Family::Flyer:
            return "flyer";
        case Family::Heavy:
            return "heavy";
        case Family::Shooter:
            return "shooter";
        case Family::Shielded:
            return "shielded";
        case Family::Minion:
            return "minion";
        case Family::Boss:
            return "boss" + std::to_string(std::max(0, enemyID - kEnemyFirstBoss) % 9);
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

// The moment an attack lands, seconds into its animation: a blow comes quickly (she rides on at 10
// per second and would be past a walker otherwise); a shot or a boss's pattern is wound up first.
constexpr float kMeleeMoment = 0.15f;
constexpr float kShotMoment = 0.45f;
constexpr float kBossMoment = 0.7f;

AnimatorState AttackState(std::string name, float length, float moment, int variant) {
    AnimatorState s = State(std::move(name), length);
    s.events.push_back(AnimationEvent::At(0.05f, "LookPlayer"));
    s.events.push_back(AnimationEvent::At(moment, "ShowAttackEff1", variant));
    s.events.push_back(AnimationEvent::At(moment + 0.15f, "OffMazzle"));
    return s;
}

void AddEnemyAnimator(GameObject& root, bool boss, bool melee) {
    Animator& a = root.AddComponent<Animator>();
    a.AddParameter("MoveFlg", AnimatorParameterType::Bool);
    a.AddParameter("AttackFlg1", AnimatorParameterType::Bool);
    a.AddParameter("animeSpeed", AnimatorParameterType::Float, 1);
    a.AddState(State("Idle", 1, true));
    a.AddState(State("Move", 0.8f, true));
    a.AddState(State("Hit0", 0.25f));
    a.AddState(State("Dead", 1.5f));
    a.AddState(State("Jump", 0.4f));
    // The attack states call the attack moment; a boss's second pattern is its variant 1 (the
    // missile that can be shot down, for the aimed kinds).
    a.AddState(AttackState("Attack1", 1.2f, melee ? kMeleeMoment : kShotMoment, 0));
    std::vector<std::string> back = {"Hit0", "Jump", "Attack1"};
    if (boss)
        for (int i = 0; i < 3; ++i) {
            a.AddState(AttackState("Attack" + std::to_string(i), 2.0f, kBossMoment, i == 1 ? 1 : 0));
            back.push_back("Attack" + std::to_string(i));
        }
    a.AddTransition(OnFlag("Idle", "Move", "MoveFlg", true));
    a.AddTransition(OnFlag("Move", "Idle", "MoveFlg", false));
    for (const std::string& s : back)
        a.AddTransition(AtEnd(s, "Idle"));
}

// Two blows in front of the body (the enemy faces -z: local +z is towards her), reaching about two
// body widths ahead; each is a hit volume tagged as an enemy attack, shown for the blow only.
void AddMeleeEffects(GameObject& root, EnemyScript& e, float k) {
    for (int i = 0; i < 2; ++i) {
        GameObject& eff = Engine::Get().CreateObject("AttackEff" + std::to_string(i), &root.transform());
        eff.SetTag("EnemyAttack");
        eff.layer = kLayerEnemyShot;
        eff.transform().SetLocalPosition(Vector3(0, 1.0f * k, 0.9f * k));
        auto& box = eff.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = Vector3(2.5f, 2.5f, 2.2f) * k * (i == 1 ? 1.3f : 1.0f);
        auto& dust = eff.AddComponent<ParticleSystem>();
        dust.duration = 0.3f;
        dust.bursts.push_back({0, 14});
        dust.startLifetime = 0.35f;
        dust.startSpeed = 5;
        dust.startSize = 0.4f * k;
        dust.shapeRadius = 0.8f * k;
        dust.startColor = Color{1, 0.45f, 0.3f, 1};
        eff.SetActive(false);
        e.attackEff.push_back(eff);
    }
}

// The beam: its origin at the muzzle, shown while it fires, turned towards the end point; the line
// is drawn from it, and its hit volume stretches along it.
void AddBeam(GameObject& root, EnemyScript& e, int enemyID, float k) {
    GameObject& point = Engine::Get().CreateObject("LezerPoint", &root.transform());
    point.SetTag("EnemyAttack");
    point.layer = kLayerEnemyShot;
    point.transform().SetLocalPosition(
        Vector3(0, float(EnemyData::EnemyDatas.At(enemyID, kEnemyMuzzleHeight, 100)) / 100.0f, 0.5f * k));
    auto& box = point.AddComponent<BoxCollider>();
    box.isTrigger = true;
    auto& line = point.AddComponent<LineRenderer>();
    line.width = 0.5f;
    line.color = Color{1, 0.3f, 0.5f, 1};
    point.SetActive(false);
    e.lezerPoint = point;
    e.lezerHitCol = box;
    e.lerzer = line;
    // Each beam enemy and boss body sweeps its own way.
    e.lerzerType = enemyID == 23 ? 2 : enemyID >= kEnemyFirstBoss ? (enemyID - kEnemyFirstBoss) % 7 : 0;
}

void BuildEnemy(GameObject& root, int enemyID, bool boss) {
    const Family f = FamilyOf(enemyID);
    const float k = ScaleOf(f);
    root.SetTag("Enemy");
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
    const int kind = EnemyData::EnemyDatas.At(enemyID, kEnemyAttackKind, -1);
    AddEnemyAnimator(root, boss, kind == kEnemyAttackMelee);
    // What the player sees: the family's model, at the family's scale.
    GameObject& look = Engine::Get().CreateObject("Look", &root.transform());
    look.transform().SetLocalScale(Vector3(k));
    AddVisuals(look, LookOf(f, enemyID));

    GameObject& body = Engine::Get().CreateObject("Body", &root.transform());
    GameObject& barPos = Engine::Get().CreateObject("HPBarPos", &root.transform());
    barPos.transform().SetLocalPosition(Vector3(0, 2.4f * k, 0));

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

    // Bosses mix their patterns, so they carry every kind of attack part.
    if (boss || kind == kEnemyAttackMelee) AddMeleeEffects(root, e, k);
    if (boss || kind == kEnemyAttackLaser) AddBeam(root, e, enemyID, k);
    GameObject& flash = Engine::Get().CreateObject("MazzleFlash", &root.transform());
    flash.transform().SetLocalPosition(
        Vector3(0, float(EnemyData::EnemyDatas.At(enemyID, kEnemyMuzzleHeight, 100)) / 100.0f, 0.6f * k));
    AddVisuals(flash, "shotEnemy");
    flash.SetActive(false);
    e.mazzleFlash.push_back(flash);

    if (f == Family::Shielded) {
        // A plate in front of the body (towards -z, where the heroine is): front shots meet it first.
        GameObject& sh = Engine::Get().CreateObject("Sheald", &root.transform());
        sh.SetTag("Sheald");
        sh.layer = kLayerEnemy;
        sh.transform().SetLocalPosition(Vector3(0, 1.0f, 1.0f));  // the enemy faces -z: local +z is its front
        auto& box = sh.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = Vector3(1.8f, 2.2f, 0.3f);
        ShealdScript& s = sh.AddComponent<ShealdScript>();
        s.shealdHP = 300;
        e.shealdScript = &s;
    }
    if (EnemyData::EnemyDatas.At(enemyID, kEnemyAuraID, -1) != -1) {
        GameObject& aura = Engine::Get().CreateObject("Aura", &root.transform());
        aura.SetTag("StastuChange");
        aura.layer = kLayerEnemyAura;
        auto& s = aura.AddComponent<SphereCollider>();
        s.isTrigger = true;
        s.radius = 3.0f * k;
        e.sutastuChangeScript = &aura.AddComponent<SutastuChange>();
    }
    if (boss) {
        e.StartWaitFlg = true;
        GameObject& cam = Engine::Get().CreateObject("EventCamera", &root.transform());
        cam.transform().SetLocalPosition(Vector3(0, 3 * k, -6 * k));
        cam.SetActive(false);
        e.eventCamera = &cam;
    }
}

// The heroine's shots: round and fast enough to read, never so fast that one step skips a body.
void BuildPlayerShot(GameObject& root, int kind) {
    AddVisuals(root, "shotPlayer");
    root.SetTag("PlayerAttack");
    root.layer = kLayerPlayerShot;
    Rigidbody& rb = root.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    rb.useGravity = false;
    auto& s = root.AddComponent<SphereCollider>();
    s.isTrigger = true;
    s.radius = 0.35f;
    SohtObjScript& p = root.AddComponent<SohtObjScript>();
    // She rides forward at 10 per second and shooters hold up to about 100 ahead of her: at 60 a
    // bullet closes on them at 50 per second, well inside its 3 s. Fast bodies are swept, so a
    // 1.2 step never skips a body.
    p.speed = 60;
    p.destroyTime = 3;
    p.hitBackKeisuu = 0.3f;
    p.playerShotFlg = true;
    // The scene's shot pools hand these out; the pool's timer puts a missed bullet away again.
    auto& pooled = root.AddComponent<PoolAtache>();
    pooled.dellTime = p.destroyTime;
    pooled.sohtObjScript = p;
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
    root.SetTag(player ? "PlayerAttack" : "EnemyAttack");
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
    root.SetTag("EnemyAttack");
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

// A pooled spark where a bullet hits; the enemy's row picks the kind (flesh, metal, spirit), and
// her guard has its own.
void BuildHitEff(GameObject& root, int kind) {
    static constexpr Color kColors[] = {
        {1, 0.85f, 0.4f, 1}, {0.7f, 0.85f, 1, 1}, {0.8f, 0.4f, 1, 1}, {0.5f, 1, 1, 1}};
    auto& fx = root.AddComponent<ParticleSystem>();
    fx.duration = 0.3f;
    fx.bursts.push_back({0, 8});
    fx.startLifetime = 0.3f;
    fx.startSpeed = 4;
    fx.startSize = 0.3f;
    fx.startColor = kColors[std::size_t(kind) % std::size(kColors)];
    root.AddComponent<PoolAtache>().dellTime = 0.5f;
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

int HitEffectKinds() {
    int kinds = 4;
    for (int id = 0; id < EnemyData::EnemyDatas.rows(); ++id)
        kinds = std::max(kinds, EnemyData::EnemyDatas(id, kEnemyHitEffect) + 1);
    return kinds;
}

// Every recipe here reads only the tables and its own arguments, so the instances built ahead are
// copies of the first one built.
// How many destroyed instances wait to be handed out again: about as many as a battle has
// standing at once, so a wave after the first builds nothing.
constexpr std::size_t kIdleEnemies = 16;
constexpr std::size_t kIdleShots = 48;

void RegisterActorTemplates() {
    SetupActorLayers();
    Engine& eng = Engine::Get();
    for (int id = 0; id < EnemyData::EnemyDatas.rows(); ++id) {
        eng.RegisterTemplate("Enemy" + std::to_string(id),
                             [id](GameObject& root) { BuildEnemy(root, id, id >= kEnemyFirstBoss); });
        eng.ReuseInstances("Enemy" + std::to_string(id), kIdleEnemies);
        eng.PrebuildByCopy("Enemy" + std::to_string(id));
    }
    for (int b = 0; b < kBossCount; ++b) {
        int body = EnemyData::BossDatas.At(b, kBossEnemyID, kEnemyFirstBoss);
        if (!EnemyData::EnemyDatas.InRange(body, 0)) body = kEnemyFirstBoss;
        eng.RegisterTemplate("Boss" + std::to_string(b),
                             [body](GameObject& root) { BuildEnemy(root, body, true); });
    }
    // The shot pools keep the shots that come back; a shot fired by a skill is destroyed instead
    // (it carries the skill's values), and comes back to its pool from here, as new.
    for (int k = 0; k < 4; ++k) {
        eng.RegisterTemplate("PlayerShot" + std::to_string(k),
                             [k](GameObject& root) { BuildPlayerShot(root, k); });
        eng.ReuseInstances("PlayerShot" + std::to_string(k), kIdleShots);
        eng.PrebuildByCopy("PlayerShot" + std::to_string(k));
    }
    eng.RegisterTemplate("PlayerBom", [](GameObject& root) { BuildBom(root, true); });
    eng.ReuseInstances("PlayerBom", kIdleShots);
    eng.PrebuildByCopy("PlayerBom");
    for (int k = 0; k < 3; ++k) {
        eng.RegisterTemplate("EnemyShot" + std::to_string(k),
                             [k](GameObject& root) { BuildEnemyShot(root, k); });
        eng.ReuseInstances("EnemyShot" + std::to_string(k), kIdleShots);
        eng.PrebuildByCopy("EnemyShot" + std::to_string(k));
    }
    eng.RegisterTemplate("EnemyBom", [](GameObject& root) { BuildBom(root, false); });
    eng.ReuseInstances("EnemyBom", kIdleShots);
    eng.PrebuildByCopy("EnemyBom");
    for (int k = 0; k < HitEffectKinds(); ++k) {
        eng.RegisterTemplate("HitEff" + std::to_string(k), [k](GameObject& root) { BuildHitEff(root, k); });
        eng.ReuseInstances("HitEff" + std::to_string(k), kIdleShots / 2);
        eng.PrebuildByCopy("HitEff" + std::to_string(k));
    }
}

}  // namespace lanehop
