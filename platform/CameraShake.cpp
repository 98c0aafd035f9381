/*
 * Moves camera transforms by a fading noise offset, through one engine service that walks the list
 * of enabled CameraShake components. Shake only sets the numbers; PutOn applies an offset after
 * LateUpdate, and TakeOff removes it at the next SampleInput. The applied_ flag ties the two
 * together, so an offset is not removed twice or stacked on an earlier one. Install has to run for
 * the hooks to be called.
 */
#include "platform/CameraShake.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/SceneRendering.h"

namespace lanehop {

namespace {

std::vector<Camera*>& CameraScratch() {
    static auto* v = new std::vector<Camera*>();
    return *v;
}

std::vector<CameraShake*>& Shakes() {
    static auto* v = new std::vector<CameraShake*>();
    return *v;
}

// Smooth noise in -1..1: a sum of incommensurate sines, so no random draws are taken from the game.
float Wave(float t, float seed) {
    // The weights 0.5, 0.3 and 0.2 add up to 1, which bounds the sum.
    return 0.5f * std::sin(t * 37.1f + seed) + 0.3f * std::sin(t * 59.3f + seed * 2.1f) +
           0.2f * std::sin(t * 83.7f + seed * 3.7f);
}

class ShakeService final : public EngineService {
public:
    void SampleInput() override {
        Each([](CameraShake& s) { s.TakeOff(); });
    }
    void AfterLateUpdate(float dt, float unscaledDt) override {
        Each([&](CameraShake& s) { s.PutOn(dt, unscaledDt); });
    }

private:
    template <typename Fn>
    void Each(Fn fn) {
        auto& all = Shakes();
        for (size_t i = 0; i < all.size(); ++i)
            fn(*all[i]);
    }
};

ShakeService g_service;

}  // namespace

void CameraShake::Install() {
    Engine::Get().AddService(&g_service);
}

void CameraShake::ShakeAll(float strength, float duration, float decay) {
    auto& cams = CameraScratch();
    Camera::AllCameras(cams);
    for (Camera* c : cams) {
        CameraShake* s = c->gameObject().GetComponent<CameraShake>();
        if (!s) s = &c->gameObject().AddComponent<CameraShake>();
        s->Shake(strength, duration, decay);
    }
}

void CameraShake::Shake(float strength, float duration, float decay) {
    // A negative decay would make the offset grow as time runs out.
    if (!std::isfinite(strength) || !std::isfinite(duration) || !std::isfinite(decay) || duration < 0 ||
        decay < 0) {
        LogWarn("CameraShake: strength {}, duration {}, decay {} are not usable; no shake", strength,
                duration, decay);
        return;
    }
    // A weaker shake does not cut a stronger one short.
    if (isShaking() && std::fabs(strength) * duration < std::fabs(strength_) * remaining_) return;
    // A running shake of strength 0.5 with 0.6 s left weighs 0.3, so strength 1 for 0.2 s was
    // turned away above, while 1 for 0.4 s takes over.
    strength_ = std::fabs(strength);
    duration_ = remaining_ = duration;
    decay_ = decay;
}

void CameraShake::TakeOff() {
    if (!applied_) return;
    applied_ = false;
    Transform& t = transform();
    // Untouched since we shook it: back to the exact rest value. Moved by someone else: take our part off.
    t.SetLocalPosition(t.localPosition == shaken_ ? rest_ : t.localPosition - offset_);
}

void CameraShake::PutOn(float dt, float unscaledDt) {
    TakeOff();
    if (remaining_ <= 0) return;
    float step = useUnscaledTime ? unscaledDt : dt;
    remaining_ = std::max(0.0f, remaining_ - step);
    phase_ += step;
    if (remaining_ <= 0) return;  // the last frame shows the rest pose
    // Strength 1, decay 2 and half the time left give 0.5 squared, an amplitude of 0.25.
    float left = duration_ > 0 ? remaining_ / duration_ : 0;
    float amp = strength_ * std::pow(left, decay_);
    offset_ = amp * Vector3(Wave(phase_, 0.0f), Wave(phase_, 1.3f), Wave(phase_, 2.9f) * 0.5f);
    Transform& t = transform();
    rest_ = t.localPosition;
    t.SetLocalPosition(rest_ + offset_);
    // Read back from the transform, because TakeOff compares for exact equality.
    shaken_ = t.localPosition;
    applied_ = true;
}

void CameraShake::OnEnable() {
    if (slot_ >= 0) return;
    slot_ = int(Shakes().size());
    Shakes().push_back(this);
}

void CameraShake::OnDisable() {
    TakeOff();
    remaining_ = 0;
    auto& all = Shakes();
    if (slot_ < 0) return;
    // The last entry moves into the freed slot and learns its new index; slot_ is cleared last
    // because this component may itself be that entry.
    all[slot_] = all.back();
    all[slot_]->slot_ = slot_;
    all.pop_back();
    slot_ = -1;
}

void CameraShake::Describe(Json& out) const {
    out["shaking"] = isShaking();
}

}  // namespace lanehop
