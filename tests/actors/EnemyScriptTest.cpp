// Enemy setup, the fourteen move types, the battle volume, the boss pattern choice, damage and death.
#include <cmath>

#include "actors/BattleLinks.h"
#include "core/GetState.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "tests/actors/ActorFixture.h"

namespace lanehop {
namespace {

// Checks an enemy's life on the lane: its values from the tables, its moves, the limits that hold
// it, the boss's choices, hits, and death with or without reward. Most movement tests use OnMove,
// which lets the enemy start and then overwrites its move, so that a path can be compared with a
// formula over the time Run returns. The damage, critical and pattern tests call the rules
// directly. Enemy count, next step, experience and ability values are shared in GlobalParam, so
// loops set again what a row depends on.
class EnemyScriptTest : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        player->maxTargetRange = -1;  // she holds her fire: only the test's own shots fly
    }
    void TearDown() override {
        // The volume is a global that the base fixture does not touch; left set, it would hold
        // enemies inside its edges in later tests.
        BattleLinks::volume = BattleVolume{};
        ActorFixture::TearDown();
    }
    // An enemy of row 0 (no stop distance) woken and started, then put on one move with no end.
    EnemyScript* OnMove(int type, Vector3 at, float speed) {
        EnemyScript* e = MakeEnemy(0, at);
        Engine::Get().Frame(0);  // Start: the enemy may now move
        // Set after the start frame, so that nothing done at the start can replace these values. A
        // move time of 1000 s outlasts the tests, and a phase of 0 makes the weaving paths begin
        // on their centre line.
        e->moveType = type;
        e->moveSpeed = speed;
        e->moveTime = 1000;
        e->moveAddTime = 0;
        e->sin = 0;
        e->randZPos = 0;
        e->AttackDistance = 1;
        e->SetMoveFlg(true);
        return e;
    }
};

TEST_F(EnemyScriptTest, EachMoveTypeAfterOneSecond) {
    struct Case {
        int type;
        Vector3 start;
        float speed;
        std::function<Vector3(float t)> want;  // t: seconds moved
    };
    // Each formula gives the place after t seconds: type 1 at speed 5 goes from z 50 to 45 in one
    // second. Type 6 has two rows because distance changes it: from z 50 it walks, at z 10 it
    // sways about its place by half its speed. Type 10 weaves sideways by twice its speed, and up
    // and down at double the rate.
    const Case cases[] = {
        {1, {0, 0, 50}, 5, [](float t) { return Vector3(0, 0, 50 - 5 * t); }},
        {2, {0, 0, 50}, 5, [](float t) { return Vector3(5 * t, 0, 50); }},
        {3, {4, 0, 50}, 2, [](float t) { return Vector3(4 - 2 * t, 0, 50); }},
        {5, {0, 0, 50}, 5, [](float t) { return Vector3(5 * std::sin(t), 0, 50 - 5 * t); }},
        {6, {0, 0, 50}, 5, [](float t) { return Vector3(0, 0, 50 - 5 * t); }},
        {6, {0, 0, 10}, 5, [](float t) { return Vector3(0, 0, 10 + 2.5f * std::sin(t)); }},
        {7, {0, 0, 50}, 5, [](float t) { return Vector3(0, 0, 50 - 5 * t); }},
        {9, {0, 0, 50}, 5, [](float t) { return Vector3(0, 5 * std::sin(t), 50 - 5 * t); }},
        {10,
         {0, 0, 50},
         5,
         [](float t) { return Vector3(10 * std::sin(t), 5 * std::sin(2 * t), 50 - 5 * t); }},
        {11, {0, 0, 50}, 5, [](float t) { return Vector3(0, 0, 50 - 5 * t); }},
        {12, {0, 0, 50}, 5, [](float t) { return Vector3(0, 0, 50 + 5 * t); }},
        {13, {0, 4, 50}, 2, [](float t) { return Vector3(0, 4 - 2 * t, 50); }},
        {14, {0, 0, 50}, 5, [](float t) { return Vector3(0, 0, 50 - 5 * t); }},
    };
    for (const Case& c : cases) {
        EnemyScript* e = OnMove(c.type, c.start, c.speed);
        // The formulas take the time that really passed in fixed steps, not the second asked for.
        float t = Run(1);
        Vector3 want = c.want(t), got = e->transform().position();
        // The steps advance the phase before they move, so the weaving types run a step ahead.
        EXPECT_NEAR(got.x, want.x, 0.2f) << "move type " << c.type << " from z " << c.start.z;
        EXPECT_NEAR(got.y, want.y, 0.2f) << "move type " << c.type << " from z " << c.start.z;
        EXPECT_NEAR(got.z, want.z, 0.2f) << "move type " << c.type << " from z " << c.start.z;
        Destroy(e->gameObject());
        Engine::Get().Frame(0);
    }
}

// The moves that walk straight at her face her way every step: turned away by anything (a hit, an
// animation), an enemy faces her again on its next step, whether it stands alone or under a parent
// that is turned itself.
TEST_F(EnemyScriptTest, AStraightWalkerFacesHerAgainAfterBeingTurnedAway) {
    const Quaternion towardsHer = QuaternionEuler(0, 180, 0);
    struct Case {
        int type;
        bool underTurnedParent;
    };
    for (auto [type, underTurnedParent] : {Case{1, false}, {5, false}, {9, false}, {1, true}, {6, true}}) {
        EnemyScript* e = OnMove(type, {0, 0, 50}, 5);
        Transform& t = e->transform();
        GameObject& holder = Engine::Get().CreateObject("Holder");
        if (underTurnedParent) {
            holder.transform().SetRotation(QuaternionEuler(0, 30, 0));
            // Keeping the world pose means that the holder's 30 degrees end up in the enemy's
            // local rotation, so facing her now needs a local value other than 180 degrees.
            t.SetParent(&holder.transform(), true);
        }
        // Turned in the world, or turned in its parent to what would face her in the world.
        const std::function<void()> turnsAway[] = {[&] { t.SetRotation(QuaternionEuler(0, 90, 0)); },
                                                   [&] { t.SetLocalRotation(towardsHer); },
                                                   [&] { t.SetRotation(QuaternionEuler(10, 0, 0)); }};
        for (const auto& turnAway : turnsAway) {
            turnAway();
            Run(0.05f);
            const Quaternion q = t.rotation();
            // A quaternion and its negative are the same turn, so the size of the dot product is
            // compared with 1, not its sign.
            EXPECT_NEAR(std::fabs(glm::dot(q, towardsHer)), 1, 1e-5f)
                << "move type " << type << " parent " << underTurnedParent;
            if (!underTurnedParent) {
                // Without a parent the local rotation has to be the exact value, bit for bit, not
                // just close to it.
                EXPECT_TRUE(SameBits(t.localRotation, towardsHer)) << "move type " << type;
            }
        }
        // Taken out of the holder first, so that destroying the holder does not take the enemy
        // along.
        t.SetParent(nullptr, true);
        Destroy(holder);
        Destroy(e->gameObject());
        Engine::Get().Frame(0);
    }
}

TEST_F(EnemyScriptTest, ReturnHomeStopsNearHomeAndPicksANewMove) {
    EnemyScript* e = OnMove(4, {3, 0, 30}, 5);
    e->defoltVec = Vector3(3, 0, 0);
    // Home lies at z 20. At speed 5 the enemy is at z 25 after one second and comes within 1 of
    // home after about 1.8 s, well inside the 2.5 s run in total.
    e->tmpDontMoveZpos = 20;
    float t = Run(1);
    EXPECT_NEAR(e->transform().position().z, 30 - 5 * t, 0.05f);
    Run(1.5f);  // within 1 of home (z 20): a new move from row 0, a long walk
    EXPECT_EQ(e->moveType, 1);
    // The new move also takes over the stop distance that was waiting in tmpDontMoveZpos.
    EXPECT_FLOAT_EQ(e->dontMoveZpos, 20);
}

TEST_F(EnemyScriptTest, SideDashThenChargeAtFourTimesSpeed) {
    // From z 50 this same move just walks forward, as the table of moves shows; from z 10 it
    // starts with the dash to the side.
    EnemyScript* e = OnMove(7, {0, 0, 10}, 5);
    e->sideMoveSpeed = 12.5f;
    float t = Run(0.1f);
    EXPECT_NEAR(e->transform().position().x, 12.5f * t, 0.05f);
    Run(0.5f);  // the dash is over once its schedule ran out
    EXPECT_TRUE(e->suiheiidouFlg);
    float z = e->transform().position().z;
    t = Run(0.2f);
    // Four times the speed of 5 is 20 a second, so 0.2 s brings it 4 nearer.
    EXPECT_NEAR(e->transform().position().z, z - 20 * t, 0.05f);
}

TEST_F(EnemyScriptTest, NoForwardWalkerStandsStill) {
    // The flag is set before the enemy wakes, so it holds from the very first move.
    EnemyScript* e = MakeEnemy(0, {0, 0, 50}, [](EnemyScript& s) { s.noFowrdFlg = true; });
    Engine::Get().Frame(0);
    Run(1);
    EXPECT_NEAR(e->transform().position().z, 50, 1e-3f);
}

TEST_F(EnemyScriptTest, BattleVolumeHoldsEnemiesInside) {
    BattleLinks::volume = BattleVolume{{0.5f, 6}, {-8, 8}};
    struct Case {
        int type;
        float speed;
        Vector3 start;
        Vector3 want;
    };
    // Free movement would leave the volume in every row: speed 30 would reach x 30 in a second,
    // and type 9 would climb to about 20 * sin(1), or 17. Sideways the edges are -8 and 8, in
    // height 0.5 and 6. The z of the wanted point is not compared.
    for (auto c : {Case{2, 30, {0, 3, 50}, {8, 3, 50}}, Case{2, -30, {0, 3, 50}, {-8, 3, 50}},
                   Case{13, 10, {0, 3, 50}, {0, 0.5f, 50}}, Case{9, 20, {0, 3, 50}, {0, 6, 0}}}) {
        EnemyScript* e = OnMove(c.type, c.start, c.speed);
        Run(1);
        Vector3 got = e->transform().position();
        // Held at the edge in each step; the physics step after it may carry it one step out.
        const float step = std::fabs(c.speed) * Time::fixedDeltaTime + 1e-3f;
        EXPECT_NEAR(got.x, c.want.x, step) << "type " << c.type << " speed " << c.speed;
        EXPECT_NEAR(got.y, c.want.y, step) << "type " << c.type << " speed " << c.speed;
        Destroy(e->gameObject());
        Engine::Get().Frame(0);
    }
}

TEST_F(EnemyScriptTest, StopDistanceKeepsEnemyAheadOnlyWhenPositive) {
    // Row 3 stops 45 × (0.85 … 1.15) ahead of her; row 0 has no stop distance.
    EnemyScript* stopper = MakeEnemy(3, {0, 0, 30});
    EnemyScript* walker = MakeEnemy(0, {2, 0, 30});
    Engine::Get().Frame(0);
    // The range is 38.25 to 51.75, so at z 30 the stopper is already too near.
    EXPECT_GE(stopper->tmpDontMoveZpos, 45 * 0.85f);
    EXPECT_LE(stopper->tmpDontMoveZpos, 45 * 1.15f);
    stopper->dontMoveZpos = stopper->tmpDontMoveZpos;
    stopper->moveType = 1;
    stopper->moveTime = 1000;
    stopper->SetMoveFlg(true);
    Run(0.1f);
    // It has been brought back out to its stop distance, give or take one step of walking, while
    // the walker with no such distance carries on towards her.
    EXPECT_NEAR(stopper->transform().position().z, stopper->dontMoveZpos,
                stopper->moveSpeed * Time::fixedDeltaTime + 1e-3f);
    EXPECT_LT(walker->transform().position().z, 30);
}

TEST_F(EnemyScriptTest, StatisticsIntakeFromTheTables) {
    EnemyScript* e = MakeEnemy(3, {0, 0, 40});
    auto st = GetState::GetEnemyStatsu(3);
    // The scaled value is cut to a whole number, not rounded.
    EXPECT_EQ(e->MaxHP, std::int64_t(double(st[0]) * e->bairitu));
    EXPECT_EQ(e->HP, e->MaxHP);
    EXPECT_EQ(e->moveID, 3);
    EXPECT_EQ(e->shotID, 1);
    EXPECT_FLOAT_EQ(e->shotSpeed, 25);
    EXPECT_FLOAT_EQ(e->AttackDistance, 45);
    // The count goes up when the enemy is made, before its first frame. Until that frame it is
    // held by hitBackFlg with its collider off, so it can neither move nor be hit.
    EXPECT_EQ(GlobalParam::enemyNum, 1);
    EXPECT_TRUE(e->hitBackFlg);  // waits for its first frame
    EXPECT_FALSE(e->col->enabled());
    Engine::Get().Frame(0);
    EXPECT_FALSE(e->hitBackFlg);
    EXPECT_TRUE(e->col->enabled());
}

TEST_F(EnemyScriptTest, EnemyIdOutsideTheTableFallsBackToRowZero) {
    EnemyScript* e = MakeEnemy(99, {0, 0, 40});
    EnemyScript* zero = MakeEnemy(0, {0, 0, 40});
    EXPECT_EQ(e->moveID, zero->moveID);
    EXPECT_GT(e->MaxHP, 0);
}

TEST_F(EnemyScriptTest, MoveChancesBelowHundredKeepTheMoveGoing) {
    // Row 1: walk 75 %, strafe 25 %; every pick restarts the move's timer.
    EnemyScript* e = MakeEnemy(1, {0, 0, 40});
    int walks = 0, strafes = 0;
    for (int i = 0; i < 400; ++i) {
        // Both fields are spoiled before the draw, so that the values seen afterwards must come
        // from GetMoveType.
        e->moveType = 0;
        e->moveAddTime = 5;
        e->GetMoveType();
        EXPECT_EQ(e->moveAddTime, 0);
        walks += e->moveType == 1;
        strafes += e->moveType == 2;
    }
    EXPECT_EQ(walks + strafes, 400);
    // With 400 draws the share strays by about 0.02, so 0.07 leaves ample room and would still
    // notice a wrong chance.
    EXPECT_NEAR(walks / 400.0, 0.75, 0.07);
}

TEST_F(EnemyScriptTest, BossPatternTwoOnlyBelowFortyPercent) {
    GlobalParam::bossBattleID = 0;  // pattern 1: 55 %, pattern 2: 30 %
    // Held back by StartWaitFlg; the test makes the draws itself.
    EnemyScript* e = MakeEnemy(30, {0, 0, 60}, [](EnemyScript& s) { s.StartWaitFlg = true; });
    struct Case {
        double hpShare;
        bool twoSeen;
    };
    // The limit is strict: at exactly 400 of 1000 pattern 2 is still out, and at 390 it comes in.
    for (auto c : {Case{1.0, false}, Case{0.4, false}, Case{0.39, true}}) {
        e->MaxHP = 1000;
        // Rounded, because 1000 * 0.39 in floating point may fall just short of 390 and be cut to
        // 389.
        e->HP = std::int64_t(std::lround(1000 * c.hpShare));
        int seen[3] = {0, 0, 0};
        for (int i = 0; i < 300; ++i) {
            e->GetBossMove();
            ++seen[e->bossAttackType];
        }
        EXPECT_EQ(seen[2] > 0, c.twoSeen) << "hp share " << c.hpShare;
        // Pattern 1 keeps its 55 % either way: below 40 % it takes the range after pattern 2's share.
        EXPECT_NEAR(seen[1] / 300.0, 0.55, 0.08) << "hp share " << c.hpShare;
    }
    // Set to a value that no draw gives, so the check shows that a pattern was really picked for
    // the bad id.
    e->bossAttackType = -1;
    GlobalParam::bossBattleID = 99;  // a bad boss id falls back to boss 0
    e->GetBossMove();
    EXPECT_GE(e->bossAttackType, 0);
}

TEST_F(EnemyScriptTest, BossWaitsForOnStart) {
    // Beyond its stop distance (75 × 0.85 … 1.15), so nothing but its own moves could shift it.
    EnemyScript* e = MakeEnemy(30, {0, 0, 120}, [](EnemyScript& s) { s.StartWaitFlg = true; });
    Run(0.5f);
    EXPECT_NEAR(e->transform().position().z, 120, 1e-3f);
    EXPECT_FALSE(e->col->enabled());
    // The wait ends inside this call: without another frame the collider is on and a boss move has
    // been drawn.
    e->OnStart();
    EXPECT_TRUE(e->col->enabled());
    EXPECT_TRUE(e->moveType == 14 || e->moveType == 13 || e->moveType == 10) << e->moveType;
}

TEST_F(EnemyScriptTest, DamageRules) {
    // Just a carrier for the shot's values; the rule is static and gets the distance as a number,
    // so no enemy is needed.
    GameObject& go = Engine::Get().CreateObject("probe");
    auto& s = go.AddComponent<SohtObjScript>();
    struct Case {
        const char* what;
        std::int64_t atk;
        int combo;
        bool bom;
        int bomBonus;
        int skill;
        float distance;
        std::int64_t want;
        int type;
    };
    // Each combo hit adds 5 %, up to 50 hits: 10 give 150, and 80 give 100 + 250 = 350. The main
    // range of 40 still counts as inside; beyond it damage falls off but stays at 1 or more. The
    // sub weapon has a shorter range, so 35 is too far for it. The type reported is 0 for a main
    // shot in range, 1 for a sub weapon in range and 2 for anything beyond.
    const Case cases[] = {
        {"plain", 100, 0, false, 0, -1, 10, 100, 0},
        {"combo 10", 100, 10, false, 0, -1, 10, 150, 0},
        {"combo 80 counts as 50", 100, 80, false, 0, -1, 10, 350, 0},
        {"explosion bonus", 100, 0, true, 20, -1, 10, 120, 0},
        {"exactly at range", 100, 10, false, 0, -1, 40, 150, 0},
        {"5 beyond range", 100, 10, false, 0, -1, 45, 137, 2},
        {"far beyond keeps 1", 100, 0, false, 0, -1, 500, 1, 2},
        {"sub weapon in its range", 100, 0, false, 0, 40, 25, 100, 1},
        {"sub weapon beyond its range", 100, 0, false, 0, 40, 35, 92, 2},
    };
    for (const Case& c : cases) {
        s.ATK = c.atk;
        s.playerShotFlg = true;
        s.BomFlg = c.bom;
        s.skillID = c.skill;
        GlobalParam::comboCount = c.combo;
        GlobalParam::abirty[5] = c.bomBonus;
        // Starts at a value that is not a type, so the check proves that the call filled it in.
        int type = -1;
        EXPECT_EQ(EnemyScript::ProjectileDamage(s, c.distance, type), c.want) << c.what;
        EXPECT_EQ(type, c.type) << c.what;
    }
}

TEST_F(EnemyScriptTest, CriticalRules) {
    struct Case {
        const char* what;
        int par;
        int rate;   // ability 0
        int bonus;  // ability 1
        int type;
        std::int64_t want;
    };
    // A critical adds twice the damage: 150 + 300 = 450. Ability 1 raises that extra part alone,
    // so 50 % makes it 450 and the total 600. Ability 0 raises the chance in proportion: 50 % with
    // 100 more becomes certain.
    for (auto c : {Case{"no chance", 0, 0, 0, 0, 150}, Case{"sure critical triples", 100, 0, 0, 0, 450},
                   Case{"bonus 50 % of the extra", 100, 0, 50, 0, 600},
                   Case{"rate ability doubles 50 %", 50, 100, 0, 0, 450},
                   Case{"beyond range never critical", 100, 0, 0, 2, 150},
                   Case{"sub weapon uses its own chance", 0, 0, 0, 1, 450}}) {
        GlobalParam::criticalPar = c.par;
        // The sub weapon's chance is 100 in its own row and 0 elsewhere, while the main chance in
        // that row is 0, so neither can stand in for the other.
        GlobalParam::skillCriticalPar = c.type == 1 ? 100 : 0;
        GlobalParam::abirty[0] = c.rate;
        GlobalParam::abirty[1] = c.bonus;
        bool crit = false;
        EXPECT_EQ(EnemyScript::RollCritical(150, c.type, crit), c.want) << c.what;
        EXPECT_EQ(crit, c.want != 150) << c.what;
    }
}

TEST_F(EnemyScriptTest, KnockBackClasses) {
    // Rows 0, 5, 18 and 32 recover in 0.1 s, 0.05 s, 0.025 s and at once.
    struct Case {
        int enemyID;
        bool at004, at008, at012;
    };
    for (auto c : {Case{0, true, true, false}, Case{5, true, false, false}, Case{18, false, false, false},
                   Case{32, false, false, false}}) {
        EnemyScript* e = MakeEnemy(c.enemyID, {0, 0, 60});
        // A new enemy has hitBackFlg set until its first frame; without this frame the check after
        // the hit would prove nothing.
        Engine::Get().Frame(0);
        // Far more than the hit takes, so the enemy lives through it and the loss can be checked
        // to the point.
        e->HP = e->MaxHP = 1000000;
        e->moveType = 1;
        e->HitDamage(10, Vector3(0), 1, Vector3(0, 0, 60), 2);
        EXPECT_EQ(e->hitBackFlg, c.enemyID != 32) << "row " << c.enemyID;
        // The looks at 0.04, 0.08 and 0.12 s tell the classes apart: 0.025 s is over by the first,
        // 0.05 s by the second, 0.1 s by the third.
        Run(0.04f);
        EXPECT_EQ(e->hitBackFlg, c.at004) << "row " << c.enemyID << " at 0.04 s";
        Run(0.04f);
        EXPECT_EQ(e->hitBackFlg, c.at008) << "row " << c.enemyID << " at 0.08 s";
        Run(0.04f);
        EXPECT_EQ(e->hitBackFlg, c.at012) << "row " << c.enemyID << " at 0.12 s";
        EXPECT_EQ(e->HP, 1000000 - 10);
        Destroy(e->gameObject());
        Engine::Get().Frame(0);
    }
}

TEST_F(EnemyScriptTest, ReturningHomeIsNotStunned) {
    EnemyScript* e = MakeEnemy(0, {0, 0, 60});
    Engine::Get().Frame(0);
    // Move type 4 is the run home, which a hit does not interrupt although the same row is stunned
    // while walking.
    e->moveType = 4;
    e->HitDamage(10, Vector3(0), 1, Vector3(0), 0);
    EXPECT_FALSE(e->hitBackFlg);
}

TEST_F(EnemyScriptTest, ShotKillsAndPaysOnce) {
    StoredKey(Key::PlayerLevel).SetInt(5);
    EnemyScript* e = MakeEnemy(0, {0, 0, 10});
    // Copied now, because the object is gone by the time the name is looked up.
    const std::string name = e->gameObject().name;
    Engine::Get().Frame(0);
    e->HP = 50;
    player->nowTarget = e;
    // The gap of 6, less the two radii, is covered in about 0.2 s at speed 30, so the hit falls
    // well within the half second. Its 100 is more than the 50 HP left.
    MakeShot({0, 0.5f, 4}, {0, 0, 1}, 30, 100);
    Run(0.5f);
    EXPECT_TRUE(e->deadFlg);
    EXPECT_EQ(e->gameObject().tag, "Untagged");
    EXPECT_EQ(GlobalParam::enemyNum, 0);
    // It was the only enemy, so its death also ends the wave.
    EXPECT_EQ(GlobalParam::nextStep, STEP::WAVEEND);
    EXPECT_EQ(GlobalParam::enemyKiillNum, 1);
    EXPECT_EQ(GlobalParam::nowExp, GetState::GetEnemyGold(0));
    EXPECT_FALSE(player->nowTarget);  // dropped before the killing hit landed
    // A second death must change nothing: the count stays at 0 and does not go below.
    e->Dodead();
    EXPECT_EQ(GlobalParam::enemyNum, 0);
    // The body stays for about 2 s after death, which is why the enemy could still be used above.
    // After this run it is gone and the pointer must not be followed.
    Run(2.1f);
    EXPECT_EQ(Engine::Get().Find(name), nullptr);
}

TEST_F(EnemyScriptTest, NoExperienceAtLevelTwoHundred) {
    StoredKey(Key::PlayerLevel).SetInt(200);
    EnemyScript* e = MakeEnemy(0, {0, 0, 10});
    Engine::Get().Frame(0);
    // Five more than it has, so the hit is deadly whatever HP the tables gave.
    e->HitDamage(e->HP + 5, Vector3(0), 0, Vector3(0), 2);
    EXPECT_TRUE(e->deadFlg);
    EXPECT_EQ(GlobalParam::nowExp, 0);
}

TEST_F(EnemyScriptTest, NoDeathOutsideTheFight) {
    GlobalParam::nowStep = STEP::GAMECLEAR;
    EnemyScript* e = MakeEnemy(0, {0, 0, 10});
    Engine::Get().Frame(0);
    e->HitDamage(e->HP + 5, Vector3(0), 0, Vector3(0), 2);
    // The hit is the same deadly one, but outside GAME it neither kills nor lowers the count.
    EXPECT_FALSE(e->deadFlg);
    EXPECT_EQ(GlobalParam::enemyNum, 1);
}

TEST_F(EnemyScriptTest, DeadLineEndsTheWaveWithoutReward) {
    GameObject& line = Engine::Get().CreateObject("DeadLine");
    line.SetTag("DeadLine");
    line.transform().SetPosition({0, 0, -5});
    auto& box = line.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = Vector3(100, 100, 1);
    // The line's box spans z -5.5 to -4.5. The first enemy walks into it from z 0, while the
    // second is too far off to arrive in the same run.
    EnemyScript* a = MakeEnemy(0, {0, 0, 0});
    EnemyScript* b = MakeEnemy(0, {5, 0, 30});
    Engine::Get().Frame(0);
    std::string name = a->gameObject().name;
    Run(1.5f);
    EXPECT_EQ(Engine::Get().Find(name), nullptr);
    EXPECT_EQ(GlobalParam::enemyNum, 1);
    EXPECT_EQ(GlobalParam::nextStep, STEP::NONE);  // one still fights
    EXPECT_EQ(GlobalParam::nowExp, 0);
    EXPECT_EQ(GlobalParam::enemyKiillNum, 0);
    // Put where the first one began, so the same run time takes it over the line as well.
    b->transform().SetPosition({5, 0, 0});
    Run(1.5f);
    EXPECT_EQ(GlobalParam::enemyNum, 0);
    EXPECT_EQ(GlobalParam::nextStep, STEP::WAVEEND);
}

TEST_F(EnemyScriptTest, HealingStopsAtMaximum) {
    EnemyScript* e = MakeEnemy(0, {0, 0, 10});
    e->HP = e->MaxHP - 5;
    e->DoHeal(100);
    EXPECT_EQ(e->HP, e->MaxHP);
}

TEST_F(EnemyScriptTest, StatusChangesKeepLargestOrSmallest) {
    EnemyScript* e = MakeEnemy(0, {0, 0, 10});
    struct Case {
        int id, num, want;
    };
    // The rows build on each other on one enemy: 20 is kept against 10, and -5 against 3. Effect 9
    // is outside the array and must be ignored.
    for (auto c :
         {Case{0, 20, 20}, Case{0, 10, 20}, Case{1, -5, -5}, Case{1, 3, -5}, Case{4, 7, 7}, Case{9, 50, 0}}) {
        e->DoStasuCahnge(c.id, c.num);
        // The bounds check keeps the test from reading past the array for effect 9.
        int got = c.id < EnemyScript::kStatusCount ? e->statsuChange[c.id] : 0;
        EXPECT_EQ(got, c.want) << "effect " << c.id << " strength " << c.num;
    }
    EnemyScript* odd = MakeEnemy(0, {0, 0, 10}, [](EnemyScript& s) { s.enemyType = 2; });
    // An enemy of type 2 takes no status effect at all.
    odd->DoStasuCahnge(0, 30);
    EXPECT_EQ(odd->statsuChange[0], 0);
}

TEST_F(EnemyScriptTest, AttackSlotGivesUpWhenTaken) {
    GlobalParam::enemyAttackMaxNum = 1;
    GlobalParam::enemyAttackNum = 1;
    // Standing 0.5 from her, inside the attack distance of 1, so the very next DoMove tries to
    // attack. With the one slot taken it turns for home at three times its speed: 5 becomes 15.
    EnemyScript* e = OnMove(11, {0, 0, 0.5f}, 5);
    e->defoltVec = Vector3(0, 0, 40);
    e->tmpDontMoveZpos = 20;
    e->DoMove();
    EXPECT_EQ(e->moveType, 4);
    EXPECT_FLOAT_EQ(e->moveSpeed, 15);
    EXPECT_FALSE(e->AttackFlg1());
    // Frees the slot by hand; the first enemy did not hold it and will not give it back.
    GlobalParam::enemyAttackNum = 0;
    EnemyScript* f = OnMove(11, {3, 0, 0.5f}, 5);
    f->DoMove();
    EXPECT_TRUE(f->AttackFlg1());
    EXPECT_EQ(GlobalParam::enemyAttackNum, 1);
    // The attack moment is not called here, so the attack ends at OffTime + 1 s; the extra 0.1 s
    // steps past that.
    Run(f->OffTime + 1.1f);  // the safety end
    EXPECT_FALSE(f->AttackFlg1());
    EXPECT_EQ(GlobalParam::enemyAttackNum, 0);
}

}  // namespace
}  // namespace lanehop
