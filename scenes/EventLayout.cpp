#include "scenes/EventLayout.h"

#include "scenes/UiBuild.h"

#include <cmath>
#include <string>

#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "story/EventControoler.h"

namespace lanehop {

namespace {

// Blinks while the line has finished typing and a touch would move on; hidden otherwise.
class EventNextMarker final : public Component {
    LANEHOP_COMPONENT(EventNextMarker)
public:
    Ref<EventControoler> event;
    Ref<Text> label;

    void Update() override {
        Text* t = label.get();
        EventControoler* e = event.get();
        if (!t) return;
        bool waiting = e && e->eventFlg && e->clickActive && !e->NoClickFlg;
        // Unscaled: the defeat event waits for its touch with the battle frozen.
        t->color.a = waiting ? 0.55f + 0.45f * std::cos(float(Time::unscaledTime) * 6.0f) : 0.0f;
    }
};

using namespace ui;

constexpr Vector2 kWindowSize{750 - 2 * kMargin, 300};
constexpr int kLineSize = 32;

struct SpeechWindow {
    GameObject* window;
    Text* line;
    Text* name;
};

// One speech window: a panel, a name plate on its upper edge, the typed line and the advance marker.
SpeechWindow BuildWindow(GameObject& parent, EventControoler& event, const char* name, Vector2 anchor,
                         Vector2 offset, Color panel, Color plate, Vector2 plateAnchor, const char* speaker) {
    GameObject& window = Widget(parent, name, anchor, offset, kWindowSize);
    Panel(window, "SpeechWindow", panel);

    float plateX = plateAnchor.x < 0.5f ? 28 : -28;
    GameObject& plateObj =
        Widget(window, std::string(name) + "NamePlate", plateAnchor, Vector2(plateX, 30), Vector2(360, 60));
    Panel(plateObj, "NamePlate", plate);
    GameObject& nameObj = Engine::Get().CreateObject(std::string(name) + "Name", &plateObj.transform());
    auto& nameRt = nameObj.AddComponent<RectTransform>();
    nameRt.Stretch();
    nameRt.sizeDelta = Vector2(-24, 0);
    Text& nameText = Label(nameObj, speaker, 30, TextAnchor::MiddleCenter, Color{1, 1, 1, 1});
    nameText.resizeTextForBestFit = true;
    nameText.resizeTextMinSize = 20;
    nameText.resizeTextMaxSize = 30;

    GameObject& lineObj = Engine::Get().CreateObject(std::string(name) + "Line", &window.transform());
    auto& lineRt = lineObj.AddComponent<RectTransform>();
    lineRt.Stretch();
    lineRt.sizeDelta = Vector2(-44, -96);
    lineRt.anchoredPosition = Vector2(0, -6);
    Text& line = Label(lineObj, "", kLineSize, TextAnchor::UpperLeft, Color{1, 1, 1, 1});
    line.lineSpacing = 1.25f;
    line.resizeTextForBestFit = true;
    line.resizeTextMinSize = 24;
    line.resizeTextMaxSize = kLineSize;

    GameObject& markObj =
        Widget(window, std::string(name) + "Next", kBottomRight, Vector2(-28, 18), Vector2(40, 40));
    auto& mark = markObj.AddComponent<EventNextMarker>();
    mark.event = event;
    mark.label = Label(markObj, "▼", 28, TextAnchor::MiddleCenter, Hex("#ffcc00"));

    window.SetActive(false);  // the first line shows the speaker's window
    return {&window, &line, &nameText};
}

}  // namespace

void BuildEventUi(GameObject& canvasParent, EventControoler& event) {
    Engine& e = Engine::Get();
    // Above the HUD (10) and its world widgets (5), below the black fade (100).
    GameObject& root = e.CreateObject("EventCanvas", &canvasParent.transform());
    root.AddComponent<Canvas>().sortingOrder = 50;

    // Takes every tap, so nothing of the battle under it is pressed while the lines run; the
    // controller reads the touch itself.
    GameObject& veil = e.CreateObject("EventVeil", &root.transform());
    veil.AddComponent<RectTransform>().Stretch();
    Panel(veil, "", Color{0, 0, 0, 0.25f}, true);

    // The opening's cinematic bars; the defeat event keeps the frozen battle in full view.
    GameObject& bars = e.CreateObject("EventLetterbox", &root.transform());
    bars.AddComponent<RectTransform>().Stretch();
    Panel(Widget(bars, "LetterboxTop", kTop, Vector2(0, 0), Vector2(750, 110)), "", Color{0, 0, 0, 0.9f});
    Panel(Widget(bars, "LetterboxBottom", kBottom, Vector2(0, 0), Vector2(750, 110)), "",
          Color{0, 0, 0, 0.9f});
    bars.SetActive(false);  // the opening event shows them

    SpeechWindow commander = BuildWindow(root, event, "CommanderWindow", kBottom, Vector2(0, 130),
                                         Hex("#0d1a33e6"), Hex("#1f8fd6"), kTopLeft, "司令官");
    SpeechWindow boss = BuildWindow(root, event, "BossWindow", kTop, Vector2(0, -150), Hex("#3a0a14e6"),
                                    Hex("#b3203a"), kTopRight, "");

    GameObject& skip =
        Widget(root, "EventSkipButton", kTopRight, Vector2(-kMargin, -kMargin), Vector2(180, 70));
    Panel(skip, "SkipButton", Color{1, 1, 1, 0.18f}, true);
    skip.AddComponent<Button>().AddCall(&event.gameObject(), "SkipButton");
    GameObject& skipLabel = e.CreateObject("EventSkipLabel", &skip.transform());
    skipLabel.AddComponent<RectTransform>().Stretch();
    Label(skipLabel, "スキップ ▶▶", 28, TextAnchor::MiddleCenter, Color{1, 1, 1, 1});

    event.eventObj[0] = root;
    event.eventObj[1] = bars;
    event.characterTextWindow = {Ref<GameObject>(commander.window), Ref<GameObject>(boss.window)};
    event.TextLabel = {Ref<Text>(commander.line), Ref<Text>(boss.line)};
    event.nameText = *boss.name;
    event.skipButton = skip;
    root.SetActive(false);
}

}  // namespace lanehop
