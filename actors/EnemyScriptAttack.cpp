// The enemy's attack: claiming a shared attack slot, the attack state, the moment the attack lands
// (a melee effect, a projectile of one of the aiming kinds, the sweeping beam, a burst of minions),
// its end and the slot's return. Bosses run the pattern GetBossMove chose through the same moment.
#include <algorithm>
#include <cmath>
#include <string>

#include "actors/BattleLinks.h"
#include "actors/EnemyScript.h"
#include "actors/PlayerScript.h"
#include "actors/SohtObjScript.h"
#include "battle/FloorBuilder.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/tables/Tables.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LineRenderer.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"

namespace lanehop {

namespace {

void GiveUp(EnemyScript& e) {
    // No free slot, or the attack is over: run back home fast and try again from there.
    e.moveType = 4;
    // Move 4 draws its successor itself once it is within 1 unit of home, so arrival is what
    // should end it and its time is set very long.
    e.moveTime = 1000;
    // Tripled once per approach: moveType has just left 11 or 14, and the next move drawn by
    // GetMoveType takes its speed afresh from baseMoveSpeed.
    e.moveSpeed *= 3;
    e.DoMove();
}

// Stance 2 keeps the enemy moving through its attack, 1 stops it where it stands, and other values
// leave its motion as it was.
void SetStance(EnemyScript& e, int stance) {
    if (stance == 2) {
        e.SetMoveFlg(true);
    } else if (stance == 1) {
        e.SetMoveFlg(false);
        if (e.rigitBody) e.rigitBody->velocity = Vector3(0);
        e.moveVec = Vector3(0);
    }
}

constexpr float kLezerWidth = 0.8f;  // the beam's hit volume, across

}  // namespace

// The strings repeat, down to the spelling, the names given to Invoke in this file, so renaming
// one means changing both places. ShowAttackEff1 also builds "AttackEffOff0" and "AttackEffOff1"
// from its index, which a text search for the full name will not find.
void EnemyScript::RegisterAttack(Operations& ops) {
    ops.Add("ShowAttackEff1", &EnemyScript::ShowAttackEff1);
    ops.Add("InstanceShotObj", &EnemyScript::InstanceShotObj);
    ops.Add("STartLEzeCrutin", &EnemyScript::STartLEzeCrutin);
    ops.Add("ShowLeser", &EnemyScript::ShowLeser);
    ops.Add("DeadEnemyInstance", &EnemyScript::DeadEnemyInstance);
    ops.Add("AttackColOff", &EnemyScript::AttackColOff);
    ops.Add("AttackEffOff0", &EnemyScript::AttackEffOff0);
    ops.Add("AttackEffOff1", &EnemyScript::AttackEffOff1);
    ops.Add("EndShaut", &EnemyScript::EndShaut);
    ops.Add("OffMazzle", &EnemyScript::OffMazzle);
    ops.Add("LookPlayer", &EnemyScript::LookPlayer);
}

// DoMove calls this when a type 11 approach is close enough. The cap is tested first: with
// enemyAttackMaxNum at 3 and three slots taken, a type 11 enemy turns for home, while one on
// another move merely skips the attack. Once attackFlg1_ is up, later steps cannot start the
// attack again.
void EnemyScript::DoAttack() {
    if (GlobalParam::enemyAttackNum >= GlobalParam::enemyAttackMaxNum) {
        if (moveType == 11) GiveUp(*this);
        return;
    }
    if (attackFlg1_) return;
    SetStance(*this, Col(kEnemyAttackStance));
    Invoke("Off", OffTime + 1);  // ends the attack even if its animation never reaches the attack moment
    PlayState("Attack1");
    SetAttackFlg1(true);
    // The gap to her along the lane when the attack begins: enemy at z 12, heroine at z 4, gives
    // 8. SetMoveData zeroed it when the approach was drawn, and move 4 puts tmpDontMoveZpos back
    // on reaching home.
    if (moveType == 11) dontMoveZpos = transform().position().z - HeroinePos().z;
    ++GlobalParam::enemyAttackNum;
    BattleLinks::GameView(Setting(), "ShowAttackMark");
    // Marks this enemy as holding a slot; without it OffEnemyAttack gives nothing back.
    nowAttackFlg = true;
}

// The boss counterpart of DoAttack, for move 14. It shares the same slots, but with none free it
// always gives up, and its fallback end comes one second later than an ordinary enemy's.
void EnemyScript::DoBossAttack() {
    if (GlobalParam::enemyAttackNum >= GlobalParam::enemyAttackMaxNum) {
        GiveUp(*this);
        return;
    }
    if (attackFlg1_) return;
    SetStance(*this, Col(kEnemyAttackStance));
    Invoke("Off", OffTime + 2);
    // The pattern number picks the animation: bossAttackType 3 plays "Attack3".
    std::string state = "Attack" + std::to_string(bossAttackType);
    if (animeter) animeter->Play(state);
    SetAttackFlg1(true);
    dontMoveZpos = transform().position().z - HeroinePos().z;
    ++GlobalParam::enemyAttackNum;
    BattleLinks::GameView(Setting(), "ShowAttackMark");
    nowAttackFlg = true;
}

// The moment the attack lands; num says which blow or muzzle of the attack it is. It replaces the
// fallback Off with one counted from here, then acts by shotID. The cases that find nothing to do
// only break, so the new Off still ends the attack and returns the slot.
void EnemyScript::ShowAttackEff1(int num) {
    tmpAttackId = num;
    // Must come before the checks below: a fallback left pending would end the attack a second
    // time.
    CancelInvoke("Off");
    if (deadFlg || GlobalParam::nowStep == STEP::GAMEOVER) return;
    if (moveType != 11 && moveType != 14) {
        // Knocked out of its approach before the blow: the attack is called off, and the slot it
        // holds goes back as after any attack (the pending Off that would have freed it is gone).
        ResetStasu();
        Invoke("OffEnemyAttack", GlobalParam::attackNumREcoverTime);
        return;
    }
    Invoke("Off", OffTime);
    SettingManerger* s = Setting();
    const int sound = Col(kEnemyAttackSound);
    switch (shotID) {
        case kEnemyAttackMelee: {
            if (num < 0 || num >= int(attackEff.size()) || !attackEff[std::size_t(num)]) break;
            if (sound > 0) BattleLinks::SoundPlay(s, sound);
            GameObject& eff = *attackEff[std::size_t(num)];
            eff.SetActive(true);
            const std::string off = "AttackEffOff" + std::to_string(num);
            if (enemyID == 18) {
                // The heavy's slam hurts only at its start; the dust lingers.
                if (attackEff[0])
                    if (auto* c = attackEff[0]->GetComponent<Collider>()) c->SetEnabled(true);
                Invoke("AttackColOff", 0.2f);
                Invoke(off, 0.6f);
            } else if (enemyID == 35 && num == 1) {
                Invoke(off, 1.5f);
            } else {
                Invoke(off, 0.3f);
            }
            break;
        }
        case 3:
        case 4:
        case 5:
            InstanceShotObj();
            break;
        case kEnemyAttackMinions:
            // Tested once for the whole burst, not for each minion: an ordinary enemy that starts
            // with 11 on the field still calls all of its deadInstanceEnemyNum.
            if (GlobalParam::enemyNum <= 11) {
                if (sound > 0) BattleLinks::SoundPlay(s, sound);
                instanceDeadEnemyCount = 0;
                DeadEnemyInstance();
            }
            break;
        case kEnemyAttackLaser: {
            PlayerScript* her = Heroine();
            // Her position is frozen here. Beam patterns 1 and 6 aim at this point and pattern 4
            // at lezerHitPos, so she can step aside before the beam starts.
            tmpVec = HeroinePos();
            lezerHitPos = her && her->shiarPos ? her->shiarPos->transform().position() : tmpVec;
            // Carries the beam's end 15 percent of the gap past her: enemy at z 24, heroine at z
            // 4, gives 20 * 1.15 = 23, so the end lies at z 1, which is 3 behind her.
            lerzerMargin = (transform().position().z - tmpVec.z) * 1.15f;
            Invoke("STartLEzeCrutin", lerzerType == 6 ? 0.15f : 0.3f);
            break;
        }
        default:
            InstanceShotObj();
            // These two fire in quick succession, so shautFlg holds the sound back while it is set
            // and EndShaut is called 1.5 seconds after the sound starts.
            if ((enemyID == 25 || enemyID == 26) && !shautFlg) {
                shautFlg = true;
                Invoke("EndShaut", 1.5f);
                if (sound > 0) BattleLinks::SoundPlay(s, sound);
            }
            break;
    }
}

// Builds one projectile: chooses the template, works out start, turn and aim from shotID, then
// hands over speed, damage and target. A missing template or a kind without a projectile is logged
// and nothing is fired; the attack itself still ends through Off.
void EnemyScript::InstanceShotObj() {
    std::string name = shotObjNum == 1 ? ShotObj2 : shotObjNum == 2 ? ShotObj3 : ShotObj;
    // For kinds 2 and 10 the second attack moment (index 1) overrides the choice made by
    // shotObjNum, provided a second template is named.
    if ((shotID == 2 || shotID == 10) && tmpAttackId == 1 && !ShotObj2.empty()) name = ShotObj2;
    if (name.empty() || !Engine::Get().HasTemplate(name)) {
        LogWarn("enemy {}: no shot template \"{}\"", gameObject().name, name);
        return;
    }
    PlayerScript* herScript = Heroine();
    GameObject* her = herScript ? &herScript->gameObject() : nullptr;
    const Vector3 h = HeroinePos();
    // The table holds hundredths: 150 puts the muzzle 1.5 above the enemy's position. The aim
    // offset below is in whole units along the lane.
    const float muzzle = float(Col(kEnemyMuzzleHeight)) / 100.0f;
    const float aimZ = h.z + float(Col(kEnemyAimOffset));
    const Vector3 m = transform().position() + Vector3(0, muzzle, 0);
    const Quaternion own = transform().rotation();

    Vector3 at = m;
    Quaternion rot = own;
    bool look = false;
    Vector3 target(0);
    switch (shotID) {
        case 1:
        case 4:
            rot = QuaternionEuler(0, 180, 0);
            break;
        case 2:
            look = true;
            target = Vector3(h.x, h.y + 2, aimZ);
            break;
        case 3:
        case 7:
            break;
        case 5:
            // Starts 2.5 units nearer to her, since enemies advance towards lower z.
            at.z -= 2.5f;
            break;
        case 9:
            look = true;
            // Aims at a random point around her, up to 10.5 to the side and 2.5 up or down, so a
            // volley spreads. Kind 12 does the same in a narrower box.
            target = Vector3(h.x + Random::Range(-10.5f, 10.5f), h.y + Random::Range(-2.5f, 2.5f), aimZ);
            break;
        case 10:
            look = true;
            target = Vector3(h.x, h.y + muzzle, aimZ);
            break;
        case 11:
            // Here the start is scattered, not the aim; the shot keeps the enemy's own turn and
            // homes in on her.
            at += Vector3(Random::Range(-3.5f, 3.5f), Random::Range(-3.5f, 3.5f), 0);
            break;
        case 12:
            look = true;
            target = Vector3(h.x + Random::Range(-6.5f, 6.5f), h.y + Random::Range(-1.5f, 1.5f), aimZ);
            break;
        default:
            LogWarn("enemy {}: attack kind {} fires no projectile", gameObject().name, shotID);
            return;
    }
    GameObject* go = Instantiate(name, at, rot);
    if (!go) return;
    // LookAt needs a direction, so a target that coincides with the start leaves the turn as it
    // was.
    if (look && glm::length(target - at) > 1e-4f) go->transform().LookAt(target);
    if (fireNum >= 0 && fireNum < int(mazzleFlash.size()) && mazzleFlash[std::size_t(fireNum)])
        mazzleFlash[std::size_t(fireNum)]->SetActive(true);
    SohtObjScript* shot = go->GetComponent<SohtObjScript>();
    if (!shot) return;
    shot->speed = shotSpeed;
    // attackBairitu is a share added on top, with the fraction dropped: ATK 40 and 0.25 give 40 +
    // 10 = 50.
    shot->ATK = std::int32_t(ATK + std::int32_t(attackBairitu * float(ATK)));
    shot->setting = setting;
    shot->enemyScript = this;
    shot->destroyTime = float(Col(kEnemyShotLife)) / 100.0f;
    // Each shot is given the target, which is null without a heroine, but HormingFlg is set just
    // for kinds 7 and 11.
    shot->hormingTarget = her;
    shot->HormingFlg = shotID == 7 || shotID == 11;
}

// Runs a short delay after the attack moment, when ShowAttackEff1 has stored the aim point and
// margin. Except for pattern 5, which tosses for it, the side follows the enemy's x: right of 0
// the swing begins on the right, otherwise on the left.
void EnemyScript::STartLEzeCrutin() {
    // The sweep's side is fixed before the first tick draws the beam.
    if (lerzerType == 5)
        attackSideFlg = Random::Range(0, 2) != 0;
    else
        attackSideFlg = !(transform().position().x > 0);
    StopLerzer();  // a second attack moment restarts the beam, never runs two
    lerzerRoutine_ = StartCoroutine(ShotLerzer());
    // The swinging patterns show their origin 0.1 seconds late, giving the routine time to place
    // the line first.
    if (lerzerType == 2 || lerzerType == 3 || lerzerType == 5)
        Invoke("ShowLeser", 0.1f);
    else
        ShowLeser();
}

void EnemyScript::ShowLeser() {
    if (lezerPoint && !lezerPoint->activeSelf()) lezerPoint->SetActive(true);
}

// Gives the beam's end point for one tick and moves the sweep on as it does so: patterns 2, 3 and
// 5 advance lerzaerTime, and 3 and 5 also rewrite tmpVec. Call it once per tick, because an extra
// call would speed up the sweep.
Vector3 EnemyScript::LezerEnd() {
    const Vector3 p = transform().position();
    const Vector3 lp = lezerPoint ? lezerPoint->transform().position() : p;
    const Vector3 her = HeroinePos();
    const float z0 = p.z - lerzerMargin;
    const float h = float(Col(kEnemyMuzzleHeight)) / 100.0f;
    const float y = p.y;
    const float s = attackSideFlg ? -1.0f : 1.0f;
    // Below the lane the beam lies flat at 1; above it, it dips the more the higher the enemy flies.
    auto Level = [&](float x) {
        // With h 1.5 and y 10 the end height is 1.5 - 10 * (0.3 - 0.1) = -0.5. The dip is deepest,
        // 2.25, at y 15 and shrinks again above that.
        return y < 0 ? Vector3(x, 1, z0) : Vector3(x, h - y * (0.3f - y / 100), z0);
    };
    float& t = lerzaerTime;
    switch (lerzerType) {
        case 0:
            return Level(lp.x);
        case 1:
            return Vector3(tmpVec.x, tmpVec.y, tmpVec.z - 5);
        case 2:
            t += 0.07f;
            return Level(lp.x + std::cos(t) * 20 * s);
        case 3: {
            t += 0.1f;
            const float yy = std::cos(t) * 30 + 1;
            // For about nine ticks the sweep follows her x, then the last tmpVec holds it still so
            // she can get clear. The end drops from near 31 and, around t 1.57, crosses the held x
            // at height 1.
            if (t < 1) {
                tmpVec = Vector3(her.x, yy, z0);
                return Vector3(her.x + std::cos(t) * 20 * s, yy, z0);
            }
            return Vector3(tmpVec.x + std::cos(t) * 20 * s, yy, z0);
        }
        case 4: {
            // lerzerMargin already contains 1.15, so a gap of 20 becomes 23 and then 26.45: this
            // beam ends 6.45 behind her.
            const float z = p.z - 1.15f * lerzerMargin;
            if (y < 0) return Vector3(lezerHitPos.x, lezerHitPos.y, z);
            const float Y = lezerHitPos.y;
            return Vector3(lezerHitPos.x, -Y * (0.3f - Y / 100), z);
        }
        case 5: {
            t += 0.1f;
            const float yy = std::cos(t) * 50 + 1;
            // The same sweep as pattern 3, but higher and wider, centred 2 to the left of her and
            // following her longer, for about thirteen ticks.
            if (t < 1.4f) {
                tmpVec = Vector3(her.x - 2, yy, z0);
                return Vector3(her.x - 2 + std::cos(t) * 40 * s, yy, z0);
            }
            return Vector3(tmpVec.x + std::cos(t) * 40 * s, yy, z0);
        }
        case 6:
            return Vector3(tmpVec.x, tmpVec.y, tmpVec.z - 15);
        default:
            LogWarn("enemy {}: no beam pattern {}; pattern 0 used", gameObject().name, lerzerType);
            return Level(lp.x);
    }
}

// Redraws the beam every 0.05 seconds until the enemy dies or StopLerzer ends it; the loop has no
// other way out. Line and hit volume are both set from the same two points, so what is seen is
// what hurts.
Routine EnemyScript::ShotLerzer() {
    for (;;) {
        if (deadFlg) {
            // A falling enemy stops firing.
            if (lezerPoint) lezerPoint->SetActive(false);
            // Cleared before finishing, so StopLerzer does not try to stop a routine that has
            // already ended.
            lerzerRoutine_ = {};
            co_return;
        }
        const Vector3 e = LezerEnd();
        const Vector3 o = lezerPoint ? lezerPoint->transform().position() : transform().position();
        if (lerzer) {
            lerzer->SetPosition(0, o);
            lerzer->SetPosition(1, e);
        }
        const float len = glm::length(e - o);
        // Turning the origin along the beam is what lets the box below be described by length
        // alone: a beam of 20 gets depth 20 and centre 10 ahead.
        if (lezerPoint && len > 1e-4f) lezerPoint->transform().LookAt(e);
        if (lezerHitCol) {
            // Along the origin's forward, from the origin to the end point.
            lezerHitCol->size = Vector3(kLezerWidth, kLezerWidth, std::max(len, 0.01f));
            lezerHitCol->center = Vector3(0, 0, len / 2);
        }
        co_await WaitForSeconds(0.05f);
    }
}

void EnemyScript::StopLerzer() {
    if (lerzerRoutine_) StopCoroutine(lerzerRoutine_);
    lerzerRoutine_ = {};
}

// Ends the harm but not the picture: the effect stays visible until AttackEffOff0.
void EnemyScript::AttackColOff() {
    if (!attackEff.empty() && attackEff[0])
        if (auto* c = attackEff[0]->GetComponent<Collider>()) c->SetEnabled(false);
}

void EnemyScript::HideAttackEff(int num) {
    if (num >= 0 && num < int(attackEff.size()) && attackEff[std::size_t(num)])
        attackEff[std::size_t(num)]->SetActive(false);
}

void EnemyScript::OffMazzle() {
    if (fireNum >= 0 && fireNum < int(mazzleFlash.size()) && mazzleFlash[std::size_t(fireNum)])
        mazzleFlash[std::size_t(fireNum)]->SetActive(false);
}

void EnemyScript::LookPlayer() {
    if (!deadFlg) Face(HeroinePos());
}

// Ends the attack, whether it landed or the fallback fired. The flag must drop before GiveUp: an
// enemy already at home draws its next move inside that call, and SetMoveData stops short of
// setting the move up while attackFlg1_ is set.
void EnemyScript::Off() {
    SetAttackFlg1(false);
    HideAttackEff(0);
    if (moveType == 11 || moveType == 14) GiveUp(*this);
    if (shotID == kEnemyAttackLaser) {
        // A beam still waiting to start would otherwise appear after its attack had ended.
        CancelInvoke("STartLEzeCrutin");
        CancelInvoke("ShowLeser");
        StopLerzer();
        if (lezerPoint) lezerPoint->SetActive(false);
        // The next sweep has to begin from the top of its cosine again.
        lerzaerTime = 0;
    }
    // The slot stays taken for a recovery time after the attack, which spaces out the attacks of
    // the whole group.
    Invoke("OffEnemyAttack", GlobalParam::attackNumREcoverTime);
}

// Called from the timer in Off, at death and at the dead line. The flag makes a repeated call do
// nothing, so the shared count is not lowered twice for one slot.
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
    // A boss has no brood of its own: it calls its battle's minions, drawn as the battle's minion
    // timer draws them, as many as one call of that timer brings, and never past the battle's cap
    // (the boss counts). It does not burst at death, so the cap holds then too.
    const int boss = bossFlg ? GlobalParam::bossBattleID : -1;
    if (bossFlg && (boss < 0 || boss >= EnemyData::BossDatas.rows())) co_return;
    const int count = bossFlg ? EnemyData::BossDatas(boss, kBossMinionAttempts) : deadInstanceEnemyNum;
    const int cap = bossFlg ? EnemyData::BossDatas(boss, kBossMaxMinions) : 0;
    std::string name = FloorBuilder::EnemyTemplate(deadInstanceEnemyID);
    if (!bossFlg && !Engine::Get().HasTemplate(name)) {
        LogWarn("enemy {}: no minion template {}", gameObject().name, name);
        co_return;
    }
    while (instanceDeadEnemyCount < count) {
        if (bossFlg) {
            // Checked anew before each minion, since the count and the step can change during the
            // waits. At a cap of 6 with 6 present, the call ends even if attempts remain.
            if (GlobalParam::enemyNum >= cap || GlobalParam::nowStep != STEP::GAME) co_return;
            const int minion = FloorBuilder::PickMinion(boss, Random::Range(0, 100));
            name = FloorBuilder::EnemyTemplate(minion);
            if (minion < 0 || !Engine::Get().HasTemplate(name)) {
                LogWarn("boss {}: no minion template {}", boss, name);
                co_return;
            }
        }
        // The position is read each time: a dying summoner still falls while its minions appear.
        Vector3 p = transform().position();
        p += Vector3(Random::Range(-5.0f, 5.0f),
                     Random::Range(-5.0f, 5.0f) + float(Col(kEnemyMuzzleHeight)) / 100.0f, 0);
        if (GameObject* m = Instantiate(name, p, QuaternionEuler(0, 180, 0)))
            if (auto* e = m->GetComponent<EnemyScript>()) e->setting = setting;
        // Counts attempts, not successes, so an Instantiate that yields nothing cannot keep the
        // loop running.
        ++instanceDeadEnemyCount;
        if (instanceDeadEnemyCount < count) co_await WaitForSeconds(0.025f);
    }
}

}  // namespace lanehop
