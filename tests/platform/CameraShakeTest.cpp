/*
 * Checks that a camera shake shows once a frame has run, is absent while components update, and
 * leaves nothing behind when it ends. The fixture starts each test from a reset engine with
 * CameraShake installed; the tests then make cameras, call ShakeAll and step frames of 1/60 s.
 * Rest positions are compared with exact equality, so a shake that left even a rounding error
 * behind would fail.
 */
#include "platform/CameraShake.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/SceneRendering.h"
#include "platform/Time.h"

namespace lanehop {
namespace {

// Game code that drifts the camera by its own arithmetic each Update: it must never see the shake.
class Drift final : public Component {
    LANEHOP_COMPONENT(Drift)
public:
    float maxSeen = 0;  // how far from the rest path it ever found the camera
    Vector3 expected{0, 0, 0};
    void Update() override {
        // Measured before this frame's own step, so a shake offset still applied when Update runs
        // would show up here.
        maxSeen = std::max(maxSeen, glm::length(transform().localPosition - expected));
        transform().SetLocalPosition(transform().localPosition + Vector3(0.013f, 0, 0.007f));
        // Read back from the transform rather than summed separately, so both sides carry the same
        // rounding and the difference can be exactly zero.
        expected = transform().localPosition;
    }
};

class CameraShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        CameraShake::Install();
    }
    void TearDown() override { Engine::Reset(); }
    static GameObject& MakeCamera(const char* name, const Vector3& p) {
        GameObject& go = Engine::Get().CreateObject(name);
        go.transform().SetLocalPosition(p);
        go.AddComponent<Camera>();
        return go;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(1.0 / 60);
    }
};

TEST_F(CameraShakeTest, ShakesThenReturnsExactlyToRest) {
    struct Case {
        float strength, duration, decay;
    };
    for (auto c : {Case{0.5f, 0.3f, 1}, Case{0.2f, 1, 0}, Case{1, 0.5f, 2}, Case{0.3f, 0, 1}}) {
        Engine::Reset();
        CameraShake::Install();
        const Vector3 rest(1.1f, 2.3f, -7.7f);
        GameObject& cam = MakeCamera("cam", rest);
        cam.SetTag("MainCamera");
        CameraShake::ShakeAll(c.strength, c.duration, c.decay);
        auto* shake = cam.GetComponent<CameraShake>();
        ASSERT_NE(shake, nullptr) << "a camera without a shake gets one";
        float most = 0;
        // Enough frames to outlast the shake, plus two: 0.5 s gives 30 + 2 = 32, and a duration of
        // zero still runs 2.
        int frames = int(std::ceil(c.duration * 60)) + 2;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            float off = glm::length(cam.transform().localPosition - rest);
            EXPECT_LE(off, c.strength * 1.01f) << "strength " << c.strength;
            most = std::max(most, off);
        }
        if (c.duration > 0) {
            // Guards against a shake that passes the upper bound by never moving: strength 0.5
            // must reach more than 0.025 at least once. A zero duration is exempt.
            EXPECT_GT(most, c.strength * 0.05f) << "duration " << c.duration;
        }
        EXPECT_FALSE(shake->isShaking());
        EXPECT_EQ(cam.transform().localPosition, rest) << "exactly, strength " << c.strength;
    }
}

TEST_F(CameraShakeTest, GameCodeSeesOnlyTheRestPose) {
    GameObject& cam = MakeCamera("cam", Vector3(0, 1, -5));
    auto& drift = cam.AddComponent<Drift>();
    drift.expected = cam.transform().localPosition;
    CameraShake::ShakeAll(0.4f, 0.5f);
    Frames(60);
    EXPECT_EQ(drift.maxSeen, 0.0f);
    EXPECT_EQ(cam.transform().localPosition, drift.expected);
}

TEST_F(CameraShakeTest, EveryEnabledCameraAndNothingElse) {
    GameObject& a = MakeCamera("a", Vector3(0));
    GameObject& b = MakeCamera("b", Vector3(5, 0, 0));
    GameObject& off = MakeCamera("off", Vector3(9, 0, 0));
    off.GetComponent<Camera>()->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr) << "no camera is tagged";
    b.SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), b.GetComponent<Camera>());
    CameraShake::ShakeAll(0.5f, 1);
    // Three frames are 0.05 s of a 1 s shake, so the enabled cameras are still off their rest
    // positions below.
    Frames(3);
    EXPECT_NE(a.transform().localPosition, Vector3(0));
    EXPECT_NE(b.transform().localPosition, Vector3(5, 0, 0));
    EXPECT_EQ(off.GetComponent<CameraShake>(), nullptr);
    EXPECT_EQ(off.transform().localPosition, Vector3(9, 0, 0));
    // Switched off mid-shake: back at rest at once.
    b.GetComponent<CameraShake>()->SetEnabled(false);
    EXPECT_EQ(b.transform().localPosition, Vector3(5, 0, 0));
}

TEST_F(CameraShakeTest, BadValuesShakeNothing) {
    GameObject& cam = MakeCamera("cam", Vector3(1, 2, 3));
    for (auto [s, d, k] :
         {std::tuple{NAN, 1.0f, 1.0f}, {0.5f, -1.0f, 1.0f}, {0.5f, 1.0f, -2.0f}, {0.5f, INFINITY, 1.0f}}) {
        // The cases share one camera, so an offset left by one bad call would also fail the cases
        // after it.
        CameraShake::ShakeAll(s, d, k);
        Frames(2);
        EXPECT_EQ(cam.transform().localPosition, Vector3(1, 2, 3)) << s << " " << d << " " << k;
    }
}

TEST_F(CameraShakeTest, PausedTimeHoldsAScaledShake) {
    GameObject& cam = MakeCamera("cam", Vector3(0));
    CameraShake::ShakeAll(0.5f, 0.2f);
    Time::timeScale = 0;
    // One second of real time, five times the shake's 0.2 s; with the scale at zero none of it may
    // count. The 20 frames after the scale returns are about 0.33 s, enough to finish.
    Frames(60);
    EXPECT_TRUE(cam.GetComponent<CameraShake>()->isShaking());
    Time::timeScale = 1;
    Frames(20);
    EXPECT_FALSE(cam.GetComponent<CameraShake>()->isShaking());
    EXPECT_EQ(cam.transform().localPosition, Vector3(0));
}

}  // namespace
}  // namespace lanehop
