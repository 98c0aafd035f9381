// platform/Collider.h — box, sphere and capsule colliders. A collider is a trigger or solid volume
// on its object's layer; it moves with its object and, when a Rigidbody sits on its object or a
// parent, belongs to that body.
#pragma once
#include <cstdint>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Physics.h"

namespace lanehop {

class Rigidbody;
struct ColliderRecord;

// A collider's volume in world units (the object's scale applied).
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vector3 halfExtents{0.5f, 0.5f, 0.5f};  // box
    float radius = 0.5f;                    // sphere, capsule
    float height = 2;                       // capsule, end to end
    int direction = 1;                      // capsule axis: 0 x, 1 y, 2 z
};

class Collider : public Component {
public:
    Vector3 center{0, 0, 0};  // in the object's local space
    bool isTrigger = false;

    Collider();
    ~Collider() override;

    // The rigid body this collider belongs to: on its own object or the nearest parent; null if none.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider as its transform stands now.
    Bounds bounds() const;
    Vector3 ClosestPointOnBounds(const Vector3& point) const;
    // Whether a world point lies inside the volume (surface included).
    bool ContainsPoint(const Vector3& point) const;

    // The volume at a given world scale. A negative size counts as its magnitude; a zero or NaN
    // size becomes a tiny volume.
    virtual ColliderShape WorldShape(const Vector3& lossyScale) const = 0;
    ColliderShape WorldShape() const;
    Vector3 worldCenter() const;

    void OnEnable() override;
    void OnDisable() override;
    void Prepare() override;  // takes its place in the world, not yet taking part
    void Describe(Json& out) const override;

    // Creation order, the tie-break that keeps contact reports in a fixed order.
    std::uint64_t serial() const { return serial_; }

protected:
    // A copy is a volume of its own, outside the world. Assigning one (an object put back to its
    // first state for reuse) takes the next place in creation order, as a new collider would, and
    // keeps the world's record of this one.
    Collider(const Collider& o);
    Collider& operator=(const Collider& o);

private:
    friend class PhysicsWorld;
    std::uint64_t serial_;
    ColliderRecord* record_ = nullptr;
};

class BoxCollider final : public Collider {
    LANEHOP_COMPONENT(BoxCollider)
public:
    Vector3 size{1, 1, 1};
    ColliderShape WorldShape(const Vector3& lossyScale) const override;
    void Describe(Json& out) const override;
};

class SphereCollider final : public Collider {
    LANEHOP_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;
    ColliderShape WorldShape(const Vector3& lossyScale) const override;
    void Describe(Json& out) const override;
};

class CapsuleCollider final : public Collider {
    LANEHOP_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;
    float height = 2;   // end to end, caps included
    int direction = 1;  // 0 x, 1 y, 2 z
    ColliderShape WorldShape(const Vector3& lossyScale) const override;
    void Describe(Json& out) const override;
};

}  // namespace lanehop
