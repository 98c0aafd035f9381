// hud/WorldWidget.h — widgets that stand over a point of the 3D world (damage numbers, HP bars):
// the widget's rect is put where the main camera sees its object's world position.
#pragma once
#include "platform/Math.h"

namespace lanehop {

class GameObject;

// Places the object's RectTransform over its own world position as the main camera sees it. False,
// leaving the widget where it was, with no main camera or with the point behind it.
bool FollowWorldPoint(GameObject& go);
// Distance from a world point to the main camera, or -1 with no main camera.
float DistanceToMainCamera(const Vector3& world);

}  // namespace lanehop
