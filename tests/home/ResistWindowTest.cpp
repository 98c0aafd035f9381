// The result panel as the player watches it: the experience counted up in timed steps, the rank-ups
// on the way, the stored difficulty level raised by a clear, and the end button once caught up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "home/ResistWindow.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Slider.h"
#include "platform/StoredSettings.h"
#include "platform/Text.h"

namespace lanehop {
namespace {

using G = GlobalParam;
using STEP = G::STEP;
constexpr double kFrame = 1.0 / 60.0;

// Holds a window wired by hand: numbered text objects, a slider and two hidden objects, all
// children of one parent. The tests set stored values and globals first, then open the window or
// call its counting step directly, and read the outcome from the texts, the store and the globals.
class ResistWindowTest : public ::testing::Test {
protected:
    // The difficulty test calls this again for each of its cases, so every pointer is set anew and
    // the store starts empty each time; nothing from the earlier case may be kept.
    void SetUp() override {
        Engine::Reset();
        StoredSettings::Use(MakeMemoryStore());
        G::ResetForTests();
        Engine& e = Engine::Get();
        GameObject& go = e.CreateObject("ResistWindow");
        window = &go.AddComponent<ResistWindow>();
        for (std::size_t i = 0; i < window->text.size(); ++i)
            window->text[i] =
                &e.CreateObject("Text" + std::to_string(i), &go.transform()).AddComponent<Text>();
        window->expSlider = &e.CreateObject("Bar", &go.transform()).AddComponent<Slider>();
        end = &e.CreateObject("EndButton", &go.transform());
        // Both objects start hidden because their activity is the signal the tests read:
        // OpenAndWatch stops at the end button, and the rank-up text must stay off unless a rank
        // was gained.
        end->SetActive(false);
        window->endButton = end;
        rankUp = &e.CreateObject("RankUpText", &go.transform());
        rankUp->SetActive(false);
        window->rankUpText = rankUp;
    }
    void TearDown() override { Engine::Reset(); }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(kFrame);
    }
    std::string Shown(int i) const { return window->text[std::size_t(i)]->text; }
    // Opens the panel and runs frames until the end button shows (or the frames run out); the
    // values the bar showed on the way, in order.
    std::vector<int> OpenAndWatch(int frames = 600) {
        window->OpenResultWindow();
        // The list starts with the value right after opening, before any frame, so front() is
        // where the count began. Later values are added only when they differ from the last, so
        // frames that wait between two steps leave no trace. The default of 600 frames gives the
        // count 10 seconds.
        std::vector<int> seen{window->tmpGateHP};
        for (int i = 0; i < frames && !end->activeSelf(); ++i) {
            Frame();
            if (seen.back() != window->tmpGateHP) seen.push_back(window->tmpGateHP);
        }
        return seen;
    }

    ResistWindow* window = nullptr;
    GameObject* end = nullptr;
    GameObject* rankUp = nullptr;
};

TEST(ResistWindowStepTest, StepByDistanceBehind) {
    struct Case {
        int d, step;
    };
    // Both sides of each threshold are tried: 99 behind still moves by 5, 100 moves by 10. Nothing
    // behind, or a shown value already past the target, gives 0, and a huge distance stays at 500.
    for (auto [d, step] : {Case{0, 0},
                           {1, 1},
                           {9, 1},
                           {10, 5},
                           {99, 5},
                           {100, 10},
                           {499, 10},
                           {500, 50},
                           {999, 50},
                           {1000, 100},
                           {4999, 100},
                           {5000, 500},
                           {2'000'000'000, 500},
                           {-3, 0}}) {
        EXPECT_EQ(ResistWindow::CountStep(d), step) << "d " << d;
    }
}

// From 0 towards 1,234 with a need above it: 3 steps of 100, 9 of 50, 39 of 10, 17 of 5, 9 of 1.
TEST_F(ResistWindowTest, CountUpTakesTheTableSteps) {
    // The level only serves to lift the need above 1,234; with a smaller need the count would
    // cross it and rank up on the way, which would spoil the step counts.
    StoredKey(Key::PlayerLevel).SetInt(30);
    ASSERT_GT(GetState::GetNextEXP(), 1234);
    G::nowExp = 1234;
    window->tmpGateHP = 0;
    std::map<int, int> steps;
    int total = 0;
    // The step is called directly, without frames, so its timing plays no part. The limit of 1,000
    // ends the loop if a step of 0 keeps the value from arriving.
    while (window->tmpGateHP != G::nowExp && total < 1000) {
        int before = window->tmpGateHP;
        window->ShowEXPBar();
        ++steps[window->tmpGateHP - before];
        ++total;
    }
    EXPECT_EQ(total, 77);
    // The distance left goes 1234, 934, 484, 94, 9, 0 as the step size changes. The step is chosen
    // anew at each call from what is left, so the last 100 step starts at 1,034 behind.
    EXPECT_EQ(steps, (std::map<int, int>{{100, 3}, {50, 9}, {10, 39}, {5, 17}, {1, 9}}));
    EXPECT_EQ(Shown(0), "1234/" + std::to_string(GetState::GetNextEXP()));
    EXPECT_EQ(StoredKey(Key::Rank).GetInt(), 0);
    EXPECT_FALSE(rankUp->activeSelf());
}

TEST_F(ResistWindowTest, OpeningShowsTheGainAndCountsToTheNewTotal) {
    const int gained = GetState::GetEXP(0);
    ASSERT_GT(gained, 0);
    StoredKey(Key::PlayerLevel).SetInt(10);  // a need well above the total
    StoredKey(Key::Rank).SetInt(4);
    G::areaID = 0;
    G::nowExp = 2;
    std::vector<int> seen = OpenAndWatch();
    ASSERT_TRUE(end->activeSelf()) << "the end button never showed";
    EXPECT_EQ(Shown(2), std::to_string(gained));
    // The rank is shown one higher than it is stored: 4 reads as 5 here, and 1 reads as 2 after
    // the rank-up in the crossing test.
    EXPECT_EQ(Shown(1), "5");
    EXPECT_EQ(G::nowExp, 2 + gained);
    EXPECT_EQ(StoredKey(Key::nowExp).GetInt(), 2 + gained);
    EXPECT_EQ(seen.front(), 2);
    EXPECT_EQ(seen.back(), 2 + gained);
    // The values must rise strictly, because the need lies above the total and so no rank-up sends
    // the bar back to 0.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GT(seen[i], seen[i - 1]) << "the shown value went back at " << i;
    }
    EXPECT_EQ(window->expSlider->value(), float(2 + gained));
}

TEST_F(ResistWindowTest, NothingGainedShowsTheEndButtonOnTheFirstTick) {
    G::abirty[16] = -100;  // the area's experience taken away entirely
    ASSERT_EQ(GetState::GetEXP(0), 0);
    window->OpenResultWindow();
    Frame();
    EXPECT_TRUE(end->activeSelf());
    EXPECT_EQ(Shown(2), "0");
}

// A gain that crosses the need: the bar fills, the rank rises with a ticket, and the count starts
// again from 0 towards the remainder.
TEST_F(ResistWindowTest, CrossingTheNeedRanksUpAndCountsOnToTheRemainder) {
    const int need = GetState::GetNextEXP();
    const int gained = GetState::GetEXP(0);
    G::areaID = 0;
    // Starting 2 short of the need, a gain of more than 2 both crosses it and leaves at least 1
    // over. A gain of 10, for example, would leave 8.
    G::nowExp = need - 2;
    ASSERT_GT(gained, 2);
    StoredKey(Key::RericTiket).SetInt(3);
    std::vector<int> seen = OpenAndWatch();
    ASSERT_TRUE(end->activeSelf());
    EXPECT_EQ(StoredKey(Key::Rank).GetInt(), 1);
    EXPECT_EQ(StoredKey(Key::RericTiket).GetInt(), 4);
    EXPECT_TRUE(rankUp->activeSelf());
    const int rest = need - 2 + gained - need;
    EXPECT_EQ(G::nowExp, rest);
    EXPECT_EQ(StoredKey(Key::nowExp).GetInt(), rest);
    EXPECT_EQ(Shown(1), "2");
    // The need is read again here, after the rank-up, because the panel shows the remainder
    // against the current need and not the one just passed.
    EXPECT_EQ(Shown(0), std::to_string(rest) + "/" + std::to_string(GetState::GetNextEXP()));
    // The remainder is at least 1, so a 0 among the later values cannot be the end of the count;
    // it comes from the restart after the bar filled.
    EXPECT_NE(std::find(seen.begin(), seen.end(), 0), seen.end()) << "the bar did not restart at 0";
}

TEST_F(ResistWindowTest, AClearRaisesTheDifficultyLevelAndAGameOverNever) {
    struct Case {
        STEP step;
        int level, cleared;  // -1: absent
        int wantLevel, wantCleared;
    };
    // A clear counts when the level played is not below the cleared mark: the mark becomes the
    // level plus one, and the level follows but stops at 5, so 5/5 gives 5/6. At 2/3 the mark is
    // already ahead and both stay. Absent keys act as 0.
    const Case cases[] = {
        {STEP::GAMECLEAR, -1, -1, 1, 1}, {STEP::GAMECLEAR, 0, 0, 1, 1}, {STEP::GAMECLEAR, 4, 4, 5, 5},
        {STEP::GAMECLEAR, 5, 5, 5, 6},   {STEP::GAMECLEAR, 5, 6, 5, 6}, {STEP::GAMECLEAR, 2, 3, 2, 3},
        {STEP::GAMECLEAR, 3, 1, 4, 4},   {STEP::GAMEOVER, 0, 0, 0, 0},  {STEP::GAMEOVER, 5, 5, 5, 5},
    };
    for (const Case& c : cases) {
        // Each case needs an empty store, or the values written by the one before would stand in
        // for keys that are meant to be absent.
        SetUp();
        if (c.level >= 0) StoredKey(Key::DifficultLevel).SetInt(c.level);
        if (c.cleared >= 0) StoredKey(Key::ClearDifficultLevel).SetInt(c.cleared);
        // The step is set before opening because the levels are checked straight after the call,
        // with no frame run in between.
        G::nowStep = c.step;
        window->OpenResultWindow();
        const std::string what = std::string(G::StepName(c.step)) + " at " + std::to_string(c.level) + "/" +
                                 std::to_string(c.cleared);
        EXPECT_EQ(StoredKey(Key::DifficultLevel).GetInt(), c.wantLevel) << what;
        EXPECT_EQ(StoredKey(Key::ClearDifficultLevel).GetInt(), c.wantCleared) << what;
    }
}

}  // namespace
}  // namespace lanehop
