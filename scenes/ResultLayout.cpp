#include "scenes/ResultLayout.h"

#include <string>

#include "actors/PlayerScript.h"
#include "battle/GameControoler.h"
#include "core/SettingManerger.h"
#include "home/ResistWindow.h"
#include "hud/GameView.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Slider.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "scenes/UiBuild.h"

namespace lanehop {

namespace {

using namespace ui;

constexpr float kWindowWidth = 702;
constexpr float kEmargencyWindowAt = 136;  // above the pick-up plate
// The clear banner: over her feet, just above the result window, so her face shows while it is up.
const Vector2 kBannerAt{0, kMargin + 556};
const Color kGold = Hex("#ffcc00");

// A slide in from off the picture to where the widget was laid out; played back, it takes the
// widget away again. (A slide rather than a pop: a text squeezed to nothing would wrap letter by
// letter on its way.)
Tween& SlideIn(GameObject& go, Vector2 from, float duration) {
    auto& tw = go.AddComponent<Tween>();
    tw.id = "0";
    tw.property = TweenProperty::AnchoredPosition;
    const Vector2 at = go.GetComponent<RectTransform>()->anchoredPosition;
    tw.from = Vector4(from.x, from.y, 0, 0);
    tw.to = Vector4(at.x, at.y, 0, 0);
    tw.duration = duration;
    tw.ease = Ease::OutCubic;
    return tw;
}

// An exit: a plate with its word, calling the controller's exit of that type.
GameObject& ExitButton(GameObject& row, const char* name, const char* word, Vector2 anchor, Color color,
                       GameControoler* ctrl, int type) {
    GameObject& go = Widget(row, name, anchor, Vector2(0, 0), Vector2(206, 110));
    auto& button = TapTarget(go, "ExitButton", color);
    if (ctrl) button.AddCall(&ctrl->gameObject(), "BackHomeButton", type);
    Label(Filling(go, (std::string(name) + "Text").c_str()), word, 36, TextAnchor::MiddleCenter);
    return go;
}

// The clear's result: its title, the rank and experience count, the gems won and the exits. The
// exits are the count's end button: they come up once the count has caught up.
GameObject& BuildClearWindow(GameObject& canvas, SettingManerger& setting, PlayerScript* her,
                             GameControoler* ctrl) {
    GameObject& window =
        Widget(canvas, "GameClearWindow", kBottom, Vector2(0, kMargin), Vector2(kWindowWidth, 540));
    Panel(window, "WindowPanel", Hex("#10203af0"), true);
    auto& pop = SlideIn(window, Vector2(0, -560), 0.35f);
    GameObject& title = Widget(window, "ResultTitle", kTop, Vector2(0, -16), Vector2(640, 56));
    Label(title, "RESULT", 44, TextAnchor::MiddleCenter, kGold);

    GameObject& panel = Widget(window, "ResistWindow", kTop, Vector2(0, -80), Vector2(640, 200));
    auto& result = panel.AddComponent<ResistWindow>();
    result.setting = setting;
    GameObject& rankCaption = Widget(panel, "RankCaption", kTopLeft, Vector2(0, 0), Vector2(150, 56));
    Label(rankCaption, "ランク", 32, TextAnchor::MiddleLeft);
    GameObject& rank = Widget(panel, "RankText", kTopLeft, Vector2(150, 0), Vector2(140, 56));
    result.text[1] = &Label(rank, "", 44, TextAnchor::MiddleLeft);
    GameObject& rankUp = Widget(panel, "RankUpText", kTopLeft, Vector2(290, 0), Vector2(200, 56));
    Label(rankUp, "RANK UP!", 34, TextAnchor::MiddleLeft, kGold);
    Pop(rankUp, "0", 0.3f);
    rankUp.SetActive(false);
    result.rankUpText = rankUp;
    GameObject& gainedCaption = Widget(panel, "GainedCaption", kTopLeft, Vector2(0, -60), Vector2(260, 50));
    Label(gainedCaption, "獲得経験値", 30, TextAnchor::MiddleLeft);
    GameObject& gained = Widget(panel, "GainedText", kTopRight, Vector2(0, -60), Vector2(340, 50));
    result.text[2] = &Label(gained, "", 38, TextAnchor::MiddleRight, Hex("#7fe8ff"));
    GameObject& bar = Widget(panel, "ExpBar", kTop, Vector2(0, -122), Vector2(640, 28));
    Panel(bar, "HPBarBack", Hex("#000000a0"));
    auto& slider = bar.AddComponent<Slider>();
    slider.interactable = false;
    auto& fill = Panel(Filling(bar, "ExpBarFill"), "HPBarFill", Hex("#7fe8ff"));
    fill.type = Image::Type::Filled;
    fill.fillAmount = 0;
    result.expSlider = slider;
    result.expFill = fill;
    GameObject& count = Widget(panel, "ExpText", kTopRight, Vector2(0, -152), Vector2(340, 44));
    result.text[0] = &ShrinkToFit(Label(count, "", 30, TextAnchor::MiddleRight), 16);
    // The count starts once the window has popped up.
    pop.onComplete.push_back(OperationCall::On(panel, "OpenResultWindow"));

    GameObject& gem = Widget(window, "GetGemObj", kTop, Vector2(0, -290), Vector2(640, 64));
    // The number first: the clear writes into the first text it finds there.
    GameObject& gemText = Widget(gem, "GetGemText", Vector2(1, 0.5f), Vector2(0, 0), Vector2(340, 64));
    Label(gemText, "+ 0", 46, TextAnchor::MiddleRight, Hex("#ffd166"));
    GameObject& gemCaption = Widget(gem, "GemCaption", Vector2(0, 0.5f), Vector2(0, 0), Vector2(260, 64));
    Label(gemCaption, "獲得ジェム", 30, TextAnchor::MiddleLeft);
    gem.SetActive(false);

    GameObject& row = Widget(window, "ResultButtons", kBottom, Vector2(0, 24), Vector2(654, 110));
    GameObject& home = ExitButton(row, "HomeButton", "ホーム", Vector2(0, 0.5f), Hex("#5c677d"), ctrl, 0);
    GameObject& retry = ExitButton(row, "RetryButton", "リトライ", kCentre, Hex("#1d6fb8"), ctrl, 2);
    GameObject& next =
        ExitButton(row, "NextAreaButton", "次のエリア", Vector2(1, 0.5f), Hex("#ff8a00"), ctrl, 1);
    row.SetActive(false);
    result.endButton = row;
    window.SetActive(false);

    if (her) {
        her->gameClearWindow = window;
        her->getGemObj = gem;
        her->hideClearButton = {Ref<GameObject>(home), Ref<GameObject>(retry)};
        her->nextAreaButton = next;
    }
    return window;
}

// A won emergency mission: its banner and the three reward boxes of the HUD, then its way home, in a
// window over the lower part like the result's, but clear of the pick-up plate at the very bottom
// that names each reward as it is taken.
void BuildEmargencyClear(GameObject& canvas, GameView& view, PlayerScript* her) {
    GameObject& holder = Widget(canvas, "EmargencyClearObj", kBottom, Vector2(0, kEmargencyWindowAt),
                                Vector2(kWindowWidth, 480));
    Panel(holder, "WindowPanel", Hex("#10203af0"), true);
    SlideIn(holder, Vector2(0, -500), 0.35f);
    GameObject& line = Widget(holder, "EmargencyClearText", kTop, Vector2(0, -20), Vector2(640, 70));
    Label(line, "緊急ミッション成功！", 44, TextAnchor::MiddleCenter, kGold);
    GameObject& pick = Widget(holder, "EmargencyGiftGuide", kTop, Vector2(0, -96), Vector2(640, 50));
    Label(pick, "報酬を3つ受け取ろう", 30, TextAnchor::MiddleCenter);
    float x = -220;
    for (auto& gift : view.getEmargencyGiftButton)
        if (GameObject* go = gift.get()) {
            go->transform().SetParent(&holder.transform(), false);
            if (auto* rt = go->GetComponent<RectTransform>()) {
                rt->anchorMin = rt->anchorMax = rt->pivot = kCentre;
                rt->anchoredPosition = Vector2(x, 0);
            }
            x += 220;
            // A closed box: what is inside shows on the plate once it is taken.
            if (!go->GetComponentInChildren<Text>(true))
                Label(Filling(*go, "EmargencyGiftText"), "？", 96, TextAnchor::MiddleCenter, Hex("#7a4a00"));
            go->SetActive(true);
        }
    if (GameObject* done = view.getEmargencyClearButton.get()) {
        done->transform().SetParent(&holder.transform(), false);
        if (auto* rt = done->GetComponent<RectTransform>()) {
            rt->anchorMin = rt->anchorMax = rt->pivot = kBottom;
            rt->anchoredPosition = Vector2(0, 24);
        }
        if (!done->GetComponentInChildren<Text>(true))
            Label(Filling(*done, "EmargencyClearButtonText"), "ホーム", 36, TextAnchor::MiddleCenter);
    }
    holder.SetActive(false);
    if (her) {
        her->emargencyMissionObj[0] = holder;
        // A failed mission takes its clock away; the game-over window says the rest.
        if (Text* timer = view.emargencyTimeText.get()) her->emargencyMissionObj[1] = timer->gameObject();
    }
}

void BuildGameOverWindow(GameObject& canvas, GameControoler* ctrl) {
    GameObject& window =
        Widget(canvas, "GameOverWindow", kBottom, Vector2(0, kMargin), Vector2(kWindowWidth, 400));
    Panel(window, "WindowPanel", Hex("#2a0a14f0"), true);
    SlideIn(window, Vector2(0, -420), 0.35f);
    GameObject& title = Widget(window, "GameOverText", kTop, Vector2(0, -24), Vector2(640, 100));
    Label(title, "GAME OVER", 76, TextAnchor::MiddleCenter, Hex("#ff5a5a"));
    GameObject& line = Widget(window, "GameOverLine", kTop, Vector2(0, -130), Vector2(640, 50));
    Label(line, "ミッション失敗", 32, TextAnchor::MiddleCenter);
    GameObject& row = Widget(window, "GameOverButtons", kBottom, Vector2(0, 30), Vector2(460, 110));
    ExitButton(row, "GameOverHomeButton", "ホーム", Vector2(0, 0.5f), Hex("#5c677d"), ctrl, 0);
    ExitButton(row, "GameOverRetryButton", "リトライ", Vector2(1, 0.5f), Hex("#1d6fb8"), ctrl, 2);
    window.SetActive(false);
    if (ctrl) ctrl->gameOrverObj = window;
}

}  // namespace

void BuildResultWindows(GameObject& canvasParent, SettingManerger& setting, GameView& view) {
    Engine& e = Engine::Get();
    // Over the HUD and the lane steps, under the black fade.
    GameObject& canvas = e.CreateObject("ResultCanvas", &canvasParent.transform());
    canvas.AddComponent<Canvas>().sortingOrder = 20;
    canvas.AddComponent<RectTransform>().Stretch();
    PlayerScript* her = setting.playerControoler.get();
    GameControoler* ctrl = setting.gameControoler.get();

    GameObject& banner = Widget(canvas, "GameClearText", kBottom, kBannerAt, Vector2(kWindowWidth, 130));
    Panel(banner, "ClearBanner", Hex("#10203ad0"));
    Label(Filling(banner, "GameClearLabel"), "MISSION CLEAR", 84, TextAnchor::MiddleCenter, kGold);
    auto& bannerPop = SlideIn(banner, kBannerAt + Vector2(-800, 0), 0.4f);
    bannerPop.autoPlay = false;
    banner.SetActive(false);
    if (her) her->gameClearText = bannerPop;

    BuildClearWindow(canvas, setting, her, ctrl);
    BuildEmargencyClear(canvas, view, her);
    BuildGameOverWindow(canvas, ctrl);
}

}  // namespace lanehop
