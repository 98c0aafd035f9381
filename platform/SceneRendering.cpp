#include "platform/SceneRendering.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"

namespace lanehop {

namespace {
std::vector<Camera*>& Cameras() {
    static auto* v = new std::vector<Camera*>();
    return *v;
}
Json ToJson(const Color& c) {
    return Json::array({c.r, c.g, c.b, c.a});
}
const char* LightTypeName(Light::Type t) {
    switch (t) {
        case Light::Type::Directional:
            return "Directional";
        case Light::Type::Point:
            return "Point";
        case Light::Type::Spot:
            return "Spot";
    }
    return "?";
}
}  // namespace

void Light::Describe(Json& out) const {
    out["type"] = LightTypeName(type);
    out["color"] = ToJson(color);
    out["intensity"] = intensity;
}

void Camera::OnEnable() {
    if (slot_ >= 0) return;
    slot_ = int(Cameras().size());
    Cameras().push_back(this);
}

void Camera::OnDisable() {
    auto& all = Cameras();
    if (slot_ < 0) return;
    all.erase(all.begin() + slot_);  // keeps creation order, so main() is stable
    for (size_t i = size_t(slot_); i < all.size(); ++i)
        all[i]->slot_ = int(i);
    slot_ = -1;
}

Camera* Camera::main() {
    for (Camera* c : Cameras())
        if (c->isActiveAndEnabled() && c->gameObject().CompareTag("MainCamera")) return c;
    return nullptr;
}

void Camera::AllCameras(std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : Cameras())
        if (c->isActiveAndEnabled()) out.push_back(c);
    // In place and stable (equal depths keep creation order): a stable_sort would take a buffer from
    // the heap for the handful of cameras a scene has, at every camera shake.
    for (std::size_t i = 1; i < out.size(); ++i) {
        Camera* c = out[i];
        std::size_t j = i;
        for (; j > 0 && c->depth < out[j - 1]->depth; --j)
            out[j] = out[j - 1];
        out[j] = c;
    }
}

Matrix4 Camera::viewMatrix() const {
    const Transform& t = transform();
    Vector3 eye = t.position();
    // Our cameras look along +z, as the game's do. The turn is made from the directions alone: taken
    // from (eye + forward) − eye it would wobble in its last digits as the camera travels, far from
    // the start of the lane.
    return glm::lookAtLH(Vector3(0, 0, 0), t.forward(), t.up()) * glm::translate(Matrix4(1), -eye);
}

Matrix4 Camera::projectionMatrix(float aspect) const {
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
    float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        float h = orthographicSize, w = h * aspect;
        return glm::orthoLH(-w, w, -h, h, n, f);
    }
    return glm::perspectiveLH(glm::radians(std::clamp(fieldOfView, 1e-3f, 179.0f)), aspect, n, f);
}

const Camera::Projection& Camera::ProjectionFor(float aspect) const {
    Projection& p = projection_;
    // The lens by its exact bits: the same bits make the same matrix.
    const std::array<std::uint32_t, 6> lens = {
        std::bit_cast<std::uint32_t>(aspect),           std::bit_cast<std::uint32_t>(fieldOfView),
        std::bit_cast<std::uint32_t>(orthographicSize), std::bit_cast<std::uint32_t>(nearClipPlane),
        std::bit_cast<std::uint32_t>(farClipPlane),     std::uint32_t(orthographic)};
    const bool sameLens = p.valid && lens == p.lensBits;
    const Transform& t = transform();
    const std::uint64_t stamp = t.poseStamp();
    if (sameLens && stamp == p.stamp) return p;  // the very pose it was made at
    const Vector3 at = t.position();
    const Quaternion turn = t.rotation();
    p.stamp = stamp;
    if (sameLens && at == p.position && turn == p.rotation) return p;
    // A camera that moves under a lens that stays keeps the lens's matrix.
    if (!sameLens) {
        p.lens = projectionMatrix(aspect);
        p.lensBits = lens;
    }
    p.valid = true;
    p.position = at;
    p.rotation = turn;
    p.clip = p.lens * viewMatrix();
    p.inverse = glm::inverse(turn);
    return p;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world, float aspect) const {
    const Projection& p = ProjectionFor(aspect);
    Vector4 clip = p.clip * Vector4(world, 1);
    Vector3 local = p.inverse * (world - p.position);
    float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return Vector3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, local.z);
}

void Camera::Describe(Json& out) const {
    out["fieldOfView"] = fieldOfView;
    out["depth"] = depth;
    if (!targetTexture.empty()) out["targetTexture"] = targetTexture;
}

void RenderSettings::Reset() {
    skyId = 0;
    fog = false;
    fogColor = {0.5f, 0.5f, 0.5f, 1};
    fogDensity = 0.01f;
    ambientLight = {0.2f, 0.2f, 0.2f, 1};
    lightColor = {1, 1, 1, 1};
}

const std::vector<std::string>& QualitySettings::names() {
    static const std::vector<std::string> n{"Low", "Medium", "High"};
    return n;
}

void QualitySettings::SetQualityLevel(int l) {
    int top = int(names().size()) - 1;
    if (l < 0 || l > top) LogWarn("quality level {} is not 0..{}; clamped", l, top);
    level = std::clamp(l, 0, top);
}

void QualitySettings::SetVSyncCount(int count) {
    if (count < 0 || count > 4) LogWarn("vSyncCount {} is not 0..4; clamped", count);
    vSyncCount = std::clamp(count, 0, 4);
}

void QualitySettings::Reset() {
    level = 2;
    targetFrameRate = 60;
    vSyncCount = 0;
}

}  // namespace lanehop
