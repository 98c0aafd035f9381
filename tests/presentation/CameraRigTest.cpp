// The camera helpers driven through the engine's frames: the view fitted to screens of every shape,
// the reduced resolution changed at run time, the smooth follow, the depth texture flag, the random
// part colour and the icon sheets.
#include "presentation/CameraRig.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/MeshRenderer.h"
#include "platform/Random.h"
#include "platform/Renderer.h"
#include "platform/SceneRendering.h"
#include "platform/Time.h"

namespace lanehop {
namespace {

// Builds a small scene for each test, puts one helper on an object, runs engine frames and reads
// back what the helper did to the camera, renderer or part. Components do their starting work in
// the first frame, so fields are set before it and results read after it, while some calls act at
// once and are checked with no frame between. Engine, clock, screen size and fixed scene size are
// shared by the whole process, hence the resets around every test.
class CameraRigTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Time::Reset();
        Random::InitState(3);
    }
    void TearDown() override {
        Engine::Reset();
        Time::Reset();
        // Zero by zero means no fixed scene size. The screen goes back to 750 × 1334 because the
        // fit test leaves it at another shape.
        Renderer::Get().SetSceneResolution(0, 0);
        Screen::SetSize(750, 1334);
    }
    static void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(dt);
    }
};

TEST_F(CameraRigTest, ViewFitsScreensOfEveryShape) {
    struct Case {
        const char* what;
        int w, h;
        bool perspective;
        float before, after;  // field of view, or orthographic size
    };
    // The reference is 1242 / 2208 = 0.5625 wide for its height and the phone 1080 / 2340 =
    // 0.4615, so the view grows by 1.21875: 60 becomes 73.125 and 5 becomes 6.09. From 70 it would
    // be 85.3, so the 80 limit holds. At 500 × 2000 the ratio is 2.25, cut to 1.3, which gives 78.
    const Case cases[] = {
        {"phone narrower than the reference", 1080, 2340, true, 60, 60 * (1242.0f / 2208) / (1080.0f / 2340)},
        {"far narrower: at most 1.3 times", 500, 2000, true, 60, 78},
        {"never past 80 degrees", 1080, 2340, true, 70, 80},
        {"narrower, orthographic", 1080, 2340, false, 5, 5 * (1242.0f / 2208) / (1080.0f / 2340)},
        {"tablet wider: unchanged", 1536, 2048, true, 60, 60},
        {"wider orthographic: at least 2", 1536, 2048, false, 1.5f, 2},
        {"wider orthographic already big", 1536, 2048, false, 6, 6},
        {"the reference itself", 1242, 2208, true, 60, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        Screen::SetSize(c.w, c.h);
        GameObject& go = Engine::Get().CreateObject("Main Camera");
        auto& cam = go.AddComponent<Camera>();
        cam.orthographic = !c.perspective;
        (c.perspective ? cam.fieldOfView : cam.orthographicSize) = c.before;
        // Set before the first frame, when the fit is made. Fitting again on later frames would
        // widen 73.125 once more, which the second check below would catch.
        go.AddComponent<CameraRect>().parsFlg = c.perspective;
        Frames(1);
        EXPECT_NEAR(c.perspective ? cam.fieldOfView : cam.orthographicSize, c.after, 1e-3f);
        Frames(3);  // once, when it starts
        EXPECT_NEAR(c.perspective ? cam.fieldOfView : cam.orthographicSize, c.after, 1e-3f);
    }
}

TEST_F(CameraRigTest, ResolutionWeightChangedAtRunTimeRemakesTheTexture) {
    GameObject& go = Engine::Get().CreateObject("Main Camera");
    go.AddComponent<Camera>();
    auto& low = go.AddComponent<LowResolutionCamera>();
    Frames(1);
    EXPECT_EQ(low.textureWidth(), 750);
    EXPECT_EQ(low.textureHeight(), 1334);
    ASSERT_NE(low._subCamera, nullptr);
    EXPECT_EQ(low._subCamera->name, "SubCamera");
    auto* sub = low._subCamera->GetComponent<Camera>();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->cullingMask, 0) << "the sub-camera draws nothing itself";

    // Written straight to the field, with no call: the next frame must notice that it differs from
    // the weight in use and remake the texture at 750 × 0.5 = 375 by 1334 × 0.5 = 667.
    low._resolutionWeight = 0.5f;
    Frames(1);
    EXPECT_EQ(low.textureWidth(), 375);
    EXPECT_EQ(low.textureHeight(), 667);
    EXPECT_EQ(Renderer::Get().fixedSceneWidth(), 375);
    EXPECT_EQ(Renderer::Get().fixedSceneHeight(), 667);
    EXPECT_EQ(low._currentResolutionWeight, 0.5f);
    EXPECT_EQ(low._subCamera->transform().parent(), &go.transform()) << "still one sub-camera";

    low.SetResolution(-2);  // nonsense: the full size
    EXPECT_EQ(low.textureWidth(), 750);
    Engine::Get().Destroy(go);
    Frames(1);
    EXPECT_EQ(Renderer::Get().fixedSceneWidth(), 0) << "the next scene draws at full size again";
}

TEST_F(CameraRigTest, FollowKeepsItsOffsetAndSettlesWithoutOvershoot) {
    GameObject& her = Engine::Get().CreateObject("Player");
    GameObject& cam = Engine::Get().CreateObject("Main Camera");
    cam.transform().SetLocalPosition(Vector3(0, 5, -9));
    auto& follow = cam.AddComponent<CameraFollow>();
    follow.target = &her.transform();
    // The offset is taken in this frame, camera minus target, so it must run before the player
    // moves; otherwise her step would become part of the offset.
    Frames(1);
    EXPECT_EQ(follow.offset, Vector3(0, 5, -9));

    her.transform().SetLocalPosition(Vector3(3, 0, 20));
    float lastGap = 1e9f;
    for (int i = 0; i < 600; ++i) {
        Frames(1);
        // The goal is her z of 20 plus the offset of -9, so 11. The gap starts near -20 and climbs
        // to 0; a positive gap would mean an overshoot.
        float gap = cam.transform().position().z - (20 - 9);
        EXPECT_LE(gap, 1e-4f) << "never past the target";
        EXPECT_LE(std::abs(gap), lastGap + 1e-5f) << "always closer";
        lastGap = std::abs(gap);
    }
    Vector3 at = cam.transform().position();
    EXPECT_NEAR(at.x, 3, 1e-3f);
    EXPECT_NEAR(at.y, 5, 1e-3f);
    EXPECT_NEAR(at.z, 11, 1e-3f);
    // Half a second is its time constant: after it, most of a new step is made, not all of it.
    her.transform().SetLocalPosition(Vector3(3, 0, 30));
    Frames(30);
    // The goal moved from 11 to 21, so this is the share of the 10 units covered in 30 frames,
    // half a second: a camera at 17 would give 0.6.
    float made = (cam.transform().position().z - 11) / 10;
    EXPECT_GT(made, 0.4f);
    EXPECT_LT(made, 0.9f);
}

TEST_F(CameraRigTest, DepthTextureWhileEnabled) {
    GameObject& go = Engine::Get().CreateObject("Main Camera");
    auto& cam = go.AddComponent<Camera>();
    auto& view = go.AddComponent<SceneViewCamera>();
    Frames(1);
    EXPECT_TRUE(cam.depthTexture);
    // No frame runs between these calls and their checks, so the flag has to follow at once.
    view.SetEnabled(false);
    EXPECT_FALSE(cam.depthTexture);
    view.SetEnabled(true);
    EXPECT_TRUE(cam.depthTexture);
}

TEST_F(CameraRigTest, ChangeColorPicksEveryListedColourAndNoOther) {
    GameObject& go = Engine::Get().CreateObject("Flag");
    auto& part = go.AddComponent<MeshRenderer>();
    // Black is not among the colours listed later, so any unwanted change would show.
    part.color = Color{0, 0, 0, 1};
    auto& change = go.AddComponent<ChangeMaterialColor>();
    change.ChangeColor();
    EXPECT_EQ(part.color, (Color{0, 0, 0, 1})) << "no target yet";
    change.targetMaterial = &part;
    change.ChangeColor();
    EXPECT_EQ(part.color, (Color{0, 0, 0, 1})) << "no colours to choose from";
    change.colors = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}};
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        change.ChangeColor();
        // Finds which listed colour was picked by its strongest channel. Anything neither red nor
        // green counts as 2, and the comparison below then fails unless it is exactly the blue.
        int k = part.color.r > 0.5f ? 0 : part.color.g > 0.5f ? 1 : 2;
        EXPECT_EQ(part.color, change.colors[std::size_t(k)]);
        seen.insert(k);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(CameraRigTest, AtlasIconsByNumber) {
    GameObject& go = Engine::Get().CreateObject("MaterialAtlas");
    auto& atlas = go.AddComponent<Atlas>();
    atlas.sprite = {"icon_sword", "icon_gun"};
    EXPECT_EQ(atlas.Icon(1), "icon_gun");
    // Two names make 0 and 1 the valid numbers; one past the end and a negative one both give an
    // empty name instead of reading outside the list.
    EXPECT_EQ(atlas.Icon(2), "");
    EXPECT_EQ(atlas.Icon(-1), "");
}

}  // namespace
}  // namespace lanehop
