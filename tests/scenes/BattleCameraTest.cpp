// The battle camera as a player sees it: the real battle scene, headless, played by steps and drags.
// She stays in view in every lane and through her hops, the camera settles behind her wherever she
// goes without passing her, a finger held still holds her still while the camera catches up, her
// fall is watched, not followed, a jolt of the camera comes back to rest, at the clear the camera
// turns to face her pose and stays there, and the battle draws at half resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "actors/BattleLinks.h"
#include "actors/EnemyScript.h"
#include "actors/Platform.h"
#include "actors/Player.h"
#include "actors/PlayerScript.h"
#include "core/CoreOperations.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/CameraShake.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "platform/PlatformServices.h"
#include "platform/Random.h"
#include "platform/Renderer.h"
#include "platform/SceneRendering.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"
#include "presentation/CameraRig.h"
#include "scenes/Scenes.h"
#include "tests/scenes/RealSceneTest.h"

namespace lanehop {
namespace {

using STEP = GlobalParam::STEP;
constexpr float kAspect = 750.0f / 1334.0f;

class BattleCameraTest : public RealSceneTest {
protected:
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
    Vector3 Her() const { return her->transform().position(); }
    Vector3 Seen(const Vector3& p) const { return camera->WorldToViewportPoint(p, kAspect); }
    // Her body, every part of her model from her boots to her hair, is inside the picture with a
    // margin.
    void ExpectInView(const char* when) const {
        for (const Vector3& p : HerParts()) {
            Vector3 v = Seen(p);
            EXPECT_GT(v.z, 0) << when;
            EXPECT_GT(v.x, 0.12f) << when;
            EXPECT_LT(v.x, 0.88f) << when;
            EXPECT_GT(v.y, 0.05f) << when;
            EXPECT_LT(v.y, 0.75f) << when;
        }
    }

    // The first battle of a new game, her shots strong enough to drop every enemy as it comes, played
    // until she lands on the clear panel and strikes her pose.
    // laneSteps: lane steps she takes once the battle is won, negative to the left.
    void PlayToTheClear(int laneSteps = 0) {
        StoredKey(Key::ControoleType).SetInt(1);
        Engine::Get().LoadScene("Game");
        for (int i = 0; i < 600 && GlobalParam::nowStep != STEP::GAMESTANDBY; ++i)
            Frame();
        ASSERT_EQ(GlobalParam::nowStep, STEP::GAMESTANDBY);
        rig = FindObjectOfType<Player>(true);
        her = FindObjectOfType<PlayerScript>(true);
        camera = Camera::main();
        ASSERT_TRUE(rig && her && camera && her->clearCameraPos && her->clearCamera);
        GlobalParam::MaxHP = GlobalParam::HP = 1'000'000'000;
        GlobalParam::RequestStep(STEP::WAVEREDY);
        std::vector<EnemyScript*> enemies;
        bool stepped = false;
        for (int i = 0; i < 60 * 300 && !her->clearCamera->activeSelf(); ++i) {
            Frame();
            // Her steps wait for her first hops, as a player's do.
            if (!stepped && GlobalParam::nowStep == STEP::GAMECLEAR && rig->startJumpNum >= 4) {
                stepped = true;
                for (int s = 0; s < std::abs(laneSteps); ++s)
                    rig->PlayerMove(laneSteps < 0 ? -1 : 1);
            }
            if (i % 30) continue;
            enemies.clear();
            Engine::Get().FindObjectsOfType(enemies);
            for (EnemyScript* e : enemies)
                if (!e->deadFlg) e->Dodead();
        }
        ASSERT_EQ(GlobalParam::nowStep, STEP::GAMECLEAR);
        ASSERT_TRUE(her->clearCamera->activeSelf()) << "she never struck the pose";
    }
    // Every part of her model (head, hair, eyes, hands, boots).
    std::vector<Vector3> HerParts() const {
        std::vector<MeshRenderer*> parts;
        her->gameObject().GetComponentsInChildren<MeshRenderer>(parts, true);
        std::vector<Vector3> at;
        for (const MeshRenderer* m : parts)
            at.push_back(Vector3(m->worldMatrix() * Vector4(0, 0, 0, 1)));
        return at;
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

// The pose is seen from the front: the camera hangs on her anchor, her face and every part of her
// are inside the picture above the unit that carried the clear panel, with the HUD's top band and
// the lower part left to the texts over her, and nothing moves the camera away while the pose plays
// out and its rewards are booked, not the follow and not a late jolt.
class ClearCameraTest : public BattleCameraTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClearCameraTest, TheCameraFacesHerPoseAndStaysThere) {
    PlayToTheClear(GetParam());
    ASSERT_EQ(camera, Camera::main()) << "the victory looks through the battle's own camera";
    if (rig->airHikeFlg) {
        EXPECT_NEAR(Her().x, 0, 1e-4f) << "a landing in the air puts her back in the middle";
    }
    const Transform& anchor = her->clearCameraPos->transform();
    EXPECT_EQ(camera->transform().parent(), &anchor);
    EXPECT_EQ(camera->transform().localPosition, Vector3(0, 0, 0));
    const Vector3 at = camera->transform().position();
    // The unit that carried the clear panel (the panel itself goes as she lands on it).
    GameObject* unit = nullptr;
    std::vector<Platform*> units;
    Engine::Get().FindObjectsOfType(units);
    for (Platform* u : units)
        if (u->clearPanelFlg) unit = &u->gameObject();
    ASSERT_NE(unit, nullptr);
    SettingManerger* hub = SettingManerger::Find();
    ASSERT_NE(hub, nullptr);
    for (int i = 0; i < 60 * 5; ++i) {
        if (i == 60) BattleLinks::GameView(hub, "CameraShakes");  // a heavy shot still in flight lands
        Frame();
        SCOPED_TRACE(::testing::Message() << "frame " << i << " of the pose");
        EXPECT_EQ(camera->transform().position(), at) << "something moved the camera off its anchor";
        const Vector3 toCamera = camera->transform().position() - Her();
        const Vector3 herFacing = her->transform().forward();
        EXPECT_GT(glm::dot(glm::normalize(Vector3(toCamera.x, 0, toCamera.z)), herFacing), 0.95f)
            << "the camera is not in front of her face";
        float lowest = 1, highest = 0;
        for (const Vector3& p : HerParts()) {
            const Vector3 v = Seen(p);
            EXPECT_GT(v.z, 0);
            EXPECT_GT(v.x, 0.2f);
            EXPECT_LT(v.x, 0.8f);
            lowest = std::min(lowest, v.y);
            highest = std::max(highest, v.y);
        }
        // Under the HUD's top band, above the middle where the result window opens, and big enough
        // to see her face.
        EXPECT_LT(highest, 0.86f);
        EXPECT_GT(lowest, 0.4f);
        EXPECT_GT(highest - lowest, 0.25f) << "she is too small to see";
        const Vector3 under = Seen(unit->transform().position());
        EXPECT_GT(under.z, 0);
        EXPECT_LT(under.y, lowest) << "the clear unit is not under her";
        EXPECT_GT(under.y, 0.05f) << "the clear unit is out of the picture";
        if (::testing::Test::HasFailure()) return;
    }
    auto* glitter = her->clearCamera->GetComponent<ParticleSystem>();
    ASSERT_NE(glitter, nullptr);
    EXPECT_GT(glitter->particleCount(), 0) << "the clear camera's show is not playing";
}

// Wherever she lands: the lane she runs in when the battle is won, in lane steps (the clear unit of
// this battle lies in the middle lane, so a side lane lands her in the air, and she is centred).
INSTANTIATE_TEST_SUITE_P(Lanes, ClearCameraTest, ::testing::Values(0, -1, 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return p.param < 0 ? "left" : p.param > 0 ? "right" : "middle";
                         });

// A jolt of the camera (a heavy shot's punch, a critical hit's shake, or both at once) moves the
// picture and then puts the camera back exactly where the follow holds it.
TEST_F(BattleCameraTest, AJoltMovesTheCameraAndItComesBackToRest) {
    StartBattle(1);
    SettingManerger* hub = SettingManerger::Find();
    ASSERT_NE(hub, nullptr);
    auto* follow = FindObjectOfType<CameraFollow>();
    ASSERT_NE(follow, nullptr);
    struct Case {
        const char* what;
        bool punch, shake;
    };
    const Case cases[] = {{"a heavy shot's punch", true, false},
                          {"a critical hit's shake", false, true},
                          {"both at once", true, true},
                          {"the punch again", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame(30);
        const Transform& held = follow->transform();
        ASSERT_EQ(camera->transform().position(), held.position()) << "the camera is not at rest before";
        if (c.punch) BattleLinks::GameView(hub, "CameraShakes");
        if (c.shake) CameraShake::ShakeAll(0.15f, 0.2f);
        float moved = 0;
        for (int i = 0; i < 12; ++i) {
            Frame();
            moved = std::max(moved, glm::length(camera->transform().position() - held.position()));
        }
        EXPECT_GT(moved, 0.05f) << "the camera did not move";
        Frame(12);
        EXPECT_EQ(camera->transform().position(), held.position()) << "the camera did not come back to rest";
        ExpectInView(c.what);
    }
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
