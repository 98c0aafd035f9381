// Canvas, rects and widgets: scaling, layout, what a tap reaches, buttons, sliders, toggles, dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Slider.h"
#include "platform/Text.h"
#include "platform/Toggle.h"
#include "platform/UiEvents.h"

namespace lanehop {
namespace {

// One log shared by all receivers in the file, in call order, so a test can compare who was
// called, with what and when. SetUp empties it.
std::vector<std::string> g_calls;

// Receives the calls of widgets and logs each with its object's name and argument. One method per
// argument kind: a whole number, none, a float and a bool, matching what buttons, sliders and
// toggles send.
class Target : public Component {
    LANEHOP_COMPONENT(Target)
public:
    void Hit(int n) { g_calls.push_back(gameObject().name + ".Hit " + std::to_string(n)); }
    void Plain() { g_calls.push_back(gameObject().name + ".Plain"); }
    // Logged in whole hundredths, cut off, so that 0.75 reads as "75" and the log has no float
    // text in it.
    void Volume(float v) { g_calls.push_back(gameObject().name + ".Volume " + std::to_string(int(v * 100))); }
    void Flag(bool on) { g_calls.push_back(gameObject().name + ".Flag " + (on ? "on" : "off")); }
    static void Register(Operations& ops) {
        ops.Add("Hit", &Target::Hit);
        ops.Add("Plain", &Target::Plain);
        ops.Add("Volume", &Target::Volume);
        ops.Add("Flag", &Target::Flag);
    }
};

// Takes a hit by pressing another button first, as a menu entry that opens another would.
class Presser : public Component {
    LANEHOP_COMPONENT(Presser)
public:
    Button* next = nullptr;
    void Hit(int n) {
        // Logs before it presses, so the outer call stands ahead of the inner one in the log.
        g_calls.push_back("Presser.Hit " + std::to_string(n));
        if (next) next->Press();
    }
    static void Register(Operations& ops) { ops.Add("Hit", &Presser::Hit); }
};

class UiTest : public ::testing::Test {
protected:
    // Several tests call this again within a loop to start from an empty scene. At 750 × 1334 the
    // canvas scale is 1, so screen lengths and canvas lengths are the same.
    void SetUp() override {
        Engine::Reset();
        Screen::SetSize(750, 1334);
        UiEvents::Install();
        g_calls.clear();
        canvas_ = &Engine::Get().CreateObject("Canvas");
        canvas_->AddComponent<Canvas>();
        canvas_->AddComponent<RectTransform>();
        target_ = &Engine::Get().CreateObject("Target");
        target_->AddComponent<Target>();
    }
    // The screen size is static and outlives the fixture, so a test that changed it would
    // otherwise hand its size on to the next one.
    void TearDown() override { Screen::SetSize(750, 1334); }

    // Anchors and pivot all at 0 place the widget by its bottom-left corner, measured from the
    // parent's bottom-left corner, and make sizeDelta its full size. Without a parent it goes
    // straight under the canvas.
    GameObject& Widget(const char* name, Vector2 pos, Vector2 size, Transform* parent = nullptr) {
        GameObject& go = Engine::Get().CreateObject(name, parent ? parent : &canvas_->transform());
        auto& rt = go.AddComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = rt.pivot = Vector2(0, 0);  // pos is the bottom-left corner
        rt.anchoredPosition = pos;
        rt.sizeDelta = size;
        return go;
    }
    // A button with an image that calls Hit(n) on the shared target, so the number in the log
    // tells which button was pressed.
    Button& MakeButton(const char* name, Vector2 pos, Vector2 size, int n) {
        GameObject& go = Widget(name, pos, size);
        go.AddComponent<Image>();
        auto& b = go.AddComponent<Button>();
        b.AddCall(target_, "Hit", n);
        return b;
    }
    void Tap(Vector2 p) {
        // The point uses the same bottom-left coordinates as Widget. Down and up get a frame each,
        // so the press is handled before the release arrives.
        Input::PointerDown(0, p);
        Engine::Get().Frame(1.0 / 60);
        Input::PointerUp(0, p);
        Engine::Get().Frame(1.0 / 60);
    }

    GameObject* canvas_ = nullptr;
    GameObject* target_ = nullptr;
};

TEST_F(UiTest, CanvasScalesByWidthOrHeight) {
    struct Case {
        int w, h;
        float match;
        float scale, canvasW, canvasH;
    };
    // With match 0 the width decides: 1080 / 750 = 1.44, and the canvas height is 1920 / 1.44 =
    // 1333.33. With match 1 the height does. In between the two ratios are blended as powers, not
    // averaged: 0.5 and 1 at match 0.5 give √0.5 = 0.7071, where the mean would be 0.75.
    for (auto [w, h, match, scale, cw, ch] : {Case{750, 1334, 0, 1, 750, 1334},
                                              {1080, 1920, 0, 1.44f, 750, 1333.33f},
                                              {1500, 2000, 0, 2, 750, 1000},
                                              {1500, 2000, 1, 2000 / 1334.0f, 1000.5f, 1334},
                                              {375, 1334, 0.5f, 0.70711f, 530.33f, 1886.56f}}) {
        Screen::SetSize(w, h);
        Canvas& c = *canvas_->GetComponent<Canvas>();
        c.matchWidthOrHeight = match;
        EXPECT_NEAR(c.scaleFactor(), scale, 1e-3f) << w << "x" << h << " match " << match;
        EXPECT_NEAR(c.size().x, cw, 0.05f) << w << "x" << h << " match " << match;
        EXPECT_NEAR(c.size().y, ch, 0.05f) << w << "x" << h << " match " << match;
    }
    Screen::SetSize(0, -5);  // refused
    // A size that is not positive changes nothing, so the width is still that of the last case.
    EXPECT_EQ(Screen::width, 375);
    // A window pixel (top-left origin) lands in reference space (bottom-left origin).
    Screen::SetSize(1500, 2668);
    canvas_->GetComponent<Canvas>()->matchWidthOrHeight = 0;
    // The scale is 1500 / 750 = 2. x is 300 / 2 = 150; y is flipped first, (2668 - 668) / 2 =
    // 1000.
    Vector2 p = Canvas::WindowToReference(Vector2(300, 668));
    EXPECT_NEAR(p.x, 150, 1e-3f);
    EXPECT_NEAR(p.y, 1000, 1e-3f);
}

TEST_F(UiTest, RectsFollowAnchorsPivotAndParents) {
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, pos, size;
        Rect expected;  // in a parent at (100, 200), 400 × 300
    };
    // Each rect is the anchor point in the parent, plus the position, minus the pivot's share of
    // the size. First case: anchor (300, 350) less half of 100 × 50 gives (250, 325). With anchors
    // apart, size is added to the stretch between them, so -20 on a width of 400 leaves 380. The
    // top bar hangs from y 500 - 30 = 470 and is 60 high, so its bottom is at 410.
    const std::vector<Case> cases = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {250, 325, 100, 50}},
        {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {110, 220, 100, 50}},
        {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}, {440, 440, 50, 50}},
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {110, 220, 380, 260}},  // stretched, inset
        {{0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {0, 60}, {100, 410, 400, 60}},       // a top bar
    };
    GameObject& parent = Widget("Parent", Vector2(100, 200), Vector2(400, 300));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The children of earlier cases stay under the same parent; siblings do not influence each
        // other's rect.
        GameObject& go = Engine::Get().CreateObject("Child", &parent.transform());
        auto& rt = go.AddComponent<RectTransform>();
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.pos;
        rt.sizeDelta = c.size;
        Rect r = rt.rect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f) << "case " << i;
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f) << "case " << i;
        EXPECT_NEAR(r.width, c.expected.width, 1e-3f) << "case " << i;
        EXPECT_NEAR(r.height, c.expected.height, 1e-3f) << "case " << i;
    }
    // The canvas object's rect is the canvas; a scaled parent scales its children about its pivot.
    EXPECT_EQ(canvas_->GetComponent<RectTransform>()->rect(), (Rect{0, 0, 750, 1334}));
    // The parent's pivot is its bottom-left corner, so scaling leaves (100, 200) in place and the
    // child's x becomes 100 + 2 · 10 = 120. With another pivot the parent's corner would move as
    // well.
    parent.transform().SetLocalScale(Vector3(2, 2, 1));
    GameObject& child = Widget("Scaled", Vector2(10, 10), Vector2(50, 50), &parent.transform());
    Rect r = child.GetComponent<RectTransform>()->rect();
    EXPECT_NEAR(r.x, 100 + 2 * 10, 1e-3f);  // offset and size doubled with the parent
    EXPECT_NEAR(r.width, 100, 1e-3f);
}

TEST_F(UiTest, TapOnOverlappingWidgetsReachesOnlyTheTopOne) {
    struct Case {
        const char* cover;  // what lies on top of both buttons
        std::vector<std::string> calls;
    };
    // What is expected to let a tap through is an image that is no raycast target and an inactive
    // object. A button that is not interactable still takes the tap and calls nothing, so the
    // buttons below it stay silent.
    for (const Case& c : std::vector<Case>{{"none", {"Target.Hit 2"}},
                                           {"image that is not a raycast target", {"Target.Hit 2"}},
                                           {"raycast-target image", {}},
                                           {"button not interactable", {}},
                                           {"inactive button", {"Target.Hit 2"}}}) {
        // Removes the buttons and the cover of the previous case, which would otherwise lie among
        // the new ones.
        SetUp();
        MakeButton("Lower", Vector2(100, 100), Vector2(300, 200), 1);
        MakeButton("Upper", Vector2(150, 150), Vector2(300, 200), 2);  // later sibling: on top
        std::string cover = c.cover;
        // The case's text picks the setup, so its wording matters: "image" makes an image, "not"
        // in it turns its raycast target off, and "inactive" switches the button off. Rewording a
        // case can change what it tests.
        if (cover.find("image") != std::string::npos) {
            GameObject& img = Widget("Cover", Vector2(0, 0), Vector2(750, 1334));
            img.AddComponent<Image>().raycastTarget = cover.find("not") == std::string::npos;
        } else if (cover != "none") {
            Button& b = MakeButton("Cover", Vector2(0, 0), Vector2(750, 1334), 3);
            b.interactable = false;
            if (cover.find("inactive") != std::string::npos) b.gameObject().SetActive(false);
        }
        // Lower spans 100 to 400 by 100 to 300 and Upper 150 to 450 by 150 to 350, so this point
        // lies in both.
        Tap(Vector2(300, 250));  // inside both buttons
        EXPECT_EQ(g_calls, c.calls) << "cover: " << c.cover;
        g_calls.clear();
    }
}

TEST_F(UiTest, TapReachesTheButtonAboveItsLabelAndNotOutside) {
    Button& b = MakeButton("Start", Vector2(200, 200), Vector2(300, 100), 7);
    // The label is a child that covers the whole button, so the tap lands on the text first and
    // has to be passed up to the button that holds it.
    GameObject& label = Widget("Label", Vector2(0, 0), Vector2(300, 100), &b.transform());
    label.AddComponent<Text>().text = "START";
    Tap(Vector2(250, 250));
    Tap(Vector2(600, 600));  // nothing there
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Target.Hit 7"}));
    // Pressed in, dragged away, released outside: no click.
    Input::PointerDown(0, Vector2(250, 250));
    Engine::Get().Frame(1.0 / 60);
    EXPECT_TRUE(b.pressed());
    // The click needs the release over the button too. Letting go elsewhere ends the pressed state
    // without a call, so the log keeps its one entry.
    Input::PointerUp(0, Vector2(700, 1000));
    Engine::Get().Frame(1.0 / 60);
    EXPECT_FALSE(b.pressed());
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(UiTest, ButtonEntriesCallOperationsByNameAndAFailingOneOnlyOnceLogs) {
    // Entry 0 is the Hit with 5 that MakeButton adds; the four below become entries 1 to 4, of
    // which 2 to 4 fail in different ways: unknown operation, wrong argument type and no target.
    Button& b = MakeButton("B", Vector2(0, 0), Vector2(100, 100), 5);
    b.AddCall(target_, "Plain");
    b.AddCall(target_, "NoSuchOperation");
    b.AddCall(target_, "Hit", "not a number");
    b.AddCall(nullptr, "Nobody.Nothing");
    for (int i = 0; i < 3; ++i)
        b.Press();
    // Two good calls for each of three presses. A failing entry neither stops the others nor is
    // dropped from the list.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Target.Hit 5", "Target.Plain", "Target.Hit 5",
                                                 "Target.Plain", "Target.Hit 5", "Target.Plain"}));
    // reported is set when an entry fails and stays set, which is what limits the log to one
    // message per entry. Entry 0 has worked so far, so its flag must still be off.
    for (size_t i = 2; i < b.onClick.size(); ++i)
        EXPECT_TRUE(b.onClick[i].reported) << "entry " << i;
    EXPECT_FALSE(b.onClick[0].reported);
    // The target goes: the entry is reported, nothing crashes.
    Destroy(*target_);
    Engine::Get().Frame(1.0 / 60);
    b.Press();
    EXPECT_TRUE(b.onClick[0].reported);
    // Six calls as before: with the target gone, neither the Hit nor the Plain entry reaches
    // anything.
    EXPECT_EQ(g_calls.size(), 6u);
}

TEST_F(UiTest, APressInsideAnEntryLeavesTheOuterEntrysArgumentsAsTheyWere) {
    Button& inner = MakeButton("Inner", Vector2(200, 0), Vector2(100, 100), 9);
    Button& outer = MakeButton("Outer", Vector2(0, 0), Vector2(100, 100), 7);
    GameObject& both = Engine::Get().CreateObject("Both");
    // The order of adding matters. Both components have a Hit and one call reaches both, the
    // presser first, so the inner press happens between the two.
    both.AddComponent<Presser>().next = &inner;
    both.AddComponent<Target>();  // takes the same call after the presser has pressed
    // Drops the entry with 7 that MakeButton added, so just the two calls below are made.
    outer.onClick.clear();
    outer.AddCall(&both, "Hit", 5);
    outer.AddCall(target_, "Hit", 6);
    outer.Press();
    // "Both.Hit 5" is the line that counts: if the inner press shared its argument storage with
    // the outer one, it would read 9. The outer button's next entry must also still carry its own
    // 6.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"Presser.Hit 5", "Target.Hit 9", "Both.Hit 5", "Target.Hit 6"}));
}

TEST_F(UiTest, SliderClampsRoundsAndReportsChanges) {
    GameObject& go = Widget("Volume", Vector2(100, 100), Vector2(500, 40));
    go.AddComponent<Image>();
    auto& s = go.AddComponent<Slider>();
    s.AddCall(target_, "Volume");
    struct Case {
        float min, max;
        bool whole;
        float set, value;
    };
    // Out-of-range values are held at the nearer end, and with whole numbers 3.6 becomes 4. NaN,
    // which a plain comparison would let through, gives 0. One slider serves all cases, so each
    // sets its limits before its value.
    for (auto [min, max, whole, set, value] : {Case{0, 1, false, 0.25f, 0.25f},
                                               {0, 1, false, 7, 1},
                                               {0, 1, false, -3, 0},
                                               {0, 10, true, 3.6f, 4},
                                               {2, 8, true, 0.2f, 2},
                                               {0, 1, false, std::nanf(""), 0}}) {
        s.minValue = min;
        s.maxValue = max;
        s.wholeNumbers = whole;
        s.SetValue(set);
        EXPECT_FLOAT_EQ(s.value(), value) << "set " << set << " in " << min << ".." << max;
    }
    s.wholeNumbers = false;
    s.minValue = 0;
    s.maxValue = 1;
    s.SetValue(0.5f);
    // Clears the calls made by the cases and by the step to 0.5, so what follows is counted from
    // nothing.
    g_calls.clear();
    s.SetValue(0.5f);  // no change, no call
    EXPECT_TRUE(g_calls.empty());
    // Pressing at three quarters of its length, then dragging to the end.
    Input::PointerDown(0, Vector2(475, 120));
    Engine::Get().Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(s.value(), 0.75f);
    // 900 is past the right end and outside the widget: the drag still holds the slider, and the
    // value stops at 1. The release at the same point changes nothing, so two calls are logged in
    // all.
    Input::PointerMove(0, Vector2(900, 120));
    Engine::Get().Frame(1.0 / 60);
    Input::PointerUp(0, Vector2(900, 120));
    Engine::Get().Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(s.value(), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Target.Volume 75", "Target.Volume 100"}));
}

TEST_F(UiTest, TogglesInAGroupKeepOneOn) {
    GameObject& groupObj = Widget("Group", Vector2(0, 0), Vector2(750, 200));
    auto& group = groupObj.AddComponent<ToggleGroup>();
    std::vector<Toggle*> t;
    for (int i = 0; i < 3; ++i) {
        // Toggles stand 250 apart and are 200 wide, so T2 covers x 500 to 700 and the taps at
        // (600, 100) hit it.
        GameObject& go = Widget(("T" + std::to_string(i)).c_str(), Vector2(float(i) * 250, 0),
                                Vector2(200, 200), &groupObj.transform());
        go.AddComponent<Image>();
        Toggle& tg = go.AddComponent<Toggle>();
        tg.AddCall(target_, "Flag");
        // Joining the group with the toggle off makes no call; the first line in the log comes
        // from SetIsOn below.
        tg.SetGroup(&group);
        t.push_back(&tg);
    }
    t[0]->SetIsOn(true);
    Tap(Vector2(600, 100));  // T2
    EXPECT_FALSE(t[0]->isOn());
    EXPECT_TRUE(t[2]->isOn());
    Tap(Vector2(600, 100));  // the one on stays on
    EXPECT_TRUE(t[2]->isOn());
    EXPECT_EQ(group.ActiveToggle(), t[2]);
    // T0's on, then its off when T2 is tapped, then T2's on: the old toggle goes off before the
    // new one reports. The second tap on T2 adds no line, as nothing changed.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Target.Flag on", "Target.Flag off", "Target.Flag on"}));
    group.allowSwitchOff = true;
    // With switching off allowed, the same tap that had no effect before turns T2 off and leaves
    // the group with no active toggle.
    Tap(Vector2(600, 100));
    EXPECT_EQ(group.ActiveToggle(), nullptr);
}

TEST_F(UiTest, WidgetsDescribeWhatTheyShow) {
    // Four widgets share one object and so one rect. Each writes into its own JSON value, so that
    // their fields cannot be mixed up.
    GameObject& go = Widget("Gauge", Vector2(10, 20), Vector2(200, 30));
    auto& img = go.AddComponent<Image>();
    img.type = Image::Type::Filled;
    img.fillAmount = 0.4f;
    auto& b = go.AddComponent<Button>();
    b.interactable = false;
    auto& s = go.AddComponent<Slider>();
    s.SetValue(0.3f);
    auto& text = go.AddComponent<Text>();
    text.text = "あと<color=#ff0000>3</color>回";
    Json i, bj, sj, tj;
    img.Describe(i);
    b.Describe(bj);
    s.Describe(sj);
    text.Describe(tj);
    const Json rect = {{"x", 10}, {"y", 20}, {"w", 200}, {"h", 30}};
    for (const Json* j : {&i, &bj, &sj, &tj})
        EXPECT_EQ((*j)["rect"], rect) << j->dump();
    EXPECT_FLOAT_EQ(i["fillAmount"].get<float>(), 0.4f);
    EXPECT_EQ(bj["interactable"], false);
    EXPECT_FLOAT_EQ(sj["value"].get<float>(), 0.3f);
    // The description has the text as seen, without its tags.
    EXPECT_EQ(tj["text"], "あと3回");
    Rect filled = img.FilledRect();
    // The filled part is 0.4 of the full width of 200.
    EXPECT_NEAR(filled.width, 80, 1e-3f);
}

TEST_F(UiTest, WorldPointsPlaceWidgets) {
    GameObject& hp = Widget("HpBar", Vector2(0, 0), Vector2(100, 10));
    auto& rt = *hp.GetComponent<RectTransform>();
    rt.pivot = Vector2(0.5f, 0.5f);
    // A camera that looks down -z with a 1:1 view of x, y in [-10, 10].
    auto project = [](const Vector3& w) { return Vector3((w.x + 10) / 20, (w.y + 10) / 20, -w.z); };
    struct Case {
        Vector3 world;
        Vector2 offset;
        bool placed;
        Vector2 center;
    };
    // World (5, -5) is at 0.75 and 0.25 of the view, so 562.5 and 333.5 on the canvas, and the
    // offset of 40 is added in canvas units. The last point is behind the camera: the call returns
    // false and leaves the widget where the case before put it, so the order of these two matters.
    for (auto [world, offset, placed, center] : {Case{{0, 0, -5}, {0, 0}, true, {375, 667}},
                                                 {{-10, 10, -1}, {0, 0}, true, {0, 1334}},
                                                 {{5, -5, -2}, {0, 40}, true, {562.5f, 333.5f + 40}},
                                                 {{0, 0, 3}, {0, 0}, false, {562.5f, 373.5f}}}) {
        EXPECT_EQ(PlaceAtWorldPoint(rt, world, project, offset), placed);
        Vector2 c = rt.rect().center();
        EXPECT_NEAR(c.x, center.x, 0.01f) << world.x << "," << world.y;
        EXPECT_NEAR(c.y, center.y, 0.01f) << world.x << "," << world.y;
    }
}

// A widget over a point stands where the canvas's size puts it, as the screen and the canvas's
// scaling change between frames and come back.
TEST_F(UiTest, WorldPointsFollowTheScreenAndTheCanvasScaling) {
    GameObject& bar = Widget("HpBar", Vector2(0, 0), Vector2(100, 10));
    auto& rt = *bar.GetComponent<RectTransform>();
    Canvas& canvas = *canvas_->GetComponent<Canvas>();
    // Already a viewport point: a quarter across, three quarters up, with a positive depth so that
    // it gets placed.
    const Vector3 v(0.25f, 0.75f, 3);
    struct Case {
        int width, height;
        Vector2 reference;
        float match;
    };
    // Steps change the screen width, the match, the reference size and the screen height in turn,
    // so a canvas size remembered from an earlier step would show. The first gives 750 × 1334, the
    // second 750 × 667 and the third 1500 × 1334; the last returns to the start.
    for (auto [width, height, reference, match] : {Case{750, 1334, {750, 1334}, 0},
                                                   {1500, 1334, {750, 1334}, 0},
                                                   {1500, 1334, {750, 1334}, 1},
                                                   {1500, 1334, {375, 667}, 1},
                                                   {1500, 1334, {375, 1334}, 1},
                                                   {1500, 2001, {375, 1334}, 1},
                                                   {750, 1334, {750, 1334}, 0}}) {
        Screen::SetSize(width, height);
        canvas.referenceResolution = reference;
        canvas.matchWidthOrHeight = match;
        // The second round places again with nothing changed, which must give the same result as
        // the first.
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_TRUE(PlaceAtViewportPoint(rt, v));
            const Vector2 size = canvas.size();
            // With anchors and pivot at 0 directly under the canvas, the anchored position is
            // simply the share of the canvas size: 0.25 · 750 = 187.5 in the first case.
            EXPECT_FLOAT_EQ(rt.anchoredPosition.x, v.x * size.x)
                << width << "x" << height << " match " << match;
            EXPECT_FLOAT_EQ(rt.anchoredPosition.y, v.y * size.y)
                << width << "x" << height << " match " << match;
        }
    }
}

// The offset that puts a widget over its point is measured in the scale its parent rect hands down.
TEST_F(UiTest, WorldPointsPlaceWidgetsUnderScaledParents) {
    auto project = [](const Vector3& w) { return Vector3((w.x + 10) / 20, (w.y + 10) / 20, -w.z); };
    const Vector3 world(5, -5, -2);
    const Vector2 target(562.5f, 333.5f);  // where world lands on the 750 × 1334 canvas
    struct Case {
        const char* under;
        Vector3 parentScale;
    };
    // The unscaled parent is the base case. The last one has a different factor in x and y, so a
    // scale taken from the wrong axis would show.
    for (const Case& c : {Case{"the canvas", {1, 1, 1}}, Case{"a parent at twice the size", {2, 2, 1}},
                          Case{"a parent squeezed and stretched", {0.5f, 3, 1}}}) {
        GameObject& parent = Widget("Parent", Vector2(100, 200), Vector2(400, 300));
        parent.transform().SetLocalScale(c.parentScale);
        GameObject& bar = Widget("HpBar", Vector2(0, 0), Vector2(100, 10), &parent.transform());
        auto& rt = *bar.GetComponent<RectTransform>();
        rt.pivot = Vector2(0.5f, 0.5f);
        ASSERT_TRUE(PlaceAtWorldPoint(rt, world, project)) << c.under;
        // Under the parent at twice the size the offset has to be (562.5 - 100) / 2 = 231.25 in x,
        // since the parent's corner stays at 100 and its scale doubles what is set. The rect's
        // centre is compared because the pivot is in the middle.
        Vector2 centre = rt.rect().center();
        EXPECT_NEAR(centre.x, target.x, 0.01f) << c.under;
        EXPECT_NEAR(centre.y, target.y, 0.01f) << c.under;
        // An object that is a canvas itself lays out as the whole canvas: its offset still counts
        // in its parent's scale.
        GameObject& inner = Widget("Inner", Vector2(0, 0), Vector2(10, 10), &parent.transform());
        inner.AddComponent<Canvas>();
        auto& irt = *inner.GetComponent<RectTransform>();
        irt.pivot = Vector2(0.5f, 0.5f);
        ASSERT_TRUE(PlaceAtViewportPoint(irt, project(world))) << c.under;
        // Laid out as the whole canvas, with the pivot in the middle, it starts from (375, 667).
        // The way to the target is 187.5 in x, which at a parent scale of 2 is an offset of 93.75
        // and at 0.5 one of 375.
        EXPECT_NEAR(irt.anchoredPosition.x, (target.x - 375) / c.parentScale.x, 0.01f) << c.under;
        EXPECT_NEAR(irt.anchoredPosition.y, (target.y - 667) / c.parentScale.y, 0.01f) << c.under;
    }
}

}  // namespace
}  // namespace lanehop
