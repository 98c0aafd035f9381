// scenes/FloatUnitTemplates.h — the float units the heroine hops over (single, moving, double and
// triple width), the clear panel, and the battle's movement rig around the heroine, as an editor
// would have authored them.
#pragma once

namespace lanehop {

class SettingManerger;
class Transform;

// Layers of the float units: the units the landing test meets, the heroine's feet that set a
// moving unit off, and the ground the drag ray meets.
constexpr int kLayerFloatUnit = 13;
constexpr int kLayerPlayerFoot = 14;
constexpr int kLayerGround = 15;

// "FloatUnit", "FloatUnitMoving", "FloatUnitDouble", "FloatUnitTriiple", "ClearPanel"; names the
// layers and keeps them out of every other contact. Idempotent.
void RegisterFloatUnitTemplates();

// Into the battle scene: the level generator and its four unit pools (the scene's "PlatformPool"
// is used when it has one), the battle manager, the rig around the heroine (the hub's player), the
// lane step controls of control style 1 (the controller's moveButton) and the fixed view the drag
// control reads touches against. Call once everything else of the scene is made.
void AddFloatUnitRunner(Transform& root, SettingManerger& hub);

}  // namespace lanehop
