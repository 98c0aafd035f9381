/*
 * Turns collider fields and the object's transform into world-space volumes, and answers box and
 * point queries on them. Each concrete class gives its volume as a ColliderShape through
 * WorldShape, with scale applied and sizes made positive; bounds and ContainsPoint then add
 * rotation and world position. Enabling, disabling, preparing and destroying a collider are passed
 * on to Physics. No shape is cached here, so a query works from the transform at the time of the
 * call.
 */
#include "platform/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Rigidbody.h"

namespace lanehop {

namespace {

// Smallest extent a volume may have; a zero-sized volume would make the collision queries degenerate.
constexpr float kMinExtent = 1e-4f;

float SafeExtent(float v) {
    // -2 becomes 2, while 0, NaN and infinity all become 0.0001.
    return std::isfinite(v) ? std::max(std::fabs(v), kMinExtent) : kMinExtent;
}
Vector3 Abs(const Vector3& v) {
    return glm::abs(v);
}
Json ToJson(const Vector3& v) {
    return Json::array({v.x, v.y, v.z});
}
std::uint64_t NextSerial() {
    static std::uint64_t next = 0;
    return ++next;
}
Vector3 Axis(int direction) {
    Vector3 a(0);
    a[std::clamp(direction, 0, 2)] = 1;
    return a;
}

}  // namespace

bool Bounds::Contains(const Vector3& p) const {
    Vector3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

Vector3 Bounds::ClosestPoint(const Vector3& p) const {
    return glm::clamp(p, min(), max());
}

bool Bounds::Intersects(const Bounds& o) const {
    Vector3 d = glm::abs(center - o.center);
    Vector3 r = extents + o.extents;
    return d.x <= r.x && d.y <= r.y && d.z <= r.z;
}

Collider::Collider() : serial_(NextSerial()) {}
// Draws no serial, so making a copy does not use up a place in the creation order; record_ stays
// null.
Collider::Collider(const Collider& o) : Component(o), center(o.center), isTrigger(o.isTrigger), serial_(0) {}
Collider& Collider::operator=(const Collider& o) {
    if (this == &o) return *this;
    Component::operator=(o);
    center = o.center;
    isTrigger = o.isTrigger;
    serial_ = NextSerial();
    return *this;
}
Collider::~Collider() {
    // The derived part is already destroyed at this point, so the pure virtual WorldShape must not
    // be called from here on.
    Physics::ColliderGone(*this);
}

void Collider::OnEnable() {
    Physics::ColliderEnabled(*this);
}
void Collider::OnDisable() {
    Physics::ColliderDisabled(*this);
}
void Collider::Prepare() {
    Physics::ColliderPrepared(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    Rigidbody* b = gameObject().GetComponentInParent<Rigidbody>();
    // The lookup is not repeated further up: when the body it finds is disabled, the collider
    // counts as having none.
    return b && b->enabled() ? b : nullptr;
}

ColliderShape Collider::WorldShape() const {
    return WorldShape(transform().lossyScale());
}
Vector3 Collider::worldCenter() const {
    return transform().TransformPoint(center);
}

Bounds Collider::bounds() const {
    ColliderShape s = WorldShape();
    Bounds b;
    b.center = worldCenter();
    Matrix4 r = glm::mat4_cast(transform().rotation());
    switch (s.kind) {
        case ColliderShape::Kind::Box:
            // The columns of r are the box's axes in the world; summing their absolute parts gives
            // the enclosing box. Half extents of 1 turned 45 degrees about y reach about 1.41 in x
            // and z.
            b.extents = Vector3(glm::abs(r[0]) * s.halfExtents.x + glm::abs(r[1]) * s.halfExtents.y +
                                glm::abs(r[2]) * s.halfExtents.z);
            break;
        case ColliderShape::Kind::Sphere:
            b.extents = Vector3(s.radius);
            break;
        case ColliderShape::Kind::Capsule: {
            Vector3 axis = Abs(Vector3(r * Vector4(Axis(s.direction), 0)));
            // Height 2 and radius 0.5 leave a core segment of 0.5 each way, so an upright capsule
            // reaches 1 in y and 0.5 sideways.
            b.extents = axis * (s.height * 0.5f - s.radius) + Vector3(s.radius);
            break;
        }
    }
    return b;
}

Vector3 Collider::ClosestPointOnBounds(const Vector3& point) const {
    return bounds().ClosestPoint(point);
}

bool Collider::ContainsPoint(const Vector3& point) const {
    ColliderShape s = WorldShape();
    // Only rotation and position are undone, because the shape's sizes already include the scale.
    Vector3 local = glm::inverse(transform().rotation()) * (point - worldCenter());
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            Vector3 d = glm::abs(local);
            return d.x <= s.halfExtents.x && d.y <= s.halfExtents.y && d.z <= s.halfExtents.z;
        }
        case ColliderShape::Kind::Sphere:
            return glm::length(local) <= s.radius;
        case ColliderShape::Kind::Capsule: {
            Vector3 axis = Axis(s.direction);
            float half = s.height * 0.5f - s.radius;
            // Nearest point of the core segment; WorldShape keeps the height at twice the radius
            // or more, so half is not negative and the clamp range is valid.
            float t = std::clamp(glm::dot(local, axis), -half, half);
            return glm::length(local - axis * t) <= s.radius;
        }
    }
    return false;
}

void Collider::Describe(Json& out) const {
    out["isTrigger"] = isTrigger;
    out["center"] = ToJson(center);
}

ColliderShape BoxCollider::WorldShape(const Vector3& scale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    Vector3 h = Abs(size * scale) * 0.5f;
    s.halfExtents = Vector3(SafeExtent(h.x), SafeExtent(h.y), SafeExtent(h.z));
    return s;
}

void BoxCollider::Describe(Json& out) const {
    Collider::Describe(out);
    out["size"] = ToJson(size);
}

ColliderShape SphereCollider::WorldShape(const Vector3& scale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    Vector3 a = Abs(scale);
    // A sphere stays round: radius 0.5 under scale (1, -3, 2) becomes 1.5.
    s.radius = SafeExtent(radius * std::max({a.x, a.y, a.z}));
    return s;
}

void SphereCollider::Describe(Json& out) const {
    Collider::Describe(out);
    out["radius"] = radius;
}

ColliderShape CapsuleCollider::WorldShape(const Vector3& scale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.direction = std::clamp(direction, 0, 2);
    Vector3 a = Abs(scale);
    int i = s.direction, j = (i + 1) % 3, k = (i + 2) % 3;
    // The two axes across the capsule set its radius. With direction 1, radius 0.5, height 2 and
    // scale (2, 3, 1), the radius becomes 1 and the height 6.
    s.radius = SafeExtent(radius * std::max(a[j], a[k]));
    s.height = std::max(SafeExtent(height * a[i]), 2 * s.radius);  // never shorter than its caps
    return s;
}

void CapsuleCollider::Describe(Json& out) const {
    Collider::Describe(out);
    out["radius"] = radius;
    out["height"] = height;
    out["direction"] = direction;
}

}  // namespace lanehop
