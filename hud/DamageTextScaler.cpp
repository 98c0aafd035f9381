/*
 * Start derives baseScale from the object's own scale, Update changes the body's speed, and
 * LateUpdate places the widget once the frame's movement is done.
 */
#include "hud/DamageTextScaler.h"

#include "hud/WorldWidget.h"
#include "platform/GameObject.h"
#include "platform/Rigidbody.h"

namespace lanehop {

void DamageTextScaler::Start() {
    // An object of scale 1 gets 0.1, so WorldScale returns 1 at distance 10.
    baseScale = transform().localScale / 10.0f;
}

void DamageTextScaler::Update() {
    if (Rigidbody* body = rb.get()) body->velocity += Vector3(0, addVelocityY, 0);
}

void DamageTextScaler::LateUpdate() {
    Follow();
}

void DamageTextScaler::Follow() {
    FollowWorldPoint(gameObject());
}

float DamageTextScaler::GetDistance() const {
    float d = DistanceToMainCamera(gameObject().transform().position());
    return d < 0 ? 0 : d;
}

void DamageTextScaler::Register(Operations& ops) {
    ops.Add("GetDistance", &DamageTextScaler::GetDistance);
}

}  // namespace lanehop
