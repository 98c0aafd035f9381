#include "hud/WorldWidget.h"

#include <cmath>

#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"
#include "platform/SceneRendering.h"

namespace lanehop {

namespace {

// The main camera's projection, worked out once for each pose and lens of it rather than once per
// widget (a battle frame has dozens of widgets and one camera). The arithmetic is the camera's
// own WorldToViewportPoint, step for step, so every widget lands where it did, to the bit.
struct CameraView {
    bool valid = false;
    float aspect = 0, fieldOfView = 0, orthographicSize = 0, nearClip = 0, farClip = 0;
    bool orthographic = false;
    Vector3 position{0, 0, 0};
    Quaternion rotation = QuaternionIdentity();
    Matrix4 clip{1};
    Quaternion inverse = QuaternionIdentity();

    void Take(const Camera& c, float a) {
        const Vector3 p = c.transform().position();
        const Quaternion r = c.transform().rotation();
        if (valid && a == aspect && p == position && r == rotation && c.fieldOfView == fieldOfView &&
            c.orthographic == orthographic && c.orthographicSize == orthographicSize &&
            c.nearClipPlane == nearClip && c.farClipPlane == farClip)
            return;
        valid = true;
        aspect = a;
        position = p;
        rotation = r;
        fieldOfView = c.fieldOfView;
        orthographic = c.orthographic;
        orthographicSize = c.orthographicSize;
        nearClip = c.nearClipPlane;
        farClip = c.farClipPlane;
        clip = c.projectionMatrix(a) * c.viewMatrix();
        inverse = glm::inverse(r);
    }
    Vector3 Project(const Vector3& world) const {
        Vector4 v = clip * Vector4(world, 1);
        Vector3 local = inverse * (world - position);
        float w = std::fabs(v.w) > 1e-12f ? v.w : 1e-12f;
        return Vector3(v.x / w * 0.5f + 0.5f, v.y / w * 0.5f + 0.5f, local.z);
    }
};

CameraView g_view;

}  // namespace

bool FollowWorldPoint(GameObject& go) {
    Camera* cam = Camera::main();
    RectTransform* rt = go.GetComponent<RectTransform>();
    if (!cam || !rt) return false;
    const float aspect = Screen::height > 0 ? float(Screen::width) / float(Screen::height) : 1;
    g_view.Take(*cam, aspect);
    const CameraView* view = &g_view;
    return PlaceAtWorldPoint(*rt, go.transform().position(),
                             [view](const Vector3& p) { return view->Project(p); });
}

float DistanceToMainCamera(const Vector3& world) {
    Camera* cam = Camera::main();
    if (!cam) return -1;
    return glm::length(world - cam->transform().position());
}

}  // namespace lanehop
