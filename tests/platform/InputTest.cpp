// Input: touch phases, taps in a row, keys, window pixels, and the console's tap/drag/key on the
// same path a device uses.
#include "platform/Input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/ConsoleCommands.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/ScrollList.h"
#include "platform/UiEvents.h"

namespace lanehop {
namespace {

// Sums what Pressed receives. Being global it outlives Engine::Reset, so SetUp zeroes it;
// otherwise one test's presses would count in the next.
int g_presses = 0;

class PressCounter : public Component {
    LANEHOP_COMPONENT(PressCounter)
public:
    void Pressed(int n) { g_presses += n; }
    // The name registered here is the one Button::AddCall is given as text, so the two strings
    // must stay the same.
    static void Register(Operations& ops) { ops.Add("Pressed", &PressCounter::Pressed); }
};

// 203 rows of 100 make 20300 units, many screens tall, so a drag of a few hundred units cannot run
// into the end of the list.
struct ManyRows : ScrollListDataSource {
    int CellCount() override { return 203; }
    float CellSize(int) override { return 100; }
    void FillCell(GameObject&, int) override {}
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        // The reference size, at which window pixels and reference units have the same scale.
        Screen::SetSize(750, 1334);
        UiEvents::Install();
        g_presses = 0;
    }
    // Screen's size is not part of the fixture, and WindowPixelsMapToReferenceSpace changes it to
    // 1500 x 2668, so it is put back here.
    void TearDown() override { Screen::SetSize(750, 1334); }
    static void Frame() { Engine::Get().Frame(1.0 / 60); }

    std::ostringstream out_;
    // The callback lets a command run frames itself: a tap or a drag needs several, yet a test
    // makes a single Run call for it.
    ConsoleContext ctx_{out_, "", 1.0 / 60, [](long n) {
                            for (long i = 0; i < n; ++i)
                                Engine::Get().Frame(1.0 / 60);
                        }};
    // Returns what the command returns. An unknown command also gives false, which a test
    // expecting a refusal would take for success, so it is recorded as a failure first.
    bool Run(const char* name, std::vector<Json> args) {
        RegisterInputCommands();
        const ConsoleCommands::Entry* e = ConsoleCommands::Find(name);
        if (!e) {
            ADD_FAILURE() << "no console command " << name;
            return false;
        }
        // Cleared so that a message read after the call belongs to this command and not to an
        // earlier one.
        ctx_.error.clear();
        return e->run(args, ctx_);
    }
};

TEST_F(InputTest, TouchGoesThroughItsPhasesOneFrameEach) {
    struct Step {
        const char* inject;  // what is pushed before the frame
        int count;
        TouchPhase phase;
        Vector2 position, delta;
    };
    // Each row is one frame. The move gives a delta of (130 - 100, 240 - 200) = (30, 40); the next
    // frame, with no event, goes back to Stationary and zero. The lifted touch is still counted in
    // its Ended frame and is gone one frame later.
    const std::vector<Step> steps = {
        {"down", 1, TouchPhase::Began, {100, 200}, {0, 0}},
        {"move", 1, TouchPhase::Moved, {130, 240}, {30, 40}},
        {"", 1, TouchPhase::Stationary, {130, 240}, {0, 0}},
        {"up", 1, TouchPhase::Ended, {130, 240}, {0, 0}},
        {"", 0, TouchPhase::Began, {0, 0}, {0, 0}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        std::string what = s.inject;
        if (what == "down") Input::PointerDown(0, Vector2(100, 200));
        if (what == "move") Input::PointerMove(0, Vector2(130, 240));
        if (what == "up") Input::PointerUp(0, Vector2(130, 240));
        Frame();
        ASSERT_EQ(Input::touchCount(), s.count) << "step " << i;
        // The phase and positions in a row with no touch are fillers and are not compared.
        if (s.count == 0) continue;
        const Touch& t = Input::GetTouch(0);
        EXPECT_EQ(t.phase, s.phase) << "step " << i;
        EXPECT_EQ(t.position, s.position) << "step " << i;
        EXPECT_EQ(t.deltaPosition, s.delta) << "step " << i;
        // The first touch also drives mouse button 0: down in the Began frame alone, up in the
        // Ended frame alone.
        EXPECT_EQ(Input::GetMouseButtonDown(0), s.phase == TouchPhase::Began) << "step " << i;
        EXPECT_EQ(Input::GetMouseButtonUp(0), s.phase == TouchPhase::Ended) << "step " << i;
        EXPECT_EQ(Input::mousePosition(), s.position) << "step " << i;
    }
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: a quiet empty touch
}

TEST_F(InputTest, PressAndReleaseInOneFrameAreSeenInTwo) {
    // All four events arrive before any frame runs. They must be held back and handed out one
    // phase a frame, or a quick tap would never be seen as down.
    Input::PointerDown(3, Vector2(10, 10));
    Input::PointerUp(3, Vector2(10, 10));
    Input::PointerDown(3, Vector2(12, 10));  // a second tap, right after
    Input::PointerUp(3, Vector2(12, 10));
    std::vector<TouchPhase> seen;
    std::vector<int> taps;
    // Four frames for the four phases and a fifth to show that nothing follows.
    for (int i = 0; i < 5; ++i) {
        Frame();
        for (int k = 0; k < Input::touchCount(); ++k) {
            seen.push_back(Input::GetTouch(k).phase);
            taps.push_back(Input::GetTouch(k).tapCount);
        }
    }
    EXPECT_EQ(seen, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended, TouchPhase::Began,
                                             TouchPhase::Ended}));
    // The second press lands 2 units from the first and soon after it, so it counts as tap 2;
    // Began and Ended of one tap carry the same number.
    EXPECT_EQ(taps, (std::vector<int>{1, 1, 2, 2}));
}

TEST_F(InputTest, KeysByNameInAnyCase) {
    EXPECT_TRUE(Input::KeyDown("Escape"));
    Frame();
    EXPECT_TRUE(Input::GetKeyDown("escape"));
    EXPECT_TRUE(Input::GetKey("ESCAPE"));
    EXPECT_FALSE(Input::GetKeyDown("space"));
    Frame();
    // GetKeyDown holds for the first frame only, while GetKey stays true until the release has
    // been taken up by a frame.
    EXPECT_FALSE(Input::GetKeyDown("Escape"));
    EXPECT_TRUE(Input::GetKey("Escape"));
    Input::KeyUp("Escape");
    Frame();
    EXPECT_TRUE(Input::GetKeyUp("Escape"));
    EXPECT_FALSE(Input::GetKey("Escape"));
    // KeyDown's result tells whether the name was accepted; an empty or overlong one is refused.
    EXPECT_FALSE(Input::KeyDown(""));
    EXPECT_FALSE(Input::KeyDown("a name far too long for any key"));
}

TEST_F(InputTest, WindowPixelsMapToReferenceSpace) {
    Screen::SetSize(1500, 2668);                   // twice the reference
    Input::WindowPointerDown(1, Vector2(750, 0));  // top edge, middle
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    // Window y runs down from the top and reference y runs up from the bottom: x is 750 / 2 = 375,
    // and y is 1334 - 0 / 2 = 1334.
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(375, 1334));
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
}

TEST_F(InputTest, ConsoleTapPressesAButtonThroughTheRealInputPath) {
    GameObject& canvas = Engine::Get().CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& counter = Engine::Get().CreateObject("Counter");
    counter.AddComponent<PressCounter>();
    GameObject& go = Engine::Get().CreateObject("Start", &canvas.transform());
    auto& rt = go.AddComponent<RectTransform>();
    // The canvas centre is (375, 667), and 667 - 333 = 334. With the size below, the button covers
    // x 225 to 525 and y 274 to 394.
    rt.anchoredPosition = Vector2(0, -333);  // centred at (375, 334)
    rt.sizeDelta = Vector2(300, 120);
    go.AddComponent<Image>();
    // The 1 is the argument passed to Pressed, so g_presses grows by one for each press.
    go.AddComponent<Button>().AddCall(&counter, "Pressed", 1);

    EXPECT_TRUE(Run("tap", {375, 334})) << ctx_.error;
    EXPECT_EQ(g_presses, 1);
    EXPECT_TRUE(Run("tap", {375, 1000}));  // elsewhere
    EXPECT_EQ(g_presses, 1);
    // Starts at x 300, inside the button, and ends at 700, beyond its right edge at 525.
    EXPECT_TRUE(Run("drag", {300, 334, 700, 334, 0.2}));  // dragged off it: no tap
    EXPECT_EQ(g_presses, 1);
    EXPECT_FALSE(Input::GetMouseButton(0));  // released (its Ended touch is seen for one frame)

    struct Bad {
        const char* command;
        std::vector<Json> args;
    };
    // A missing coordinate, a coordinate that is not a number, a negative duration, a missing
    // duration, no key and an empty key name. Each must be refused with a message that names the
    // command.
    for (const Bad& b : std::vector<Bad>{{"tap", {375}},
                                         {"tap", {"x", 3}},
                                         {"drag", {1, 2, 3, 4, -1}},
                                         {"drag", {1, 2, 3, 4}},
                                         {"key", {}},
                                         {"key", {""}}}) {
        EXPECT_FALSE(Run(b.command, b.args)) << b.command << " " << Json(b.args).dump();
        EXPECT_NE(ctx_.error.find(b.command), std::string::npos) << ctx_.error;
    }
}

TEST_F(InputTest, ConsoleDragScrollsAListAndKeyPressesAKey) {
    GameObject& canvas = Engine::Get().CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& go = Engine::Get().CreateObject("List", &canvas.transform());
    auto& rt = go.AddComponent<RectTransform>();
    rt.Stretch();
    auto& list = go.AddComponent<ScrollList>();
    ManyRows rows;
    list.SetDataSource(&rows);

    // The pointer goes up 600 units, about six rows. The checks ask for a little less, so they do
    // not depend on the exact distance at which a drag begins to scroll.
    EXPECT_TRUE(Run("drag", {375, 300, 375, 900, 0.5})) << ctx_.error;
    EXPECT_GT(list.scrollPosition(), 500);
    EXPECT_GT(list.firstVisible(), 4);

    EXPECT_TRUE(Run("key", {"Escape"}));
    EXPECT_TRUE(Input::GetKeyUp("escape"));  // down one frame, up the next
}

}  // namespace
}  // namespace lanehop
