/*
 * Steers a camera's view, resolution and movement, and adds two small helpers that pick a random
 * colour and look up an icon name. The view is fitted once at start, whereas the resolution is
 * compared every frame with the weight last applied. The follow measures its offset at start, then
 * moves in LateUpdate through SmoothDampTowards, carrying its velocity from frame to frame. The
 * fall hold switches that follow on or off in Update, from the shared GlobalParam::nowStep.
 */
#include "presentation/CameraRig.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalParam.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Random.h"
#include "platform/Renderer.h"
#include "platform/SceneRendering.h"
#include "platform/Time.h"

namespace lanehop {

// --- CameraRect

void CameraRect::Start() {
    Fit(Screen::width, Screen::height);
}

void CameraRect::Fit(int screenWidth, int screenHeight) {
    if (!camera) camera = gameObject().GetComponent<Camera>();
    // Written as !(x > 0), the size tests also turn away NaN, and they keep both divisions below
    // from dividing by zero.
    if (!camera || screenWidth < 1 || screenHeight < 1 || !(width > 0) || !(hight > 0)) return;
    float r = width / hight, s = float(screenWidth) / float(screenHeight);
    // With the default 1242 × 2208, r is 0.5625; a 1080 × 2400 screen gives s = 0.45 and f = 1.25,
    // so a 60 degree view becomes 75. The factor multiplies the camera's current value, so calling
    // this again on a narrow screen widens the view again.
    float f = r / s;
    if (r > s) {  // narrower than the reference: see more, within limits
        f = std::min(f, 1.3f);
        if (parsFlg)
            camera->fieldOfView = std::min(camera->fieldOfView * f, 80.0f);
        else
            camera->orthographicSize *= f;
    } else if (r < s) {  // wider: the view stays, an orthographic one no smaller than 2
        f = std::max(f, 1.0f);
        if (!parsFlg) camera->orthographicSize = std::max(camera->orthographicSize * f, 2.0f);
    }
}

void CameraRect::Describe(Json& out) const {
    out["width"] = width;
    out["hight"] = hight;
    out["parsFlg"] = parsFlg;
}

// --- LowResolutionCamera

void LowResolutionCamera::Register(Operations& ops) {
    ops.Add("SetResolution", &LowResolutionCamera::SetResolution);
}

void LowResolutionCamera::SetResolution(float resolutionWeight) {
    if (!(resolutionWeight > 0) || !std::isfinite(resolutionWeight)) {
        LogWarn("resolution weight {} is not positive; 1 used", resolutionWeight);
        resolutionWeight = 1;
    }
    // Both fields take the accepted weight, so Update sees no difference until someone writes
    // _resolutionWeight again. A rejected weight is replaced here too; a NaN left in place would
    // compare unequal every frame.
    _resolutionWeight = _currentResolutionWeight = resolutionWeight;
    // A weight of 0.5 gives 375 × 667; the floor of 1 keeps a tiny weight from rounding a side
    // down to 0.
    textureW_ = std::max(1, int(std::lround(RESOLUTION.x * resolutionWeight)));
    textureH_ = std::max(1, int(std::lround(RESOLUTION.y * resolutionWeight)));
    if (!_camera) _camera = gameObject().GetComponent<Camera>();
    // The renderer draws the scene into a texture of this size and copies it to the screen last.
    Renderer::Get().SetSceneResolution(textureW_, textureH_);
    if (!_subCamera) {
        // The camera that shows the texture draws nothing of the scene itself.
        _subCamera = &Engine::Get().CreateObject("SubCamera", &transform());
        auto& sub = _subCamera->AddComponent<Camera>();
        sub.cullingMask = 0;
        sub.clearFlags = Camera::ClearFlags::Nothing;
        sub.depth = (_camera ? _camera->depth : 0) + 1;
    }
}

void LowResolutionCamera::Start() {
    SetResolution(_resolutionWeight);
}

void LowResolutionCamera::Update() {
    if (_resolutionWeight != _currentResolutionWeight) SetResolution(_resolutionWeight);
}

void LowResolutionCamera::OnDestroy() {
    // The width stays 0 until SetResolution has run, so a component that never set a size does not
    // reset the renderer.
    if (textureW_ > 0) Renderer::Get().SetSceneResolution(0, 0);  // the next scene draws at full size
}

void LowResolutionCamera::Describe(Json& out) const {
    out["resolutionWeight"] = _resolutionWeight;
    out["texture"] = Json::array({textureW_, textureH_});
}

// --- CameraFollow

Vector3 SmoothDampTowards(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime,
                          float dt) {
    // The floor keeps omega finite when the smoothing time is zero or negative.
    smoothTime = std::max(1e-4f, smoothTime);
    // Without elapsed time, position and velocity both stay as they are, and the division by dt
    // below is never reached.
    if (!(dt > 0)) return current;
    // The critically damped spring, integrated exactly for the step (to a close approximation).
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    // From 0 towards 10 at rest, with smoothTime 0.5 and dt 0.02: omega is 4, decay about 0.923
    // and temp -0.8, so the result is about 0.03 and the velocity about 2.95.
    Vector3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    Vector3 out = target + (change + temp) * decay;
    // Never past the target.
    if (glm::dot(target - current, out - target) > 0) {
        out = target;
        // out already equals target here, so this brings the velocity to zero.
        velocity = (out - target) / dt;
    }
    return out;
}

void CameraFollow::Start() {
    // Replaces any offset set beforehand with the distance found at start; a target assigned later
    // uses the offset field as it stands.
    if (target) offset = transform().position() - target->position();
}

void CameraFollow::LateUpdate() {
    if (!target) return;
    Vector3 to = target->position() + offset;
    transform().SetPosition(
        SmoothDampTowards(transform().position(), to, velocity, smoothDamp, Time::deltaTime));
}

void CameraFollow::Describe(Json& out) const {
    out["smoothDamp"] = smoothDamp;
    out["offset"] = Json::array({offset.x, offset.y, offset.z});
}

// --- CameraFallHold

void CameraFallHold::Update() {
    // Looked up again each frame until one is found, so the follow may be added after this
    // component.
    if (!follow) follow = gameObject().GetComponent<CameraFollow>();
    // Before the follow's own update of this frame, so the fall is not chased even once.
    if (follow) follow->SetEnabled(GlobalParam::nowStep != GlobalParam::STEP::GAMEOVER);
}

// --- SceneViewCamera

void SceneViewCamera::OnEnable() {
    if (auto* c = gameObject().GetComponent<Camera>()) c->depthTexture = true;
}

void SceneViewCamera::OnDisable() {
    if (auto* c = gameObject().GetComponent<Camera>()) c->depthTexture = false;
}

// --- ChangeMaterialColor

void ChangeMaterialColor::Register(Operations& ops) {
    ops.Add("ChangeColor", &ChangeMaterialColor::ChangeColor);
}

void ChangeMaterialColor::ChangeColor() {
    // An empty list has no valid index to draw, so the part keeps its colour.
    if (!targetMaterial || colors.empty()) return;
    targetMaterial->color = colors[std::size_t(Random::Range(0, int(colors.size())))];
}

// --- Atlas

std::string Atlas::Icon(int number) const {
    // Numbers start at 0: a sheet of 3 accepts 0 to 2.
    if (number < 0 || std::size_t(number) >= sprite.size()) {
        LogWarn("icon {} is not on a sheet of {}", number, sprite.size());
        return "";
    }
    return sprite[std::size_t(number)];
}

void Atlas::Describe(Json& out) const {
    out["sprites"] = int(sprite.size());
}

}  // namespace lanehop
