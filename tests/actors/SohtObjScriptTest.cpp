// Projectiles: homing, shooting down, explosions and their short-lived hit volume.
#include <cmath>
#include <cstring>
#include <functional>

#include "tests/actors/ActorFixture.h"

namespace lanehop {
namespace {

// Runs shots, missiles and explosions through engine frames and judges them by what is left
// afterwards: position, flags, hp, collider state, or whether an object can still be found by
// name. MakeShot supplies the bullets, found as "Shot"; a missile or explosion is put together by
// hand before its first frame. A removed object's script must not be touched again, so the tests
// read it only while the object is expected to exist. The last test also changes the global fixed
// step and has to put it back.
class SohtObjScriptTest : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        player->maxTargetRange = -1;
    }
};

TEST_F(SohtObjScriptTest, HomingShotReachesAMovingTarget) {
    GameObject& target = Engine::Get().CreateObject("Target");
    target.transform().SetPosition({0, 1, 40});
    auto& rb = target.AddComponent<Rigidbody>();
    rb.useGravity = false;
    rb.velocity = Vector3(2, 0, -5);  // coming on and drifting aside
    SohtObjScript* s = MakeShot({0, 1, 0}, {0, 0, 1}, 30);
    s->HormingFlg = true;
    s->hormingTarget = &target;
    float nearest = 1e9f;
    bool gone = false;
    // At most 200 frames of 0.02 s, which is 4 s of game time. The distance is taken before each
    // frame because s may not survive it; gone then ends the loop before s is read again.
    for (int i = 0; i < 200 && !gone; ++i) {
        Vector3 d = s->transform().position() - target.transform().position();
        nearest = std::min(nearest, glm::length(d));
        Engine::Get().Frame(0.02);
        gone = !Engine::Get().Find("Shot");
    }
    EXPECT_TRUE(gone) << "nearest " << nearest;
    // The limit is about 4.87: the square root of 15, 3.87, plus 1. The last sample precedes the
    // frame that removed the shot, so the hit itself may have been nearer.
    EXPECT_LT(nearest, std::sqrt(15.0f) + 1.0f);
    EXPECT_GT(target.transform().position().x, 0.5f);  // it did move meanwhile
}

TEST_F(SohtObjScriptTest, HomingShotWithoutTargetIsRemoved) {
    SohtObjScript* s = MakeShot({0, 1, 0}, {0, 0, 1}, 30);
    s->HormingFlg = true;
    Run(0.1f);
    EXPECT_EQ(Engine::Get().Find("Shot"), nullptr);
}

TEST_F(SohtObjScriptTest, EnemyMissileCommitsBeforeItArrives) {
    GameObject& target = Engine::Get().CreateObject("Target");
    target.transform().SetPosition({0, 0, 0});
    GameObject& go = Engine::Get().CreateObject("Missile");
    go.transform().SetPosition({0, 0, 30});
    auto& rb = go.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    auto& m = go.AddComponent<SohtObjScript>();
    m.speed = 20;
    m.destroyTime = 10;
    m.HormingFlg = true;
    m.hormingTarget = &target;
    // Guidance aims 15 beyond her and slows as it closes; it commits once it is within 19.
    for (int i = 0; i < 300 && m.HormingFlg; ++i)
        Engine::Get().Frame(0.02);
    EXPECT_FALSE(m.HormingFlg);
    EXPECT_LT(go.transform().position().z, 19.0f);
    // At a full 20 units a second one 0.02 s frame covers 0.4, so a commit on crossing 19 shows up
    // near 18.6. The lower bound catches a missile that goes on steering well past that point.
    EXPECT_GT(go.transform().position().z, 17.0f);
}

TEST_F(SohtObjScriptTest, ShootableShotWithstandsTwoBullets) {
    GameObject& go = Engine::Get().CreateObject("Missile");
    go.SetTag("EnemyAttack");
    go.transform().SetPosition({0, 1, 20});
    auto& rb = go.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    auto& col = go.AddComponent<SphereCollider>();
    col.isTrigger = true;
    col.radius = 0.5f;
    auto& m = go.AddComponent<SohtObjScript>();
    m.shotBreakFlg = true;
    m.hp = 3;
    m.destroyTime = 10;
    for (int i = 0; i < 3; ++i) {
        MakeShot({0, 1, 15}, {0, 0, 1}, 30);
        Run(0.3f);
        // After bullets 1 and 2 the missile stands with hp 2 and then 1. The third removes it, so
        // m is no longer read on that pass.
        if (i < 2) {
            EXPECT_NE(Engine::Get().Find("Missile"), nullptr) << "after bullet " << i + 1;
            EXPECT_EQ(m.hp, 2 - i);
        }
    }
    EXPECT_EQ(Engine::Get().Find("Missile"), nullptr);
}

TEST_F(SohtObjScriptTest, ExplosionHurtsOnlyInItsFirstTenthOfASecond) {
    GameObject& go = Engine::Get().CreateObject("Bom");
    go.SetTag("PlayerAttack");
    auto& col = go.AddComponent<SphereCollider>();
    col.isTrigger = true;
    col.radius = 2;
    auto& b = go.AddComponent<SohtObjScript>();
    b.BomFlg = true;
    b.playerShotFlg = true;
    b.destroyTime = 2;
    // A frame of zero length wakes the explosion without using up any of its first tenth of a
    // second.
    Engine::Get().Frame(0);  // first activation
    EXPECT_TRUE(col.enabled());
    Run(0.12f);
    EXPECT_FALSE(col.enabled());
    b.MaltiHitTime = 1;
    GameObject& go2 = Engine::Get().CreateObject("Bom2");
    auto& col2 = go2.AddComponent<SphereCollider>();
    auto& b2 = go2.AddComponent<SohtObjScript>();
    b2.BomFlg = true;
    // Set before this explosion's first frame. The 0.2 s that follow are twice the time after
    // which the plain explosion has its collider off.
    b2.MaltiHitTime = 0.5f;
    b2.playerShotFlg = true;
    Run(0.2f);
    EXPECT_TRUE(col2.enabled());  // a multi-hit explosion keeps its volume
}

TEST_F(SohtObjScriptTest, PiercingBulletGoesOnAndBurstsOncePerInterval) {
    Engine::Get().RegisterTemplate("TestSpark", [](GameObject&) {});
    EnemyScript* e = MakeEnemy(0, {0, 0, 10});
    Engine::Get().Frame(0);
    // Written after the waking frame, so nothing the enemy does at start-up replaces it, and large
    // enough to outlast the hits of half a second.
    e->HP = e->MaxHP = 100000;
    SohtObjScript* s = MakeShot({0, 0.5f, 6}, {0, 0, 1}, 30);
    s->DontdestroyFlg = true;
    s->hitPrefab = "TestSpark";
    Run(0.5f);
    EXPECT_NE(Engine::Get().Find("Shot"), nullptr);
    EXPECT_LT(e->HP, 100000);
    EXPECT_NE(Engine::Get().Find("TestSpark"), nullptr);
}

// A straight bullet keeps the step its heading, speed and fixed step give; each step must still land
// exactly where the heading it has now would take it, whichever of the three changed in flight.
TEST_F(SohtObjScriptTest, StraightBulletStepsAsItsHeadingSpeedAndStepSayNow) {
    struct Case {
        const char* name;
        std::function<void(SohtObjScript&)> change;
    };
    const Case cases[] = {
        {"nothing", [](SohtObjScript&) {}},
        {"heading",
         [](SohtObjScript& s) {
             s.transform().SetRotation(LookRotation({1, 0.5f, 2}));
         }},
        {"heading by a hair",
         [](SohtObjScript& s) {
             Quaternion q = s.transform().rotation();
             // Moves one component to the next float up, the smallest change there is, so a check
             // for a changed heading that allows a tolerance would miss it.
             q.y = std::nextafter(q.y, 1.0f);
             s.transform().SetRotation(q);
         }},
        {"speed", [](SohtObjScript& s) { s.speed = 12.5f; }},
        {"speed reversed", [](SohtObjScript& s) { s.speed = -s.speed; }},
        {"fixed step", [](SohtObjScript&) { Time::fixedDeltaTime = 0.0125f; }},
    };
    const float step = Time::fixedDeltaTime;
    for (const Case& c : cases) {
        // The framework calls SetUp once per test, not per case; calling it here keeps an earlier
        // case's bullet out of this one.
        SetUp();
        Time::fixedDeltaTime = step;
        SohtObjScript* s = MakeShot({0.25f, 1, 0}, {0.3f, 0, 1}, 30);
        s->destroyTime = 100;
        Engine::Get().Frame(0);  // wakes and starts it
        Transform& t = s->transform();
        for (int i = 0; i < 8; ++i) {
            if (i == 4) c.change(*s);
            // Worked out before the frame, from the values in force after any change. The order of
            // the multiplications matters: grouped otherwise, floats can round differently and the
            // exact comparison below would fail.
            const Vector3 plain = t.position() + t.forward() * s->speed * Time::fixedDeltaTime;
            Engine::Get().Frame(Time::fixedDeltaTime);
            const Vector3 at = t.position();
            // Compares bytes, not values: an error in the last bit fails, and so does a zero of
            // the other sign, which == would accept.
            EXPECT_EQ(std::memcmp(&at, &plain, sizeof at), 0)
                << c.name << ", step " << i << ": at " << at.x << " " << at.y << " " << at.z << ", plainly "
                << plain.x << " " << plain.y << " " << plain.z;
        }
        Time::fixedDeltaTime = step;
    }
}

}  // namespace
}  // namespace lanehop
