// Cameras: the kept projection against the plain arithmetic, and the order cameras are listed in.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "platform/Engine.h"
#include "platform/SceneRendering.h"

namespace lanehop {
namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
    // What the viewport point is, worked out from nothing kept.
    static Vector3 Fresh(const Camera& cam, const Vector3& p, float aspect) {
        const Matrix4 clipFrom = cam.projectionMatrix(aspect) * cam.viewMatrix();
        const Vector4 clip = clipFrom * Vector4(p, 1);
        const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
        const Transform& t = cam.transform();
        return Vector3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f,
                       (glm::inverse(t.rotation()) * (p - t.position())).z);
    }
};

// The lens matrix is kept while the lens stays the same to the bit, the whole projection while the
// pose does too; every change of lens, aspect or pose, alone or together, shows at once.
TEST_F(CameraTest, KeptProjectionFollowsEveryChangeOfLensAspectAndPose) {
    Engine& e = Engine::Get();
    GameObject& rig = e.CreateObject("rig");
    GameObject& camObj = e.CreateObject("camera", &rig.transform());
    Camera& cam = camObj.AddComponent<Camera>();
    rig.transform().SetLocalPosition(Vector3(0, 3, -8));
    camObj.transform().SetLocalEulerAngles(Vector3(12, 0, 0));
    float aspect = 0.5625f;
    const std::vector<Vector3> points = {{0, 0, 20}, {3, -1, 12}, {-2, 5, 40}, {0.5f, 0, -3}};
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"the rig moves", [&] { rig.transform().SetLocalPosition(Vector3(0, 3, -7.5f)); }},
        {"the rig moves back", [&] { rig.transform().SetLocalPosition(Vector3(0, 3, -8)); }},
        {"wider", [&] { cam.fieldOfView = 75; }},
        {"wider and moving",
         [&] {
             cam.fieldOfView = 40;
             rig.transform().SetLocalPosition(Vector3(1, 3, -6));
         }},
        {"another aspect", [&] { aspect = 1.7777f; }},
        {"no aspect at all", [&] { aspect = 0; }},
        {"near plane", [&] { cam.nearClipPlane = 1; }},
        {"far plane", [&] { cam.farClipPlane = 50; }},
        {"orthographic", [&] { cam.orthographic = true; }},
        {"orthographic size", [&] { cam.orthographicSize = 2; }},
        {"orthographic size of zero", [&] { cam.orthographicSize = 0; }},
        {"orthographic size of negative zero", [&] { cam.orthographicSize = -0.0f; }},
        {"orthographic size of zero again, camera turning",
         [&] {
             cam.orthographicSize = 0;
             camObj.transform().SetLocalEulerAngles(Vector3(12, 30, 0));
         }},
        {"perspective again", [&] { cam.orthographic = false; }},
        {"a field of view that is no number",
         [&] { cam.fieldOfView = std::numeric_limits<float>::quiet_NaN(); }},
        {"that again, moving", [&] { rig.transform().SetLocalPosition(Vector3(2, 3, -6)); }},
        {"a usable field of view", [&] { cam.fieldOfView = 60; }},
        {"the camera re-parented", [&] { camObj.transform().SetParent(nullptr, true); }},
        {"the old rig moves, no longer carrying it",
         [&] { rig.transform().SetLocalPosition(Vector3(9, 9, 9)); }},
    };
    for (const Case& c : cases) {
        for (const Vector3& p : points)
            cam.WorldToViewportPoint(p, aspect);  // kept from before the change
        c.apply();
        for (int ask = 0; ask < 2; ++ask)
            for (const Vector3& p : points) {
                const Vector3 got = cam.WorldToViewportPoint(p, aspect), want = Fresh(cam, p, aspect);
                EXPECT_TRUE(SameBits(got, want))
                    << c.change << (ask ? ", asked again" : "") << ", point " << p.x << "," << p.y << ","
                    << p.z << ": " << got.x << "," << got.y << "," << got.z << " for " << want.x << ","
                    << want.y << "," << want.z;
            }
    }
}

// Cameras are listed in rising depth; equal depths keep the order the cameras were enabled in, and
// disabled ones are left out.
TEST_F(CameraTest, AllCamerasInRisingDepthEqualDepthsInOrder) {
    Engine& e = Engine::Get();
    const float depths[] = {2, -1, 2, 0, -1, 5, 0, 2};
    std::vector<Camera*> made;
    for (float d : depths) {
        Camera& c = e.CreateObject("cam").AddComponent<Camera>();
        c.depth = d;
        made.push_back(&c);
    }
    made[3]->SetEnabled(false);
    std::vector<Camera*> want;
    for (float d : {-1.0f, 0.0f, 2.0f, 5.0f})
        for (std::size_t i = 0; i < made.size(); ++i)
            if (made[i]->depth == d && i != 3) want.push_back(made[i]);
    std::vector<Camera*> got = {made[0]};  // what the list held before is not kept
    Camera::AllCameras(got);
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace lanehop
