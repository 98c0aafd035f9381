/*
 * Builds the ground the battle is played on: templates for the units she lands on and the clear
 * panel, then the rig that carries her over them. The templates are registered by name, and the
 * pools wired into the level generator ask for them by the same strings, so a renamed template
 * must be changed in both places. A unit keeps its collider on the root and its visible panel on a
 * child that the tweens move. The rig, hopping node, model node and heroine form one chain of
 * parents, and the Player component on the rig holds references to the parts of it. The heroine
 * and the battle controller must already be in the hub when the rig is built.
 */
#include "scenes/FloatUnitTemplates.h"

#include "scenes/Visuals.h"

#include <string>

#include "actors/GameManager.h"
#include "actors/LevelGenerator.h"
#include "actors/Platform.h"
#include "actors/Player.h"
#include "actors/PlayerScript.h"
#include "actors/platformMover.h"
#include "battle/GameControoler.h"
#include "battle/Pool.h"
#include "core/SettingManerger.h"
#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/ParticleSystem.h"
#include "platform/Physics.h"
#include "platform/RectTransform.h"
#include "platform/Rigidbody.h"
#include "platform/SceneRendering.h"
#include "platform/Tween.h"

namespace lanehop {

namespace {

// Unit widths across the lane: one lane, two lanes, and the whole drag range (three lanes).
constexpr float kSingleWidth = 3.0f;
// Two neighbouring single units edge to edge: lanes 3.5 apart plus one width of 3 give 6.5.
constexpr float kDoubleWidth = 6.5f;
// Three lanes span 3.5 + 3.5 + 3 = 10; the extra 0.5 leaves a quarter unit over at each side.
constexpr float kTriipleWidth = 10.5f;
constexpr float kUnitDepth = 3.0f;
constexpr float kLaneX = 3.5f;  // the wave builder's lane edges
// Where the drag's view of the lane stands on the rig, and where it looks.
const Vector3 kDragViewAt{0, 6, -9};
// A direction rather than a point, since it goes straight into LookRotation: 4.5 down for 21
// ahead, about 12 degrees below level.
const Vector3 kDragViewLook{0, -4.5f, 21};

// Adds a tween that waits to be played by code, because autoPlay is off. The id tells apart
// several tweens on one object, as with "0" and "1" on a moving unit's panel. The caller may still
// set loops on the returned tween.
Tween& AddTween(GameObject& go, const char* id, TweenProperty property, Vector4 from, Vector4 to,
                float duration, Ease ease) {
    auto& tw = go.AddComponent<Tween>();
    tw.id = id;
    tw.property = property;
    tw.from = from;
    tw.to = to;
    tw.duration = duration;
    tw.ease = ease;
    tw.autoPlay = false;
    return tw;
}

// Fills a unit template from its tag, width and whether it reacts to her feet. The root's box is
// solid and as wide as the unit, while everything animated hangs below it, so a tween never shifts
// the surface she lands on.
void BuildFloatUnit(GameObject& root, const char* tag, float width, bool moving) {
    root.SetTag(tag);
    root.layer = kLayerFloatUnit;
    auto& box = root.AddComponent<BoxCollider>();
    box.size = Vector3(width, 1, kUnitDepth);
    auto& unit = root.AddComponent<Platform>();

    // The panel is what shows and moves; the unit's own position stays where it was laid.
    GameObject& panel = Engine::Get().CreateObject("Panel", &root.transform());
    // The stretch needs its own node: the appearing tween writes the panel's scale and ends at 1,
    // 1, 1, which would wipe out a width set there. A double unit is stretched 6.5 / 3, about 2.17
    // times.
    GameObject& look = Engine::Get().CreateObject("Look", &panel.transform());
    look.transform().SetLocalScale(Vector3(width / kSingleWidth, 1, 1));  // the wide units span the lanes
    AddVisuals(look, "floatUnit");
    unit.TW.push_back(AddTween(panel, "0", TweenProperty::Scale, Vector4(0.2f, 0.2f, 0.2f, 0),
                               Vector4(1, 1, 1, 0), 0.25f, Ease::OutBack));

    // Slots 0 to 6 are Item0 to Item6 and slot 7 is the treasure box. Each gets a tag equal to its
    // name and starts hidden, so a fresh unit shows no item until one is switched on.
    for (int i = 0; i < 8; ++i) {
        std::string name = i < 7 ? "Item" + std::to_string(i) : std::string("TreasureBox");
        GameObject& it = Engine::Get().CreateObject(name, &root.transform());
        it.SetTag(name);
        auto& col = it.AddComponent<SphereCollider>();
        col.isTrigger = true;
        col.radius = 0.6f;
        it.SetActive(false);
        unit.item[std::size_t(i)] = it;
    }
    // Item places sit 0.75 inside the edges, in the order left, middle, right: a single unit gets
    // -0.75, 0 and 0.75, a triple one -4.5, 0 and 4.5.
    float edge = width / 2 - 0.75f;
    for (float x : {-edge, 0.0f, edge}) {
        GameObject& at = Engine::Get().CreateObject("ItemPos", &root.transform());
        at.transform().SetLocalPosition(Vector3(x, 0, 0));
        unit.itemPos.push_back(at);
    }

    if (moving) {
        // A dip under her feet as she comes onto it.
        Tween& dip = AddTween(panel, "1", TweenProperty::LocalPosition, Vector4(0, 0, 0, 0),
                              Vector4(0, -0.4f, 0, 0), 0.2f, Ease::OutQuad);
        // Two yoyo loops are one trip down and one back, 0.4 seconds in all, so the panel ends at
        // rest. An odd count would leave it 0.4 too low.
        dip.loops = 2;
        dip.loopType = LoopType::Yoyo;
        GameObject& trigger = Engine::Get().CreateObject("Mover", &root.transform());
        // The layer is set again here because this child has its own; it must be the unit layer to
        // meet her feet.
        trigger.layer = kLayerFloatUnit;
        auto& vol = trigger.AddComponent<BoxCollider>();
        vol.isTrigger = true;
        // Taller and deeper than the solid box (2 against 1, 3.5 against 3), so her feet enter it
        // before they reach the unit's surface.
        vol.size = Vector3(width, 2, kUnitDepth + 0.5f);
        auto& mover = trigger.AddComponent<platformMover>();
        mover.DT = dip;
        unit.pmv = mover;
    }
}

// The pulse scales the panel child alone, leaving the root and its glow at their own size. It
// swings between 1 and 1.25 times, half a second each way, and unlike the unit tweens its autoPlay
// is left at the default.
void BuildClearPanel(GameObject& root) {
    GameObject& panel = Engine::Get().CreateObject("Panel", &root.transform());
    panel.transform().SetLocalEulerAngles(Vector3(0, 45, 0));
    AddVisuals(panel, "clearPanel");
    auto& pulse = panel.AddComponent<Tween>();
    pulse.id = "0";
    pulse.property = TweenProperty::Scale;
    pulse.from = Vector4(1, 1, 1, 0);
    pulse.to = Vector4(1.25f, 1.25f, 1.25f, 0);
    pulse.duration = 0.5f;
    pulse.loops = -1;
    pulse.loopType = LoopType::Yoyo;
    auto& glow = root.AddComponent<ParticleSystem>();
    glow.loop = true;
    glow.rateOverTime = 12;
    glow.startLifetime = 1;
    glow.startSpeed = 1.5f;
    glow.startSize = 0.3f;
    glow.shapeRadius = 1;
    glow.startColor = Color{1, 0.85f, 0.2f, 1};
}

// Makes a one-shot effect that stays silent until played: all particles leave at time 0 and, at
// speed 3 for 0.4 seconds, get about 1.2 units away.
ParticleSystem& Burst(Transform& parent, const char* name, Color color, int count) {
    GameObject& go = Engine::Get().CreateObject(name, &parent);
    auto& fx = go.AddComponent<ParticleSystem>();
    fx.playOnAwake = false;
    fx.duration = 0.5f;
    fx.bursts.push_back({0, count});
    fx.startLifetime = 0.4f;
    fx.startSpeed = 3;
    fx.startSize = 0.25f;
    fx.startColor = color;
    return fx;
}

// Returns the pool already standing under this name, or makes one. A pool that is found keeps its
// own template, amount and hub, so the arguments passed here have no effect on it.
Ref<Pool> UnitPool(Transform& root, const char* name, const char* templ, int amount, SettingManerger& hub) {
    if (GameObject* existing = Engine::Get().Find(name))
        if (auto* pool = existing->GetComponent<Pool>()) return Ref<Pool>(pool);
    GameObject& go = Engine::Get().CreateObject(name, &root);
    auto& pool = go.AddComponent<Pool>();
    pool.itemPrefab = templ;
    pool.startAmount = amount;
    pool.setting = hub;
    return Ref<Pool>(pool);
}

GameObject& StepButton(Transform& canvas, const char* name, Vector2 anchor, Vector2 pos, GameObject& rig,
                       int num) {
    GameObject& go = Engine::Get().CreateObject(name, &canvas);
    auto& rt = go.AddComponent<RectTransform>();
    // One value serves as anchor and pivot, so pos runs from the screen corner to the same corner
    // of the button. That is why the right button needs a negative x.
    rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
    rt.anchoredPosition = pos;
    rt.sizeDelta = Vector2(220, 220);
    auto& img = go.AddComponent<Image>();
    img.color = Color{1, 1, 1, 0.35f};
    // The click reaches PlayerMove on the rig by name, with -1 for a step left and 1 for a step
    // right.
    go.AddComponent<Button>().AddCall(&rig, "PlayerMove", num);
    return go;
}

}  // namespace

void RegisterFloatUnitTemplates() {
    Engine& e = Engine::Get();
    Physics::SetLayerName(kLayerFloatUnit, "FloatUnit");
    Physics::SetLayerName(kLayerPlayerFoot, "PlayerFoot");
    Physics::SetLayerName(kLayerGround, "Ground");
    // Feet meet units and nothing else; the ground is only for the drag ray.
    for (int l = 0; l < Physics::kLayerCount; ++l) {
        // The two tests below spare the same pair, feet with units, once from each side. Dropping
        // either would switch that contact off as well, and moving units would no longer notice
        // her.
        Physics::IgnoreLayerCollision(kLayerGround, l);
        if (l != kLayerFloatUnit) Physics::IgnoreLayerCollision(kLayerPlayerFoot, l);
        if (l != kLayerPlayerFoot) Physics::IgnoreLayerCollision(kLayerFloatUnit, l);
    }
    e.RegisterTemplate("FloatUnit",
                       [](GameObject& r) { BuildFloatUnit(r, "Untagged", kSingleWidth, false); });
    e.RegisterTemplate("FloatUnitMoving",
                       [](GameObject& r) { BuildFloatUnit(r, "Moving", kSingleWidth, true); });
    e.RegisterTemplate("FloatUnitDouble",
                       [](GameObject& r) { BuildFloatUnit(r, "Double", kDoubleWidth, false); });
    e.RegisterTemplate("FloatUnitTriiple",
                       [](GameObject& r) { BuildFloatUnit(r, "Triiple", kTriipleWidth, false); });
    e.RegisterTemplate("ClearPanel", BuildClearPanel);
}

// Reads the heroine and the controller from the hub and skips either if it is null: she would then
// stay outside the rig, or the controller would get no step buttons, without any error.
void AddFloatUnitRunner(Transform& root, SettingManerger& hub) {
    Engine& e = Engine::Get();

    // The rig travels; the hopping node under it carries the heroine.
    GameObject& rig = e.CreateObject("PlayerRig", &root);
    auto& player = rig.AddComponent<Player>();
    auto& rigBody = rig.AddComponent<Rigidbody>();
    rigBody.isKinematic = true;
    rigBody.useGravity = false;
    player._rb = rigBody;
    player.setting = hub;
    // Both fields are bit masks, not layer numbers, hence the shifts: layer 15 becomes 32768.
    player.groundLayer = 1 << kLayerGround;
    player.platformLayer = 1 << kLayerFloatUnit;

    GameObject& node = e.CreateObject("JumpingPart", &rig.transform());
    auto& nodeBody = node.AddComponent<Rigidbody>();
    nodeBody.isKinematic = true;
    nodeBody.useGravity = false;
    player.jumpingPart = node;
    player.jumpingPartRB = nodeBody;
    // The feet hang from the hopping node rather than the rig, so they rise and fall with each
    // hop.
    GameObject& foot = e.CreateObject("PlayerFoot", &node.transform());
    foot.SetTag("Player");
    foot.layer = kLayerPlayerFoot;
    foot.AddComponent<SphereCollider>().radius = 0.3f;
    GameObject& model = e.CreateObject("PlayerModel", &node.transform());
    player.playerObj = model;
    if (PlayerScript* her = hub.playerControoler.get()) {
        // The dead line rides with the rig, which never turns: under her hopping node it would
        // swing round with her sideways steps and sweep enemies ahead of her out of the battle.
        for (Transform* child : her->transform().children())
            if (child->gameObject().CompareTag("DeadLine")) {
                // Taken before the change of parent and put back after it, so the same offset now
                // counts from the rig; in the battle scene that is 8 behind.
                const Vector3 at = child->localPosition;
                child->SetParent(&rig.transform(), false);
                child->SetLocalPosition(at);
                // Leaves the loop at once, as the move has just changed the set of children being
                // walked.
                break;
            }
        // Her local offset is kept, so the 0.5 of height the battle scene gives her now counts
        // from the model node.
        her->transform().SetParent(&model.transform(), false);
        player.anime = her->gameObject().GetComponentInChildren<Animator>(true);
    }

    for (int i = 0; i < 3; ++i) {
        GameObject& lane = e.CreateObject("JumpPos" + std::to_string(i), &rig.transform());
        // Indexes 0, 1, 2 become x = -3.5, 0 and 3.5.
        lane.transform().SetLocalPosition(Vector3(float(i - 1) * kLaneX, 0, 0));
        player.jumpPos[std::size_t(i)] = lane;
    }
    GameObject& ground = e.CreateObject("Ground", &rig.transform());
    ground.layer = kLayerGround;
    // Lies below the units and travels with the rig, reaching from 180 behind it to 220 ahead, so
    // the drag ray still finds ground however far she has run.
    ground.transform().SetLocalPosition(Vector3(0, -3, 20));
    ground.AddComponent<BoxCollider>().size = Vector3(400, 0.2f, 400);

    player.hitEffect = Burst(rig.transform(), "HitEffect", Color{0.4f, 0.9f, 1, 1}, 12);
    player.airhikeEff = Burst(rig.transform(), "AirhikeEff", Color{1, 1, 1, 0.8f}, 20);

    // The drag reads the touch against a view that rides the rig and never turns or slides: a ray
    // from the seen camera, which follows her sideways, would move her under a still finger and
    // the faster she went the further she would run off.
    GameObject& dragView = e.CreateObject("DragView", &rig.transform());
    dragView.transform().SetLocalPosition(kDragViewAt);
    dragView.transform().SetLocalRotation(LookRotation(kDragViewLook));
    auto& dragCamera = dragView.AddComponent<Camera>();
    dragCamera.SetEnabled(false);  // it draws nothing
    player.mainCamera = dragCamera;

    GameObject& levelObj = e.CreateObject("LevelGenerator", &root);
    auto& level = levelObj.AddComponent<LevelGenerator>();
    level.player = player;
    level.platformsDrawn = 8;
    level.platformPool = UnitPool(root, "PlatformPool", "FloatUnit", 8, hub);
    level.movingPlatformPool = UnitPool(root, "MovingPlatformPool", "FloatUnitMoving", 6, hub);
    level.doublePlatformPool = UnitPool(root, "DoublePlatformPool", "FloatUnitDouble", 6, hub);
    level.trriplePlatformPool = UnitPool(root, "TriiplePlatformPool", "FloatUnitTriiple", 8, hub);

    GameObject& managerObj = e.CreateObject("GameManager", &root);
    auto& manager = managerObj.AddComponent<GameManager>();
    manager.player = player;
    manager.setting = hub;

    // The lane steps of control style 1, shown by the controller in that style.
    GameObject& steps = e.CreateObject("MoveButton", &root);
    // Order 10 keeps the buttons under the event display at 50 and the black fade at 100.
    steps.AddComponent<Canvas>().sortingOrder = 10;
    steps.AddComponent<RectTransform>().Stretch();
    StepButton(steps.transform(), "LeftStep", Vector2(0, 0), Vector2(40, 160), rig, -1);
    StepButton(steps.transform(), "RightStep", Vector2(1, 0), Vector2(-40, 160), rig, 1);
    steps.SetActive(false);
    if (GameControoler* ctrl = hub.gameControoler.get()) ctrl->moveButton = steps;
}

}  // namespace lanehop
