// World values of a transform hierarchy: the one-walk pose the physics reads agrees to the bit with the
// separate world position, rotation and scale.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Engine.h"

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

}  // namespace
}  // namespace lanehop
