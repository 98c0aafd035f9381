// Enemy attacks: the aiming kinds' first shots, the shared attack slots and their return, the beam.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "platform/LineRenderer.h"
#include "tests/actors/ActorFixture.h"

namespace lanehop {
namespace {

// Follows enemy attacks from the claim on a shared slot to the end of the attack. DoAttack takes a
// slot, counted in GlobalParam::enemyAttackNum, and ShowAttackEff1 is the attack moment that fires
// the shot, beam or summons; the tests call both by hand and let Run pass the time between. The
// slot comes back some time after the attack is over, so flag and count are checked separately.
// Shots come from two templates registered in set-up, and beams from parts added to the enemy
// before it wakes.
class EnemyAttackTest : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        player->maxTargetRange = -1;  // she holds her fire
        for (const char* name : {"EnemyShot0", "EnemyShot1"})
            Engine::Get().RegisterTemplate(name, [](GameObject& root) {
                root.SetTag("EnemyAttack");
                root.layer = 11;
                auto& rb = root.AddComponent<Rigidbody>();
                rb.isKinematic = true;
                rb.useGravity = false;
                auto& s = root.AddComponent<SphereCollider>();
                s.isTrigger = true;
                s.radius = 0.45f;
                // The template's life of 4 s differs from the 3.5 s that a shot of row 14 must
                // have, so the check on destroyTime cannot pass on the template's own value.
                root.AddComponent<SohtObjScript>().destroyTime = 4;
            });
    }

    // The enemy shots made since the last call.
    std::vector<SohtObjScript*> NewShots() {
        // An insert into seen_ succeeds only for an object not met before, which is what makes a
        // shot new. Tagged objects without a SohtObjScript, such as a beam's hit volume, are
        // remembered but not returned.
        std::vector<GameObject*> all;
        Engine::Get().FindGameObjectsWithTag("EnemyAttack", all);
        std::vector<SohtObjScript*> out;
        for (GameObject* go : all)
            if (seen_.insert(go).second)
                if (auto* s = go->GetComponent<SohtObjScript>()) out.push_back(s);
        return out;
    }

    // A beam enemy of row 19 with its origin, line and hit volume, as its template builds them.
    EnemyScript* BeamEnemy(int type, Vector3 at) {
        // The parts are attached in the edit step, so the enemy already has its line, origin and
        // hit volume when it wakes. The type is captured by value because the template keeps the
        // function after this call returns.
        EnemyScript* e = MakeEnemy(19, at, [type](EnemyScript& t) {
            GameObject& lp = Engine::Get().CreateObject("LezerPoint", &t.transform());
            lp.transform().SetLocalPosition(Vector3(0, 3.5f, 0));
            t.lerzer = &lp.AddComponent<LineRenderer>();
            GameObject& hit = Engine::Get().CreateObject("LezerHit", &lp.transform());
            hit.SetTag("EnemyAttack");
            hit.layer = 11;
            auto& box = hit.AddComponent<BoxCollider>();
            box.isTrigger = true;
            t.lezerHitCol = &box;
            lp.SetActive(false);
            t.lezerPoint = &lp;
            t.lerzerType = type;
        });
        // Move type 11 is the approach: a moment that comes in another move can call the attack
        // off. The beam then waits for the test to call ShowAttackEff1.
        e->moveType = 11;
        e->OffTime = 1.2f;
        e->DoAttack();
        return e;
    }

    // Addresses are compared here and not followed, so entries may outlive their objects.
    std::set<GameObject*> seen_;
};

// Where a shot's line of flight crosses the plane z = `z`.
Vector3 Through(const SohtObjScript& s, float z) {
    const Vector3 p = s.transform().position();
    const Vector3 f = s.transform().forward();
    // Solves p.z + f.z * k = z for k and goes that far along the flight. From z 30 with f.z -1,
    // the plane z = 3 is at k = 27. The shot must not fly parallel to the plane, or f.z would be
    // zero.
    return p + f * ((z - p.z) / f.z);
}

TEST_F(EnemyAttackTest, EachAimingKindsFirstShot) {
    // Row 14: muzzle 2.5 above the enemy, aim 3 ahead of her, shots live 3.5 s.
    enum Aim { Ahead, Own, At };
    struct Case {
        int kind;
        Aim aim;
        Vector3 target;  // At: the point its flight crosses at z = 3
        Vector3 spread;  // how far the target or the muzzle may be drawn off
        float muzzleZ;
        bool homing;
    };
    const Vector3 none(0);
    // With the enemy at (4, 1, 30) the muzzle is at (4, 3.5, 30); kind 5 fires from 2.5 nearer to
    // her. Ahead means straight down the lane, Own the enemy's own facing. Where spread is not
    // zero, the same limits hold for the muzzle and for the point hit.
    const Case cases[] = {
        {1, Ahead, none, none, 30, false},
        {2, At, {0, 2, 3}, none, 30, false},
        {3, Own, none, none, 30, false},
        {4, Ahead, none, none, 30, false},
        {5, Own, none, none, 27.5f, false},
        {7, Own, none, none, 30, true},
        {9, At, {0, 0, 3}, {10.5f, 2.5f, 0}, 30, false},
        {10, At, {0, 2.5f, 3}, none, 30, false},
        {11, Own, none, {3.5f, 3.5f, 0}, 30, true},
        {12, At, {0, 0, 3}, {6.5f, 1.5f, 0}, 30, false},
    };
    for (const Case& c : cases) {
        for (int draw = 0; draw < 8; ++draw) {
            EnemyScript* e = MakeEnemy(14, {4, 1, 30});
            // Turned off the lane's axis, so that a shot along the enemy's facing cannot be
            // mistaken for one straight down the lane.
            e->transform().SetRotation(QuaternionEuler(10, 200, 0));
            e->ShotObj = "EnemyShot0";
            e->ShotObj2 = "EnemyShot1";
            e->moveType = 11;
            e->shotID = c.kind;
            e->shotSpeed = 22;
            e->attackBairitu = 0.5f;
            e->ShowAttackEff1(0);
            // No frame has run since the moment, so just the shot fired at once is counted, not
            // later ones of the same attack. Shots of earlier draws are skipped through seen_.
            std::vector<SohtObjScript*> shots = NewShots();
            ASSERT_EQ(shots.size(), 1u) << "kind " << c.kind;
            const SohtObjScript& s = *shots[0];
            const Vector3 p = s.transform().position();
            const Vector3 m(4, 3.5f, c.muzzleZ);
            EXPECT_LE(std::abs(p.x - m.x), c.spread.x + 1e-3f) << "kind " << c.kind;
            EXPECT_LE(std::abs(p.y - m.y), c.spread.y + 1e-3f) << "kind " << c.kind;
            EXPECT_NEAR(p.z, m.z, 1e-3f) << "kind " << c.kind;
            const Vector3 f = s.transform().forward();
            if (c.aim == Ahead) {
                EXPECT_NEAR(glm::length(f - Vector3(0, 0, -1)), 0, 1e-3f) << "kind " << c.kind;
            } else if (c.aim == Own) {
                EXPECT_NEAR(glm::length(f - e->transform().forward()), 0, 1e-3f) << "kind " << c.kind;
            } else {
                const Vector3 hit = Through(s, 3);
                EXPECT_LE(std::abs(hit.x - c.target.x), c.spread.x + 1e-2f) << "kind " << c.kind;
                EXPECT_LE(std::abs(hit.y - c.target.y), c.spread.y + 1e-2f) << "kind " << c.kind;
            }
            EXPECT_EQ(s.HormingFlg, c.homing) << "kind " << c.kind;
            EXPECT_EQ(s.hormingTarget.get(), &player->gameObject()) << "kind " << c.kind;
            // The extra share is cut to a whole number before it is added: an ATK of 101 at 0.5
            // would give 101 + 50 = 151.
            EXPECT_EQ(s.ATK, e->ATK + std::int64_t(0.5f * float(e->ATK))) << "kind " << c.kind;
            EXPECT_FLOAT_EQ(s.speed, 22) << "kind " << c.kind;
            EXPECT_FLOAT_EQ(s.destroyTime, 3.5f) << "kind " << c.kind;
            EXPECT_EQ(s.enemyScript.get(), e) << "kind " << c.kind;
            if (c.spread == none) break;  // one draw says it all
        }
    }
}

TEST_F(EnemyAttackTest, SlotsAreLimitedAndComeBackAfterTheRecoverTime) {
    GlobalParam::enemyAttackMaxNum = 1;
    GlobalParam::attackNumREcoverTime = 0.5f;
    // Row 0 ends its attack 0.3 s after the attack moment.
    EnemyScript* first = MakeEnemy(0, {0, 0, 3});
    EnemyScript* second = MakeEnemy(0, {2, 0, 3});
    for (EnemyScript* e : {first, second}) {
        e->moveType = 11;
        e->moveSpeed = 2;
        e->moveID = -1;  // no new move drawn: it never comes back for another attack here
    }
    first->DoAttack();
    EXPECT_EQ(GlobalParam::enemyAttackNum, 1);
    EXPECT_TRUE(first->AttackFlg1());
    second->DoAttack();
    EXPECT_EQ(GlobalParam::enemyAttackNum, 1);
    EXPECT_FALSE(second->AttackFlg1());
    EXPECT_EQ(second->moveType, 4) << "no free slot: it runs home";
    // Running home is three times as fast as the speed of 2 set above.
    EXPECT_FLOAT_EQ(second->moveSpeed, 6);
    Destroy(second->gameObject());

    first->ShowAttackEff1(0);
    // The attack ends at 0.3 s and the slot is held 0.5 s longer, until 0.8 s. The checks at 0.6 s
    // and 0.9 s lie on either side of that.
    Run(0.6f);  // ended at 0.3 s, slot still held
    EXPECT_FALSE(first->AttackFlg1());
    EXPECT_EQ(first->moveType, 4);
    EXPECT_EQ(GlobalParam::enemyAttackNum, 1);
    Run(0.3f);
    EXPECT_EQ(GlobalParam::enemyAttackNum, 0);
    EXPECT_FALSE(first->nowAttackFlg);
}

TEST_F(EnemyAttackTest, AnAttackWithoutItsMomentEndsOnTheSafetyTimer) {
    struct Case {
        bool boss;
        float ends;  // OffTime + 1, or + 2 for a boss
    };
    for (auto [boss, ends] : {Case{false, 1.3f}, Case{true, 2.3f}}) {
        GlobalParam::enemyAttackNum = 0;
        GlobalParam::enemyAttackMaxNum = 3;
        // With no recover time the slot comes back together with the end of the attack, so one
        // moment settles both checks. For OffTime 0.3 that is 1.3 s, looked at from 1.2 s and 1.4
        // s.
        GlobalParam::attackNumREcoverTime = 0;
        EnemyScript* e = MakeEnemy(0, {0, 0, 3});
        e->moveType = boss ? 14 : 11;
        e->moveID = -1;
        e->OffTime = 0.3f;
        boss ? e->DoBossAttack() : e->DoAttack();
        Run(ends - 0.1f);
        EXPECT_TRUE(e->AttackFlg1()) << "boss " << boss;
        EXPECT_EQ(GlobalParam::enemyAttackNum, 1) << "boss " << boss;
        Run(0.2f);
        EXPECT_FALSE(e->AttackFlg1()) << "boss " << boss;
        EXPECT_EQ(GlobalParam::enemyAttackNum, 0) << "boss " << boss;
        Destroy(e->gameObject());
        // A frame of zero length gives the engine its turn after Destroy without moving the clock.
        Engine::Get().Frame(0);
    }
}

TEST_F(EnemyAttackTest, AMomentOutsideTheApproachCallsTheAttackOffAndFreesTheSlot) {
    GlobalParam::attackNumREcoverTime = 0.2f;
    EnemyScript* e = MakeEnemy(0, {0, 0, 3});
    e->moveType = 11;
    e->moveID = -1;
    e->DoAttack();
    e->moveType = 1;  // knocked out of its approach
    e->ShowAttackEff1(0);
    // The flag drops within the call itself, while the slot still waits out its 0.2 s recover
    // time.
    EXPECT_FALSE(e->AttackFlg1());
    Run(0.3f);
    EXPECT_EQ(GlobalParam::enemyAttackNum, 0);
}

TEST_F(EnemyAttackTest, TheBeamSweepsAcrossTheLane) {
    // Left of centre the sweep starts on the left and crosses over to the right.
    EnemyScript* e = BeamEnemy(2, {0, 0, 30});
    const Vector3 origin = e->lezerPoint->transform().position();
    e->ShowAttackEff1(0);
    Run(0.28f);
    EXPECT_FALSE(e->LezerFiring()) << "it starts 0.3 s after the moment";
    Run(0.06f);
    ASSERT_TRUE(e->LezerFiring());
    EXPECT_TRUE(e->attackSideFlg);
    EXPECT_FALSE(e->lezerPoint->activeSelf()) << "type 2 shows itself 0.1 s after it starts";
    float x = e->lerzer->GetPosition(1).x;
    EXPECT_GT(e->lerzaerTime, 0);
    // The end point runs along a cosine of lerzaerTime: 20 to the left at 0, level with the origin
    // at a quarter turn, 20 to the right at half a turn. Being more than 19 to the left shows that
    // the sweep has barely begun.
    EXPECT_NEAR(x, origin.x - 20 * std::cos(e->lerzaerTime), 1e-3f);
    EXPECT_LT(x, origin.x - 19);
    // The beam reaches 1.15 times the distance to her: from z 30 it goes 34.5 and ends at z -4.5,
    // behind her.
    EXPECT_NEAR(e->lerzer->GetPosition(1).z, 30 - 30 * 1.15f, 1e-3f);
    EXPECT_NEAR(glm::length(e->lerzer->GetPosition(0) - origin), 0, 1e-3f);
    Run(0.14f);
    EXPECT_TRUE(e->lezerPoint->activeSelf());
    for (int i = 0; i < 5; ++i) {
        Run(0.1f);
        float next = e->lerzer->GetPosition(1).x;
        EXPECT_GT(next, x) << "tick " << i;
        x = next;
    }
    // It looks where it fires, and its hit volume reaches the end point.
    const Vector3 end = e->lerzer->GetPosition(1);
    EXPECT_NEAR(glm::length(e->lezerPoint->transform().forward() - glm::normalize(end - origin)), 0, 1e-3f);
    EXPECT_NEAR(e->lezerHitCol->size.z, glm::length(end - origin), 1e-3f);
    // The runs so far add up to 0.98 s after the moment; this one brings them to 1.28 s, just past
    // the end.
    Run(0.3f);  // the attack ends OffTime (1.2 s) after its moment
    EXPECT_FALSE(e->LezerFiring());
    EXPECT_FALSE(e->lezerPoint->activeSelf());
    EXPECT_FLOAT_EQ(e->lerzaerTime, 0);
}

TEST_F(EnemyAttackTest, AFixedBeamStaysWhereSheStood) {
    struct Case {
        int type;
        float behind;  // how far past her spot it reaches
        float starts;  // after the moment
    };
    for (auto [type, behind, starts] : {Case{1, 5, 0.3f}, Case{6, 15, 0.15f}}) {
        // She was moved aside in the case before, so she is put back on the spot the beam must
        // remember.
        player->transform().SetPosition({0, 0, 0});
        EnemyScript* e = BeamEnemy(type, {6, 0, 30});
        e->ShowAttackEff1(0);
        player->transform().SetPosition({4, 0, 0});  // she steps aside at once
        // One step past the start. These types show at once, unlike the sweeping type 2, which
        // stays hidden for another 0.1 s.
        Run(starts + 0.02f);
        ASSERT_TRUE(e->LezerFiring()) << "type " << type;
        EXPECT_TRUE(e->lezerPoint->activeSelf()) << "type " << type;
        EXPECT_FALSE(e->attackSideFlg) << "type " << type;
        Run(0.2f);
        EXPECT_NEAR(glm::length(e->lerzer->GetPosition(1) - Vector3(0, 0, -behind)), 0, 1e-3f)
            << "type " << type;
        Destroy(e->gameObject());
        Engine::Get().Frame(0);
    }
}

TEST_F(EnemyAttackTest, ASummonerWaitsWhileTheFieldIsFull) {
    int made = 0;
    Engine::Get().RegisterTemplate("Enemy27", [&made](GameObject&) { ++made; });
    struct Case {
        int others;  // enemies alive besides the summoner
        int summoned;
    };
    for (auto [others, summoned] : {Case{10, 3}, Case{11, 0}}) {
        made = 0;
        // Has to come before MakeEnemy, which adds the summoner to the count. Ten others make 11
        // and all three are summoned; eleven make 12 and none is.
        GlobalParam::enemyNum = others;
        EnemyScript* e = MakeEnemy(21, {0, 0, 30});  // counts itself in
        e->moveType = 11;
        e->deadInstanceEnemyID = 27;
        e->deadInstanceEnemyNum = 3;
        e->ShowAttackEff1(0);
        Run(0.2f);
        EXPECT_EQ(made, summoned) << others << " others";
        Destroy(e->gameObject());
        Engine::Get().Frame(0);
    }
}

}  // namespace
}  // namespace lanehop
