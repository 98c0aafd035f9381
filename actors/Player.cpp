#include "actors/Player.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "actors/BattleLinks.h"
#include "actors/GameManager.h"
#include "actors/LevelGenerator.h"
#include "actors/Platform.h"
#include "actors/PlayerScript.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/SceneRendering.h"
#include "platform/Time.h"

namespace lanehop {

namespace {
using G = GlobalParam;

constexpr Vector2 kReference{750, 1334};

bool Lanes() {
    return G::controolStyle == 1;
}

// Calls an operation that a later part of the heroine may not have yet; false when nobody takes it.
bool CallIfTaken(Object* target, std::string_view op, const Json& args = NoArgs()) {
    auto* c = dynamic_cast<Component*>(target);
    if (!c || !c->Ops().Find(op)) {
        LogDebug("{}: nobody in this scene takes it", op);
        return false;
    }
    return CallOperationOn(target, op, args);
}
}  // namespace

SettingManerger* Player::Setting() {
    if (!setting) setting = SettingManerger::Find();
    return setting.get();
}

void Player::Awake() {
    Setting();
    StoredKey stored(Key::MoveSpeed);
    if (stored.Has()) {
        float v = stored.GetFloat();
        if (std::isfinite(v) && v > kMinTurnSpeed && v <= kMaxTurnSpeed)
            turnSpeed = v;
        else
            LogWarn("stored \"{}\" {} is outside ({}, {}]: drag sensitivity stays {}", stored.name(), v,
                    kMinTurnSpeed, kMaxTurnSpeed, turnSpeed);
    }
    if (GameObject* node = jumpingPart.get()) lastPos = node->transform().position();
}

void Player::Update() {
    if (G::nowStep == STEP::TYUTOREAL) return;
    float dt = Time::deltaTime;
    if (!Lanes()) DragInput();
    if (!canMove) return;
    Travel(dt);
    Hop(dt);
    if (!canMove) return;  // the victory took her off the rig on this landing
    if (GameObject* node = jumpingPart.get()) {
        Vector3 pos = node->transform().position();
        velocity = pos - lastPos;
        if (glm::length(velocity) > 1e-5f) node->transform().SetRotation(LookRotation(velocity));
        lastPos = pos;
    }
}

// ---------------------------------------------------------------- steering

bool Player::GroundPoint(Vector2 screen, Vector3& hit) const {
    Camera* cam = mainCamera ? mainCamera.get() : Camera::main();
    if (!cam) {
        // No camera to cast from: the screen's width spans the drag range.
        hit = Vector3((screen.x / kReference.x - 0.5f) * 2 * kDragLimit, 0, 0);
        return true;
    }
    Matrix4 inv = glm::inverse(cam->projectionMatrix(kReference.x / kReference.y) * cam->viewMatrix());
    Vector2 ndc = screen / kReference * 2.0f - Vector2(1, 1);
    Vector4 far = inv * Vector4(ndc.x, ndc.y, 1, 1);
    if (std::fabs(far.w) < 1e-12f) return false;
    Vector3 origin = cam->transform().position();
    Vector3 dir = Vector3(far) / far.w - origin;
    if (glm::length(dir) < 1e-6f) return false;
    RaycastHit rh;
    if (!Physics::Raycast(origin, glm::normalize(dir), rh, 100, groundLayer, QueryTriggerInteraction::Ignore))
        return false;
    hit = rh.point;
    return true;
}

void Player::DragInput() {
    GameObject* node = jumpingPart.get();
    Vector3 hit;
    if (Input::GetMouseButtonDown(0) && node && GroundPoint(Input::mousePosition(), hit)) {
        isTurning = true;
        playerOffset = node->transform().localPosition - hit;
        // Held against the scaled touch point, so the touch-down itself never moves her.
        playerOffset.x = node->transform().localPosition.x - hit.x * turnSpeed;
    }
    if (Input::GetMouseButtonUp(0) || !Input::GetMouseButton(0)) {
        isTurning = false;
    } else if (isTurning && GroundPoint(Input::mousePosition(), hit)) {
        turnAmount = Lerp(turnAmount, hit.x * turnSpeed + playerOffset.x, 0.2f);
    }
}

void Player::PlayerMove(int num) {
    if (!Lanes() || startJumpNum < 4) return;
    if (num < 0 ? nowJumpPos < 1 : nowJumpPos > 1) return;
    // The near-miss volume waits where she stood while the step lasts.
    SettingManerger* s = Setting();
    GameObject* node = jumpingPart.get();
    Vector3 her = s && s->playerControoler ? s->playerControoler->transform().position()
                  : node                   ? node->transform().position()
                                           : transform().position();
    G::casualMoveFlg = true;
    G::mikiriMoveVec = Vector2(her.x, her.y);
    nowJumpPos += num < 0 ? -1 : 1;
    CancelInvoke("OffMikiriMoveFlg");
    Invoke("OffMikiriMoveFlg", 0.15f);
}

void Player::OffMikiriMoveFlg() {
    G::casualMoveFlg = false;
}

// ---------------------------------------------------------------- travel and hops

void Player::Travel(float dt) {
    Vector3 pos = transform().localPosition;
    LevelGenerator* level = LevelGenerator::Instance();
    if (level && level->clock.IsPlaying()) {
        // While the music plays she is where the music is, so a hop lands on its beat whatever the
        // frames do; she never goes back, and a clock that went back is met again from here.
        MusicClock& clock = level->clock;
        double s = clock.Seconds();
        if (!synced_ || clock.generation() != syncGeneration_) {
            // Met from where the track started playing, not from the first frame that saw it.
            syncZ_ = pos.z;
            syncSeconds_ = clock.startedAt();
            syncGeneration_ = clock.generation();
            synced_ = true;
        } else if (s < syncSeconds_) {
            syncZ_ = pos.z;
            syncSeconds_ = s;
        }
        float z = syncZ_ + float(s - syncSeconds_) * speed;
        if (z > pos.z) pos.z = z;
    } else {
        // Between two passes of the song (or with no music) she keeps her pace.
        synced_ = false;
        pos.z += speed * GameManager::SpeedFactor() * dt;
    }
    transform().SetLocalPosition(pos);
}

float Player::Progress() const {
    GameObject* a = platformA.get();
    GameObject* b = platformB.get();
    if (!a || !b) return 0;
    float za = a->transform().position().z, zb = b->transform().position().z;
    float z = transform().position().z;
    // Within a millimetre is there: the unit's z and hers come from the beat by different roundings.
    if (zb - za < 1e-4f || z >= zb - 1e-3f) return 1;
    return Clamp01((z - za) / (zb - za));
}

void Player::Hop(float dt) {
    // Held at the hopping node's origin; set only when something moved it off, as it stays there
    // frame after frame.
    if (GameObject* model = playerObj.get(); model && !SameBits(model->transform().localPosition, Vector3(0)))
        model->transform().SetLocalPosition(Vector3(0, 0, 0));
    LevelGenerator* level = LevelGenerator::Instance();
    if (!platformA && level) platformA = level->GetSpecificPlatform(0);
    if (!platformB && level) platformB = level->GetSpecificPlatform(1);
    GameObject* node = jumpingPart.get();
    if (!node || !platformA || !platformB) return;

    float x;
    if (Lanes()) {
        GameObject* lane = jumpPos[std::size_t(std::clamp(nowJumpPos, 0, 2))].get();
        float target = lane ? lane->transform().localPosition.x : 0;
        x = MoveTowards(node->transform().localPosition.x, target, kLaneSpeed * dt);
    } else {
        x = std::clamp(turnAmount, -kDragLimit, kDragLimit);
    }
    // The node takes its new x before a landing reads where her feet are; on the frames with no
    // landing nothing reads it before the height below, so it is set once, with both.
    Vector3 at = node->transform().localPosition;
    at.x = x;
    bool placed = false;
    auto place = [&] {
        if (!placed) node->transform().SetLocalPosition(at);
        placed = true;
    };

    // A long frame or a jump of the music may carry her past several units: she lands on each in
    // turn, so every unit is met, laid and recycled once and her footing is tested where it lay.
    // The progress that ends the landings is the one the hop goes on with: nothing moved in between.
    float progress = 0;
    bool landed = false;
    for (int n = 0; n < kMaxLandingsPerFrame && canMove && platformA && platformB; ++n) {
        progress = Progress();
        landed = progress >= 1;
        if (!landed) break;
        place();
        CheckPlatform();
    }
    if (!canMove || !platformA || !platformB) {
        place();
        return;
    }

    d = glm::distance(platformA->transform().position(), platformB->transform().position());
    p = landed ? Progress() : progress;
    t = std::fabs(std::cos((p - 0.5f) * std::numbers::pi_v<float>));
    float h = std::clamp(Lerp(0, 1, t) * jumpHeigh * d * 0.1f, 0.0f, 10.0f);
    node->transform().SetLocalPosition(Vector3(x, h, 0));
}

void Player::CheckPlatform() {
    GameObject* b = platformB.get();
    LevelGenerator* level = LevelGenerator::Instance();
    SettingManerger* s = Setting();
    Vector3 unitPos = b->transform().position();

    if (b->name == "Start") {
        if (level) {
            level->PlayMusicFromBeat(1);
            // The song starts again on the beat of this unit, not of the frame that saw it.
            Transform* parent = transform().parent();
            syncZ_ = parent ? parent->InverseTransformPoint(unitPos).z : unitPos.z;
            syncSeconds_ = level->clock.startedAt();
            syncGeneration_ = level->clock.generation();
            synced_ = true;
        }
        platformHitCount = 0;
    }

    if (Animator* a = anime.get()) a->Play(jumpCount == 1 ? "Jump2" : "Jump");
    jumpCount = jumpCount == 1 ? 0 : 1;
    startJumpNum += 1;

    GameObject* node = jumpingPart.get();
    Vector3 herPos = s && s->playerControoler ? s->playerControoler->transform().position()
                     : node                   ? node->transform().position()
                                              : transform().position();
    // Her feet at the end of the hop, over the unit's line.
    Vector3 feet(node ? node->transform().position().x : 0, transform().position().y, unitPos.z);
    static std::vector<Collider*> under;  // kept: every hop asks
    bool found =
        Physics::OverlapSphere(feet, 0.1f, under, platformLayer, QueryTriggerInteraction::Ignore) > 0;
    airHikeFlg = !found;
    if (found) {
        if (ParticleSystem* fx = hitEffect.get()) {
            fx->transform().SetPosition(herPos);
            fx->Play();
        }
    } else if (!Lanes()) {
        G::comboCount = 0;
        BattleLinks::GameView(s, "HideCombo");
        if (ParticleSystem* fx = airhikeEff.get()) {
            fx->transform().SetPosition(herPos);
            fx->Play();
        }
        if (StoredKey(Key::TrainingTyutorealFlg, 10).GetInt() == 0 && G::nowStep == STEP::GAME)
            BattleLinks::Call(s ? s->tyutorealControoler.object() : nullptr, "CallShowText",
                              Json::array({10}));
        BattleLinks::SoundPlay(s, 44);
    }

    if (Platform* pf = b->GetComponent<Platform>()) pf->Hit(airHikeFlg);
    platformA = b;
    platformB = level ? level->GetNextPlatform() : nullptr;
    platformHitCount += 1;
}

void Player::ForgetPlatforms() {
    platformA = nullptr;
    platformB = nullptr;
}

// ---------------------------------------------------------------- start, stop, fall

void Player::StartMoving() {
    canMove = true;
    synced_ = false;
    // Back on the rig after a fall (a revive): the hopping node is carried again, not thrown.
    Rigidbody* rb = jumpingPartRB.get();
    GameObject* node = jumpingPart.get();
    if (rb && node && !rb->isKinematic) {
        rb->isKinematic = true;
        rb->useGravity = false;
        rb->velocity = Vector3(0, 0, 0);
        node->transform().SetLocalPosition(Vector3(node->transform().localPosition.x, 0, 0));
        node->transform().SetLocalRotation(QuaternionIdentity());
        lastPos = node->transform().position();
    }
}

void Player::StopMoving() {
    if (!canMove) return;
    canMove = false;
    if (Rigidbody* rb = jumpingPartRB.get()) {
        GameObject* node = jumpingPart.get();
        Vector3 facing = node ? node->transform().forward() : Vector3(0, 0, 1);
        rb->isKinematic = false;
        rb->useGravity = true;
        rb->velocity = facing * speed * GameManager::SpeedFactor();
    }
}

void Player::HoldStill() {
    canMove = false;
}

void Player::CallFeald() {
    GameManager* manager = GameManager::Instance();
    if (manager && manager->gameState == 1) return;  // she is already falling
    StopMoving();
    if (manager)
        manager->PlayerFailed();
    else
        G::RequestStep(STEP::GAMEOVER);
    SettingManerger* s = Setting();
    CallIfTaken(s ? s->playerControoler.object() : nullptr, "DoDead");
}

void Player::Register(Operations& ops) {
    ops.Add("StartMoving", &Player::StartMoving);
    ops.Add("StopMoving", &Player::StopMoving);
    ops.Add("CallFeald", &Player::CallFeald);
    ops.Add("PlayerMove", &Player::PlayerMove);
    ops.Add("OffMikiriMoveFlg", &Player::OffMikiriMoveFlg);
}

void Player::Describe(Json& out) const {
    out["canMove"] = canMove;
    out["nowJumpPos"] = nowJumpPos;
    out["platformHitCount"] = platformHitCount;
    out["startJumpNum"] = startJumpNum;
    out["turnAmount"] = turnAmount;
    out["airHikeFlg"] = airHikeFlg;
}

}  // namespace lanehop
