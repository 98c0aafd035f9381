/*
 * Projects an object's world position through the main camera to place its rect, and measures the
 * camera distance that widgets scale by.
 */
#include "hud/WorldWidget.h"

#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"
#include "platform/SceneRendering.h"

namespace lanehop {

bool FollowWorldPoint(GameObject& go) {
    Camera* cam = Camera::main();
    RectTransform* rt = go.GetComponent<RectTransform>();
    if (!cam || !rt) return false;
    // The casts matter: 1920 / 1080 in whole numbers is 1, not 1.78.
    const float aspect = Screen::height > 0 ? float(Screen::width) / float(Screen::height) : 1;
    return PlaceAtViewportPoint(*rt, cam->WorldToViewportPoint(go.transform().position(), aspect));
}

float DistanceToMainCamera(const Vector3& world) {
    Camera* cam = Camera::main();
    if (!cam) return -1;
    return glm::length(world - cam->transform().position());
}

}  // namespace lanehop
