/*
 * Plays the story events before and after a boss battle in a small scene built by hand, with
 * touches sent through the real input. A test builds the scene, picks the boss, starts the opening
 * or defeat event, then lets frames pass and taps through the lines. The steps in GlobalParam and
 * the time scale are static and shared with the event, so SetUp clears them before each test. Most
 * scenes have no battle controller, so a step the event asks for stays in nextStep where it can be
 * read; the scene registered as "Game" has one, which takes it.
 */
#include "story/EventControoler.h"

#include <gtest/gtest.h>

#include <string>

#include "actors/EnemyScript.h"
#include "battle/FloorBuilder.h"
#include "battle/GameControoler.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/StoredSettings.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UiEvents.h"
#include "scenes/EventLayout.h"

namespace lanehop {
namespace {

using G = GlobalParam;

// A two-line scene whose first line has 25 characters (the tags count): 2.5 s of typing.
constexpr PagedTextRow kTimedRows[] = {{"<color=#ffcc00>作戦</color>", 1}, {"了解", 0}};
// The opening tag has 15 characters, the word 2 and the closing tag 8, which makes 25 at a tenth
// of a second each. The event is given this table's address, so it must outlive the test.
const PagedTextTable kTimed{"Timed", kTimedRows};

// The pointers are null until BuildScene runs, directly or through LoadScene, and each build sets
// them anew. The engine owns the objects they point to.
class EventControolerTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        Engine::Reset();
        Time::Reset();
        StoredSettings::Use(MakeMemoryStore());
        G::ResetForTests();
        // The tweens and UI events are installed after the engine's reset, on the engine the test
        // will use.
        Tween::Install();
        UiEvents::Install();
        Engine& e = Engine::Get();
        // The builder captures this fixture, so it may run only while the test lives; the next
        // SetUp resets the engine before registering its own.
        e.RegisterScene("Game", [this] { BuildScene(true); });
    }

    // The hub, the event with its display, four HUD parts it hides, a camera move and, for the
    // scene test, the battle controller itself.
    void BuildScene(bool withController = false) {
        Engine& e = Engine::Get();
        hub = &e.CreateObject("SettingManerger").AddComponent<SettingManerger>();
        GameObject& canvases = e.CreateObject("Canvases");
        ev = &e.CreateObject("EventControoler").AddComponent<EventControoler>();
        // Hub and event are linked both ways, as each reaches the other through these fields.
        ev->setting = *hub;
        hub->eventControoler = *ev;
        BuildEventUi(canvases, *ev);
        // Slots 0 and 1 are the display and the letterbox, so the HUD parts start at 2 and hud[0]
        // and hud[1] stay null.
        for (int i = 2; i <= 5; ++i) {
            hud[i] = &e.CreateObject("HudPart" + std::to_string(i));
            ev->eventObj[i] = *hud[i];
        }
        auto& cam = e.CreateObject("EventCamera").AddComponent<Tween>();
        // The move must wait for the event to play it; a tween that started by itself would spoil
        // the checks on when the camera moves.
        cam.autoPlay = false;
        cam.to = Vector4(0, 2, -3, 0);
        cam.duration = 1;
        ev->eventCamera = cam;
        camera = &cam;
        if (withController) {
            GameObject& player = e.CreateObject("Player");
            player.SetTag("Player");
            auto& ctrl = e.CreateObject("GameControoler").AddComponent<GameControoler>();
            ctrl.setting = *hub;
            hub->gameControoler = ctrl;
        }
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(kFrame);
    }
    // Adds a half before cutting to whole frames, so 0.9 s gives 54 frames even if the division
    // lands just under. This is real time: at a time scale of 0.1 the game moves on by a tenth of
    // it.
    void Seconds(double s) { Frame(int(s / kFrame + 0.5)); }
    // A touch anywhere (the middle of the screen), held for one frame.
    void Tap(Vector2 at = Vector2(375, 667)) {
        Input::PointerDown(0, at);
        Frame();
        Input::PointerUp(0, at);
        Frame();
    }
    // Frames until the line on screen has typed and a touch would take; false after 10 s.
    bool WaitForClick() {
        // Looks before it steps, so a line that is already open costs no frame. 600 frames are the
        // ten seconds.
        for (int i = 0; i < 600; ++i) {
            if (ev->clickActive) return true;
            Frame();
        }
        return false;
    }
    // Taps through every line of the running event; the lines that were shown, in order.
    std::vector<std::string> PlayLines() {
        std::vector<std::string> shown;
        // Ends when the event is over or when no touch opens within ten seconds. In the second
        // case the list comes back short, and the callers' count of lines fails.
        while (ev->eventFlg && WaitForClick()) {
            // Read before the tap, which moves nowTextNum on to the next line.
            const PagedTextRow row{ev->tmpStringData->Text(ev->nowTextNum),
                                   ev->tmpStringData->Value(ev->nowTextNum)};
            // A value of 0 puts the line in window 0, any other value in window 1, the boss's. The
            // other window must be hidden at the same time.
            int speaker = row.value == 0 ? 0 : 1;
            EXPECT_TRUE(ev->characterTextWindow[speaker]->activeSelf()) << "line " << ev->nowTextNum;
            EXPECT_FALSE(ev->characterTextWindow[1 - speaker]->activeSelf()) << "line " << ev->nowTextNum;
            EXPECT_EQ(ev->TextLabel[speaker]->text, row.text) << "line " << ev->nowTextNum;
            shown.push_back(ev->TextLabel[speaker]->text);
            Tap();
        }
        return shown;
    }
    GameObject& Display() { return *ev->eventObj[0]; }
    void PressSkip() { Tap(RectOf(*ev->skipButton).center()); }
    // The boss the wave builder placed, with its death-event camera switched on.
    GameObject& PlaceBoss() {
        // Links hub, floor builder, boss and camera in the chain the event follows at its end.
        // Needs BuildScene first, because hub is null before it, and must come before the event is
        // over.
        Engine& e = Engine::Get();
        auto& fb = e.CreateObject("FloorBuilder").AddComponent<FloorBuilder>();
        hub->floorBuilder = fb;
        GameObject& boss = e.CreateObject("Boss");
        GameObject& cam = e.CreateObject("BossEventCamera");
        auto& enemy = boss.AddComponent<EnemyScript>();
        enemy.eventCamera = cam;
        fb.buildBossObj = boss;
        return cam;
    }
    // What the boss's death does before the event: its camera on, the battle frozen.
    void BossFalls() {
        // The step set here is the one the event puts back when it is done. Tests that need
        // another step or a waiting request set these values themselves.
        G::nowStep = STEP::GAME;
        G::nextStep = STEP::NONE;
        Time::timeScale = 0;
        CallOperationOn(ev, "StartDeadEvent");
    }

    SettingManerger* hub = nullptr;
    EventControoler* ev = nullptr;
    GameObject* hud[6] = {};
    Tween* camera = nullptr;
};

TEST_F(EventControolerTest, AnOpeningTypedAndTappedToItsEndRequestsStandby) {
    BuildScene();
    G::bossBattleID = 4;
    // The stored volume of 50 is expected in the event as 0.5.
    StoredKey(Key::SEVol).SetFloat(50);
    CallOperationOn(ev, "StartOpningEvent");
    EXPECT_TRUE(Display().activeSelf());
    EXPECT_TRUE(ev->eventObj[1]->activeSelf());
    for (int i = 2; i <= 4; ++i)
        EXPECT_FALSE(hud[i]->activeSelf()) << "HUD part " << i;
    EXPECT_TRUE(hud[5]->activeSelf()) << "the opening leaves part 5 alone";
    EXPECT_EQ(ev->nameText->text, "色欲のサキュヴァリス");
    EXPECT_FLOAT_EQ(ev->audioVolume, 0.5f);

    Seconds(0.9);
    EXPECT_FALSE(ev->characterTextWindow[0]->activeSelf()) << "the first line waits a second";
    std::vector<std::string> shown = PlayLines();
    // An ASSERT, since back() on an empty list below would be undefined.
    ASSERT_EQ(int(shown.size()), StoryTexts::BossOpningTextJP(4).rows());
    // Tied to the script of boss 4, whose last row is 35; a longer or shorter script needs this
    // number changed.
    EXPECT_EQ(shown.back(), StoryTexts::BossOpningTextJP(4).Text(35));
    EXPECT_TRUE(camera->IsBackwards()) << "the camera returns when the event ends";

    // TITLE is what the reset left there, so it means that nothing has been asked for yet.
    EXPECT_EQ(G::nextStep, STEP::TITLE) << "the step is asked for a second after the last line";
    Seconds(1.1);
    EXPECT_EQ(G::nextStep, STEP::GAMESTANDBY);
    EXPECT_FALSE(Display().activeSelf());
    EXPECT_FALSE(ev->characterTextWindow[0]->activeSelf());
    EXPECT_FALSE(ev->characterTextWindow[1]->activeSelf());
    for (int i = 2; i <= 5; ++i)
        EXPECT_TRUE(hud[i]->activeSelf()) << "HUD part " << i;
}

TEST_F(EventControolerTest, TheCameraMovesWhenTheSecondLineComesUp) {
    BuildScene();
    G::bossBattleID = 0;
    ev->StartOpningEvent();
    // Past the second that the first line waits.
    Seconds(1.1);
    ASSERT_TRUE(WaitForClick());
    EXPECT_FALSE(camera->IsPlaying());
    Tap();
    EXPECT_EQ(ev->nowTextNum, 1);
    EXPECT_TRUE(camera->IsPlaying());
    EXPECT_FALSE(camera->IsBackwards());
}

TEST_F(EventControolerTest, ALineOf25CharactersTypesIn2_5sAndTakesATouch0_15sLater) {
    BuildScene();
    G::bossBattleID = 0;
    // Swapped in before the start, so the event types this table instead of the boss's own script.
    ev->BossOpningTextJP[0] = &kTimed;
    ev->StartOpningEvent();
    Seconds(1.0);
    Frame();
    EXPECT_FLOAT_EQ(ev->textClickTime, 2.5f);
    Text& boss = *ev->TextLabel[1];
    // 1.4 of the 2.5 seconds, some 14 of the 25 characters.
    Seconds(1.4);
    EXPECT_NE(boss.text, kTimedRows[0].text) << "half typed";
    EXPECT_FALSE(boss.text.empty());
    // Held down all the while: nothing moves on during the typing or the 0.15 s after it.
    Input::PointerDown(0, Vector2(375, 667));
    // About 2.6 s into the line: typing ended at 2.5 but the touch opens at 2.65, so the line is
    // whole and still there.
    Seconds(1.2);
    EXPECT_EQ(boss.text, kTimedRows[0].text);
    EXPECT_EQ(ev->nowTextNum, 0);
    // About 2.85 s in. The next line has two characters and opens at 3.0 at the earliest, so the
    // held finger has taken exactly one line.
    Seconds(0.25);
    EXPECT_EQ(ev->nowTextNum, 1) << "the held finger takes the next line once the touch is open";
    Input::PointerUp(0, Vector2(375, 667));
    Frame();
}

TEST_F(EventControolerTest, TheDefeatEventTypesWhileTheBattleStandsFrozen) {
    BuildScene();
    G::bossBattleID = 2;
    BossFalls();
    EXPECT_EQ(G::nowStep, STEP::TYUTOREAL);
    EXPECT_TRUE(ev->skipButton->activeSelf());
    EXPECT_FALSE(ev->eventObj[1]->activeSelf()) << "the letterbox is the opening's";
    for (int i = 2; i <= 5; ++i)
        EXPECT_FALSE(hud[i]->activeSelf()) << "HUD part " << i;
    Text& boss = *ev->TextLabel[1];
    const char* first = StoryTexts::BossEndingTextJP(2).Text(0);
    // Unlike the opening, this event has no second of waiting before its first line.
    Seconds(0.5);
    EXPECT_FALSE(boss.text.empty()) << "typing runs in unscaled time";
    EXPECT_NE(boss.text, first);
    ASSERT_TRUE(WaitForClick());
    EXPECT_EQ(boss.text, first);
    EXPECT_EQ(Time::timeScale, 0);
    EXPECT_EQ(G::nowStep, STEP::TYUTOREAL);
    Tap();
    EXPECT_EQ(ev->nowTextNum, 1);
    EXPECT_FALSE(camera->IsPlaying()) << "the camera move is the opening's";
}

TEST_F(EventControolerTest, TheDefeatEventEndsInSlowMotionAndRestoresTheSteps) {
    BuildScene();
    GameObject& bossCamera = PlaceBoss();
    G::bossBattleID = 6;
    BossFalls();
    // Stands in for a boss that fell later in the battle: the event is already running, and the
    // saved step is replaced by the one it should put back.
    G::nowStep = STEP::TYUTOREAL;
    ev->tmpnowStp = STEP::GAMECLEAR;  // the step the battle had reached when the boss fell
    std::vector<std::string> shown = PlayLines();
    EXPECT_EQ(int(shown.size()), StoryTexts::BossEndingTextJP(6).rows());
    EXPECT_FLOAT_EQ(Time::timeScale, 0.1f);
    EXPECT_FALSE(bossCamera.activeSelf());
    EXPECT_FALSE(Display().activeSelf());
    EXPECT_EQ(G::nowStep, STEP::TYUTOREAL);
    Seconds(1.8);  // 0.18 s of game time
    EXPECT_EQ(G::nowStep, STEP::TYUTOREAL);
    // 2.1 s in all, which is 0.21 s of game time at a scale of 0.1. The restore falls between this
    // and the 0.18 s checked above.
    Seconds(0.3);
    EXPECT_EQ(G::nowStep, STEP::GAMECLEAR);
    EXPECT_EQ(G::nextStep, STEP::NONE);
    EXPECT_EQ(Time::timeScale, 1);
}

TEST_F(EventControolerTest, SkippingTheDefeatEventStillRestores) {
    BuildScene();
    GameObject& bossCamera = PlaceBoss();
    G::bossBattleID = 9;
    BossFalls();
    // The first line is still being typed, so the skip has to work before a touch would take.
    Seconds(0.3);
    PressSkip();
    EXPECT_FALSE(ev->eventFlg);
    EXPECT_FALSE(ev->skipButton->activeSelf());
    EXPECT_FALSE(bossCamera.activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale, 0.1f);
    Seconds(2.1);
    EXPECT_EQ(G::nowStep, STEP::GAME);
    EXPECT_EQ(Time::timeScale, 1);
}

TEST_F(EventControolerTest, ARequestPendingWhenTheBossFallsComesBackWithTheRestore) {
    BuildScene();
    G::bossBattleID = 3;
    // Set by hand because BossFalls would clear the waiting request that this test is about.
    G::nowStep = STEP::WAVEEND;
    G::nextStep = STEP::GAMECLEAR;
    Time::timeScale = 0;
    ev->StartDeadEvent();
    EXPECT_EQ(G::nextStep, STEP::NONE) << "held back, so the pause does not hand it over";
    ev->SkipButton();
    Seconds(2.1);
    EXPECT_EQ(G::nowStep, STEP::WAVEEND);
    EXPECT_EQ(G::nextStep, STEP::GAMECLEAR);
}

TEST_F(EventControolerTest, SkipEndsTheOpeningAndLaterTouchesShowNothing) {
    BuildScene();
    G::bossBattleID = 7;
    ev->StartOpningEvent();
    Seconds(1.5);
    ASSERT_TRUE(WaitForClick());
    PressSkip();
    EXPECT_FALSE(ev->skipButton->activeSelf());
    EXPECT_TRUE(camera->IsBackwards());
    // Two taps while the event is closing and one after it has closed must all leave this number
    // alone.
    int line = ev->nowTextNum;
    Tap();
    Tap();
    Seconds(1.0);
    EXPECT_EQ(G::nextStep, STEP::GAMESTANDBY);
    EXPECT_FALSE(Display().activeSelf());
    Seconds(1.0);
    Tap();
    EXPECT_EQ(ev->nowTextNum, line) << "no line after the skip";
    EXPECT_FALSE(ev->characterTextWindow[0]->activeSelf());
    EXPECT_FALSE(ev->characterTextWindow[1]->activeSelf());
}

TEST_F(EventControolerTest, ASkipBeforeTheFirstLineShowsNone) {
    BuildScene();
    G::bossBattleID = 1;
    ev->StartOpningEvent();
    // Half of the first line's wait. The check comes at 1.5 s, after the moment when the line
    // would have appeared had the skip not stopped it.
    Seconds(0.5);
    PressSkip();
    Seconds(1.0);
    EXPECT_EQ(G::nextStep, STEP::GAMESTANDBY);
    EXPECT_FALSE(ev->characterTextWindow[0]->activeSelf());
    EXPECT_FALSE(ev->characterTextWindow[1]->activeSelf());
}

TEST_F(EventControolerTest, TheBattleSceneOpensWithTheEventUnlessItIsARetry) {
    for (bool retry : {false, true}) {
        // SetUp runs once for both rounds, so the steps of the first must be cleared here, before
        // the boss and the retry flag are set.
        G::ResetForTests();
        G::bossBattleID = 5;
        G::retryFlg = retry;
        Engine::Get().LoadScene("Game");
        Frame();
        Frame();
        if (retry) {
            EXPECT_EQ(G::nowStep, STEP::GAMESTANDBY);
            // Three times the wait before a first line, long enough for an event started by
            // mistake to show.
            Seconds(3);
            EXPECT_FALSE(Display().activeSelf()) << "a retry goes straight to the start";
            EXPECT_EQ(ev->nowTextNum, 0);
            continue;
        }
        EXPECT_EQ(G::nowStep, STEP::EVENT);
        EXPECT_TRUE(Display().activeSelf());
        EXPECT_EQ(ev->nameText->text, GameData::bossNameJP[5]);
        std::vector<std::string> shown = PlayLines();
        EXPECT_EQ(int(shown.size()), StoryTexts::BossOpningTextJP(5).rows());
        Seconds(1.1);
        // Here the controller has moved the request into nowStep; in the scenes without one it
        // would still be in nextStep.
        EXPECT_EQ(G::nowStep, STEP::GAMESTANDBY) << "the controller took the event's request";
    }
}

}  // namespace
}  // namespace lanehop

namespace lanehop {
namespace {

TEST_F(EventControolerTest, EveryLineAndNameFitsItsWindow) {
    BuildScene();
    // The display and both windows are switched on, so the texts are measured as they stand in
    // play.
    ev->eventObj[0]->SetActive(true);
    for (auto& w : ev->characterTextWindow)
        w->SetActive(true);
    for (int b = 0; b < StoryTexts::kBossEventCount; ++b) {
        ev->nameText->text = GameData::bossNameJP[b];
        EXPECT_TRUE(ev->nameText->layout().fits) << "name of boss " << b;
        for (const PagedTextTable* t : {&StoryTexts::BossOpningTextJP(b), &StoryTexts::BossEndingTextJP(b)}) {
            for (int r = 0; r < t->rows(); ++r) {
                Text& label = *ev->TextLabel[t->Value(r) == 0 ? 0 : 1];
                label.text = t->Text(r);
                // The layout is worked out on request, with no frame run between setting the text
                // and reading it. It is read before the label gets its next line.
                const TextLayoutResult& laid = label.layout();
                EXPECT_TRUE(laid.fits) << t->name() << " row " << r;
                EXPECT_LE(int(laid.lines.size()), 3) << t->name() << " row " << r;
            }
        }
    }
}

}  // namespace
}  // namespace lanehop
