/*
 * Registers the templates for pooled damage numbers and HP bars, then builds the battle HUD widget
 * by widget under two canvases. Each widget is created, hidden if it must wait for its moment, and
 * bound to a field of the GameView, which is how later code reaches it. Taps go out as calls by
 * method name to the run's manager, the controller or the view, so those objects must exist before
 * the build. The result windows come last, because they take over widgets made here.
 */
#include "scenes/HudLayout.h"

#include "scenes/ResultLayout.h"
#include "scenes/UiBuild.h"

#include <string>

#include "battle/GameControoler.h"
#include "battle/GenericPool.h"
#include "core/SettingManerger.h"
#include "hud/DamageTextScaler.h"
#include "hud/GameView.h"
#include "hud/HPBarObj.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/Rigidbody.h"
#include "platform/Slider.h"
#include "platform/Text.h"
#include "platform/Tween.h"

namespace lanehop {

namespace {

using namespace ui;

// A pooled number over the world: the rigid body carries it, the scaler keeps it over its point.
void BuildDamageText(GameObject& root, float fallBack) {
    auto& rt = root.AddComponent<RectTransform>();
    rt.sizeDelta = Vector2(320, 90);
    auto& text = Label(root, "", 40, TextAnchor::MiddleCenter);
    // With both overflows on, a long number neither wraps nor gets cut at the 320 by 90 box.
    text.horizontalOverflow = Text::HorizontalOverflow::Overflow;
    text.verticalOverflow = Text::VerticalOverflow::Overflow;
    auto& rb = root.AddComponent<Rigidbody>();
    // Gravity would add to the body's velocity and pull the number off the motion the scaler gives
    // it.
    rb.useGravity = false;
    auto& pooled = root.AddComponent<PoolAtache>();
    pooled.dellTime = 1.0f;
    // The pool component and the scaler share this one body, so a change to its velocity by either
    // is seen by both.
    pooled.rb = rb;
    pooled.text = text;
    auto& scaler = root.AddComponent<DamageTextScaler>();
    scaler.rb = rb;
    scaler.addVelocityY = fallBack;
}

void BuildHPBar(GameObject& root, Vector2 size) {
    auto& rt = root.AddComponent<RectTransform>();
    rt.sizeDelta = size;
    Panel(root, "HPBarBack", Hex("#202020c0"));
    auto& gauge = root.AddComponent<Slider>();
    // The slider only displays a value here; a player's drag must not change it.
    gauge.interactable = false;
    root.AddComponent<PoolAtache>();
    auto& bar = root.AddComponent<HPBarObj>();
    GameObject& fillObj = Filling(root, "HPBarFill");
    auto& fill = Panel(fillObj, "HPBarFill", Hex("#ff4040"));
    // Filled crops the image by its fill amount, so the bar shortens without its picture being
    // squeezed.
    fill.type = Image::Type::Filled;
    GameObject& icon =
        Widget(root, "StateIcon0", Vector2(0, 0.5f), Vector2(-size.y - 4, 0), Vector2(size.y, size.y));
    // The icon is a square as high as the bar, set 4 units off its left end: for the 120 by 14 bar
    // it is 14 wide at x -18, so it ends at -4.
    Panel(icon, "StateIconPoison", Hex("#b060ff"));
    icon.SetActive(false);
    bar.gauge = gauge;
    bar.fill = fill;
    bar.stateIcon = {Ref<GameObject>(icon)};
}

}  // namespace

// The hub's controller must already be set, and the GameManager object created, when this runs:
// both are looked up once, while the buttons are wired, and not again.
void BuildBattleHud(GameObject& canvasParent, SettingManerger& setting) {
    Engine& e = Engine::Get();
    // The two number templates differ only in the vertical velocity handed to the scaler: -0.6 for
    // the first, none for the second.
    e.RegisterTemplate("DamageText0", [](GameObject& root) { BuildDamageText(root, -0.6f); });
    e.RegisterTemplate("DamageText1", [](GameObject& root) { BuildDamageText(root, 0); });
    e.RegisterTemplate("HPBar0", [](GameObject& root) { BuildHPBar(root, Vector2(120, 14)); });
    e.RegisterTemplate("HPBar1", [](GameObject& root) { BuildHPBar(root, Vector2(300, 22)); });
    // Their pools keep them; kept here too, the engine can build them ahead of the battle.
    // Their recipes read nothing that changes: the ones built ahead are copies of the first.
    for (const char* t : {"DamageText0", "DamageText1", "HPBar0", "HPBar1"}) {
        e.ReuseInstances(t, 24);
        e.PrebuildByCopy(t);
    }

    // World-space widgets lie under the HUD.
    GameObject& worldCanvas = e.CreateObject("GameUICanvas", &canvasParent.transform());
    // Sorting orders stack the canvases: 5 for world widgets, 10 for the HUD, and 20 for the
    // result canvas built at the end.
    worldCanvas.AddComponent<Canvas>().sortingOrder = 5;

    GameObject& hud = e.CreateObject("GameViewCanvas", &canvasParent.transform());
    hud.AddComponent<Canvas>().sortingOrder = 10;
    GameObject& viewObj = e.CreateObject("GameView", &hud.transform());
    auto& view = viewObj.AddComponent<GameView>();
    view.setting = setting;
    view.worldCanvas = worldCanvas;
    // The hub gets the view before its widgets exist; the fields are filled in as the rest of this
    // function runs.
    setting.gameView = view;

    // The danger flash first: it tints everything and takes no taps.
    GameObject& danger = Filling(hud, "DangarEff");
    Panel(danger, "DangerVignette", Hex("#ff000060"));
    auto& dangerBlink = Fade(danger, "0", 0.9f, 0.3f, 0.5f);
    // Endless and back and forth: the alpha goes from 0.9 to 0.3 in half a second and returns in
    // the next, until the object is switched off.
    dangerBlink.loops = -1;
    dangerBlink.loopType = LoopType::Yoyo;
    danger.SetActive(false);
    view.dangarEff = danger;

    // --- top left: level, HP, pick-up count
    GameObject& badge = Widget(hud, "LevelBadge", kTopLeft, Vector2(kMargin, -kMargin), Vector2(80, 80));
    Panel(badge, "LevelBadge", Hex("#1d3557e0"));
    GameObject& levelObj = Filling(badge, "LevelText");
    view.levelText = &Label(levelObj, "1", 40, TextAnchor::MiddleCenter);
    // This pop waits to be started, since the level text is visible from the beginning; the glow
    // below is hidden instead and keeps its tween's default start.
    Pop(levelObj, "0", 0.3f).autoPlay = false;
    GameObject& levelUp = Widget(badge, "LevelUpEff", kCentre, Vector2(0, 0), Vector2(120, 120));
    Panel(levelUp, "LevelUpGlow", Hex("#ffe066c0"));
    Pop(levelUp, "0", 0.4f);
    levelUp.SetActive(false);
    view.levelUpEff = levelUp;

    GameObject& hpBar = Widget(hud, "PlayerHPBar", kTopLeft, Vector2(120, -kMargin), Vector2(310, 36));
    Panel(hpBar, "HPBarBack", Hex("#202020c0"));
    auto& hpSlider = hpBar.AddComponent<Slider>();
    hpSlider.interactable = false;
    GameObject& hpFill = Filling(hpBar, "PlayerHPFill");
    auto& fill = Panel(hpFill, "HPBarFill", Hex("#3ddc84"));
    fill.type = Image::Type::Filled;
    view.playerHPSlider = hpSlider;
    view.playerHPFill = fill;
    GameObject& hpText = Widget(hud, "PlayerHPText", kTopLeft, Vector2(120, -64), Vector2(310, 40));
    // The text starts at size 32 and may shrink to 18, so large HP values still fit the 310 units
    // under the bar.
    view.playerHPtext = &ShrinkToFit(Label(hpText, "0/0", 32, TextAnchor::MiddleLeft), 18);

    // The HP text above runs from -64 to -104, so starting at -112 leaves 8 units between them.
    GameObject& ball = Widget(hud, "BallCount", kTopLeft, Vector2(kMargin, -112), Vector2(120, 48));
    view.ballCountText = &Label(ball, "", 34, TextAnchor::MiddleLeft);
    auto& ballPop = Pop(ball, "0", 0.25f);
    ballPop.autoPlay = false;
    // Despite the field's name, it is the pop tween that is bound here, not an image.
    view.ballImage = ballPop;

    // --- top right: combo
    GameObject& combo = Widget(hud, "Combo", kTopRight, Vector2(-kMargin, -kMargin), Vector2(250, 124));
    // From nothing, so playing it back hides the counter.
    auto& comboTween = Pop(combo, "0", 0.2f);
    comboTween.from = Vector4(0, 0, 1, 0);
    comboTween.autoPlay = false;
    view.comboTextTween = comboTween;
    GameObject& count = Widget(combo, "ComboCount", kTop, Vector2(0, 0), Vector2(250, 80));
    view.comboCountText[0] = &Label(count, "", 72, TextAnchor::MiddleRight, Hex("#ffcc00"));
    Pop(count, "0", 0.15f).autoPlay = false;
    // The count takes the top 80 units and the bonus starts at -84 with 40 more, which adds up to
    // the 124 of the combo box.
    GameObject& bonus = Widget(combo, "ComboBonus", kTop, Vector2(0, -84), Vector2(250, 40));
    view.comboCountText[1] = &Label(bonus, "", 32, TextAnchor::MiddleRight);
    Pop(bonus, "0", 0.15f).autoPlay = false;
    combo.SetActive(false);

    // --- emergency timer and kill counter, under the top band
    GameObject& timer = Widget(hud, "EmargencyTime", kTop, Vector2(0, -170), Vector2(240, 60));
    view.emargencyTimeText = &Label(timer, "", 48, TextAnchor::MiddleCenter);
    timer.SetActive(false);
    GameObject& counter = Widget(hud, "EnemyCounter", kTopRight, Vector2(-kMargin, -170), Vector2(216, 60));
    view.enemyCounterText = &Label(counter, "", 36, TextAnchor::MiddleRight);
    view.emargencyColor = {Hex("#ffcc00"), Hex("#ff0000")};

    // --- alert banner and the enemy attack warning
    GameObject& alert = Widget(hud, "ArrartObj", kTop, Vector2(0, -240), Vector2(420, 60));
    Panel(alert, "AlertBanner", Hex("#000000b0"));
    GameObject& alertText = Filling(alert, "ArrartText");
    // The view gets no reference to this label; it can be reached only through the alert's
    // children.
    Label(alertText, "", 30, TextAnchor::MiddleCenter);
    auto& alertTween = Fade(alert, "0", 0, 1, 0.5f);
    alertTween.autoPlay = false;
    alert.SetActive(false);
    // The field holds the fade, so the banner object itself is reached through the tween's owner.
    view.ArrartObj = alertTween;

    GameObject& mark = Widget(hud, "AttackMark", kTopRight, Vector2(-kMargin, -240), Vector2(96, 100));
    Panel(mark, "AttackWarning", Hex("#ff3030"));
    auto& markTween = Pop(mark, "0", 0.25f);
    markTween.autoPlay = false;
    mark.SetActive(false);
    view.attackMark = markTween;

    // --- intro banners in the middle, a little low so the top band always stays clear
    GameObject& holder = Widget(hud, "GameText", kCentre, Vector2(0, -40), Vector2(700, 300));
    // The three texts fill the holder's 300 units exactly: the mission to -160, the difficulty to
    // -210, the guide to -300. Making one taller means moving those below it.
    GameObject& mission = Widget(holder, "MissionText", kTop, Vector2(0, 0), Vector2(700, 160));
    Label(mission, "", 64, TextAnchor::MiddleCenter);
    GameObject& difficulty = Widget(holder, "DifficultText", kTop, Vector2(0, -160), Vector2(700, 50));
    view.difficultText = &Label(difficulty, "", 36, TextAnchor::MiddleCenter, Hex("#ffcc00"));
    GameObject& guide = Widget(holder, "EmargencyGuideText", kTop, Vector2(0, -210), Vector2(700, 90));
    view.enmargencyGuideText = &Label(guide, "", 30, TextAnchor::MiddleCenter);
    guide.SetActive(false);
    GameObject& second = Widget(holder, "SecondBanner", kCentre, Vector2(0, 0), Vector2(700, 160));
    Panel(second, "WarningStripe", Hex("#ff3030c0"));
    second.SetActive(false);
    GameObject& go = Widget(holder, "GoBanner", kCentre, Vector2(0, 0), Vector2(420, 200));
    Panel(go, "GoBanner", Hex("#ffffff"));
    Pop(go, "0", 0.3f);
    // Two tweens share this object and are told apart by id: "0" pops the banner in, while "1"
    // fades it out and waits to be started.
    Fade(go, "1", 1, 0, 0.5f).autoPlay = false;
    go.SetActive(false);
    // The mission text stays active itself, but shows only once this parent is switched on.
    holder.SetActive(false);
    // The order is by index, not by nesting: entry 1 is the holder, the parent of the other three,
    // so none of them shows while it is off.
    view.gametext = {Ref<GameObject>(mission), Ref<GameObject>(holder), Ref<GameObject>(second),
                     Ref<GameObject>(go)};

    // --- bottom: start and target-change buttons, the pick-up plate under them
    GameObject& start = Widget(hud, "GamePlayButton", kBottom, Vector2(0, 140), Vector2(300, 120));
    // The start control is the run's: it sets her moving and starts the music, then the battle.
    GameObject* manager = e.Find("GameManager");
    // Without a GameManager object the call goes to the view's object instead, so the button
    // always has a target.
    TapTarget(start, "StartButton", Hex("#ff8a00")).AddCall(manager ? manager : &viewObj, "StartGame");
    // The button carries its word, so a first-time player knows what the orange plate does.
    Label(Filling(start, "StartButtonText"), "START", 56, TextAnchor::MiddleCenter);
    Pop(start, "0", 0.3f);
    start.SetActive(false);
    view.gamePlayButton = start;

    GameObject& target =
        Widget(hud, "TargetChangeButton", kBottomRight, Vector2(-kMargin, 150), Vector2(200, 80));
    auto& targetButton = TapTarget(target, "TargetChangeButton", Hex("#1d3557e0"));
    // With no controller in the hub the button is still built, but a tap on it calls nothing.
    if (GameControoler* ctrl = setting.gameControoler.get())
        targetButton.AddCall(&ctrl->gameObject(), "TargetButtonPosChange");
    GameObject& targetLabel = Filling(target, "TargetButtonText");
    // Its caption's first line whole (at 24 ICU broke "ターゲット変更" in two), and still clear of START.
    view.targetButtonText = &Label(targetLabel, "", 16, TextAnchor::MiddleCenter);
    view.targetChangeButton = target;

    GameObject& plate = Widget(hud, "GetMaterialInfoPlate", kBottom, Vector2(0, kMargin), Vector2(600, 100));
    Panel(plate, "InfoPlate", Hex("#000000c0"));
    // The icon covers 10 to 90 of the plate's 600 units and the text 100 to 590, which leaves 10
    // between them.
    GameObject& icon = Widget(plate, "getItemIcon", Vector2(0, 0.5f), Vector2(10, 0), Vector2(80, 80));
    // A white tint leaves the colours of whatever icon is shown here unchanged.
    view.getItemIcon = &Panel(icon, "", Color{1, 1, 1, 1});
    GameObject& plateText =
        Widget(plate, "GetMaterialInfoText", Vector2(1, 0.5f), Vector2(-10, 0), Vector2(490, 90));
    auto& plateLabel = Label(plateText, "", 26, TextAnchor::MiddleLeft);
    // Best fit picks a size from 16 to 26, so a long item text shrinks before it outgrows the
    // plate.
    plateLabel.resizeTextForBestFit = true;
    plateLabel.resizeTextMinSize = 16;
    plateLabel.resizeTextMaxSize = 26;
    view.GetMaterialInfoText = plateLabel;
    auto& plateTween = Pop(plate, "0", 0.25f);
    plateTween.autoPlay = false;
    plate.SetActive(false);
    view.GetMaterialInfoPlate = plateTween;
    // These are opening tags only, running grey, green, blue, purple, gold; text put after one
    // needs its own closing tag.
    view.colorString = {"<color=#d8d8d8>", "<color=#5fd35f>", "<color=#3fa9ff>", "<color=#c070ff>",
                        "<color=#ffb300>"};

    // --- the emergency mission's rewards (after a won emergency mission)
    for (int i = 0; i < 3; ++i) {
        std::string name = "EmargencyGiftButton" + std::to_string(i);
        // The offsets come out as -220, 0 and 220; with boxes 180 wide that leaves gaps of 40.
        GameObject& gift = Widget(hud, name, kCentre, Vector2(float(i - 1) * 220, 60), Vector2(180, 180));
        // The index travels with the call, so one method serves all three boxes.
        TapTarget(gift, "TreasureBox", Hex("#ffd166")).AddCall(&viewObj, "GetEmargencyGift", i);
        gift.SetActive(false);
        // The push order matters: the emergency clear window later walks this list to place the
        // boxes from left to right.
        view.getEmargencyGiftButton.push_back(gift);
    }
    GameObject& clear = Widget(hud, "EmargencyClearButton", kCentre, Vector2(0, -140), Vector2(300, 110));
    auto& clearButton = TapTarget(clear, "ClearButton", Hex("#ff8a00"));
    // Type 0 is the same exit that the home buttons of the result windows use.
    if (GameControoler* ctrl = setting.gameControoler.get())
        clearButton.AddCall(&ctrl->gameObject(), "BackHomeButton", 0);
    clear.SetActive(false);
    view.getEmargencyClearButton = clear;

    // --- the emergency question: a window over everything, taking every tap around it
    GameObject& window = Filling(hud, "EmargencyYesNoWindow");
    // The last argument makes the backdrop catch taps, so the HUD buttons beneath cannot be
    // pressed while the question is open.
    Panel(window, "", Hex("#00000090"), true);
    GameObject& panel = Widget(window, "EmargencyWindowPanel", kCentre, Vector2(0, 0), Vector2(640, 480));
    Panel(panel, "WindowPanel", Hex("#10203af0"), true);
    GameObject& question =
        Widget(panel, "EmargencyYesNoWindowText", kTop, Vector2(0, -30), Vector2(580, 260));
    view.emargencyYesNoWindowText = &Label(question, "", 34, TextAnchor::MiddleCenter);
    // Yes and No are 260 wide at either end of this 580 row, leaving 60 between them against
    // mistaken taps.
    GameObject& answers = Widget(panel, "EmargencyYesNoButton", kBottom, Vector2(0, 30), Vector2(580, 110));
    GameObject& yes = Widget(answers, "YesButton", Vector2(0, 0.5f), Vector2(0, 0), Vector2(260, 110));
    TapTarget(yes, "YesButton", Hex("#ff8a00")).AddCall(&viewObj, "Yesbbuton");
    Label(Filling(yes, "YesText"), "はい", 36, TextAnchor::MiddleCenter);
    GameObject& no = Widget(answers, "NoButton", Vector2(1, 0.5f), Vector2(0, 0), Vector2(260, 110));
    TapTarget(no, "NoButton", Hex("#5c677d")).AddCall(&viewObj, "Nobbuton");
    Label(Filling(no, "NoText"), "いいえ", 36, TextAnchor::MiddleCenter);
    window.SetActive(false);
    view.emargencyYesNoWindow = window;
    // The row is bound rather than each button, so both answers can be shown or hidden together.
    view.emargencyYesNoWindowButton = answers;

    // Damage numbers: white on enemies, red on her, green heals, gold criticals, cyan sub-weapon hits.
    view.textColor = {Hex("#ffffff"), Hex("#ff3b3b"), Hex("#5fff7a"),
                      Hex("#ffcc00"), Hex("#7fe8ff"), Hex("#5fff7a")};

    // This must stay last: it moves the reward boxes and the clear button into its own window and
    // binds the emergency timer to the heroine, so those view fields have to be filled by now.
    BuildResultWindows(canvasParent, setting, view);
}

}  // namespace lanehop
