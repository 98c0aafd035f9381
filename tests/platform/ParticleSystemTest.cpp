/*
 * Checks how a particle system emits, ages, moves, tints and drops its particles. The fixture
 * resets the engine, installs the system and seeds the random numbers; a test then sets fields on
 * a system from Make and advances it by whole frames, or by Simulate when it needs a step of its
 * own. Tests that compare several set-ups repeat the reset, install and make steps for each, and
 * seed again where the draws matter. What is kept from one run has to be copied out before the
 * next reset.
 */
#include "platform/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Random.h"

namespace lanehop {
namespace {

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        ParticleSystem::Install();
        // Speeds, lifetimes and directions are drawn at random, so a fixed seed makes each run
        // repeat.
        Random::InitState(7);
    }
    void TearDown() override { Engine::Reset(); }
    static ParticleSystem& Make() {
        GameObject& go = Engine::Get().CreateObject("effect");
        auto& ps = go.AddComponent<ParticleSystem>();
        // Longer than the tests run for, so a count falls only in tests that set a shorter life or
        // clear the particles.
        ps.startLifetime = 10;
        return ps;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(1.0 / 60);
    }
};

TEST_F(ParticleSystemTest, EmissionCounts) {
    struct Case {
        const char* what;
        std::vector<ParticleSystem::Burst> bursts;
        float rate, duration, lifetime;
        bool loop;
        int frames, expected;
    };
    // Frames are 1/60 s. The burst at 0.5 s is not due after 20 frames (0.33 s) but is after 40
    // (0.67 s). With a looping cycle of 0.5 s, 45 frames (0.75 s) have begun two cycles: 5 + 5 =
    // 10. A rate of 30 over a single 1 s cycle stops at 30 although 1.5 s are run. A rate of 60
    // with lives of 0.5 s levels off at 60 * 0.5 = 30.
    for (const auto& c : {
             Case{"one burst", {{0, 12}}, 0, 1, 10, false, 1, 12},
             Case{"late burst not yet", {{0.5f, 7}}, 0, 1, 10, false, 20, 0},
             Case{"late burst", {{0.5f, 7}}, 0, 1, 10, false, 40, 7},
             Case{"two bursts", {{0, 3}, {0.25f, 4}}, 0, 1, 10, false, 30, 7},
             Case{"bursts again each loop", {{0, 5}}, 0, 0.5f, 10, true, 45, 10},
             Case{"no second cycle without loop", {{0, 5}}, 0, 0.5f, 10, false, 90, 5},
             Case{"burst lives out its lifetime", {{0, 9}}, 0, 1, 0.25f, false, 20, 0},
             Case{"rate over one cycle", {}, 30, 1, 10, false, 90, 30},
             Case{"rate with short lives", {}, 60, 5, 0.5f, false, 60, 30},
         }) {
        Engine::Reset();
        ParticleSystem::Install();
        ParticleSystem& ps = Make();
        ps.bursts = c.bursts;
        ps.rateOverTime = c.rate;
        ps.duration = c.duration;
        ps.startLifetime = c.lifetime;
        ps.loop = c.loop;
        Frames(c.frames);
        // Bursts must match exactly. A rate may be one off, since rounding decides on which side
        // of a frame a particle is born or dies.
        EXPECT_NEAR(ps.particleCount(), c.expected, c.rate > 0 ? 1 : 0) << c.what;
    }
}

// Particles stay where they were made, or go along with an object that travels (mist kept ahead of
// a moving rig): either way the emission and the particles' own motion are the same.
TEST_F(ParticleSystemTest, ParticlesStayOrTravelWithTheObject) {
    for (bool travel : {false, true}) {
        SCOPED_TRACE(travel ? "travelling with it" : "left where they were made");
        Engine::Reset();
        ParticleSystem::Install();
        Random::InitState(7);
        ParticleSystem& ps = Make();
        ps.travelWithObject = travel;
        ps.bursts = {{0, 5}};
        // With no speed of their own, particles can only be moved by the object.
        ps.startSpeed = 0;
        Transform& t = ps.transform();
        t.SetLocalPosition(Vector3(0, 0, 120));
        Frames(1);
        ASSERT_EQ(ps.particleCount(), 5);
        // A copy, because the particle list changes with the frames that follow.
        const Vector3 born = ps.particles()[0].position;
        for (int i = 0; i < 60; ++i) {
            t.SetLocalPosition(t.localPosition + Vector3(0, 0, 0.5f));  // 30 units in a second
            Frames(1);
        }
        const Vector3 now = ps.particles()[0].position;
        EXPECT_NEAR(now.z - born.z, travel ? 30.0f : 0.0f, 1e-3f);
        EXPECT_NEAR(now.x, born.x, 1e-4f);
        // Switched off and moved far while off: it does not drag them there when it comes back.
        ps.gameObject().SetActive(false);
        t.SetLocalPosition(t.localPosition + Vector3(0, 0, 500));
        ps.gameObject().SetActive(true);
        Frames(1);
        EXPECT_NEAR(ps.particles()[0].position.z, now.z, 1e-3f);
        // Stopped with nothing alive it still notes where the object goes: a few made by hand
        // between two frames go along by that frame's move alone.
        ps.Stop(true);
        // The object goes 5 units in these frames. If its position were not noted meanwhile, the
        // particles made next would jump 5.5 units in their first frame and not 0.5.
        for (int i = 0; i < 10; ++i) {
            t.SetLocalPosition(t.localPosition + Vector3(0, 0, 0.5f));
            Frames(1);
        }
        ASSERT_EQ(ps.particleCount(), 0);
        // Emit works on a stopped system too, and its particles are there at once, before any
        // frame.
        ps.Emit(3);
        const float madeAt = ps.particles()[0].position.z;
        t.SetLocalPosition(t.localPosition + Vector3(0, 0, 0.5f));
        Frames(1);
        EXPECT_NEAR(ps.particles()[0].position.z - madeAt, travel ? 0.5f : 0.0f, 1e-4f);
    }
}

// A step ages every particle, drops those past their life (the last one alive taking the place of
// each, and aged in it) and moves the rest under gravity and with the object: exactly the plain
// arithmetic, particle by particle, in the same order.
TEST_F(ParticleSystemTest, AStepIsThePlainArithmeticInTheSameOrder) {
    struct Case {
        const char* what;
        float gravityModifier;
        bool travel;
        float lifeMin, lifeMax;
        // Rows that give no speeds use these; the two still cases set both to 0.
        float speedMin = 5, speedMax = 9;
    };
    const Case cases[] = {
        {"no gravity, staying", 0, false, 0.05f, 0.4f},
        {"gravity, staying", 1.5f, false, 0.05f, 0.4f},
        {"gravity, travelling", 0.7f, true, 0.02f, 0.3f},
        {"none die", 1, true, 50, 60},
        // Born still, half of them at negative zero speeds, and pulled by a negative zero.
        {"still, no gravity", 0, false, 0.05f, 0.4f, 0, 0},
        {"still, no gravity, none die", 0, false, 50, 60, 0, 0},
    };
    for (const Case& c : cases) {
        Engine::Reset();
        ParticleSystem::Install();
        Random::InitState(11);
        ParticleSystem& ps = Make();
        ps.gravityModifier = c.gravityModifier;
        ps.travelWithObject = c.travel;
        ps.startLifetime = c.lifeMin;
        ps.startLifetimeMax = c.lifeMax;
        ps.startSpeed = c.speedMin;
        ps.startSpeedMax = c.speedMax;
        ps.shapeRadius = 0.5f;
        ps.bursts = {{0, 40}};
        Transform& t = ps.transform();
        // The negative zero matters because the results are compared by their bits, where -0 and 0
        // differ.
        t.SetLocalPosition(Vector3(-0.0f, 1, 7));
        // This frame fires the burst. From here on only Simulate advances the particles, so each
        // step has exactly the length dt.
        Frames(1);
        const float dt = 1.0f / 30;
        for (int step = 0; step < 12; ++step) {
            // A copy of the state before the step, advanced by hand below and then compared with
            // what Simulate makes of the same state.
            std::vector<Particle> want = ps.particles();
            const Vector3 before = t.position();
            t.SetLocalPosition(t.localPosition + Vector3(0.25f, 0, 0.5f));
            // Measured from the world positions and not written as (0.25, 0, 0.5), since the
            // subtraction can round and the comparison allows no difference.
            const Vector3 carried = c.travel ? t.position() - before : Vector3(0, 0, 0);
            const Vector3 g = Physics::gravity * c.gravityModifier;
            // No increment here: after a removal the particle moved into slot i has still to be
            // aged. If the dead one is itself the last, it is copied onto itself and dropped, and
            // the loop ends.
            for (std::size_t i = 0; i < want.size();) {
                Particle& p = want[i];
                p.age += dt;
                if (p.age >= p.lifetime) {
                    p = want.back();
                    want.pop_back();
                    continue;
                }
                // Velocity changes before position, so gravity already acts on this step's move.
                // Swapping the two lines, or regrouping the sum below, would change the bits.
                p.velocity += g * dt;
                p.position += p.velocity * dt + carried;
                ++i;
            }
            ps.Simulate(dt);
            const std::vector<Particle>& got = ps.particles();
            ASSERT_EQ(got.size(), want.size()) << c.what << ", step " << step;
            for (std::size_t i = 0; i < got.size(); ++i) {
                // Compares bytes because == treats -0 and 0 as equal and would let a changed sign
                // through.
                EXPECT_EQ(std::memcmp(&got[i].position, &want[i].position, sizeof(Vector3)), 0)
                    << c.what << ", step " << step << ", particle " << i;
                EXPECT_EQ(std::memcmp(&got[i].velocity, &want[i].velocity, sizeof(Vector3)), 0)
                    << c.what << ", step " << step << ", particle " << i;
                EXPECT_EQ(got[i].age, want[i].age) << c.what << ", step " << step << ", particle " << i;
            }
        }
        // Twelve steps of 1/30 s make 0.4 s, the longest of the short lives. The rows with lives
        // of 50 to 60 s are left out.
        if (c.lifeMax < 1) {
            EXPECT_EQ(ps.particleCount(), 0) << c.what << ": all lived out";
        }
    }
}

// Size and colour are those of each particle's own age, whether they are read every frame, once at
// the end, or right after an Emit between frames.
TEST_F(ParticleSystemTest, SizeAndColourFollowTheAgeWhenEverRead) {
    struct Case {
        const char* what;
        Curve size;
        Gradient colour;
    };
    const Color red{1, 0, 0, 1}, clear{0, 0, 1, 0};
    for (const auto& c : {
             Case{"two keys", Curve::Linear(1, 0), Gradient::Linear(red, clear)},
             Case{"three keys", Curve{{{0, 0.5f}, {0.3f, 2}, {1, 0}}},
                  Gradient{{{0, red}, {0.6f, Color{0, 1, 0, 1}}, {1, clear}}}},
             Case{"one key", Curve::Constant(3), Gradient::Constant(red)},
             Case{"no keys", Curve{}, Gradient{}},
         }) {
        SCOPED_TRACE(c.what);
        auto setUp = [&](ParticleSystem& ps) {
            ps.rateOverTime = 40;
            ps.duration = 2;
            ps.startLifetime = 0.4f;
            ps.startLifetimeMax = 0.9f;
            ps.startSize = 2;
            ps.startColor = Color{1, 0.5f, 0.25f, 1};
            ps.sizeOverLifetime = c.size;
            ps.colorOverLifetime = c.colour;
        };
        // A system on a fresh engine, with the same draws as the other.
        auto fresh = [&]() -> ParticleSystem& {
            Engine::Reset();
            ParticleSystem::Install();
            Random::InitState(11);
            ParticleSystem& ps = Make();
            setUp(ps);
            // Seeded again after the set-up, so emission starts from the same point in the
            // sequence whatever making the system drew.
            Random::InitState(11);
            return ps;
        };
        ParticleSystem& everyFrame = fresh();
        std::vector<Particle> seen;
        for (int i = 0; i < 50; ++i) {
            Frames(1);
            // Reading the list in each frame is the point here: it makes size and colour be asked
            // for at every age, where the second system is read only once.
            seen = everyFrame.particles();
        }
        // These two have lived through no frame, so their size and colour must be right at age 0
        // without one.
        everyFrame.Emit(2);
        seen = everyFrame.particles();

        // This resets the engine, so the first system is not used from here on; its particles live
        // on in the copy.
        ParticleSystem& atTheEnd = fresh();
        Frames(50);
        atTheEnd.Emit(2);
        const std::vector<Particle>& last = atTheEnd.particles();

        ASSERT_EQ(last.size(), seen.size());
        // Guards against comparing next to nothing. About 33 are emitted in 50 frames, and only
        // the first 17 or so are old enough to have died.
        ASSERT_GT(last.size(), 10u);
        for (size_t i = 0; i < last.size(); ++i) {
            const Particle& p = last[i];
            EXPECT_EQ(p.size, seen[i].size) << i;
            EXPECT_EQ(p.color.r, seen[i].color.r) << i;
            EXPECT_EQ(p.color.a, seen[i].color.a) << i;
            // The curves are read by the share of its own life a particle has used, from 0 to 1,
            // not by seconds; lives here differ between 0.4 and 0.9 s.
            const float life = p.age / p.lifetime;
            // The start values are multiplied by the curves: size 2 times the curve, green 0.5
            // times the gradient's green, and alpha 1 times its alpha.
            EXPECT_FLOAT_EQ(p.size, 2 * c.size.Evaluate(life)) << i;
            EXPECT_FLOAT_EQ(p.color.g, 0.5f * c.colour.Evaluate(life).g) << i;
            EXPECT_FLOAT_EQ(p.color.a, c.colour.Evaluate(life).a) << i;
        }
    }
}

TEST_F(ParticleSystemTest, LifetimeSizeAndColourOverLife) {
    ParticleSystem& ps = Make();
    ps.bursts = {{0, 4}};
    ps.duration = 0.5f;
    ps.startLifetime = 0.5f;
    ps.startSize = 2;
    ps.startSpeed = 3;
    ps.startColor = Color{1, 0.5f, 0, 1};
    ps.sizeOverLifetime = Curve::Linear(1, 0);
    ps.colorOverLifetime = Gradient::Linear(Color{1, 1, 1, 1}, Color{1, 1, 1, 0});
    // The frame of birth does not age the particles: the 15 frames after it bring them to 15 / 60
    // = 0.25 s.
    Frames(1);
    ASSERT_EQ(ps.particleCount(), 4);
    Frames(15);  // quarter of a second: half their life
    // At half their life the size is 2 * 0.5 = 1 and alpha 0.5, while green keeps its start value
    // of 0.5 under a gradient that is white throughout. At speed 3 they are 0.75 from the origin.
    for (const Particle& p : ps.particles()) {
        EXPECT_NEAR(p.age, 0.25f, 1e-4);
        EXPECT_NEAR(p.size, 1, 1e-3);
        EXPECT_NEAR(p.color.a, 0.5f, 1e-3);
        EXPECT_NEAR(p.color.g, 0.5f, 1e-6);
        EXPECT_NEAR(glm::length(p.velocity), 3, 1e-4);
        EXPECT_NEAR(glm::length(p.position), 3 * 0.25f, 1e-3);
    }
    EXPECT_TRUE(ps.IsAlive());
    Frames(40);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.IsAlive()) << "a one-shot effect ends when its cycle and its particles are over";
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticleSystemTest, PlayStopClear) {
    ParticleSystem& ps = Make();
    // Set after the component is added but before its first frame, which is early enough to keep
    // it from starting.
    ps.playOnAwake = false;
    ps.bursts = {{0, 5}};
    ps.rateOverTime = 60;
    Frames(10);
    EXPECT_EQ(ps.particleCount(), 0) << "not playing on awake";
    ps.Play();
    Frames(1);
    // At least 5 and not exactly 5, since the rate of 60 a second may add one in the same frame as
    // the burst.
    EXPECT_GE(ps.particleCount(), 5);
    ps.Stop();
    int kept = ps.particleCount();
    Frames(10);
    EXPECT_EQ(ps.particleCount(), kept) << "stopping keeps what is alive";
    EXPECT_TRUE(ps.IsAlive());
    ps.Clear();
    EXPECT_EQ(ps.particleCount(), 0);
    ps.Play();
    Frames(1);
    EXPECT_GE(ps.particleCount(), 5) << "playing again starts the cycle over, bursts included";
    // With true, Stop also removes the living particles, so nothing is left to keep the effect
    // alive.
    ps.Stop(true);
    EXPECT_FALSE(ps.IsAlive());
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
    auto run = [] {
        Engine::Reset();
        ParticleSystem::Install();
        Random::InitState(42);
        ParticleSystem& ps = Make();
        ps.bursts = {{0, 20}};
        ps.startSpeed = 1;
        ps.startSpeedMax = 4;
        ps.shapeRadius = 0.5f;
        Frames(5);
        // Positions are returned by value because the next run resets the engine.
        std::vector<Vector3> at;
        for (const Particle& p : ps.particles())
            at.push_back(p.position);
        return at;
    };
    std::vector<Vector3> a = run(), b = run();
    ASSERT_EQ(a.size(), 20u);
    EXPECT_EQ(a, b);
    // Shows that the particles do differ from one another; if all sat at one point, equal runs
    // would say little about the seed.
    EXPECT_NE(a[0], a[1]);
}

TEST_F(ParticleSystemTest, LimitsAndBadValues) {
    ParticleSystem& ps = Make();
    ps.maxParticles = 8;
    // The first burst is cut to the limit of 8, and the negative one neither adds nor removes any.
    ps.bursts = {{0, 50}, {0, -5}};
    ps.duration = NAN;
    ps.Emit(-3);
    Frames(2);
    EXPECT_EQ(ps.particleCount(), 8);
    // A step that is not a number, or is negative, must leave the particles alive and their number
    // unchanged.
    ps.Simulate(NAN);
    ps.Simulate(-1);
    EXPECT_EQ(ps.particleCount(), 8);
    ps.coneAngle = 0;  // straight along forward
    ps.Clear();
    // The list was cleared first, so only particles made with the zero cone angle are checked.
    // Forward is +z, so the whole start speed shows up in z.
    ps.Emit(3);
    for (const Particle& p : ps.particles())
        EXPECT_NEAR(p.velocity.z, ps.startSpeed, 1e-4);
}

}  // namespace
}  // namespace lanehop
