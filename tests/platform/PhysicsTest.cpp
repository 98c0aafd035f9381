#include "platform/Physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Rigidbody.h"
#include "platform/Time.h"

namespace lanehop {
namespace {

// Writes down every contact its object hears of, by the other side's object name.
class ContactLog final : public Component {
    LANEHOP_COMPONENT(ContactLog)
public:
    std::vector<std::string> entered;
    std::vector<Collider*> others;
    void OnTriggerEnter(Collider& other) override {
        entered.push_back(other.gameObject().name);
        others.push_back(&other);
    }
};

// Moves its object by a fixed velocity, in FixedUpdate or in Update.
class Mover final : public Component {
    LANEHOP_COMPONENT(Mover)
public:
    Vector3 velocity{0, 0, 0};
    bool inUpdate = false;
    void FixedUpdate() override {
        if (!inUpdate) transform().Translate(velocity * Time::deltaTime, true);
    }
    void Update() override {
        if (inUpdate) transform().Translate(velocity * Time::deltaTime, true);
    }
};

// A pooled shot: back to the pool on its first hit.
class ReturnToPool final : public Component {
    LANEHOP_COMPONENT(ReturnToPool)
public:
    void OnTriggerEnter(Collider&) override { gameObject().SetActive(false); }
};

enum class Shape { Sphere, Box, Capsule };
enum class Body { None, Kinematic, Dynamic };
const char* Name(Shape s) {
    return s == Shape::Sphere ? "sphere" : s == Shape::Box ? "box" : "capsule";
}
const char* Name(Body b) {
    return b == Body::None ? "no body" : b == Body::Kinematic ? "kinematic" : "dynamic";
}

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override {
        Engine::Reset();
        Physics::ResetSettings();
    }
    static void Fresh() {
        Engine::Reset();
        Physics::ResetSettings();
        Physics::Install();
    }

    // A unit-sized collider (sphere r 0.5, box 1, capsule r 0.5 × 2 along y) at p.
    static GameObject& Make(const std::string& name, Shape shape, bool trigger, Body body, const Vector3& p,
                            float scale = 1) {
        GameObject& go = Engine::Get().CreateObject(name);
        go.transform().SetLocalPosition(p);
        Collider* c = nullptr;
        if (shape == Shape::Sphere) {
            auto& s = go.AddComponent<SphereCollider>();
            s.radius = 0.5f * scale;
            c = &s;
        } else if (shape == Shape::Box) {
            auto& b = go.AddComponent<BoxCollider>();
            b.size = Vector3(scale);
            c = &b;
        } else {
            auto& k = go.AddComponent<CapsuleCollider>();
            k.radius = 0.5f * scale;
            k.height = 2 * scale;
            c = &k;
        }
        c->isTrigger = trigger;
        if (body != Body::None) {
            auto& rb = go.AddComponent<Rigidbody>();
            rb.isKinematic = body == Body::Kinematic;
            rb.useGravity = false;
        }
        go.AddComponent<ContactLog>();
        return go;
    }
    static ContactLog& Log(GameObject& go) { return *go.GetComponent<ContactLog>(); }
    static void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            Engine::Get().Frame(0.02);
    }
};

TEST_F(PhysicsTest, PairsFollowTheContract) {
    struct Side {
        Shape shape;
        bool trigger;
        Body body;
    };
    std::vector<Side> sides;
    for (Shape s : {Shape::Sphere, Shape::Box, Shape::Capsule})
        for (bool t : {true, false})
            for (Body b : {Body::None, Body::Kinematic, Body::Dynamic})
                sides.push_back({s, t, b});
    for (const Side& a : sides)
        for (const Side& b : sides) {
            Fresh();
            GameObject& ga = Make("a", a.shape, a.trigger, a.body, Vector3(0));
            GameObject& gb = Make("b", b.shape, b.trigger, b.body, Vector3(0.8f, 0, 0));
            Step();
            bool expected = (a.trigger || b.trigger) && (a.body != Body::None || b.body != Body::None);
            std::string what = std::string(Name(a.shape)) + (a.trigger ? " trigger " : " solid ") +
                               Name(a.body) + " vs " + Name(b.shape) + (b.trigger ? " trigger " : " solid ") +
                               Name(b.body);
            ASSERT_EQ(Log(ga).entered, expected ? std::vector<std::string>{"b"} : std::vector<std::string>{})
                << what;
            ASSERT_EQ(Log(gb).entered, expected ? std::vector<std::string>{"a"} : std::vector<std::string>{})
                << what;
            if (expected) {
                EXPECT_EQ(Log(ga).others[0], gb.GetComponent<Collider>()) << what;
                EXPECT_EQ(Log(gb).others[0], ga.GetComponent<Collider>()) << what;
            }
        }
}

TEST_F(PhysicsTest, OverlapIsExactNotBoundingBoxes) {
    // Each pair's boxes overlap; only the volumes decide.
    struct Case {
        Shape a, b;
        Vector3 offset;
        Vector3 euler;  // of b
        bool touching;
    };
    const float d = 0.75f;  // diagonal offset: boxes overlap, spheres (0.5 + 0.5) do not at 1.06
    for (auto c : {Case{Shape::Sphere, Shape::Sphere, {d, d, 0}, {}, false},
                   Case{Shape::Sphere, Shape::Sphere, {0.6f, 0.6f, 0}, {}, true},
                   Case{Shape::Sphere, Shape::Box, {0.9f, 0.9f, 0}, {}, false},
                   Case{Shape::Sphere, Shape::Box, {0.8f, 0.8f, 0}, {}, true},
                   Case{Shape::Box, Shape::Box, {1.05f, 0.9f, 0}, {0, 0, 45}, false},
                   Case{Shape::Box, Shape::Box, {0.95f, 0.5f, 0}, {0, 0, 45}, true},
                   Case{Shape::Capsule, Shape::Sphere, {0.8f, 1.4f, 0}, {}, false},
                   Case{Shape::Capsule, Shape::Sphere, {0.6f, 1.2f, 0}, {}, true},
                   Case{Shape::Capsule, Shape::Box, {0.95f, 1.35f, 0}, {}, false},
                   Case{Shape::Capsule, Shape::Box, {0.85f, 1.25f, 0}, {}, true}}) {
        Fresh();
        GameObject& ga = Make("a", c.a, true, Body::Kinematic, Vector3(0));
        GameObject& gb = Make("b", c.b, false, Body::None, c.offset);
        gb.transform().SetEulerAngles(c.euler);
        Step();
        EXPECT_EQ(Log(ga).entered.size(), c.touching ? 1u : 0u)
            << Name(c.a) << " vs " << Name(c.b) << " at " << c.offset.x << "," << c.offset.y;
    }
}

TEST_F(PhysicsTest, EnterOncePerContact) {
    GameObject& shot = Make("shot", Shape::Sphere, true, Body::Kinematic, Vector3(0));
    GameObject& enemy = Make("enemy", Shape::Box, false, Body::None, Vector3(0.5f, 0, 0));
    Step(5);  // overlapping throughout
    EXPECT_EQ(Log(shot).entered.size(), 1u);
    shot.transform().SetLocalPosition(Vector3(-3, 0, 0));
    Step(3);
    EXPECT_EQ(Log(shot).entered.size(), 1u) << "separating reports nothing";
    shot.transform().SetLocalPosition(Vector3(0, 0, 0));
    Step(3);
    EXPECT_EQ(Log(shot).entered.size(), 2u) << "entering again is a new contact";
    EXPECT_EQ(Log(enemy).entered.size(), 2u);
}

TEST_F(PhysicsTest, InactiveDisabledAndDestroyedTakeNoPart) {
    GameObject& enemy = Make("enemy", Shape::Box, true, Body::Kinematic, Vector3(0));
    GameObject& hidden = Make("hidden", Shape::Sphere, true, Body::Kinematic, Vector3(0.3f, 0, 0));
    GameObject& off = Make("off", Shape::Sphere, true, Body::Kinematic, Vector3(-0.3f, 0, 0));
    GameObject& doomed = Make("doomed", Shape::Sphere, true, Body::Kinematic, Vector3(0, 0.3f, 0));
    hidden.SetActive(false);
    off.GetComponent<Collider>()->SetEnabled(false);
    Destroy(doomed);
    Step(3);
    EXPECT_TRUE(Log(enemy).entered.empty());
    EXPECT_EQ(Physics::ActiveColliderCount(), 1);

    // Switched back on while overlapping: a contact that begins now.
    hidden.SetActive(true);
    off.GetComponent<Collider>()->SetEnabled(true);
    Step();
    EXPECT_EQ(Log(enemy).entered, (std::vector<std::string>{"hidden", "off"}));

    // A contact of a destroyed collider leaves nothing behind: a newcomer in its place enters afresh.
    Destroy(hidden);
    Step(2);
    GameObject& newcomer = Make("newcomer", Shape::Sphere, true, Body::Kinematic, Vector3(0.3f, 0, 0));
    Step();
    EXPECT_EQ(Log(enemy).entered, (std::vector<std::string>{"hidden", "off", "newcomer"}));
    EXPECT_EQ(Log(newcomer).entered, (std::vector<std::string>{"enemy", "off"}));
}

TEST_F(PhysicsTest, ReportsSkipAColliderSwitchedOffByAnEarlierReport) {
    // A pooled shot that goes back to its pool on its first hit hits one enemy, not two.
    GameObject& shot = Make("shot", Shape::Sphere, true, Body::Kinematic, Vector3(0));
    shot.AddComponent<ReturnToPool>();
    GameObject& e1 = Make("e1", Shape::Box, false, Body::None, Vector3(0.4f, 0, 0));
    GameObject& e2 = Make("e2", Shape::Box, false, Body::None, Vector3(-0.4f, 0, 0));
    Step();
    EXPECT_EQ(Log(e1).entered.size() + Log(e2).entered.size(), 1u);
    EXPECT_FALSE(shot.activeSelf());
}

TEST_F(PhysicsTest, LayerMatrixAndRuntimeChanges) {
    GameObject& shot = Make("shot", Shape::Sphere, true, Body::Kinematic, Vector3(0));
    GameObject& enemy = Make("enemy", Shape::Sphere, false, Body::None, Vector3(0.5f, 0, 0));
    shot.layer = 8;
    enemy.layer = 9;
    Physics::IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    Step(2);
    EXPECT_TRUE(Log(enemy).entered.empty());

    Physics::IgnoreLayerCollision(8, 9, false);
    Step();
    EXPECT_EQ(Log(enemy).entered.size(), 1u) << "the matrix applies to pairs already overlapping";

    enemy.layer = 8;
    Physics::IgnoreLayerCollision(8, 8);
    shot.transform().SetLocalPosition(Vector3(-5, 0, 0));
    Step();
    shot.transform().SetLocalPosition(Vector3(0, 0, 0));
    Step();
    EXPECT_EQ(Log(enemy).entered.size(), 1u) << "a layer change is seen";

    Physics::IgnoreLayerCollision(8, 8, false);
    enemy.GetComponent<Collider>()->isTrigger = false;
    shot.GetComponent<Collider>()->isTrigger = false;
    shot.transform().SetLocalPosition(Vector3(-5, 0, 0));
    Step();
    shot.transform().SetLocalPosition(Vector3(0, 0, 0));
    Step();
    EXPECT_EQ(Log(enemy).entered.size(), 1u) << "two solids report nothing";
    enemy.GetComponent<Collider>()->isTrigger = true;
    Step();
    EXPECT_EQ(Log(enemy).entered.size(), 2u) << "becoming a trigger while overlapping begins a contact";

    // Bad layers are refused with a message, never a crash.
    Physics::IgnoreLayerCollision(-1, 40);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(-1, 40));
}

// Layer names go both ways, and a name read back is the one kept (still readable after the call),
// long or short; unknown names and layers give nothing.
TEST_F(PhysicsTest, LayerNamesGoBothWays) {
    const std::string longName = "Enemies that come in from the far end of the lane";
    Physics::SetLayerName(9, "Shots");
    Physics::SetLayerName(10, longName);
    EXPECT_EQ(Physics::NameToLayer("Shots"), 9);
    EXPECT_EQ(Physics::NameToLayer(longName), 10);
    EXPECT_EQ(Physics::NameToLayer("Nobody"), -1);
    const std::string_view shots = Physics::LayerToName(9), enemies = Physics::LayerToName(10);
    EXPECT_EQ(shots, "Shots");
    EXPECT_EQ(enemies, longName);
    EXPECT_EQ(Physics::GetMask({"Shots", longName}), (1 << 9) | (1 << 10));
    for (int bad : {-1, Physics::kLayerCount, 1000})
        EXPECT_TRUE(Physics::LayerToName(bad).empty()) << bad;
    Physics::ResetSettings();
}

TEST_F(PhysicsTest, FastSmallShotNeverTunnels) {
    // A 0.2-unit shot at 60 units/s moves 1.2 units a step, more than the 1-unit box it must hit,
    // along each axis either way, passing aside across the capsule's axis.
    struct Way {
        Vector3 along, aside;
    };
    const Way ways[] = {{{0, 0, 1}, {1, 0, 0}},  {{0, 0, -1}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}},
                        {{-1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}}};
    struct Drive {
        const char* what;
        Body body;
        bool byMover, inUpdate;
    };
    int runs = 0;
    for (Drive drive : {Drive{"velocity", Body::Dynamic, false, false},
                        Drive{"kinematic in FixedUpdate", Body::Kinematic, true, false},
                        Drive{"kinematic in Update", Body::Kinematic, true, true}})
        for (const Way& way : ways)
            for (Shape shape : {Shape::Sphere, Shape::Box, Shape::Capsule})
                for (float lateral : {0.0f, 0.3f, 0.55f, 0.65f})
                    for (int phase = 0; phase < 12; ++phase) {
                        Fresh();
                        GameObject& box = Make("enemy", Shape::Box, true, Body::None, Vector3(0, 0, 0));
                        float start = -4.0f - phase * 0.1f;
                        GameObject& shot = Make("shot", shape, false, drive.body,
                                                way.aside * lateral + way.along * start, 0.2f);
                        Vector3 v = way.along * 60.0f;
                        if (drive.byMover) {
                            auto& m = shot.AddComponent<Mover>();
                            m.velocity = v;
                            m.inUpdate = drive.inUpdate;
                        } else {
                            shot.GetComponent<Rigidbody>()->velocity = v;
                        }
                        for (int f = 0; f < 12; ++f)
                            Engine::Get().Frame(drive.inUpdate ? 1.0 / 60 : 0.02);
                        // Shot half-size 0.1 plus box half-size 0.5: laterally 0.55 meets, 0.65 misses.
                        size_t expected = lateral < 0.6f ? 1 : 0;
                        ASSERT_EQ(Log(box).entered.size(), expected)
                            << drive.what << " " << Name(shape) << " along " << way.along.x << ","
                            << way.along.y << "," << way.along.z << " lateral " << lateral << " start "
                            << start;
                        ASSERT_GT(glm::dot(shot.transform().position(), way.along), 5.0f) << drive.what;
                        ++runs;
                    }
    EXPECT_EQ(runs, 3 * 6 * 3 * 4 * 12);
}

// A shot moving 2 units a step stands clear of a 1-unit box before and after the step that crosses
// it: only the box swept back to its start finds the contact, on the low side or the high side of
// the axis it moves along.
TEST_F(PhysicsTest, AFastShotIsSweptWhicheverWayItMoves) {
    const Vector3 ways[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const Vector3& along : ways)
        for (int phase = 0; phase < 10; ++phase) {
            Fresh();
            GameObject& box = Make("enemy", Shape::Box, true, Body::None, Vector3(0, 0, 0));
            const float start = -4.0f - phase * 0.2f;
            GameObject& shot = Make("shot", Shape::Sphere, false, Body::Dynamic, along * start, 0.2f);
            shot.GetComponent<Rigidbody>()->velocity = along * 100.0f;
            for (int f = 0; f < 8; ++f)
                Engine::Get().Frame(0.02);
            EXPECT_EQ(Log(box).entered.size(), 1u)
                << "along " << along.x << "," << along.y << "," << along.z << " from " << start;
            EXPECT_GT(glm::dot(shot.transform().position(), along), 5.0f);
        }
}

// A fast capsule that passes a box closer than the touching distance but with their boxes apart:
// one contact for the whole pass, not a new one each step it is met on the way.
TEST_F(PhysicsTest, AContactMetJustShortIsEnteredOnce) {
    for (float gap : {2e-5f, 5e-5f, 9e-5f}) {
        Fresh();
        GameObject& box = Make("enemy", Shape::Box, true, Body::None, Vector3(1.0f + gap, 0, 0));
        box.transform().SetLocalScale(Vector3(1, 12, 1));
        GameObject& shot = Make("shot", Shape::Capsule, false, Body::Dynamic, Vector3(0, -10, 0));
        shot.GetComponent<Rigidbody>()->velocity = Vector3(0, 100, 0);
        for (int f = 0; f < 8; ++f)
            Engine::Get().Frame(0.02);
        EXPECT_EQ(Log(box).entered.size(), 1u) << "gap " << gap;
        EXPECT_EQ(Log(shot).entered.size(), 1u) << "gap " << gap;
    }
}

TEST_F(PhysicsTest, ShotStartingInsideAnEnemyReportsIt) {
    GameObject& enemy = Make("enemy", Shape::Box, false, Body::None, Vector3(0));
    for (float speed : {0.0f, 5.0f, 60.0f}) {
        Log(enemy).entered.clear();
        GameObject& shot = Make("shot", Shape::Sphere, true, Body::Dynamic, Vector3(0, 0, 0.2f), 0.2f);
        shot.GetComponent<Rigidbody>()->velocity = Vector3(0, 0, speed);
        Step();
        EXPECT_EQ(Log(enemy).entered, std::vector<std::string>{"shot"}) << "speed " << speed;
        Destroy(shot);
        Step();
    }
}

TEST_F(PhysicsTest, ChildCollidersReportToTheirBody) {
    GameObject& enemy = Engine::Get().CreateObject("enemy");
    enemy.AddComponent<ContactLog>();
    GameObject& part = Engine::Get().CreateObject("part", &enemy.transform());
    part.AddComponent<SphereCollider>().isTrigger = true;
    part.AddComponent<ContactLog>();
    auto& rb = enemy.AddComponent<Rigidbody>();  // added after its collider
    rb.isKinematic = true;
    GameObject& wall = Make("wall", Shape::Box, false, Body::None, Vector3(0.5f, 0, 0));
    EXPECT_EQ(part.GetComponent<Collider>()->attachedRigidbody(), &rb);
    Step();
    EXPECT_EQ(Log(part).entered, std::vector<std::string>{"wall"});
    EXPECT_EQ(Log(enemy).entered, std::vector<std::string>{"wall"});
    EXPECT_EQ(Log(wall).entered, std::vector<std::string>{"part"});
}

TEST_F(PhysicsTest, BodiesMove) {
    struct Case {
        bool kinematic, gravity;
        Vector3 velocity;
        Vector3 expectedVelocity, expectedPosition;  // after 10 steps of 0.02 s
    };
    const float g = 9.81f, t = 0.2f;
    // Semi-implicit Euler: the velocity changes first, then carries the body.
    const float fall = -g * 0.02f * 0.02f * (10 * 11 / 2);
    for (auto c : {Case{false, true, {0, 0, 0}, {0, -g * t, 0}, {0, fall, 0}},
                   Case{false, false, {1, 0, 2}, {1, 0, 2}, {0.2f, 0, 0.4f}},
                   Case{true, true, {1, 0, 2}, {1, 0, 2}, {0, 0, 0}}}) {
        Fresh();
        GameObject& go = Engine::Get().CreateObject("body");
        auto& rb = go.AddComponent<Rigidbody>();
        rb.isKinematic = c.kinematic;
        rb.useGravity = c.gravity;
        rb.velocity = c.velocity;
        Step(10);
        std::string what = std::string(c.kinematic ? "kinematic" : "dynamic") + (c.gravity ? " gravity" : "");
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(rb.velocity[i], c.expectedVelocity[i], 1e-4) << what << " axis " << i;
            EXPECT_NEAR(go.transform().position()[i], c.expectedPosition[i], 1e-4) << what << " axis " << i;
        }
    }
    Fresh();
    GameObject& go = Engine::Get().CreateObject("body");
    auto& rb = go.AddComponent<Rigidbody>();
    rb.useGravity = false;
    rb.AddForce(Vector3(0, 0, 3), ForceMode::VelocityChange);
    rb.MovePosition(Vector3(1, 0, 0));
    Step();
    EXPECT_NEAR(rb.velocity.z, 3, 1e-5);
    EXPECT_NEAR(go.transform().position().x, 1, 1e-5);
    EXPECT_NEAR(go.transform().position().z, 0.06f, 1e-5);
    rb.velocity = Vector3(NAN, 0, 0);
    Step();
    EXPECT_EQ(rb.velocity, Vector3(0)) << "a velocity that is not a number stops the body";
    EXPECT_TRUE(std::isfinite(go.transform().position().x));
}

TEST_F(PhysicsTest, RaycastHonoursMaskAndTriggers) {
    GameObject& wall = Make("wall", Shape::Box, false, Body::None, Vector3(0, 0, 5));
    GameObject& field = Make("field", Shape::Box, true, Body::None, Vector3(0, 0, 3));
    GameObject& hidden = Make("hidden", Shape::Box, false, Body::None, Vector3(0, 0, 1.5f), 0.5f);
    wall.layer = 8;
    field.layer = 9;
    hidden.layer = Physics::IgnoreRaycastLayer;
    struct Case {
        int mask;
        QueryTriggerInteraction triggers;
        bool globalTriggers;
        float maxDistance;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    using Q = QueryTriggerInteraction;
    const int all = Physics::DefaultRaycastLayers, walls = 1 << 8, fields = 1 << 9;
    for (auto c :
         {Case{all, Q::Collide, true, Physics::kInfinity, "field", 2.5f},
          Case{all, Q::Ignore, true, Physics::kInfinity, "wall", 4.5f},
          Case{all, Q::UseGlobal, true, Physics::kInfinity, "field", 2.5f},
          Case{all, Q::UseGlobal, false, Physics::kInfinity, "wall", 4.5f},
          Case{walls, Q::Collide, true, Physics::kInfinity, "wall", 4.5f},
          Case{fields, Q::Ignore, true, Physics::kInfinity, nullptr, 0},
          Case{all, Q::Collide, true, 2.0f, nullptr, 0}, Case{all, Q::Ignore, true, 4.6f, "wall", 4.5f},
          Case{Physics::AllLayers, Q::Ignore, true, Physics::kInfinity, "hidden", 1.25f}}) {
        Physics::queriesHitTriggers = c.globalTriggers;
        RaycastHit hit;
        bool any = Physics::Raycast(Vector3(0), Vector3(0, 0, 1), hit, c.maxDistance, c.mask, c.triggers);
        std::string what = "mask " + std::to_string(c.mask) + " triggers " + std::to_string(int(c.triggers)) +
                           " max " + std::to_string(c.maxDistance);
        ASSERT_EQ(any, c.expected != nullptr) << what;
        if (!any) continue;
        EXPECT_EQ(hit.collider->gameObject().name, c.expected) << what;
        EXPECT_NEAR(hit.distance, c.distance, 1e-3) << what;
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3) << what;
        EXPECT_NEAR(hit.normal.z, -1, 1e-3) << what;
    }
}

TEST_F(PhysicsTest, RaycastGeometry) {
    Make("ball", Shape::Sphere, false, Body::None, Vector3(0, 0, 10), 2);  // radius 1
    Make("pill", Shape::Capsule, false, Body::None, Vector3(5, 0, 0));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0.6f, 0, 0), Vector3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 10 - 0.8f, 1e-3);  // sqrt(1 - 0.36) = 0.8
    EXPECT_NEAR(glm::length(hit.normal - Vector3(0.6f, 0, -0.8f)), 0, 1e-3);
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0.7f, 0), Vector3(1, 0, 0), hit));
    EXPECT_EQ(hit.collider->gameObject().name, "pill");
    EXPECT_NEAR(hit.distance, 5 - std::sqrt(0.25f - 0.04f), 1e-3);  // on the upper cap
    // A collider that holds the origin is not met; what lies beyond is.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 10), Vector3(1, 0, -2), hit));
    EXPECT_EQ(hit.collider->gameObject().name, "pill") << "from inside the ball";
    // Bad input: nothing, and no crash.
    EXPECT_FALSE(Physics::Raycast(Vector3(0), Vector3(0), hit));
    EXPECT_FALSE(Physics::Raycast(Vector3(NAN, 0, 0), Vector3(0, 0, 1), hit));
    EXPECT_FALSE(Physics::Raycast(Vector3(0), Vector3(0, 0, 1), hit, -1));
}

TEST_F(PhysicsTest, OverlapSphereFindsTouchingVolumes) {
    Make("near", Shape::Sphere, false, Body::None, Vector3(1.35f, 0, 0));   // 0.05 inside
    Make("corner", Shape::Box, false, Body::None, Vector3(1.2f, 1.2f, 0));  // its corner 0.99 away: outside
    Make("field", Shape::Box, true, Body::None, Vector3(0, 0, 1));
    GameObject& far = Make("far", Shape::Capsule, false, Body::None, Vector3(0, 0, -2));
    far.layer = 8;
    struct Case {
        int mask;
        QueryTriggerInteraction triggers;
        std::vector<std::string> expected;
    };
    using Q = QueryTriggerInteraction;
    std::vector<Collider*> found;
    for (const auto& c : {Case{Physics::AllLayers, Q::Collide, {"near", "field"}},
                          Case{Physics::AllLayers, Q::Ignore, {"near"}}, Case{1 << 8, Q::Collide, {}}}) {
        Physics::OverlapSphere(Vector3(0), 0.9f, found, c.mask, c.triggers);
        std::vector<std::string> names;
        for (Collider* col : found)
            names.push_back(col->gameObject().name);
        std::sort(names.begin(), names.end());
        auto expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << "mask " << c.mask;
    }
    EXPECT_EQ(Physics::OverlapSphere(Vector3(0, 0, -1.4f), 1, found), 1) << "the capsule's side";
    EXPECT_EQ(Physics::OverlapSphere(Vector3(0), -1, found), 0);
    EXPECT_TRUE(found.empty());
}

TEST_F(PhysicsTest, BoundsAndClosestPoint) {
    GameObject& box = Make("box", Shape::Box, false, Body::None, Vector3(1, 2, 3));
    box.transform().SetLocalScale(Vector3(2, 1, 1));
    box.transform().SetEulerAngles(Vector3(0, 90, 0));  // the long side now lies along z
    GameObject& ball = Make("ball", Shape::Sphere, false, Body::None, Vector3(0));
    ball.transform().SetLocalScale(Vector3(1, 3, 1));
    GameObject& pill = Make("pill", Shape::Capsule, false, Body::None, Vector3(0));
    pill.GetComponent<CapsuleCollider>()->direction = 0;
    struct Case {
        GameObject* go;
        Vector3 extents;
        Vector3 query, closest;
    };
    for (auto c : {Case{&box, {0.5f, 0.5f, 1}, {5, 2, 3}, {1.5f, 2, 3}},
                   Case{&ball, {1.5f, 1.5f, 1.5f}, {0, 0, 0.2f}, {0, 0, 0.2f}},
                   Case{&pill, {1, 0.5f, 0.5f}, {-4, 4, 0}, {-1, 0.5f, 0}}}) {
        Collider& col = *c.go->GetComponent<Collider>();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(col.bounds().extents[i], c.extents[i], 1e-4) << c.go->name << " axis " << i;
            EXPECT_NEAR(col.ClosestPointOnBounds(c.query)[i], c.closest[i], 1e-4)
                << c.go->name << " axis " << i;
        }
    }
}

TEST_F(PhysicsTest, BadValuesAreSurvived) {
    GameObject& enemy = Make("enemy", Shape::Box, true, Body::None, Vector3(0));
    GameObject& lost = Make("lost", Shape::Sphere, false, Body::Kinematic, Vector3(0));
    lost.transform().SetLocalPosition(Vector3(NAN, 0, 0));
    GameObject& odd = Make("odd", Shape::Sphere, false, Body::Kinematic, Vector3(0.2f, 0, 0));
    odd.layer = 40;                                   // not a layer: treated as layer 0
    odd.GetComponent<SphereCollider>()->radius = -3;  // becomes a tiny sphere
    Step(2);
    EXPECT_EQ(Log(enemy).entered, std::vector<std::string>{"odd"});
    lost.transform().SetLocalPosition(Vector3(0.1f, 0, 0));
    Step();
    EXPECT_EQ(Log(enemy).entered, (std::vector<std::string>{"odd", "lost"}))
        << "back in play once it is a number";
}

}  // namespace
}  // namespace lanehop

namespace lanehop {
namespace {

// The contact test answers simple shape pairs directly, away from the boundary, and asks GJK near
// it: over random poses, poses just either side of touching, and poses far from the origin, the
// answer must be GJK's every time.
TEST_F(PhysicsTest, DirectContactAnswersAreGjksAnswers) {
    std::mt19937 rng(20261223);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto direction = [&] {
        Vector3 d;
        do {
            d = Vector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        } while (glm::length(d) < 0.1f || glm::length(d) > 1);
        return glm::normalize(d);
    };
    auto turn = [&](int style) {
        switch (style) {
            case 0:
                return QuaternionIdentity();
            case 1: {  // a quarter or half turn about an axis: boxes line up
                Vector3 axis(0);
                axis[int(rng() % 3)] = 1;
                return glm::angleAxis(glm::radians(90.0f * float(1 + rng() % 3)), axis);
            }
            case 2:  // about the vertical only, as the game turns its figures
                return glm::angleAxis(uniform(-3.2f, 3.2f), Vector3(0, 1, 0));
            case 3:  // all but lined up
                return glm::angleAxis(uniform(-1e-3f, 1e-3f), direction());
            default:
                return glm::angleAxis(uniform(-3.2f, 3.2f), direction());
        }
    };
    auto makeShape = [&](GameObject& go, Shape shape) -> Collider& {
        if (shape == Shape::Sphere) {
            auto& c = go.AddComponent<SphereCollider>();
            c.radius = uniform(0.05f, 1.5f);
            return c;
        }
        if (shape == Shape::Box) {
            auto& c = go.AddComponent<BoxCollider>();
            c.size = Vector3(uniform(0.02f, 3), uniform(0.02f, 3), uniform(0.02f, 3));
            return c;
        }
        auto& c = go.AddComponent<CapsuleCollider>();
        c.radius = uniform(0.05f, 0.8f);
        c.height = uniform(0, 4);  // shorter than its caps: a sphere
        c.direction = int(rng() % 3);
        return c;
    };
    struct Mismatch {
        std::string what;
        bool direct, gjk;
    };
    std::vector<Mismatch> mismatches;
    int touching = 0, apart = 0;
    const Shape shapes[] = {Shape::Sphere, Shape::Box, Shape::Capsule};
    for (Shape sa : shapes) {
        for (Shape sb : shapes) {
            const std::string pair = std::string(Name(sa)) + " vs " + Name(sb);
            for (int round = 0; round < 200; ++round) {
                Fresh();
                GameObject& ga = Engine::Get().CreateObject("a");
                GameObject& gb = Engine::Get().CreateObject("b");
                Collider& a = makeShape(ga, sa);
                Collider& b = makeShape(gb, sb);
                const Vector3 place = round % 4 == 0
                                          ? Vector3(uniform(-50, 50), 3, uniform(200, 900))
                                          : Vector3(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
                ga.transform().SetLocalPosition(place);
                ga.transform().SetLocalRotation(turn(round % 5));
                gb.transform().SetLocalRotation(turn((round / 5) % 5));
                const Vector3 dir = direction();
                auto check = [&](float along, const std::string& how) {
                    gb.transform().SetLocalPosition(place + dir * along);
                    const bool direct = Physics::CollidersTouch(a, b);
                    Physics::directContactAnswers = false;
                    const bool gjk = Physics::CollidersTouch(a, b);
                    Physics::directContactAnswers = true;
                    (gjk ? touching : apart)++;
                    if (direct != gjk)
                        mismatches.push_back({pair + ", round " + std::to_string(round) + ", " + how +
                                                  " at " + std::to_string(along),
                                              direct, gjk});
                    return gjk;
                };
                // Anywhere from overlapping to well apart.
                for (int i = 0; i < 6; ++i)
                    check(uniform(0, 8), "spread");
                // The boundary along dir, found by GJK alone, then poses just either side of it.
                float in = 0, out = 12;
                if (!check(in, "centred") || check(out, "far")) continue;
                for (int i = 0; i < 40; ++i) {
                    const float mid = 0.5f * (in + out);
                    gb.transform().SetLocalPosition(place + dir * mid);
                    Physics::directContactAnswers = false;
                    (Physics::CollidersTouch(a, b) ? in : out) = mid;
                    Physics::directContactAnswers = true;
                }
                for (float offset : {1e-6f, 1e-5f, 1e-4f, 3e-4f, 1e-3f, 3e-3f, 1e-2f, 3e-2f, 0.1f}) {
                    check(in - offset, "inside the boundary by " + std::to_string(offset));
                    check(out + offset, "outside the boundary by " + std::to_string(offset));
                }
            }
        }
    }
    EXPECT_GT(touching, 1000);
    EXPECT_GT(apart, 1000);
    for (const Mismatch& m : mismatches)
        ADD_FAILURE() << m.what << ": directly " << (m.direct ? "touching" : "apart") << ", GJK "
                      << (m.gjk ? "touching" : "apart");
}

// A fast shot's sweep is skipped when its path clearly misses; near misses and hits go to Bullet.
// Shots fired past every shape at every offset must hit exactly what they hit with Bullet alone.
TEST_F(PhysicsTest, DirectSweepAnswersAreBulletsAnswers) {
    struct Case {
        Shape shape;
        float scale;
        Quaternion turn;
        float radius;
        Vector3 velocity, start;
    };
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<std::vector<Case>> batches(12);
    for (auto& batch : batches) {
        for (int i = 0; i < 25; ++i) {
            Case c;
            c.shape = Shape(rng() % 3);
            c.scale = uniform(0.3f, 2.5f);
            c.turn =
                glm::angleAxis(uniform(-3.2f, 3.2f),
                               glm::normalize(Vector3(uniform(-1, 1), uniform(-1, 1), uniform(0.1f, 1))));
            if (i % 3 == 0) c.turn = QuaternionIdentity();
            c.radius = uniform(0.05f, 0.3f);
            const Vector3 dir = glm::normalize(Vector3(uniform(-0.4f, 0.4f), uniform(-0.4f, 0.4f), 1));
            Vector3 side = glm::normalize(glm::cross(dir, Vector3(uniform(-1, 1), 1, uniform(-1, 1))));
            c.velocity = dir * uniform(60, 300);  // 1.2 to 6 units a step
            c.start = -dir * 12.0f + side * uniform(0, 2.5f) * c.scale;
            batch.push_back(c);
        }
    }
    auto play = [&](bool direct) {
        std::vector<size_t> hits;
        for (const auto& batch : batches) {
            Fresh();
            Physics::directContactAnswers = direct;
            std::vector<GameObject*> targets;
            for (size_t i = 0; i < batch.size(); ++i) {
                const Case& c = batch[i];
                const Vector3 at(400.0f * float(i % 5), 400.0f * float(i / 5), 30);
                GameObject& target = Make("target", c.shape, true, Body::None, at, c.scale);
                target.transform().SetLocalRotation(c.turn);
                GameObject& shot = Make("shot", Shape::Sphere, false, Body::Dynamic, at + c.start);
                shot.GetComponent<SphereCollider>()->radius = c.radius;
                shot.GetComponent<Rigidbody>()->velocity = c.velocity;
                targets.push_back(&target);
            }
            Step(25);
            for (GameObject* t : targets)
                hits.push_back(Log(*t).entered.size());
        }
        return hits;
    };
    const std::vector<size_t> direct = play(true), bullet = play(false);
    ASSERT_EQ(direct.size(), bullet.size());
    size_t hit = 0;
    for (size_t i = 0; i < direct.size(); ++i) {
        EXPECT_EQ(direct[i], bullet[i]) << "shot " << i << ", at " << Name(batches[i / 25][i % 25].shape);
        hit += bullet[i] > 0;
    }
    EXPECT_GT(hit, direct.size() / 5) << "the shots hit something";
    EXPECT_LT(hit, direct.size() * 4 / 5) << "the shots miss something";
}

// A collider is found where its transforms put it whichever way they changed between two queries:
// a field written straight, a parent moved, a centre or size changed, a new parent.
TEST_F(PhysicsTest, APoseFollowsEveryChangeOfItsTransforms) {
    struct Case {
        const char* what;
        void (*change)(GameObject& root, GameObject& child, SphereCollider& col);
    };
    const Case cases[] = {
        {"own position written",
         [](GameObject&, GameObject& child, SphereCollider&) {
             child.transform().SetLocalPosition(Vector3(10, 0, 0));
         }},
        {"parent position written",
         [](GameObject& root, GameObject&, SphereCollider&) {
             root.transform().SetLocalPosition(Vector3(10, 0, 0));
         }},
        {"parent turned",
         [](GameObject& root, GameObject& child, SphereCollider&) {
             child.transform().SetLocalPosition(Vector3(0, 0, 10));
             root.transform().SetLocalRotation(QuaternionEuler(0, 90, 0));
         }},
        {"parent scaled",
         [](GameObject& root, GameObject& child, SphereCollider&) {
             child.transform().SetLocalPosition(Vector3(1, 0, 0));
             root.transform().SetLocalScale(Vector3(10));
         }},
        {"centre moved",
         [](GameObject&, GameObject&, SphereCollider& col) { col.center = Vector3(10, 0, 0); }},
        {"radius grown",
         [](GameObject&, GameObject& child, SphereCollider& col) {
             child.transform().SetLocalPosition(Vector3(6, 0, 0));
             col.radius = 5;
         }},
        {"given a parent",
         [](GameObject&, GameObject& child, SphereCollider&) {
             GameObject& far = Engine::Get().CreateObject("Far");
             far.transform().SetLocalPosition(Vector3(10, 0, 0));
             child.transform().SetParent(&far.transform(), false);
         }},
    };
    for (const Case& c : cases) {
        Fresh();
        GameObject& root = Engine::Get().CreateObject("Root");
        GameObject& child = Engine::Get().CreateObject("Child", &root.transform());
        auto& col = child.AddComponent<SphereCollider>();
        col.radius = 0.5f;
        std::vector<Collider*> found;
        // Asked twice as things stand, so the second answer may come from what was remembered.
        EXPECT_EQ(Physics::OverlapSphere(Vector3(0), 0.1f, found), 1) << c.what;
        EXPECT_EQ(Physics::OverlapSphere(Vector3(0), 0.1f, found), 1) << c.what;
        c.change(root, child, col);
        const Vector3 now = child.transform().TransformPoint(col.center);
        ASSERT_GT(glm::length(now), 5.5f) << c.what;
        EXPECT_EQ(Physics::OverlapSphere(Vector3(0), 0.1f, found), 0) << c.what << ": found where it was";
        EXPECT_EQ(Physics::OverlapSphere(now, 0.1f, found), 1) << c.what << ": not where it is";
    }
}

// A collider's size fields are read again whenever it is asked about, whether its transform stood
// still or moved meanwhile: every field of every kind, grown so the volume reaches a probe it did not.
TEST_F(PhysicsTest, ASizeChangeIsSeenWhetherTheObjectStoodOrMoved) {
    struct Case {
        const char* what;
        void (*make)(GameObject& go);
        void (*grow)(GameObject& go);
    };
    const Case cases[] = {
        {"box size", [](GameObject& go) { go.AddComponent<BoxCollider>(); },
         [](GameObject& go) { go.GetComponent<BoxCollider>()->size = Vector3(12, 1, 1); }},
        {"sphere radius", [](GameObject& go) { go.AddComponent<SphereCollider>(); },
         [](GameObject& go) { go.GetComponent<SphereCollider>()->radius = 6; }},
        {"capsule radius", [](GameObject& go) { go.AddComponent<CapsuleCollider>(); },
         [](GameObject& go) { go.GetComponent<CapsuleCollider>()->radius = 6; }},
        {"capsule height", [](GameObject& go) { go.AddComponent<CapsuleCollider>().direction = 0; },
         [](GameObject& go) { go.GetComponent<CapsuleCollider>()->height = 14; }},
        {"capsule direction", [](GameObject& go) { go.AddComponent<CapsuleCollider>().height = 14; },
         [](GameObject& go) { go.GetComponent<CapsuleCollider>()->direction = 0; }},
    };
    const Vector3 probe(5, 0, 0);
    for (const Case& c : cases) {
        for (bool moved : {false, true}) {
            const std::string what = std::string(c.what) + (moved ? ", moved as well" : ", standing");
            Fresh();
            GameObject& pool = Engine::Get().CreateObject("Pool");
            GameObject& go = Engine::Get().CreateObject("Thing", &pool.transform());
            c.make(go);
            std::vector<Collider*> found;
            // Asked twice as things stand, so the second answer may come from what was remembered.
            EXPECT_EQ(Physics::OverlapSphere(probe, 0.1f, found), 0) << what;
            EXPECT_EQ(Physics::OverlapSphere(probe, 0.1f, found), 0) << what;
            c.grow(go);
            if (moved) go.transform().SetPosition(Vector3(0, 0, 0.25f));
            EXPECT_EQ(Physics::OverlapSphere(probe, 0.1f, found), 1) << what << ": the old size kept";
        }
    }
}

// Spheres crossing each other in lanes, some under moving parents, some switched off and on: each
// step's new contacts are exactly those a check of every pair against the geometry gives, however
// the spheres have overtaken one another since the last step.
// The pairs are found from boxes in the sweep's units. On machines that can, the three axes are put
// in those units side by side; that copy of Bullet's formula is checked against Bullet's own at
// start (edges of the range and a spread inside it) and kept only if it agrees on every value.
TEST_F(PhysicsTest, BoxesArePutInTheSweepsUnitsAsBulletPutsThem) {
#if defined(__SSE2__)
    EXPECT_TRUE(Physics::QuantisesSideBySide()) << "the side-by-side copy disagreed with Bullet";
#else
    EXPECT_FALSE(Physics::QuantisesSideBySide());
#endif
}

TEST_F(PhysicsTest, ContactsAreFoundHoweverCollidersPassEachOther) {
    // Radius 0.5: a pair meets at a distance of 1. Lanes 0.7 apart, strides of 0.22 along them, so a
    // distance never falls near 1 (the squares come no closer to it than 0.07), and no sphere moves
    // more than its radius in a step (so none is swept: each step stands alone).
    constexpr int kSpheres = 12, kSteps = 120;
    constexpr float kLane = 0.7f, kStride = 0.22f;
    struct Sphere {
        int lane, start, speed, parent;  // parent: -1 none, else which mover
        int offFrom, offTo;              // switched off for these steps (none if equal)
    };
    const Sphere spheres[kSpheres] = {
        {0, 0, 1, -1, 0, 0},  {0, 20, -1, -1, 0, 0}, {0, 10, 0, -1, 40, 55}, {1, 5, 2, -1, 0, 0},
        {1, 30, -1, 0, 0, 0}, {1, 14, 0, -1, 0, 0},  {2, 2, 1, 1, 70, 71},   {2, 25, -2, -1, 0, 0},
        {0, 18, 1, 1, 0, 0},  {3, 9, -1, -1, 0, 0},  {2, 12, 0, 0, 20, 90},  {3, 0, 2, -1, 0, 0},
    };
    // Two parents that move along the lanes too, in whole strides, one turned half a circle.
    const int parentSpeed[2] = {1, -1};
    GameObject* parents[2];
    for (int i = 0; i < 2; ++i) {
        parents[i] = &Engine::Get().CreateObject("parent" + std::to_string(i));
        if (i == 1) parents[i]->transform().SetLocalRotation(QuaternionEuler(0, 180, 0));
    }
    std::vector<GameObject*> objects;
    std::vector<ContactLog*> logs;
    for (int i = 0; i < kSpheres; ++i) {
        const Sphere& s = spheres[i];
        Transform* parent = s.parent < 0 ? nullptr : &parents[s.parent]->transform();
        GameObject& go = Engine::Get().CreateObject("s" + std::to_string(i), parent);
        go.AddComponent<SphereCollider>().isTrigger = true;
        go.AddComponent<Rigidbody>().isKinematic = true;
        logs.push_back(&go.AddComponent<ContactLog>());
        objects.push_back(&go);
    }
    // Where a sphere's centre is after a number of steps: each bounces between 0 and 40 strides.
    auto stride = [](int start, int speed, int step) {
        int n = ((start + speed * step) % 80 + 80) % 80;
        return n <= 40 ? n : 80 - n;
    };
    auto world = [&](int i, int step) {
        const Sphere& s = spheres[i];
        float z = kStride * float(stride(s.start, s.speed, step));
        if (s.parent >= 0) z += kStride * float(stride(0, parentSpeed[s.parent], step));
        return Vector3(kLane * float(s.lane), 0, z);
    };
    auto on = [&](int i, int step) { return step < spheres[i].offFrom || step >= spheres[i].offTo; };
    std::vector<std::vector<bool>> before(kSpheres, std::vector<bool>(kSpheres, false));
    for (int step = 0; step < kSteps; ++step) {
        for (int i = 0; i < 2; ++i)
            parents[i]->transform().SetLocalPosition(
                Vector3(0, 0, kStride * float(stride(0, parentSpeed[i], step))));
        for (int i = 0; i < kSpheres; ++i) {
            const Sphere& s = spheres[i];
            float z = kStride * float(stride(s.start, s.speed, step));
            // Under the turned parent, local x and z point the other way.
            float sign = s.parent == 1 ? -1.0f : 1.0f;
            objects[i]->transform().SetLocalPosition(Vector3(sign * kLane * float(s.lane), 0, sign * z));
            objects[i]->GetComponent<Collider>()->SetEnabled(on(i, step));
            logs[i]->entered.clear();
        }
        Step();
        for (int i = 0; i < kSpheres; ++i) {
            std::vector<std::string> expected;
            for (int j = 0; j < kSpheres; ++j) {
                bool meet = i != j && on(i, step) && on(j, step) &&
                            glm::length(world(i, step) - world(j, step)) < 1.0f;
                // A contact begins when the pair meets now and did not in the last step (or one of
                // them was off since).
                if (meet && !before[i][j]) expected.push_back("s" + std::to_string(j));
            }
            std::vector<std::string> got = logs[i]->entered;
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(got, expected) << "sphere " << i << " at step " << step;
        }
        for (int i = 0; i < kSpheres; ++i)
            for (int j = 0; j < kSpheres; ++j)
                before[i][j] = i != j && on(i, step) && on(j, step) &&
                               glm::length(world(i, step) - world(j, step)) < 1.0f;
    }
}

// Near misses and thin targets: nothing is met that only comes within a hair of a collider, and a
// shot that passes clean through a thin target in one step meets it once.
TEST_F(PhysicsTest, NearMissesStayMissesAndThinTargetsAreHit) {
    struct Case {
        const char* what;
        float targetThickness;  // along z, the shot's way
        float targetZ;
        Vector3 shotFrom;
        float speed;  // along z, per second; a step is 0.02 s
        int steps;
        size_t enters;
    };
    // The shot is a 0.2 box (half 0.1) with a kinematic body; the target a solid 1 x 1 box.
    const float hair = 0.002f;
    for (const Case& c : {
             Case{"still, a hair apart", 1, 0, {0, 0, -0.6f - hair}, 0, 3, 0},
             Case{"still, a hair apart sideways", 1, 0, {0.6f + hair, 0, 0}, 0, 3, 0},
             Case{"creeping up, stopping a hair short", 1, 0, {0, 0, -1.1f - hair}, 5, 5, 0},
             Case{"fast, stopping a hair short", 1, 0, {0, 0, -3.6f - hair}, 150, 1, 0},
             Case{"fast, passing a hair beside", 0.05f, 0, {0.6f + hair, 0, -4}, 300, 3, 0},
             Case{"fast through a thin target", 0.05f, 0, {0, 0, -4}, 300, 3, 1},
             Case{"fast through a thin target, grazing its edge", 0.05f, 0, {0.6f - hair, 0, -4}, 300, 3, 1},
             Case{"slow onto it", 1, 0, {0, 0, -1.1f}, 5, 10, 1},
         }) {
        Fresh();
        GameObject& target = Make("target", Shape::Box, false, Body::None, Vector3(0, 0, c.targetZ));
        target.GetComponent<BoxCollider>()->size = Vector3(1, 1, c.targetThickness);
        GameObject& shot = Make("shot", Shape::Box, true, Body::Dynamic, c.shotFrom, 0.2f);
        shot.GetComponent<Rigidbody>()->velocity = Vector3(0, 0, c.speed);
        Step(c.steps);
        EXPECT_EQ(Log(shot).entered.size(), c.enters) << c.what;
        EXPECT_EQ(Log(target).entered.size(), c.enters) << c.what;
    }
}

// The pose the physics holds for a collider is what the plain arithmetic makes of its transforms,
// bit for bit, however it was kept up to date: a centred collider from its transform's own world
// values, an off-centre one level by level, a deep one afresh.
TEST_F(PhysicsTest, AColliderPoseIsItsTransformsToTheBit) {
    auto freshPoint = [](const Transform* t, Vector3 p) {
        for (; t; t = t->parent())
            p = t->localRotation * (t->localScale * p) + t->localPosition;
        return p;
    };
    // Composed from the root down, as the transforms compose it.
    auto freshRotation = [](const Transform* t) {
        std::vector<const Transform*> chain;
        for (; t; t = t->parent())
            chain.push_back(t);
        Quaternion q = chain.back()->localRotation;
        for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
            q = q * (*it)->localRotation;
        return q;
    };
    // Containers at the origin, a moving root, and colliders on it, on a child and deep below.
    GameObject& stage = Engine::Get().CreateObject("Stage");
    GameObject& pool = Engine::Get().CreateObject("Pool", &stage.transform());
    GameObject& root = Engine::Get().CreateObject("Root", &pool.transform());
    root.transform().SetLocalPosition(Vector3(1, 0, 2));
    root.AddComponent<SphereCollider>().radius = 0.5f;
    root.AddComponent<Rigidbody>().useGravity = false;
    GameObject& arm = Engine::Get().CreateObject("Arm", &root.transform());
    arm.transform().SetLocalPosition(Vector3(0, 1, 0.5f));
    auto& armBox = arm.AddComponent<BoxCollider>();
    armBox.center = Vector3(0.25f, 0, -0.5f);
    armBox.isTrigger = true;
    GameObject& hand = Engine::Get().CreateObject("Hand", &arm.transform());
    hand.AddComponent<CapsuleCollider>().isTrigger = true;
    Transform* deep = &hand.transform();
    for (int i = 0; i < 7; ++i) {
        deep = &Engine::Get().CreateObject("Deep" + std::to_string(i), deep).transform();
        deep->SetLocalPosition(Vector3(0.1f, 0, 0));
    }
    deep->gameObject().AddComponent<SphereCollider>().radius = 0.2f;
    const std::vector<Collider*> colliders = {root.GetComponent<Collider>(), &armBox,
                                              hand.GetComponent<Collider>(),
                                              deep->gameObject().GetComponent<Collider>()};
    Rigidbody& body = *root.GetComponent<Rigidbody>();
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"root moved by its body", [&] { body.MovePosition(Vector3(1.5f, 0.25f, 3)); }},
        {"root moved by its velocity", [&] { body.velocity = Vector3(0, 0, 7.5f); }},
        {"root stopped", [&] { body.velocity = Vector3(0); }},
        {"root turned", [&] { root.transform().SetLocalEulerAngles(Vector3(0, 30, 5)); }},
        {"root turned back", [&] { root.transform().SetLocalRotation(QuaternionIdentity()); }},
        {"root at a negative zero", [&] { root.transform().SetLocalPosition(Vector3(-0.0f, 1, -0.0f)); }},
        {"root at the origin", [&] { root.transform().SetLocalPosition(Vector3(0)); }},
        {"a container moved", [&] { pool.transform().SetLocalPosition(Vector3(0, 0, -2)); }},
        {"a container turned", [&] { stage.transform().SetLocalEulerAngles(Vector3(0, 180, 0)); }},
        {"the containers back",
         [&] {
             pool.transform().SetLocalPosition(Vector3(0));
             stage.transform().SetLocalRotation(QuaternionIdentity());
         }},
        {"arm moved", [&] { arm.transform().SetLocalPosition(Vector3(0.5f, 1, 0.5f)); }},
        {"arm's centre moved", [&] { armBox.center = Vector3(0, 0, 0.75f); }},
        {"arm centred", [&] { armBox.center = Vector3(0); }},
        {"arm at a negative zero", [&] { arm.transform().SetLocalPosition(Vector3(0.5f, -0.0f, 0.5f)); }},
        {"hand turned", [&] { hand.transform().SetLocalEulerAngles(Vector3(90, 0, 0)); }},
        {"root scaled", [&] { root.transform().SetLocalScale(Vector3(2, 2, 2)); }},
        {"root without a parent", [&] { root.transform().SetParent(nullptr, false); }},
        {"root at a negative zero, no parent",
         [&] { root.transform().SetLocalPosition(Vector3(-0.0f, 2, -0.0f)); }},
        {"root put under the stage itself", [&] { root.transform().SetParent(&stage.transform(), false); }},
        {"a deep level moved", [&] { deep->parent()->SetLocalPosition(Vector3(0, 0.3f, 0)); }},
    };
    for (const Case& c : cases) {
        c.apply();
        Step();
        for (const Collider* col : colliders) {
            const std::string what = std::string(c.change) + ", " + col->gameObject().name;
            Vector3 center;
            Quaternion rotation;
            ASSERT_TRUE(Physics::ColliderPose(*col, center, rotation)) << what;
            EXPECT_TRUE(SameBits(center, freshPoint(&col->transform(), col->center))) << what << ": centre";
            EXPECT_TRUE(SameBits(rotation, glm::normalize(freshRotation(&col->transform()))))
                << what << ": rotation";
        }
        // And its size follows its scale: the root's sphere reaches just so far from its centre.
        std::vector<Collider*> found;
        const Vector3 at = root.transform().position();
        const float radius = 0.5f * root.transform().lossyScale().x;
        for (float share : {0.95f, 1.05f}) {
            Physics::OverlapSphere(at + Vector3(share * radius, 0, 0), 0.001f, found);
            const bool reached = std::find(found.begin(), found.end(), colliders[0]) != found.end();
            EXPECT_EQ(reached, share < 1)
                << c.change << ": the sphere's size, at " << share << " of its radius";
        }
    }
}

// Two colliders that stand overlapping throughout, while what makes them a pair changes between
// steps: triggers, bodies (on the object, on a parent, switched off, destroyed, a new one), layers
// and the layer matrix. A contact begins exactly when the pair becomes one the contract wants.
TEST_F(PhysicsTest, WhatMakesAPairIsFollowedAtEveryChange) {
    GameObject& a = Make("a", Shape::Sphere, false, Body::None, Vector3(0));
    GameObject& b = Make("b", Shape::Sphere, true, Body::None, Vector3(0.5f, 0, 0));
    GameObject& holder = Engine::Get().CreateObject("holder");
    holder.transform().SetLocalPosition(Vector3(3, 0, 0));
    Collider& ca = *a.GetComponent<Collider>();
    Collider& cb = *b.GetComponent<Collider>();
    auto addBody = [](GameObject& go) {
        auto& rb = go.AddComponent<Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
    };
    // The contract, from the scene as it stands.
    auto wanted = [&] {
        Rigidbody* ba = ca.attachedRigidbody();
        Rigidbody* bb = cb.attachedRigidbody();
        return (ca.isTrigger || cb.isTrigger) && (ba || bb) && !(ba && ba == bb) &&
               !Physics::GetIgnoreLayerCollision(a.layer, b.layer);
    };
    struct Case {
        const char* change;
        std::function<void()> apply;
        bool again = false;  // a contact begins even if the pair was one before
    };
    const std::vector<Case> cases = {
        {"a trigger and a solid, no bodies", [] {}},
        {"a body on the solid", [&] { addBody(a); }},
        {"that body switched off", [&] { a.GetComponent<Rigidbody>()->SetEnabled(false); }},
        {"that body on again", [&] { a.GetComponent<Rigidbody>()->SetEnabled(true); }},
        {"the trigger made solid", [&] { cb.isTrigger = false; }},
        {"the other made a trigger", [&] { ca.isTrigger = true; }},
        // Switched off and on as well, so what the world keeps of them is read while they ignore
        // each other, and must not outlast the change that follows.
        {"their layers apart and ignoring each other, both switched off and on",
         [&] {
             a.layer = 8;
             b.layer = 9;
             Physics::IgnoreLayerCollision(8, 9);
             for (Collider* c : {&ca, &cb}) {
                 c->SetEnabled(false);
                 c->SetEnabled(true);
             }
         }},
        {"the ignoring lifted", [&] { Physics::IgnoreLayerCollision(8, 9, false); }},
        {"one layer, ignoring itself, one switched off and on",
         [&] {
             b.layer = 8;
             Physics::IgnoreLayerCollision(8, 8);
             cb.SetEnabled(false);
             cb.SetEnabled(true);
         }},
        {"back to a layer of its own", [&] { b.layer = 10; }},
        {"the body destroyed", [&] { Engine::Get().Destroy(*a.GetComponent<Rigidbody>()); }},
        {"a body on a parent of one",
         [&] {
             addBody(holder);
             b.transform().SetParent(&holder.transform(), true);
         }},
        {"the other under that body too", [&] { a.transform().SetParent(&holder.transform(), true); }},
        {"the shared body destroyed", [&] { Engine::Get().Destroy(*holder.GetComponent<Rigidbody>()); }},
        // Built where the destroyed one was, as likely as not: a body the other side had is not this one.
        {"a new body on one of them", [&] { addBody(a); }},
        {"the other out from under the holder", [&] { b.transform().SetParent(nullptr, true); }},
        {"the collider with the body switched off and on",
         [&] {
             ca.SetEnabled(false);
             Step();
             ca.SetEnabled(true);
         },
         true},
    };
    bool before = false;
    for (const Case& c : cases) {
        Log(a).entered.clear();
        c.apply();
        // Two steps: some changes are seen in the step after (a destroyed component goes at the end of
        // a frame); either way the contact begins once, or not at all.
        Step(2);
        const bool now = wanted();
        const size_t expected = now && (!before || c.again) ? 1 : 0;
        EXPECT_EQ(Log(a).entered.size(), expected) << c.change << (now ? ": a pair" : ": not a pair");
        EXPECT_EQ(Log(b).entered.size(), Log(a).entered.size()) << c.change;
        Log(b).entered.clear();
        before = now;
    }
}

// A collider deep in a hierarchy is found where it is whichever level changed, and however: moved,
// turned (which swings an off-centre box and turns its box), scaled, or another chain entirely.
TEST_F(PhysicsTest, APoseFollowsChangesAtEveryLevelOfADeepHierarchy) {
    // A 4 x 0.2 x 0.2 bar whose centre sits 2 along its own x: it spans x 0..4 from its object.
    struct Case {
        const char* what;
        int level;  // 0 the bar's own object, 1 its parent, 2 the grandparent
        void (*change)(Transform& t);
        Vector3 inside, outside;  // world points now inside the bar, and where it was
    };
    const Case cases[] = {
        {"own object moved",
         0,
         [](Transform& t) { t.SetLocalPosition(Vector3(0, 3, 0)); },
         {2, 3, 0},
         {2, 0, 0}},
        {"parent moved", 1, [](Transform& t) { t.SetLocalPosition(Vector3(0, 0, 3)); }, {2, 0, 3}, {2, 0, 0}},
        {"grandparent moved",
         2,
         [](Transform& t) { t.SetLocalPosition(Vector3(0, -3, 0)); },
         {2, -3, 0},
         {2, 0, 0}},
        {"own object turned",
         0,
         [](Transform& t) { t.SetLocalRotation(QuaternionEuler(0, 90, 0)); },
         {0, 0, -3.5f},
         {3.5f, 0, 0}},
        {"grandparent turned",
         2,
         [](Transform& t) { t.SetLocalRotation(QuaternionEuler(0, 0, 90)); },
         {0, 3.5f, 0},
         {3.5f, 0, 0}},
        {"parent scaled",
         1,
         [](Transform& t) { t.SetLocalScale(Vector3(2, 1, 1)); },
         {7.5f, 0, 0},
         {-0.5f, 9, 0}},
        {"grandparent given a parent",
         2,
         [](Transform& t) {
             GameObject& far = Engine::Get().CreateObject("Far");
             far.transform().SetLocalPosition(Vector3(0, 0, -5));
             t.SetParent(&far.transform(), false);
         },
         {2, 0, -5},
         {2, 0, 0}},
    };
    for (const Case& c : cases) {
        Fresh();
        GameObject& top = Engine::Get().CreateObject("Top");
        GameObject& mid = Engine::Get().CreateObject("Mid", &top.transform());
        GameObject& bar = Engine::Get().CreateObject("Bar", &mid.transform());
        auto& box = bar.AddComponent<BoxCollider>();
        box.size = Vector3(4, 0.2f, 0.2f);
        box.center = Vector3(2, 0, 0);
        Transform* levels[3] = {&bar.transform(), &mid.transform(), &top.transform()};
        std::vector<Collider*> found;
        // Asked twice as things stand, so the later answers may come from what was remembered.
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(Physics::OverlapSphere(Vector3(3.5f, 0, 0), 0.05f, found), 1) << c.what;
        c.change(*levels[c.level]);
        EXPECT_EQ(Physics::OverlapSphere(c.inside, 0.05f, found), 1) << c.what << ": not where it is";
        EXPECT_EQ(Physics::OverlapSphere(c.outside, 0.05f, found), 0) << c.what << ": found where it was";
        // And it stays right once remembered again.
        EXPECT_EQ(Physics::OverlapSphere(c.inside, 0.05f, found), 1) << c.what << ": asked again";
    }
    // Deeper than what is remembered: still followed.
    Fresh();
    Transform* parent = nullptr;
    std::vector<GameObject*> chain;
    for (int i = 0; i < 9; ++i) {
        chain.push_back(&Engine::Get().CreateObject("L" + std::to_string(i), parent));
        chain.back()->transform().SetLocalPosition(Vector3(0, 0, 1));
        parent = &chain.back()->transform();
    }
    chain.back()->AddComponent<SphereCollider>().radius = 0.5f;
    std::vector<Collider*> found;
    EXPECT_EQ(Physics::OverlapSphere(Vector3(0, 0, 9), 0.05f, found), 1);
    chain.front()->transform().SetLocalPosition(Vector3(0, 0, 3));
    EXPECT_EQ(Physics::OverlapSphere(Vector3(0, 0, 11), 0.05f, found), 1);
    EXPECT_EQ(Physics::OverlapSphere(Vector3(0, 0, 9), 0.05f, found), 0);
}

}  // namespace
}  // namespace lanehop
