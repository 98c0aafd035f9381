/*
 * Checks what one unit does as she reaches it: rolling a pick-up, carrying the clear panel, and
 * starting its mover. The fixture builds a unit with eight hidden items and a marker for their
 * place, and installs physics and tweens so that trigger contacts and movement run with engine
 * frames. The current step decides whether the unit may carry or move anything, so tests set it
 * before each action.
 */
#include <gtest/gtest.h>

#include <string>

#include "actors/Platform.h"
#include "actors/Player.h"
#include "actors/platformMover.h"
#include "core/GlobalParam.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"
#include "platform/Tween.h"

namespace lanehop {
namespace {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Physics::ResetSettings();
        Physics::Install();
        Tween::Install();
        GlobalParam::ResetForTests();
        GlobalParam::nowStep = STEP::GAME;
        Random::InitState(5);
        // An empty template is enough, since the tests look only at the panel's place, parent and
        // active state.
        Engine::Get().RegisterTemplate("ClearPanel", [](GameObject&) {});
        GameObject& go = Engine::Get().CreateObject("Unit");
        go.transform().SetLocalPosition(Vector3(1, 2, 30));
        unit = &go.AddComponent<Platform>();
        for (int i = 0; i < 8; ++i) {
            GameObject& it = Engine::Get().CreateObject("Item" + std::to_string(i), &go.transform());
            // Items start hidden, so whatever Shown counts later was switched on by the unit.
            it.SetActive(false);
            unit->item[std::size_t(i)] = it;
        }
        GameObject& at = Engine::Get().CreateObject("ItemPos", &go.transform());
        // The unit stands at (1, 2, 30), which puts the marker at (1.5, 2, 30) in the world.
        at.transform().SetLocalPosition(Vector3(0.5f, 0, 0));
        unit->itemPos.push_back(at);
    }
    void TearDown() override {
        Engine::Reset();
        Physics::ResetSettings();
    }
    // Counts items by their own active flag, which does not depend on their parents.
    int Shown() const {
        int n = 0;
        for (auto& it : unit->item)
            n += it->activeSelf();
        return n;
    }
    Platform* unit = nullptr;
};

TEST_F(PlatformTest, AboutAQuarterOfTheUnitsCarryAPickUp) {
    int counts[8] = {};
    int none = 0;
    for (int i = 0; i < 20000; ++i) {
        unit->GetItem();
        // The same unit rolls again and again, so each roll has to hide the previous item before
        // it shows another.
        ASSERT_LE(Shown(), 1);
        // A negative ID means no pick-up, and it must be skipped before it is used as an index.
        if (unit->itemID < 0) {
            ++none;
            continue;
        }
        ++counts[unit->itemID];
        // The item lies 1 below the marker: y is 1, not 2.
        EXPECT_EQ(unit->item[std::size_t(unit->itemID)]->transform().position(), Vector3(1.5f, 1, 30));
    }
    // Of 20000 rolls, 75 percent give nothing, 20 percent give item 6 and the other items share 5
    // percent. The margins allow for chance.
    EXPECT_NEAR(none, 15000, 300);
    EXPECT_NEAR(counts[6], 4000, 250);  // combo pick-ups
    EXPECT_NEAR(20000 - none - counts[6], 1000, 150);
}

TEST_F(PlatformTest, OutsideTheFightAUnitCarriesNothingNotEvenItsLastPickUp) {
    // Rolls until an item is showing, so there is something to take away. With one chance in four
    // per roll, 200 tries are ample.
    for (int i = 0; i < 200 && unit->itemID < 0; ++i)
        unit->GetItem();
    ASSERT_GE(unit->itemID, 0);
    for (STEP step : {STEP::GAMECLEAR, STEP::GAMESTANDBY, STEP::WAVEREDY}) {
        GlobalParam::nowStep = step;
        // Outside the fight this has to clear both the ID and the visible object, or a reused unit
        // would still show its old item.
        unit->PlayTD();
        EXPECT_EQ(unit->itemID, -1);
        EXPECT_EQ(Shown(), 0);
    }
}

TEST_F(PlatformTest, TheClearPanelStandsOnTheUnitAndHaltsHerWhenNoVictoryTakesIt) {
    auto& rig = Engine::Get().CreateObject("Rig").AddComponent<Player>();
    rig.canMove = true;
    unit->Hit(false);  // no panel: nothing happens
    EXPECT_TRUE(rig.canMove);
    unit->ShowClearPanel();
    ASSERT_TRUE(unit->tmpObj);
    EXPECT_TRUE(unit->clearPanelFlg);
    EXPECT_EQ(unit->tmpObj->transform().parent(), &unit->transform());
    // The panel sits 0.2 above the unit's origin.
    EXPECT_NEAR(glm::distance(unit->tmpObj->transform().position(), Vector3(1, 2.2f, 30)), 0, 1e-5f);
    // The scene holds no object to play a victory, so the hit hides the panel and stops her
    // itself. The unit was never handed the player and has to reach her on its own.
    unit->Hit(true);
    EXPECT_FALSE(unit->tmpObj->activeSelf());
    EXPECT_FALSE(rig.canMove);
}

TEST_F(PlatformTest, AMovingUnitMovesWhenSheComesOnDuringTheFight) {
    GameObject& mv = Engine::Get().CreateObject("Mover");
    auto& vol = mv.AddComponent<BoxCollider>();
    vol.isTrigger = true;
    vol.size = Vector3(3, 2, 3);
    auto& tw = mv.AddComponent<Tween>();
    tw.id = "1";
    // With autoplay off, a playing tween can only have been started by the mover.
    tw.autoPlay = false;
    // Scaling keeps the trigger centred on the origin, where the foot is placed below.
    tw.property = TweenProperty::Scale;
    tw.from = Vector4(1, 1, 1, 0);
    tw.to = Vector4(2, 2, 2, 0);
    auto& mover = mv.AddComponent<platformMover>();
    mover.DT = tw;
    unit->pmv = mover;

    GameObject& foot = Engine::Get().CreateObject("Foot");
    foot.SetTag("Player");
    auto& body = foot.AddComponent<Rigidbody>();
    // Kinematic and without gravity, the foot stays exactly where the test puts it.
    body.isKinematic = true;
    body.useGravity = false;
    foot.AddComponent<SphereCollider>().radius = 0.3f;

    struct Case {
        STEP step;
        bool frozen;
        bool moves;
    };
    // A cleared battle still lets the unit move. Game over or the freeze flag prevents it.
    for (auto [step, frozen, moves] : {Case{STEP::GAME, false, true},
                                       {STEP::GAMECLEAR, false, true},
                                       {STEP::GAMEOVER, false, false},
                                       {STEP::GAME, true, false}}) {
        GlobalParam::nowStep = step;
        mover.dontMoveFlg = frozen;
        // Stops what the previous case may have started, so that IsPlaying tells only about this
        // one.
        tw.Kill();
        // The foot first leaves the volume for a few frames, so that the contact ends and the next
        // placement counts as a fresh entry. Even at double scale the box reaches only to z = -3.
        foot.transform().SetPosition(Vector3(0, 0, -10));
        for (int i = 0; i < 3; ++i)
            Engine::Get().Frame(0.02);
        foot.transform().SetPosition(Vector3(0, 0, 0));
        for (int i = 0; i < 3; ++i)
            Engine::Get().Frame(0.02);
        EXPECT_EQ(tw.IsPlaying(), moves) << "step " << int(step) << " frozen " << frozen;
    }
}

}  // namespace
}  // namespace lanehop
