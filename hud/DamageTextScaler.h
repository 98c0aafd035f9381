// hud/DamageTextScaler.h — a pooled damage number that stands over its world point and keeps one
// size on screen at any distance from the camera; its vertical speed changes every frame.
#pragma once
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class Rigidbody;

class DamageTextScaler final : public Component {
    LANEHOP_COMPONENT(DamageTextScaler)
public:
    Vector3 baseScale{0.1f, 0.1f, 0.1f};
    Vector3 defaltScale{1, 1, 1};  // not used
    Ref<Rigidbody> rb;
    float addVelocityY = 0;  // added to the vertical speed every frame; negative falls back

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // Distance from the number to the main camera (0 with no camera).
    float GetDistance() const;
    // Its size in the world: baseScale × distance. The widget itself is drawn over the projected
    // point, where perspective divides that distance out again, so its on-screen size is constant.
    Vector3 WorldScale() const { return baseScale * GetDistance(); }
    // Moves the widget over its world point now (when it has just been placed).
    void Follow();

    static void Register(Operations& ops);
};

}  // namespace lanehop
