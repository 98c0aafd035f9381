#include "scenes/GameScene.h"

#include "scenes/DropTemplates.h"
#include "scenes/EnemyTemplates.h"
#include "scenes/EventLayout.h"
#include "scenes/FloatUnitTemplates.h"
#include "scenes/GameSceneSound.h"
#include "scenes/HudLayout.h"
#include "scenes/UiBuild.h"
#include "scenes/Visuals.h"
#include "services/SoundController.h"
#include "story/EventControoler.h"

#include "actors/BattleLinks.h"
#include "actors/PlayerScript.h"

#include <algorithm>
#include <string>

#include "battle/FloorBuilder.h"
#include "battle/GameControoler.h"
#include "battle/GenericPool.h"
#include "battle/Pool.h"
#include "battle/PoolManerger.h"
#include "core/SettingManerger.h"
#include "core/tables/Tables.h"
#include "hud/GameView.h"
#include "platform/Canvas.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/ParticleSystem.h"
#include "platform/RectTransform.h"
#include "platform/Rigidbody.h"
#include "platform/SceneRendering.h"
#include "platform/Tween.h"
#include "presentation/CameraRig.h"

namespace lanehop {

namespace {

using ui::Hex;

// Skies 0 … 8 as the day turns: 0/7 morning, 1/3 day, 5/8 evening, 2/4 night (clear/cloudy), 6 crimson;
// the material names and colours the renderer pairs with each.
struct SkyLook {
    const char* material;
    const char* light;
    const char* fogNear;
    const char* fogFar;
};
constexpr SkyLook kSkies[GameControoler::kSkyCount] = {
    {"SkyMorningClear", "#fff1d6", "#f6d6c8", "#cfe3f2"},
    {"SkyDayClear", "#ffffff", "#d8ecf8", "#a9d3f0"},
    {"SkyNightClear", "#8fa6ff", "#1c2550", "#0c1230"},
    {"SkyDayCloudy", "#e6ebf0", "#cfd6dd", "#aeb8c2"},
    {"SkyNightCloudy", "#7b86b8", "#20263d", "#121624"},
    {"SkyEveningClear", "#ffc38a", "#f4a37a", "#9b6fa8"},
    {"SkyCrimson", "#ff6a5a", "#7a1020", "#2a0410"},
    {"SkyMorningCloudy", "#f2e6d8", "#ded3cc", "#bfc8d0"},
    {"SkyEveningCloudy", "#e8a884", "#c48a78", "#6f5a70"},
};

// The camera's place behind her as the battle opens, where it looks, and how softly it follows. In
// play it trails a little further back (about 11.5 units behind, 4 to 7 above her through a hop),
// and its easing is quick enough that a step across two lanes keeps her well inside the picture.
const Vector3 kCameraOffset{0, 5, -9.5f};
const Vector3 kCameraLook{0, -4, 21};
constexpr float kCameraSmoothing = 0.2f;
// The HUD's camera punch, up and a little aside in the camera's own frame.
const Vector3 kCameraPunch{0.08f, 0.16f, 0};
// The victory's view, in her frame (she faces +z, her eyes 0.9 above her object): where the camera
// stands and the point it looks at.
const Vector3 kClearCameraAt{0, 1.4f, 3.8f};
const Vector3 kClearCameraLook{0, -0.4f, 0};
// The battle's 3D view is drawn at half the reference's pixels, each shown as two by two on the
// reference screen; the HUD stays sharp. Half, not some other share, so every pixel is as wide as
// the next.
constexpr float kBattleResolutionWeight = 0.5f;
constexpr float kFogAhead = 120;  // where the mist is made, ahead of her

// Pools of the combat's spawned things, agreed by template name with the layers that make them.
Ref<GenericPool> MakePool(Transform& parent, const std::string& templ) {
    GameObject& go = Engine::Get().CreateObject("Pool_" + templ, &parent);
    auto& pool = go.AddComponent<GenericPool>();
    pool.PooledObject = templ;
    return Ref<GenericPool>(pool);
}

// The battle camera: behind and above her, following her smoothly (it is not carried by the rig, so
// her sideways steps and hops reach it eased; held by the rig, she would stand at the very edge of
// the picture in a side lane), its view widened on screens narrower than the reference, and still
// while she falls; drawn at a reduced resolution. Three nodes, so no two movers write one position: the boom
// follows her, the punch under it carries the HUD's short camera tween, and the camera at the end is what the
// camera-shake component jolts and what the victory takes away to its own anchor. The punch comes
// back to rest exactly: there and back twice, ending where it began.
Tween& AddBattleCamera(Transform& root, Transform& her) {
    Engine& e = Engine::Get();
    GameObject& boom = e.CreateObject("CameraBoom", &root);
    boom.transform().SetLocalPosition(her.position() + kCameraOffset);
    boom.transform().SetLocalRotation(LookRotation(kCameraLook));
    auto& follow = boom.AddComponent<CameraFollow>();
    follow.target = &her;
    follow.smoothDamp = kCameraSmoothing;
    boom.AddComponent<CameraFallHold>().follow = &follow;

    GameObject& punch = e.CreateObject("CameraPunch", &boom.transform());
    auto& tween = punch.AddComponent<Tween>();
    tween.id = "0";
    tween.property = TweenProperty::LocalPosition;
    tween.from = Vector4(0, 0, 0, 0);
    tween.to = Vector4(kCameraPunch, 0);
    tween.duration = 0.05f;
    tween.ease = Ease::OutQuad;
    tween.loops = 4;
    tween.loopType = LoopType::Yoyo;
    tween.autoPlay = false;

    GameObject& camObj = e.CreateObject("Main Camera", &punch.transform());
    camObj.SetTag("MainCamera");
    auto& cam = camObj.AddComponent<Camera>();
    camObj.AddComponent<CameraRect>().camera = &cam;
    camObj.AddComponent<LowResolutionCamera>()._resolutionWeight = kBattleResolutionWeight;
    return tween;
}

// Where the victory puts the camera: in front of her (she turns round for the pose), a little above
// her eyes and looking down, so her face and pose fill the upper middle of the picture, the unit
// that carried the clear panel under her feet, and neither the HUD's top band nor what opens over
// the lower part covers her. It rides her, so it frames her wherever on the lane she lands. The
// clear camera's object, shown with the pose, holds what celebrates it: glitter falling behind her.
void AddClearCamera(PlayerScript& her) {
    Engine& e = Engine::Get();
    GameObject& anchor = e.CreateObject("ClearCameraPos", &her.transform());
    anchor.transform().SetLocalPosition(kClearCameraAt);
    anchor.transform().SetLocalRotation(LookRotation(kClearCameraLook - kClearCameraAt));
    her.clearCameraPos = anchor;

    GameObject& show = e.CreateObject("ClearCamera", &her.transform());
    show.transform().SetLocalPosition(Vector3(0, 3, -0.8f));  // behind her, clear of the lens
    auto& glitter = show.AddComponent<ParticleSystem>();
    glitter.loop = true;
    glitter.duration = 1;
    glitter.rateOverTime = 24;
    glitter.bursts.push_back({0, 16});
    glitter.startLifetime = 1.6f;
    glitter.startLifetimeMax = 2.4f;
    glitter.startSpeed = 0.4f;
    glitter.startSpeedMax = 1.2f;
    glitter.startSize = 0.06f;
    glitter.startSizeMax = 0.12f;
    glitter.gravityModifier = 0.12f;
    glitter.shapeRadius = 1.2f;
    glitter.startColor = Color{1, 0.9f, 0.45f, 1};
    glitter.colorOverLifetime =
        Gradient{{{0.0f, Color{1, 1, 1, 1}}, {0.8f, Color{1, 1, 1, 1}}, {1.0f, Color{1, 1, 1, 0}}}};
    show.SetActive(false);  // the victory shows it
    her.clearCamera = show;
}

int KindCount(const IntTable& table, int column) {
    int top = -1;
    for (int r = 0; r < table.rows(); ++r)
        top = std::max(top, table(r, column));
    return top + 1;
}

}  // namespace

void BuildGameScene() {
    Engine& e = Engine::Get();
    Tween::Install();
    GameObject& root = e.CreateObject("GameRoot");
    Transform& r = root.transform();

    GameObject& hubObj = e.CreateObject("SettingManerger", &r);
    auto& hub = hubObj.AddComponent<SettingManerger>();
    hub.reartyText = {"NORMAL", "UNCOMMON", "RARE", "S.RARE", "LEGEND"};
    hub.reartyColor = {Hex("#d8d8d8"), Hex("#5fd35f"), Hex("#3fa9ff"), Hex("#c070ff"), Hex("#ffb300")};
    hub.difficultText = {"EASY", "NORMAL", "HARD", "INFERNO"};
    // The battle's sound effects; it makes its own listener and source.
    GameObject& soundObj = e.CreateObject("SoundController", &r);
    hub.soundController = &soundObj.AddComponent<SoundController>();

    // She stands on a fixed float unit at the start of the lane; her body is the volume enemy
    // attacks hit.
    GameObject& startUnit = e.CreateObject("StartFloatUnit", &r);
    AddVisuals(startUnit, "floatUnit");
    GameObject& heroine = e.CreateObject("Player", &r);
    heroine.SetTag("Player");
    heroine.layer = 8;
    heroine.transform().SetLocalPosition(Vector3(0, 0.5f, 0));
    GameObject& playerTF = e.CreateObject("PlayerTF", &heroine.transform());
    auto& herBody = heroine.AddComponent<Rigidbody>();
    herBody.isKinematic = true;
    herBody.useGravity = false;
    auto& herVolume = heroine.AddComponent<CapsuleCollider>();
    herVolume.isTrigger = true;
    herVolume.center = Vector3(0, 0.8f, 0);
    herVolume.radius = 0.4f;
    herVolume.height = 1.6f;
    hub.playerControoler = &heroine.AddComponent<PlayerScript>();
    // Her model's feet are half a unit below its object, which is where the hopping node is: on a
    // float unit's top, not sunk through it.
    GameObject& herLook = e.CreateObject("Look", &heroine.transform());
    AddVisuals(herLook, "heroine");
    hub.dropMaterial = "DropMaterial";
    // The dead line rides behind her: an enemy that reaches it leaves the battle.
    GameObject& deadLine = e.CreateObject("DeadLine", &heroine.transform());
    deadLine.SetTag("DeadLine");
    deadLine.transform().SetLocalPosition(Vector3(0, 0, -8));
    auto& deadBody = deadLine.AddComponent<Rigidbody>();
    deadBody.isKinematic = true;
    deadBody.useGravity = false;
    auto& deadBox = deadLine.AddComponent<BoxCollider>();
    deadBox.isTrigger = true;
    deadBox.size = Vector3(80, 60, 2);

    GameObject& sun = e.CreateObject("Directional Light", &r);
    sun.transform().SetEulerAngles(Vector3(50, -30, 0));
    auto& light = sun.AddComponent<Light>();
    GameObject& fogObj = e.CreateObject("Fog", &r);
    fogObj.transform().SetLocalPosition(Vector3(0, 0, kFogAhead));
    auto& fog = fogObj.AddComponent<ParticleSystem>();
    fog.travelWithObject = true;
    fog.loop = true;
    fog.duration = 4;
    fog.rateOverTime = 6;
    fog.startLifetime = 6;
    fog.startSpeed = 0.5f;
    fog.startSize = 30;
    fog.shapeRadius = 40;
    RenderSettings::fog = true;

    // The black fade over everything: it opens the scene and closes it before a scene load.
    GameObject& fadeCanvas = e.CreateObject("FadeCanvas", &r);
    fadeCanvas.AddComponent<Canvas>().sortingOrder = 100;
    GameObject& seet = e.CreateObject("BlackSeet", &fadeCanvas.transform());
    seet.AddComponent<RectTransform>().Stretch();
    auto& black = seet.AddComponent<Image>();
    black.color = Color{0, 0, 0, 1};
    black.raycastTarget = false;
    auto& fade = seet.AddComponent<Tween>();
    fade.id = "0";
    fade.property = TweenProperty::Alpha;
    fade.from = Vector4(1, 0, 0, 0);
    fade.to = Vector4(0, 0, 0, 0);
    fade.duration = 0.5f;
    fade.ease = Ease::Linear;
    seet.SetActive(false);  // the controller opens it

    GameObject& pools = e.CreateObject("PoolManerger", &r);
    auto& pm = pools.AddComponent<PoolManerger>();
    pm.setting = hub;
    for (int k = 0; k < HitEffectKinds(); ++k)
        pm.hitEff.push_back(MakePool(pools.transform(), "HitEff" + std::to_string(k)));
    for (int k = 0; k < 2; ++k)
        pm.hpBar.push_back(MakePool(pools.transform(), "HPBar" + std::to_string(k)));
    for (int k = 0; k < 2; ++k)
        pm.damageText.push_back(MakePool(pools.transform(), "DamageText" + std::to_string(k)));
    for (int k = 0; k < std::max(1, KindCount(ItemData::ItemDatas, kItemBulletKind)); ++k)
        pm.ShotObj.push_back(MakePool(pools.transform(), "PlayerShot" + std::to_string(k)));

    GameObject& unitPool = e.CreateObject("PlatformPool", &r);
    auto& platformPool = unitPool.AddComponent<Pool>();
    platformPool.itemPrefab = "FloatUnit";
    platformPool.startAmount = 8;
    platformPool.setting = hub;

    // The controller first: its start sequence loads the stage the builder reads when it starts.
    GameObject& ctrlObj = e.CreateObject("GameControoler", &r);
    auto& ctrl = ctrlObj.AddComponent<GameControoler>();
    ctrl.setting = hub;
    ctrl.blackSeet = fade;
    ctrl.playerTF = playerTF;
    ctrl.light = light;
    ctrl.fog = fog;
    for (const SkyLook& s : kSkies) {
        ctrl.skybox.push_back(s.material);
        ctrl.lightColor.push_back(Hex(s.light));
        ctrl.fogColor.push_back(Hex(s.fogNear));
        ctrl.fogColor.push_back(Hex(s.fogFar));
    }

    GameObject& builderObj = e.CreateObject("FloorBuilder", &r);
    auto& builder = builderObj.AddComponent<FloorBuilder>();
    builder.setting = hub;
    builder.defaltZpos = 150;
    builder.xPos = {-3.5f, 3.5f};
    builder.zPos2 = {0, 20};
    builder.maxYpos = {0, 8};
    // Enemies are held in the lane the builder spawns them in.
    BattleLinks::volume = BattleVolume{builder.maxYpos, {builder.xPos[0] - 1.5f, builder.xPos[1] + 1.5f}};

    hub.gameControoler = ctrl;
    hub.Pool = pm;
    hub.floorBuilder = builder;
    // Her movement rig takes her over: she rides it forward and hops from unit to unit.
    AddFloatUnitRunner(r, hub);
    Tween& cameraPunch = AddBattleCamera(r, hub.playerControoler->transform());
    AddClearCamera(*hub.playerControoler);
    // The mist rides ahead of her rig: left where the lane starts she would run through it in the
    // first seconds (a wall of it filling the screen) and see none after.
    if (GameObject* rig = e.Find("PlayerRig")) {
        fogObj.transform().SetParent(&rig->transform(), false);
        fogObj.transform().SetLocalPosition(Vector3(0, 0, kFogAhead));
    }

    GameObject& eventObj = e.CreateObject("EventControoler", &r);
    auto& event = eventObj.AddComponent<EventControoler>();
    event.setting = hub;
    hub.eventControoler = event;
    BuildEventUi(root, event);

    BuildBattleHud(root, hub);  // binds its buttons to the controller, so it comes last
    if (GameView* view = hub.gameView.get()) view->cameraTW = {Ref<Tween>(cameraPunch)};
    AddBattleMusic(r);
}

}  // namespace lanehop
