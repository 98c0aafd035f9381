// platform/Physics.h — collision layers, ray casts, sphere overlaps and the physics step.
//
// The step runs in each fixed step, after FixedUpdate: rigid bodies move, then every trigger pair
// that began in this step is reported once (OnTriggerEnter on the components of both objects).
// A pair is reported when at least one side is a trigger and at least one side has a rigid body.
// Two solid colliders neither report nor push each other apart: solids are blocking volumes for
// ray casts and overlaps, and the other side of a trigger pair.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace lanehop {

class Collider;
class Rigidbody;

// An axis-aligned box in world space.
struct Bounds {
    Vector3 center{0, 0, 0};
    Vector3 extents{0, 0, 0};  // half the size

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    bool Contains(const Vector3& p) const;
    Vector3 ClosestPoint(const Vector3& p) const;  // p itself when inside
    bool Intersects(const Bounds& other) const;
};

struct RaycastHit {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

class Physics {
public:
    static constexpr int kLayerCount = 32;
    static constexpr int AllLayers = -1;
    static constexpr int IgnoreRaycastLayer = 2;
    static constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static inline Vector3 gravity{0, -9.81f, 0};
    // Whether ray casts and overlaps see triggers when a query says UseGlobal.
    static inline bool queriesHitTriggers = true;
    // A body that moves further than this in one step was put there, not moved: it is not swept.
    static inline float maxSweepDistance = 8;
    // Spheres, capsules and boxes clearly touching or clearly apart (or a sphere's sweep clearly
    // missing) are answered by plain geometry instead of Bullet's GJK and sweeps; near the boundary
    // Bullet answers, so the answers are the same either way (off: Bullet alone, for comparison).
    static inline bool directContactAnswers = true;

    // Adds the physics step to the engine's frame (idempotent).
    static void Install();
    // Gravity, the collision matrix, layer names and query options back to their defaults (tests).
    static void ResetSettings();

    // The collision matrix: pairs of ignored layers report no trigger contacts.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    static void SetLayerName(int layer, std::string_view name);
    static int NameToLayer(std::string_view name);  // -1 when no layer has that name
    static std::string_view LayerToName(int layer);
    // A mask of the named layers; unknown names are reported and left out.
    static int GetMask(std::initializer_list<std::string_view> names);

    // The nearest collider the ray meets within maxDistance. A collider that holds the origin is not met.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders touching or inside the sphere, into out (cleared first); returns how many.
    static int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out,
                             int layerMask = AllLayers,
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // One physics step by hand; the installed service calls it in every fixed step.
    static void Simulate(float dt);
    // Colliders taking part (enabled, on active objects).
    static int ActiveColliderCount();
    // The world centre and rotation the step and the queries go by for a collider, as its
    // transforms stand now; false for one that takes no part or whose pose is not a number.
    static bool ColliderPose(const Collider& c, Vector3& center, Quaternion& rotation);
    // Whether two colliders taking part touch as their transforms stand now, by the test the step
    // makes of a pair (false for one that takes no part).
    static bool CollidersTouch(const Collider& a, const Collider& b);
    // Whether boxes are put in the sweep's units by the quick copy of Bullet's formula that works
    // the three axes side by side; it is unless it disagreed with Bullet's own on the values
    // checked at start, when a plain copy (or Bullet's function) is used instead (tests).
    static bool QuantisesSideBySide();

private:
    friend class Collider;
    friend class Rigidbody;
    static void ColliderEnabled(Collider& c);
    static void ColliderDisabled(Collider& c);
    static void ColliderGone(Collider& c);
    static void ColliderPrepared(Collider& c);
    static void BodyEnabled(Rigidbody& b);
    static void BodyDisabled(Rigidbody& b);
    static void BodyGone(Rigidbody& b);
};

}  // namespace lanehop
