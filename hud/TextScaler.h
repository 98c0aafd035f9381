// hud/TextScaler.h — a world-space text (a label over an actor) that keeps one size on screen.
#pragma once
#include "platform/Component.h"
#include "platform/Math.h"

namespace lanehop {

class TextScaler final : public Component {
    LANEHOP_COMPONENT(TextScaler)
public:
    Vector3 baseScale{0.1f, 0.1f, 0.1f};
    Vector3 defaltScale{1, 1, 1};  // not used

    void Start() override;
    void LateUpdate() override;

    float GetDistance() const;
    // baseScale × distance; see DamageTextScaler::WorldScale.
    Vector3 WorldScale() const { return baseScale * GetDistance(); }

    static void Register(Operations& ops);
};

}  // namespace lanehop
