// World values of a transform hierarchy: the one-walk pose the physics reads agrees to the bit with the
// separate world position, rotation and scale.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/SceneRendering.h"

namespace lanehop {
namespace {

class TransformTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
};

struct Level {
    Vector3 position, euler, scale;
};

TEST_F(TransformTest, WorldPoseIsTheWorldPointRotationAndScale) {
    const std::vector<std::vector<Level>> chains = {
        {{{1, 2, 3}, {0, 0, 0}, {1, 1, 1}}},
        {{{0, 5, 0}, {0, 90, 0}, {2, 2, 2}}, {{1, 0, 0}, {30, 0, 0}, {1, 0.5f, 1}}},
        {{{-3, 0.1f, 7}, {10, 20, 30}, {1.3f, 0.7f, 2}},
         {{0.3f, -1, 2}, {-45, 5, 80}, {0.9f, 1.1f, 1}},
         {{4, 4, -4}, {0, 180, 0}, {-1, 1, 1}},
         {{0.01f, 0.02f, 0.03f}, {33, -66, 99}, {3, 3, 0.25f}}},
    };
    const Vector3 local(0.25f, -0.5f, 1.5f);
    for (std::size_t i = 0; i < chains.size(); ++i) {
        Transform* parent = nullptr;
        Transform* leaf = nullptr;
        for (const Level& l : chains[i]) {
            GameObject& go = Engine::Get().CreateObject("level", parent);
            go.transform().localPosition = l.position;
            go.transform().SetLocalEulerAngles(l.euler);
            go.transform().localScale = l.scale;
            parent = leaf = &go.transform();
        }
        Vector3 point, scale;
        Quaternion rotation;
        leaf->WorldPose(local, point, rotation, scale);
        // Exact: the physics must see what any other reader of the transform sees.
        EXPECT_EQ(point, leaf->TransformPoint(local)) << "chain " << i;
        EXPECT_EQ(rotation, leaf->rotation()) << "chain " << i;
        EXPECT_EQ(scale, leaf->lossyScale()) << "chain " << i;
    }
}

// A kept pose (and the camera's projection, which keeps one) is used while nothing up the parents has
// changed; any change up there, a new parent, a parent built afresh or an instance handed out again
// must show at once, exactly as the plain arithmetic gives it.
TEST_F(TransformTest, KeptPosesFollowEveryChangeUpTheParents) {
    constexpr float kAspect = 0.5625f;
    Engine& e = Engine::Get();
    e.RegisterTemplate("stand", [](GameObject& root) {
        Engine::Get().CreateObject("arm", &root.transform()).transform().localPosition = Vector3(0, 1, 0);
    });
    e.ReuseInstances("stand", 2);
    GameObject& root = e.CreateObject("root");
    GameObject& boom = e.CreateObject("boom", &root.transform());
    GameObject& other = e.CreateObject("other");
    GameObject& camObj = e.CreateObject("camera", &boom.transform());
    Camera& cam = camObj.AddComponent<Camera>();
    root.transform().localPosition = Vector3(1, 2, 3);
    boom.transform().localPosition = Vector3(0, 4, -6);
    boom.transform().SetLocalEulerAngles(Vector3(20, 0, 0));
    other.transform().localPosition = Vector3(-5, 1, 0);
    other.transform().SetLocalEulerAngles(Vector3(0, 30, 0));
    GameObject* stand = nullptr;
    const std::vector<Vector3> points = {{0, 0, 20}, {3, -1, 12}, {-2, 5, 40}};
    KeptPose kept;

    auto underStand = [&](const Vector3& at) {
        camObj.transform().SetParent(nullptr, false);
        stand = Instantiate("stand", at, QuaternionEuler(0, 10, 0));
        ASSERT_NE(stand, nullptr);
        camObj.transform().SetParent(stand->transform().Find("arm"), false);
    };
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"root moves", [&] { root.transform().localPosition = Vector3(1, 2, 3.5f); }},
        {"root turns", [&] { root.transform().SetLocalEulerAngles(Vector3(0, 15, 0)); }},
        {"root scales", [&] { root.transform().localScale = Vector3(2, 1, 1); }},
        {"boom moves along x only", [&] { boom.transform().localPosition.x += 0.25f; }},
        {"boom turns", [&] { boom.transform().SetLocalEulerAngles(Vector3(25, 5, 0)); }},
        {"boom scales", [&] { boom.transform().localScale = Vector3(1, 0.5f, 1); }},
        {"camera moves", [&] { camObj.transform().localPosition = Vector3(0, 0, 0.5f); }},
        {"camera rolls", [&] { camObj.transform().SetLocalEulerAngles(Vector3(0, 0, 10)); }},
        {"re-parented, world pose kept", [&] { camObj.transform().SetParent(&other.transform(), true); }},
        {"re-parented, local values kept", [&] { camObj.transform().SetParent(&boom.transform(), false); }},
        {"no parent", [&] { camObj.transform().SetParent(nullptr, false); }},
        {"under an instance", [&] { underStand(Vector3(2, 2, 2)); }},
        {"that instance handed out again elsewhere",
         [&] {
             GameObject* was = stand;
             camObj.transform().SetParent(nullptr, false);
             Destroy(*stand);
             e.Frame(0.02);
             underStand(Vector3(2, 3, 2));
             EXPECT_EQ(stand, was) << "the same objects, so the same parents by address";
         }},
        {"the instance's arm moves", [&] { stand->transform().Find("arm")->localPosition.y = 1.5f; }},
        {"lens widened", [&] { cam.fieldOfView = 70; }},
    };
    for (const Case& c : cases) {
        const Transform& t = camObj.transform();
        for (const Vector3& p : points)
            cam.WorldToViewportPoint(p, kAspect);  // the projection kept from before the change
        kept.Position(t);
        kept.Rotation(t);
        c.apply();
        EXPECT_EQ(kept.Position(t), t.position()) << c.change;
        EXPECT_EQ(kept.Rotation(t), t.rotation()) << c.change;
        EXPECT_EQ(kept.Position(t), t.position()) << c.change << ", asked again";
        EXPECT_EQ(kept.Rotation(t), t.rotation()) << c.change << ", asked again";
        const Matrix4 clipFrom = cam.projectionMatrix(kAspect) * cam.viewMatrix();
        for (const Vector3& p : points) {
            const Vector4 clip = clipFrom * Vector4(p, 1);
            const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
            const Vector3 fresh(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f,
                                (glm::inverse(t.rotation()) * (p - t.position())).z);
            EXPECT_EQ(cam.WorldToViewportPoint(p, kAspect), fresh)
                << c.change << ", point " << p.x << "," << p.y << "," << p.z;
        }
    }
}

}  // namespace
}  // namespace lanehop
