// platform/Rigidbody.h — a body that moves its object in the physics step: velocity, gravity and
// forces for dynamic bodies; kinematic bodies follow their transform (or MovePosition).
#pragma once
#include "platform/Component.h"
#include "platform/Math.h"

namespace lanehop {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody final : public Component {
    LANEHOP_COMPONENT(Rigidbody)
public:
    Vector3 velocity{0, 0, 0};         // units per second
    Vector3 angularVelocity{0, 0, 0};  // radians per second, world axes
    float mass = 1;
    float drag = 0;  // share of speed lost per second
    bool useGravity = true;
    bool isKinematic = false;

    ~Rigidbody() override;

    // Applied in the next physics step.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    // Moves the body to p in the next physics step (swept like any motion).
    void MovePosition(const Vector3& p);
    Vector3 position() const;

    void OnEnable() override;
    void OnDisable() override;
    void Describe(Json& out) const override;

    // One step of motion; called by the physics step.
    void Integrate(float dt, const Vector3& gravity);

private:
    friend class PhysicsWorld;
    float SafeMass();
    Vector3 acceleration_{0, 0, 0};
    Vector3 velocityChange_{0, 0, 0};
    Vector3 moveTarget_{0, 0, 0};
    bool hasMoveTarget_ = false;
    bool warned_ = false;
    int slot_ = -1;  // index in the physics world's body list while enabled
};

}  // namespace lanehop
