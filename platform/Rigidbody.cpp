/*
 * Gathers forces and a move target between physics steps and spends them in Integrate, which
 * updates velocity first and the transform after it. Continuous forces add up as acceleration and
 * are scaled by the step length; impulses add up as a velocity change and are not. Enabling,
 * disabling and destroying the body are reported to Physics.
 */
#include "platform/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace lanehop {

namespace {
Json ToJson(const Vector3& v) {
    return Json::array({v.x, v.y, v.z});
}
}  // namespace

Rigidbody::~Rigidbody() {
    Physics::BodyGone(*this);
}

void Rigidbody::OnEnable() {
    Physics::BodyEnabled(*this);
}
void Rigidbody::OnDisable() {
    Physics::BodyDisabled(*this);
}

float Rigidbody::SafeMass() {
    // An unusable mass is replaced by 1 for the division only; the public field keeps its value.
    if (std::isfinite(mass) && mass > 0) return mass;
    if (!warned_) {
        warned_ = true;
        LogWarn("Rigidbody on \"{}\": mass {} is not a positive number; using 1", gameObject().name, mass);
    }
    return 1;
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    // Checked before adding, because one NaN would spoil the whole sum gathered for the step.
    if (!Finite(force)) {
        LogWarn("Rigidbody on \"{}\": force is not a number; ignored", gameObject().name);
        return;
    }
    switch (mode) {
        case ForceMode::Force:
            // With mass 2 and a step of 0.02, a force of 10 adds 0.1 to the speed; the same 10 as
            // an impulse adds 5.
            acceleration_ += force / SafeMass();
            break;
        case ForceMode::Acceleration:
            acceleration_ += force;
            break;
        case ForceMode::Impulse:
            velocityChange_ += force / SafeMass();
            break;
        case ForceMode::VelocityChange:
            velocityChange_ += force;
            break;
    }
}

void Rigidbody::MovePosition(const Vector3& p) {
    if (!Finite(p)) {
        LogWarn("Rigidbody on \"{}\": MovePosition to a point that is not a number; ignored",
                gameObject().name);
        return;
    }
    // A later call before the step replaces this target.
    moveTarget_ = p;
    hasMoveTarget_ = true;
}

Vector3 Rigidbody::position() const {
    return transform().position();
}

void Rigidbody::Integrate(float dt, const Vector3& gravity) {
    Transform& t = transform();
    // Comes before the kinematic check, so both kinds of body honour the move.
    if (hasMoveTarget_) {
        t.SetPosition(moveTarget_);
        hasMoveTarget_ = false;
    }
    if (isKinematic) {
        // Dropped, so that forces gathered while kinematic don't burst out once the body turns
        // dynamic.
        acceleration_ = velocityChange_ = Vector3(0);
        return;
    }
    Vector3 a = acceleration_;
    if (useGravity) a += gravity;
    velocity += velocityChange_ + a * dt;
    acceleration_ = velocityChange_ = Vector3(0);
    // Drag 2 with a step of 0.02 keeps 0.96 of the velocity. The clamp stops a large drag from
    // reversing it.
    if (drag > 0) velocity *= std::max(0.0f, 1.0f - drag * dt);
    if (!Finite(velocity) || !Finite(angularVelocity)) {
        // A NaN velocity would carry the object off to nowhere; stop it instead.
        if (!warned_) LogWarn("Rigidbody on \"{}\": velocity is not a number; stopped", gameObject().name);
        warned_ = true;
        velocity = angularVelocity = Vector3(0);
        return;
    }
    if (velocity != Vector3(0)) t.SetPosition(t.position() + velocity * dt);
    float w = glm::length(angularVelocity);
    // The new turn multiplies from the left because the angular velocity is in world axes; w > 0
    // guards the division.
    if (w > 0) t.SetRotation(glm::angleAxis(w * dt, angularVelocity / w) * t.rotation());
}

void Rigidbody::Describe(Json& out) const {
    out["velocity"] = ToJson(velocity);
    out["isKinematic"] = isKinematic;
    out["useGravity"] = useGravity;
}

}  // namespace lanehop
