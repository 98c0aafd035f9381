// The battle camera as a player sees it: the real battle scene, headless, played by steps and drags.
// She stays in view in every lane and through her hops, the camera settles behind her wherever she
// goes without passing her, a finger held still holds her still while the camera catches up, and
// her fall is watched, not followed; and it draws at half resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "actors/Player.h"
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
#include "platform/Renderer.h"
#include "platform/SceneRendering.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"
#include "presentation/CameraRig.h"
#include "scenes/Scenes.h"

namespace lanehop {
namespace {

using STEP = GlobalParam::STEP;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kAspect = 750.0f / 1334.0f;

class BattleCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitLog("warn");
        Engine::Reset();
        GlobalParam::ResetForTests();
        StoredSettings::Use(MakeMemoryStore());
        Random::InitState(7);
        InstallPlatformServices();
        RegisterCoreOperations();
        RegisterScenes();
        GetState::GameDataInstance();
        for (int t = 0; t < 38; ++t)
            StoredKey(Key::TrainingTyutorealFlg, t).SetInt(1);
    }
    void TearDown() override { Engine::Reset(); }

    // A battle in the given control style, started and run until her hops are under way.
    void StartBattle(int controlStyle) {
        StoredKey(Key::ControoleType).SetInt(controlStyle);
        Engine::Get().LoadScene("Game");
        for (int i = 0; i < 600 && GlobalParam::nowStep != STEP::GAMESTANDBY; ++i)
            Frame();
        ASSERT_EQ(GlobalParam::nowStep, STEP::GAMESTANDBY);
        // Enemies that never fall and a heroine they cannot kill: the battle goes on as long as a
        // test needs.
        GlobalParam::ATK = 1;
        GlobalParam::MaxHP = GlobalParam::HP = 1'000'000'000;
        rig = FindObjectOfType<Player>(true);
        her = FindObjectOfType<PlayerScript>(true);
        camera = Camera::main();
        ASSERT_TRUE(rig && her && camera);
        GlobalParam::RequestStep(STEP::WAVEREDY);
        for (int i = 0; i < 600 && rig->startJumpNum < 5; ++i)
            Frame();
        ASSERT_GE(rig->startJumpNum, 5);
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(kFrame);
    }
    Vector3 Her() const { return her->transform().position(); }
    Vector3 Seen(const Vector3& p) const { return camera->WorldToViewportPoint(p, kAspect); }
    // Her body, from her feet to her head, is inside the picture with a margin.
    void ExpectInView(const char* when) const {
        for (float up : {0.1f, 1.5f}) {
            Vector3 v = Seen(Her() + Vector3(0, up, 0));
            EXPECT_GT(v.z, 0) << when;
            EXPECT_GT(v.x, 0.12f) << when;
            EXPECT_LT(v.x, 0.88f) << when;
            EXPECT_GT(v.y, 0.05f) << when;
            EXPECT_LT(v.y, 0.75f) << when;
        }
    }

    Player* rig = nullptr;
    PlayerScript* her = nullptr;
    Camera* camera = nullptr;
};

TEST_F(BattleCameraTest, SheStaysInViewInEveryLaneAndTheCameraSettlesBehindHer) {
    StartBattle(1);
    struct Case {
        const char* what;
        int steps;  // lane steps, negative to the left
    };
    const Case cases[] = {{"to the left lane", -1},
                          {"back to the middle", 1},
                          {"to the right lane", 1},
                          {"across to the left", -2},
                          {"back to the middle", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int s = 0; s < std::abs(c.steps); ++s) {
            rig->PlayerMove(c.steps < 0 ? -1 : 1);
            Frame(15);
        }
        float lastGap = 1e9f;
        bool closer = true;
        for (int i = 0; i < 180; ++i) {
            Frame();
            ExpectInView(c.what);
            float gap = std::fabs(camera->transform().position().x - Her().x);
            if (i > 30 && gap > lastGap + 1e-3f) closer = false;
            lastGap = gap;
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_TRUE(closer) << "the camera came back away from her";
        EXPECT_LT(lastGap, 0.05f) << "the camera settled beside her, not behind";
        Vector3 behind = Her() - camera->transform().position();
        EXPECT_GT(behind.z, 6) << "the camera stays behind her";
        EXPECT_GT(-behind.y, 3) << "and above her";
    }
}

// A touch is read against a view that does not follow her, so a finger that stops holds her where
// she is; read against the following camera she would run on towards the edge.
TEST_F(BattleCameraTest, AFingerHeldStillHoldsHerStillWhileTheCameraCatchesUp) {
    StartBattle(0);
    struct Case {
        const char* what;
        float fromX, toX;
    };
    const Case cases[] = {{"a short drag right", 375, 470},
                          {"a drag left past the middle", 470, 250},
                          {"a short drag back", 250, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vector2 at(c.fromX, 500);
        Input::PointerDown(0, at);
        Frame();
        for (int i = 1; i <= 20; ++i) {
            Input::PointerMove(0, Vector2(c.fromX + (c.toX - c.fromX) * float(i) / 20, 500));
            Frame();
        }
        Frame(60);  // her drag's own easing
        const float held = Her().x;
        for (int i = 0; i < 240; ++i) {
            Frame();
            ExpectInView(c.what);
            if (::testing::Test::HasFailure()) break;
        }
        EXPECT_NEAR(Her().x, held, 0.05f) << "a still finger moved her";
        EXPECT_LT(std::fabs(Her().x), Player::kDragLimit - 0.5f) << "she ran off to the edge";
        EXPECT_NEAR(camera->transform().position().x, Her().x, 0.05f);
        Input::PointerUp(0, Vector2(c.toX, 500));
        Frame(10);
    }
}

TEST_F(BattleCameraTest, HerFallIsWatchedFromWhereTheCameraWas) {
    StartBattle(1);
    rig->CallFeald();
    Frame(2);
    ASSERT_EQ(GlobalParam::nowStep, STEP::GAMEOVER);
    const Vector3 at = camera->transform().position();
    Frame(120);
    EXPECT_EQ(camera->transform().position(), at) << "the camera went after her";
    EXPECT_LT(Seen(Her()).y, 0) << "she fell out of the picture below the lane";
}

// The battle's 3D view is drawn at half the reference's pixels by the camera's own helper; the home
// screen that follows is drawn at full size again.
TEST_F(BattleCameraTest, TheBattleIsDrawnAtHalfResolutionAndHomeAtFull) {
    Engine::Get().LoadScene("Game");
    Frame(3);
    auto* low = FindObjectOfType<LowResolutionCamera>(true);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(&low->gameObject(), &Camera::main()->gameObject());
    EXPECT_EQ(Renderer::Get().fixedSceneWidth(), 375);
    EXPECT_EQ(Renderer::Get().fixedSceneHeight(), 667);
    ASSERT_NE(low->_subCamera, nullptr);
    EXPECT_EQ(low->_subCamera->GetComponent<Camera>()->cullingMask, 0)
        << "the camera that shows it draws nothing";

    Engine::Get().LoadScene("Main");
    Frame(3);
    EXPECT_EQ(Renderer::Get().fixedSceneWidth(), 0);
    EXPECT_EQ(Renderer::Get().fixedSceneHeight(), 0);
}

}  // namespace
}  // namespace lanehop
