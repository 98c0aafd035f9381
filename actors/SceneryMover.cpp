/*
 * Moves, shows and removes scenery through small components that mostly work alone. The doors work
 * together: a manager's trigger calls Open, which sets the door's clock to 0, and Update then
 * hands that clock to MoveDoor, which places the door by DoorSlide::Offset until the slide is
 * over. Awake must store the closed position first, since each step is measured from it.
 */
#include "actors/SceneryMover.h"

#include <cmath>

#include "core/GlobalParam.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/Transform.h"

namespace lanehop {

void MazzlePos::DoHidePos() {
    if (GameObject* at = hidePos.get()) transform().SetLocalPosition(at->transform().localPosition);
}

void MazzlePos::Register(Operations& ops) {
    ops.Add("DoHidePos", &MazzlePos::DoHidePos);
}

void RadomParticles::Awake() {
    if (gos.empty()) return;
    if (GameObject* go = gos[std::size_t(Random::Range(0, int(gos.size())))].get()) go->SetActive(true);
}

void SelfDestruct::Start() {
    if (selfdestruct_in != 0) Destroy(gameObject(), selfdestruct_in);
}

void DestroySelf::OnDestroySelf() {
    gameObject().SetActive(false);
}

void DestroySelf::Register(Operations& ops) {
    ops.Add("OnDestroySelf", &DestroySelf::OnDestroySelf);
}

void Star::OnTriggerEnter(Collider& other) {
    // A star already marked destroyed is passed over, so a second contact cannot count it twice.
    if (!other.gameObject().CompareTag("Player") || gameObject().destroyed()) return;
    if (!collectedEffect.empty() && Engine::Get().HasTemplate(collectedEffect))
        if (GameObject* fx = Instantiate(collectedEffect, transform().position(), QuaternionEuler(-90, 0, 0)))
            Destroy(*fx, 3);
    collected += 1;
    Destroy(gameObject());
}

void RotateObject::Update() {
    transform().Rotate(Vector3(0, degreesPerSecond * Time::deltaTime, 0));
}

void MovingLoop::OnEnable() {
    // Update multiplies the offset by speed again, so the cosine's angle shifts by at most one
    // radian whatever the speed.
    offset = Random::Range(0.0f, 1.0f) / speed;
    if (Random::Range(0, 2) == 1) speed = -speed;
}

void MovingLoop::Update() {
    if (GlobalParam::nowStep == STEP::GAMECLEAR) return;
    // k runs from 0 to 1: with range 3, k 0 is x -3, k 0.5 is x 0 and k 1 is x 3.
    const float k = (std::cos((float(Time::time) + offset) * speed) + 1) / 2;
    Vector3 p = transform().position();
    p.x = -range + (2 * range) * k;
    transform().SetPosition(p);
}

void MoveTerrain::Update() {
    Transform* her = playerPos.get();
    if (!her) return;
    Vector3 p = transform().position();
    if (her->position().z - p.z > margin) {
        // With margin 50, a piece at z 0 jumps to 100 once she is beyond 50.
        p.z += 2 * margin;
        transform().SetPosition(p);
    }
}

float DoorSlide::Offset(float t) const {
    if (t < 0 || t >= Length()) return 0;
    // Without easing the door jumps open and shut, and the divisions by easeTime below are not
    // reached.
    if (easeTime <= 0) return t < waitTime ? translateValue : 0;
    if (t < easeTime) return translateValue * Evaluate(ease, t / easeTime);
    if (t < easeTime + waitTime) return translateValue;
    // With the default times, t 1.75 gives (1.75 - 0.5 - 1) / 0.5 = 0.5, halfway through the
    // closing ease.
    return translateValue * (1 - Evaluate(ease, (t - easeTime - waitTime) / easeTime));
}

namespace {

// One frame of a door: its place from its start, along its own axis.
void MoveDoor(Transform& t, const Vector3& start, const DoorSlide& slide, float& since) {
    if (since < 0) return;
    since += Time::deltaTime;
    t.SetLocalPosition(start + (t.localRotation * slide.axis) * slide.Offset(since));
    // Offset is 0 from Length() on, so the step just made has put the door exactly back at its
    // start.
    if (since >= slide.Length()) since = -1;
}

}  // namespace

void DoorHori::Awake() {
    start_ = transform().localPosition;
}

void DoorHori::Update() {
    MoveDoor(transform(), start_, slide, t_);
}

void DoorHori::Open() {
    // A door already in motion keeps its clock, so a second trigger neither restarts nor prolongs
    // the slide.
    if (t_ < 0) t_ = 0;
}

void DoorHori::Register(Operations& ops) {
    ops.Add("Open", &DoorHori::Open);
}

void DoorVert::Awake() {
    start_ = transform().localPosition;
}

void DoorVert::Update() {
    MoveDoor(transform(), start_, slide, t_);
}

void DoorVert::Open() {
    if (t_ < 0) t_ = 0;
}

void DoorVert::Register(Operations& ops) {
    ops.Add("Open", &DoorVert::Open);
}

void VertDoorManager::OnTriggerEnter(Collider&) {
    if (DoorVert* d = door1.get()) d->Open();
}

void HoriDoorManager::OnTriggerEnter(Collider&) {
    if (DoorHori* d = door1.get()) d->Open();
    if (DoorHori* d = door2.get()) d->Open();
}

}  // namespace lanehop
