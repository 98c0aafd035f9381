// The end of a battle as a player sees it: the real battle scene, headless, played to its clear or to
// her fall. The result window comes up over the lower part with the exits the clear allows, the
// lane steps go away, and a tap on an exit leaves the battle as the exit says; the game-over window's
// buttons do the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/EnemyScript.h"
#include "actors/PlayerScript.h"
#include "core/CoreOperations.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PlatformServices.h"
#include "platform/Random.h"
#include "platform/RectTransform.h"
#include "platform/StoredSettings.h"
#include "platform/Text.h"
#include "scenes/Scenes.h"
#include "tests/scenes/RealSceneTest.h"

namespace lanehop {
namespace {

using G = GlobalParam;
using STEP = G::STEP;

class ResultWindowTest : public RealSceneTest {
protected:
    // Shown: the object is active in the hierarchy (Find sees only those).
    static bool Shown(const char* name) { return Engine::Get().Find(name) != nullptr; }
    bool RunUntilShown(const char* name, double seconds) {
        for (double t = 0; t < seconds && !Shown(name); t += kFrame)
            Frame();
        return Shown(name);
    }
    // A tap as a finger makes it, at the middle of the widget.
    void Tap(const char* name) {
        GameObject* go = Engine::Get().Find(name);
        ASSERT_NE(go, nullptr) << name << " is not shown";
        Vector2 at = RectOf(*go).center();
        Input::PointerDown(0, at);
        Frame();
        Input::PointerUp(0, at);
        Frame();
    }
    void StartBattle() {
        StoredKey(Key::ControoleType).SetInt(1);
        Engine::Get().LoadScene("Game");
        for (int i = 0; i < 600 && G::nowStep != STEP::GAMESTANDBY; ++i)
            Frame();
        ASSERT_EQ(G::nowStep, STEP::GAMESTANDBY);
        G::MaxHP = G::HP = 1'000'000'000;
        G::RequestStep(STEP::WAVEREDY);
    }
    // Every enemy shot down as it comes, for at most five minutes of the battle, until `name` shows.
    void ShootDownUntilShown(const char* name) {
        std::vector<EnemyScript*> enemies;
        for (int i = 0; i < 60 * 300 && !Shown(name); ++i) {
            Frame();
            if (i % 30) continue;
            enemies.clear();
            Engine::Get().FindObjectsOfType(enemies);
            for (EnemyScript* e : enemies)
                if (!e->deadFlg) e->Dodead();
        }
    }
    // The battle of the stored area, every enemy shot down as it comes, until the result's exits
    // show.
    void PlayToTheResult() {
        StartBattle();
        if (HasFatalFailure()) return;
        ShootDownUntilShown("GameClearWindow");
        ASSERT_TRUE(Shown("GameClearWindow")) << "the result window never came up";
        ASSERT_TRUE(RunUntilShown("ResultButtons", 5)) << "the count never caught up";
    }
    void FallInBattle() {
        StartBattle();
        if (HasFatalFailure()) return;
        Seconds(1);
        G::HP = 0;
        FindObjectOfType<PlayerScript>()->DoDead();
        ASSERT_TRUE(RunUntilShown("GameOverWindow", 5)) << "the game-over window never came up";
        Seconds(0.5);  // it has slid in
    }
    // Taps an exit and waits out the fade: where the player is then.
    void Leave(const char* button) {
        Tap(button);
        Seconds(1.5);
    }
};

struct Exit {
    const char* button;
    const char* scene;
    int nowArea;
    bool retry;
};

TEST_F(ResultWindowTest, TheClearsExitsLeaveAsTheySay) {
    const Exit exits[] = {
        {"HomeButton", "Main", 3, false},
        {"RetryButton", "Game", 3, true},
        {"NextAreaButton", "Game", 4, false},
    };
    for (const Exit& x : exits) {
        SCOPED_TRACE(x.button);
        SetUp();
        // Area 3 cleared before: every exit is offered.
        StoredKey(Key::LastClearArea).SetInt(5);
        StoredKey(Key::ClearStage, 3, 0).SetInt(1);
        StoredKey(Key::NowArea).SetInt(3);
        PlayToTheResult();
        if (HasFatalFailure()) return;
        for (const char* b : {"HomeButton", "RetryButton", "NextAreaButton"}) {
            EXPECT_TRUE(Shown(b)) << b;
        }
        EXPECT_FALSE(Shown("GetGemObj")) << "a repeated clear wins no gems";
        EXPECT_TRUE(Shown("GameClearText"));
        EXPECT_FALSE(Shown("LeftStep")) << "the lane steps lie over the result";
        EXPECT_FALSE(Shown("GameOverWindow"));
        Leave(x.button);
        EXPECT_EQ(Engine::Get().activeScene(), x.scene);
        EXPECT_EQ(StoredKey(Key::NowArea).GetInt(), x.nowArea);
        EXPECT_EQ(G::retryFlg, x.retry);
    }
}

TEST_F(ResultWindowTest, AFirstClearOffersOnlyTheNextAreaAndShowsItsGems) {
    PlayToTheResult();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(Shown("HomeButton"));
    EXPECT_FALSE(Shown("RetryButton"));
    EXPECT_TRUE(Shown("NextAreaButton"));
    ASSERT_TRUE(Shown("GetGemText"));
    EXPECT_EQ(Engine::Get().Find("GetGemText")->GetComponent<Text>()->text, "+ 10");
    EXPECT_EQ(Engine::Get().Find("GainedText")->GetComponent<Text>()->text,
              std::to_string(GetState::GetEXP(0)));
    // The banner goes away again; the window stays until she leaves.
    Seconds(3);
    EXPECT_TRUE(Shown("GameClearWindow"));
    Leave("NextAreaButton");
    EXPECT_EQ(StoredKey(Key::NowArea).GetInt(), 1);
    EXPECT_EQ(Engine::Get().activeScene(), "Game");
}

TEST_F(ResultWindowTest, TheLastAreasClearOffersNoNextArea) {
    StoredKey(Key::LastClearArea).SetInt(99);
    StoredKey(Key::NowArea).SetInt(99);
    PlayToTheResult();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(Shown("HomeButton"));
    EXPECT_TRUE(Shown("RetryButton"));
    EXPECT_FALSE(Shown("NextAreaButton"));
}

TEST_F(ResultWindowTest, TheGameOverWindowsExitsLeaveAsTheySay) {
    const Exit exits[] = {
        {"GameOverHomeButton", "Main", 2, false},
        {"GameOverRetryButton", "Game", 2, true},
    };
    for (const Exit& x : exits) {
        SCOPED_TRACE(x.button);
        SetUp();
        StoredKey(Key::NowArea).SetInt(2);
        FallInBattle();
        if (HasFatalFailure()) return;
        EXPECT_FALSE(Shown("LeftStep")) << "the lane steps lie over the window";
        EXPECT_FALSE(Shown("GameClearWindow"));
        // Only the first press counts: a second tap during the fade changes nothing.
        Tap(x.button);
        Tap(x.button == std::string("GameOverHomeButton") ? "GameOverRetryButton" : "GameOverHomeButton");
        Seconds(1.5);
        EXPECT_EQ(Engine::Get().activeScene(), x.scene);
        EXPECT_EQ(StoredKey(Key::NowArea).GetInt(), x.nowArea);
        EXPECT_EQ(G::retryFlg, x.retry);
    }
}

// A won emergency mission shows its own outcome in place of the result window: three reward boxes,
// then its way home.
TEST_F(ResultWindowTest, AWonEmergencyMissionOffersItsRewardsThenTheWayHome) {
    StoredKey(Key::LastClearArea).SetInt(5);
    G::emargencyMissionFlg = true;
    StartBattle();
    if (HasFatalFailure()) return;
    ShootDownUntilShown("EmargencyClearObj");
    ASSERT_TRUE(Shown("EmargencyClearObj")) << "the emergency's outcome never came up";
    EXPECT_FALSE(Shown("GameClearWindow"));
    EXPECT_FALSE(Shown("EmargencyClearButton")) << "the way home shows before the rewards are taken";
    for (const char* gift : {"EmargencyGiftButton0", "EmargencyGiftButton1", "EmargencyGiftButton2"}) {
        Tap(gift);
        EXPECT_FALSE(Shown(gift)) << gift << " stays after it was taken";
    }
    ASSERT_TRUE(Shown("EmargencyClearButton"));
    Leave("EmargencyClearButton");
    EXPECT_EQ(Engine::Get().activeScene(), "Main");
    EXPECT_FALSE(G::emargencyMissionFlg);
}

// A new game's first fall would wait for a tutorial page this scene does not have; the window
// comes up all the same.
TEST_F(ResultWindowTest, AFirstFallStillShowsTheGameOverWindow) {
    StoredKey(Key::TrainingTyutorealFlg, 8).SetInt(0);
    FallInBattle();
}

}  // namespace
}  // namespace lanehop
