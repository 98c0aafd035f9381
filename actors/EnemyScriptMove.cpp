// The enemy's move patterns: the choice from the move table and one step of each of the fourteen types.
#include <cmath>

#include "actors/EnemyScript.h"
#include "core/tables/Tables.h"
#include "platform/Animator.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"
#include "platform/Time.h"

namespace lanehop {

// Draws the next move by weight. With chances 30, 50 and 20, a roll of 45 passes the first sum,
// 30, and falls under the second, 80, so the second entry wins. If the chances add up to less than
// 100, a roll beyond the total keeps the current move.
void EnemyScript::GetMoveType() {
    moveAddTime = 0;
    const IntTable& m = EnemyData::EnemyMoveDatas;
    if (!m.InRange(moveID, 0)) return;  // no such row: the current move goes on
    int r = Random::Range(0, 100);
    int sum = 0;
    for (int e = 0; e < kMoveEntryCount; ++e) {
        int type = m(moveID, MoveCol(e, kMoveType));
        if (type == -1) continue;
        sum += m(moveID, MoveCol(e, kMoveChance));
        if (r < sum) {
            moveType = type;
            // The speed is a percentage of the base and the duration is in hundredths: base 4 at
            // 150 gives 6, and 250 gives 2.5.
            moveSpeed = baseMoveSpeed * float(m(moveID, MoveCol(e, kMoveSpeedPar))) / 100.0f;
            moveTime = float(m(moveID, MoveCol(e, kMoveDuration))) / 100.0f;
            return;
        }
    }
}

void EnemyScript::SetMoveData() {
    SetMoveData(HeroinePos());
}

// Draws a move and prepares what its steps need. Values such as randZPos and sideMoveSpeed are
// fixed here once per move, so DoMove can run every step without the path jittering.
void EnemyScript::SetMoveData(const Vector3& her) {
    if (moveType == 11 || moveType == 14) {
        // An attack approach ends in the attack, never in a new draw.
        DoMove(her);
        return;
    }
    GetMoveType();
    SetVelocity(Vector3(0));
    // Going home is allowed even in the middle of an attack; the other moves wait behind the check
    // below.
    if (moveType == 4) {
        SetMoveFlg(true);
        return;
    }
    if (attackFlg1_) return;
    switch (moveType) {
        case 1:
        case 3:
        case 12:
            SetMoveFlg(true);
            break;
        case 2:
            SetMoveFlg(true);
            if (Random::Range(0, 2) == 1) moveSpeed = -moveSpeed;
            break;
        case 5:
        case 8:
        case 9:
        case 10:
            // Shifts the phase of the swing at random, so enemies on the same move do not sway in
            // step.
            sin += Random::Range(-100.0f, 100.0f);
            SetMoveFlg(true);
            break;
        case 6:
            SetMoveFlg(true);
            if (enemyID != 27) randZPos = Random::Range(-1.5f, 6.5f);
            break;
        case 7:
            SetMoveFlg(true);
            sideMoveSpeed = 2.5f * moveSpeed;
            randZPos = Random::Range(-1.5f, 6.5f);
            if (Random::Range(0, 2) == 1) sideMoveSpeed = -sideMoveSpeed;
            break;
        case 11:
            dontMoveZpos = 0;
            SetMoveFlg(true);
            break;
        case 14:
            dontMoveZpos = 0;
            // Chosen at the start of the approach, so the pattern is known by the time
            // DoBossAttack needs it.
            GetBossMove();
            SetMoveFlg(true);
            break;
        default:  // 13 keeps the flag as it is
            break;
    }
}

void EnemyScript::Face(const Vector3& target) {
    Face(target, transform().position());
}

// Skips the turn when both points practically coincide, as there is then no direction to look in.
void EnemyScript::Face(const Vector3& target, const Vector3& from) {
    Vector3 d = target - from;
    if (glm::dot(d, d) > 1e-8f) transform().LookAt(target);
}

void EnemyScript::FaceForward() {
    // Most moves turn her way every step: the turn is worked out once.
    static const Quaternion kTowardsHer = QuaternionEuler(0, 180, 0);
    TurnTo(kTowardsHer);
}

void EnemyScript::TurnTo(const Quaternion& q) {
    Transform& t = transform();
    // Without a parent the local turn is the world turn, so an equal one needs no write; under a
    // parent it is always set.
    if (!t.parent() && SameBits(t.localRotation, q)) return;
    t.SetRotation(q);
}

// Moves in a straight line without overshooting: with 0.3 left and a step of 0.5 it lands exactly
// on the target. It sets the position directly, whereas the other moves work through velocity.
void EnemyScript::StepTowards(const Vector3& target, const Vector3& p, float dt) {
    Vector3 d = target - p;
    float len = glm::length(d);
    float step = moveSpeed * dt;
    moveVec = target;
    transform().SetPosition(len <= step || len <= 0 ? target : p + d / len * step);
}

void EnemyScript::DoMove() {
    DoMove(HeroinePos());
}

// Performs one step of the current move. Moves 4, 11 and 14 can also hand over from here: 4 draws
// a new move on reaching home, and the approaches start their attack.
void EnemyScript::DoMove(const Vector3& her) {
    if (!moveFlg_) SetMoveFlg(true);
    const float dt = Time::deltaTime;
    const Vector3 p = transform().position();
    // Used by the weaving moves 5, 8, 9 and 10: with noFowrdFlg set they keep swaying but stop
    // coming closer.
    const float advance = noFowrdFlg ? 0.0f : -moveSpeed;
    switch (moveType) {
        case 1:
            FaceForward();
            if (noFowrdFlg) {
                SetMoveFlg(false);
                return;
            }
            SetVelocity(Vector3(0, 0, -moveSpeed));
            break;
        case 2:
            SetVelocity(Vector3(moveSpeed, 0, 0));
            break;
        case 3:
            Face(her, p);
            StepTowards(Vector3(her.x, p.y, p.z), p, dt);
            break;
        case 4: {
            // Home keeps its own x and y but travels with her along the lane: with her at z 30 and
            // tmpDontMoveZpos 15 it lies at z 45.
            Vector3 home(defoltVec.x, defoltVec.y, her.z + tmpDontMoveZpos);
            if (glm::length(home - p) > 1) {
                Face(her, p);
                StepTowards(home, p, dt);
            } else {
                dontMoveZpos = tmpDontMoveZpos;
                SetMoveData(her);
            }
            break;
        }
        case 5:
            sin += dt;
            FaceForward();
            SetVelocity(Vector3(std::cos(sin) * moveSpeed, 0, advance));
            break;
        case 6:
            FaceForward();
            // Comes forward to a line of its own, then bobs there: a randZPos of 2 puts the line
            // at z 17.
            if (p.z > randZPos + 15) {
                SetVelocity(Vector3(0, 0, -moveSpeed));
            } else {
                sin += dt;
                SetVelocity(Vector3(0, 0, 2.5f * std::cos(sin)));
            }
            break;
        case 7:
            if (p.z > randZPos + 15) {
                FaceForward();
                SetVelocity(Vector3(0, 0, -moveSpeed));
            } else if (!suiheiidouFlg) {
                PlayState("Jump");
                SetVelocity(Vector3(sideMoveSpeed, 0, 0));
                Invoke("OnsuiheiidouFlg", 0.3f + Random::Range(-0.1f, 0.1f));
            } else {
                FaceForward();
                // After the sideways jump it charges at four times its speed.
                SetVelocity(Vector3(0, 0, -4 * moveSpeed));
            }
            break;
        case 8:
            sin += dt * Random::Range(-5.5f, 8.75f);
            FaceForward();
            SetVelocity(Vector3(1.5f * std::cos(sin) * moveSpeed, 0, advance));
            break;
        case 9:
            sin += dt;
            FaceForward();
            SetVelocity(Vector3(0, std::cos(sin) * moveSpeed, advance));
            break;
        case 10:
            sin += 2 * dt;
            // The vertical swing runs at twice the rate of the sideways one, which traces a figure
            // of eight.
            SetVelocity(Vector3(2 * std::cos(sin / 2) * moveSpeed, 2 * std::cos(sin) * moveSpeed, advance));
            break;
        case 11:
        case 14:
            // The chase also ends once the enemy is less than 1 unit ahead of her along the lane,
            // so one that is level with her or past her attacks from where it is.
            if (glm::length(her - p) > AttackDistance && p.z > her.z + 1) {
                Face(her, p);
                StepTowards(her, p, dt);
            } else if (!attackFlg1_) {
                if (moveType == 11)
                    DoAttack();
                else
                    DoBossAttack();
            }
            break;
        case 12:
            SetVelocity(Vector3(0, 0, moveSpeed));
            break;
        case 13:
            Face(her, p);
            StepTowards(Vector3(her.x, her.y, p.z), p, dt);
            break;
        default:
            break;
    }
}

}  // namespace lanehop
