// platform/CameraShake.h — shakes a camera: an offset on its transform that decays to zero. The
// offset is put on after LateUpdate and taken off at the start of the next frame, so game code
// always sees (and moves) the camera's rest pose, and the rest pose comes back exactly.
#pragma once
#include "platform/Component.h"
#include "platform/Math.h"

namespace lanehop {

class CameraShake final : public Component {
    LANEHOP_COMPONENT(CameraShake)
public:
    bool useUnscaledTime = false;

    // Shakes every enabled camera (adding a CameraShake to those without one). strength: largest
    // offset in units; duration: seconds; decay: how fast it fades (0 none, 1 linear, 2 quadratic…).
    static void ShakeAll(float strength, float duration, float decay = 1);
    void Shake(float strength, float duration, float decay = 1);
    bool isShaking() const { return remaining_ > 0; }
    Vector3 offset() const { return applied_ ? offset_ : Vector3(0); }

    void OnEnable() override;
    void OnDisable() override;
    void Describe(Json& out) const override;

    // Adds the shake's two hooks to the engine's frame (idempotent).
    static void Install();

    // Frame hooks (called by the installed service).
    void TakeOff();
    void PutOn(float dt, float unscaledDt);

private:
    float strength_ = 0;
    float duration_ = 0;
    float decay_ = 1;
    float remaining_ = 0;
    float phase_ = 0;
    bool applied_ = false;
    int slot_ = -1;
    Vector3 offset_{0, 0, 0};
    Vector3 rest_{0, 0, 0};    // local position before the offset
    Vector3 shaken_{0, 0, 0};  // local position with it
};

}  // namespace lanehop
