// The heroine's defence: the near miss, gun parry, the guard roll, death, revival, regeneration and
// the pick-ups that hurt or heal.
#include "core/StoredKeys.h"
#include "tests/actors/ActorFixture.h"

namespace lanehop {
namespace {

// Gives her the body that shots collide with: a trigger capsule from y = 0 to 2 around the origin.
// Shots are made at y = 1 so they cross its middle. The player, the setting and Run come from the
// base fixture, which must be set up first.
class PlayerDefenceTest : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        // A negative range leaves no enemy in reach, so none of her own shots disturb the counts.
        player->maxTargetRange = -1;  // she holds her fire
        GameObject& her = player->gameObject();
        auto& rb = her.AddComponent<Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
        auto& cap = her.AddComponent<CapsuleCollider>();
        cap.isTrigger = true;
        cap.center = Vector3(0, 1, 0);
        cap.radius = 0.5f;
        cap.height = 2;
        player->playerCol = &cap;
        GlobalParam::casualMoveFlg = false;
    }

    // An enemy shot at `at`, flying towards -z.
    SohtObjScript* EnemyShot(Vector3 at, std::int64_t atk = 100, float speed = 30) {
        // The engine owns the shot, so the returned pointer is good only until the shot is
        // destroyed. At the default speed of 30 a shot covers 8 units in about 0.27 s.
        GameObject& go = Engine::Get().CreateObject("EnemyShot");
        go.SetTag("EnemyAttack");
        go.layer = 11;
        go.transform().SetPosition(at);
        // The shot flies along its facing, so it is turned towards -z, where she stands.
        go.transform().SetRotation(LookRotation(Vector3(0, 0, -1)));
        auto& rb = go.AddComponent<Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
        auto& col = go.AddComponent<SphereCollider>();
        col.isTrigger = true;
        col.radius = 0.3f;
        auto& s = go.AddComponent<SohtObjScript>();
        s.speed = speed;
        s.ATK = atk;
        s.destroyTime = 5;
        s.setting = setting;
        return &s;
    }
};

TEST_F(PlayerDefenceTest, ANearMissCountsAndARealHitDoesNot) {
    struct Case {
        const char* what;
        bool stepped;  // she has just stepped aside from x = 3
        float shotX;
        int misses;
        std::int64_t hp;
    };
    const Case cases[] = {
        {"through the spot she left", true, 3, 1, 1000},
        {"straight at her", false, 0, 0, 900},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh fixture, so HP, counters and stored progress do not carry
        // over.
        SetUp();
        GlobalParam::casualMoveFlg = c.stepped;
        // This is the spot she left. A shot of radius 0.3 at x = 3 cannot touch her capsule of
        // radius 0.5 at x = 0, so only the near-miss volume can register it.
        GlobalParam::mikiriMoveVec = Vector2(3, 0);
        Run(0.04f);  // the volume takes its place
        ASSERT_TRUE(player->mikiriCollider) << c.what;
        EnemyShot({c.shotX, 1, 8});
        Run(0.5f);
        EXPECT_EQ(GlobalParam::mikiriSuccsessNum, c.misses) << c.what;
        EXPECT_EQ(player->scrachFlg, c.misses > 0) << c.what;
        EXPECT_EQ(GlobalParam::HP, c.hp) << c.what;
        EXPECT_FLOAT_EQ(player->atkBairitu, c.misses > 0 ? 1.5f : 0.0f) << c.what;
        EXPECT_EQ(GlobalParam::abirty[10], c.misses > 0 ? 100 : 0) << c.what;
        // The checks above fall at about 0.54 s, inside the boost, and those below at about 2.34
        // s, after it has run out near 2.05 s.
        Run(1.8f);  // the boost lasts 1.75 s from about 0.3 s
        EXPECT_FALSE(player->scrachFlg) << c.what;
        EXPECT_FLOAT_EQ(player->atkBairitu, 0) << c.what;
        EXPECT_EQ(GlobalParam::abirty[10], 0) << c.what;
        // The stored mission progress counts the near miss too, and it stays when the boost ends.
        EXPECT_EQ(StoredKey(Key::GiftMissonProgress, 2).GetInt(), c.misses) << c.what;
        TearDown();
    }
    // The loop has already torn down its last case, so the fixture is built once more for the
    // TearDown that the test framework runs itself.
    SetUp();
}

TEST_F(PlayerDefenceTest, AHitEndsTheBoostAndTheStreaks) {
    // Starts the boost directly. It raises her attack but does not shield her, so the next shot
    // still lands.
    player->DoScrach(0);
    GlobalParam::gunParySuccsessNum = 4;
    ASSERT_TRUE(player->scrachFlg);
    // The gap to her capsule is 3 - 0.5 - 0.3 = 2.2, which takes about 0.07 s.
    EnemyShot({0, 1, 3}, 200);
    GlobalParam::abirty[11] = 10;
    Run(0.2f);
    EXPECT_EQ(GlobalParam::HP, 1000 - 180) << "projectile resistance: 200 - 200 * 10 / 100";
    EXPECT_FALSE(player->scrachFlg);
    EXPECT_FLOAT_EQ(player->atkBairitu, 0);
    EXPECT_EQ(GlobalParam::mikiriSuccsessNum, 0);
    EXPECT_EQ(GlobalParam::gunParySuccsessNum, 0);
    EXPECT_TRUE(player->noDamageFlg) << "a hit gives a second of invulnerability";
}

TEST_F(PlayerDefenceTest, AGunParryDestroysTheShotAndGivesTwoSeconds) {
    GlobalParam::controolStyle = 0;
    player->tmpSkillLevel = 1;
    player->DoChageShot();
    ASSERT_TRUE(player->gunParyFlg);
    // While the window is open the capsule grows from radius 0.5 and height 2, so it meets shots
    // earlier. The old size must come back afterwards.
    EXPECT_FLOAT_EQ(player->playerCol->radius, 1);
    EXPECT_FLOAT_EQ(player->playerCol->height, 3.5f);
    SohtObjScript* shot = EnemyShot({0, 1, 4});
    shot->DontdestroyFlg = true;  // piercing: only the parry takes it away
    // Taken while the shot still exists. After the parry the address is only compared, never
    // followed.
    GameObject* shotObj = &shot->gameObject();
    Run(0.2f);
    EXPECT_EQ(GlobalParam::HP, 1000);
    EXPECT_EQ(GlobalParam::gunParySuccsessNum, 1);
    EXPECT_EQ(GlobalParam::mikiriSuccsessNum, 0) << "one boost, counted once, as a parry";
    EXPECT_TRUE(player->scrachFlg);
    EXPECT_TRUE(player->noDamageFlg);
    std::vector<GameObject*> left;
    Engine::Get().FindGameObjectsWithTag("EnemyAttack", left);
    EXPECT_EQ(std::count(left.begin(), left.end(), shotObj), 0) << "the parried shot is gone";
    Run(0.2f);  // the window is 0.35 s
    EXPECT_FALSE(player->gunParyFlg);
    EXPECT_FLOAT_EQ(player->playerCol->radius, 0.5f);
    EXPECT_FLOAT_EQ(player->playerCol->height, 2);
    // The parry happens near 0.1 s, so two seconds of invulnerability end near 2.1 s. The checks
    // at about 1.8 s and 2.2 s lie on either side.
    Run(1.4f);
    EXPECT_TRUE(player->noDamageFlg);
    Run(0.4f);
    EXPECT_FALSE(player->noDamageFlg);
}

TEST_F(PlayerDefenceTest, TheGuardRollGivesHalfASecond) {
    // At 100 the guard succeeds for certain, which takes chance out of the test.
    GlobalParam::abirty[21] = 100;
    EnemyShot({0, 1, 1});
    Run(0.06f);
    EXPECT_EQ(GlobalParam::HP, 1000) << "guarded";
    EXPECT_TRUE(player->noDamageFlg);
    // With the chance back at 0, a later shot without effect can only be due to the
    // invulnerability, not to a second guard.
    GlobalParam::abirty[21] = 0;
    struct Case {
        float wait;
        std::int64_t hp;
    };
    // Shots that arrive 0.3 s and then 0.7 s after the guard.
    for (auto [wait, hp] : {Case{0.24f, 1000}, Case{0.4f, 900}}) {
        // The waits add up on one timeline, as the fixture is not rebuilt between these cases.
        Run(wait);
        EnemyShot({0, 1, 1});
        Run(0.04f);
        EXPECT_EQ(GlobalParam::HP, hp) << "after " << wait;
    }
}

TEST_F(PlayerDefenceTest, ALethalHitRevivesOrEndsTheBattleOnce) {
    struct Case {
        int drinks;
        bool dead;
        std::int64_t hp;
        int drinksLeft;
    };
    // A hit of 100 at 50 HP leaves 0, not -50. Without a drink she dies; with two, one is used and
    // HP returns to the full 1000.
    for (auto [drinks, dead, hp, drinksLeft] : {Case{0, true, 0, 0}, Case{2, false, 1000, 1}}) {
        SetUp();
        StoredKey(Key::RecoverItem).SetInt(drinks);
        GlobalParam::HP = 50;
        EnemyShot({0, 1, 1}, 100);
        Run(0.06f);
        EXPECT_EQ(player->deadFlg, dead) << drinks << " drinks";
        EXPECT_EQ(GlobalParam::HP, hp) << drinks << " drinks";
        EXPECT_EQ(StoredKey(Key::RecoverItem).GetInt(), drinksLeft) << drinks << " drinks";
        EXPECT_EQ(GlobalParam::nextStep, dead ? STEP::GAMEOVER : STEP::NONE) << drinks << " drinks";
        if (dead) {
            EXPECT_FALSE(player->playerCol->enabled());
            // Clearing the request first makes a second one visible, so this shows that repeated
            // deaths do not ask for game over again.
            GlobalParam::nextStep = STEP::NONE;
            player->DoDead();
            EXPECT_EQ(GlobalParam::nextStep, STEP::NONE) << "asked once";
        }
        TearDown();
    }
    SetUp();
}

TEST_F(PlayerDefenceTest, RegenerationHealsAPartEveryTwoSeconds) {
    struct Case {
        std::int64_t hp;
        int par;  // hundredths of a percent per 2 s
        std::int64_t atOnce, later;
    };
    // 100 stands for 1 percent, so 10 of her 1000 HP. 900 becomes 910 at once and 920 after two
    // seconds, while 995 stops at the maximum.
    const Case cases[] = {{900, 100, 910, 920}, {995, 100, 1000, 1000}, {500, 0, 500, 500}};
    for (const Case& c : cases) {
        GlobalParam::abirty[17] = c.par;
        GlobalParam::HP = c.hp;
        player->GetPlayerStatsu();
        EXPECT_EQ(GlobalParam::HP, c.atOnce) << c.hp << " at " << c.par;
        // Just over one interval, so exactly one more tick falls into it.
        Run(2.02f);
        EXPECT_EQ(GlobalParam::HP, c.later) << c.hp << " at " << c.par;
    }
}

TEST_F(PlayerDefenceTest, PickUpsThatHurtOrHeal) {
    struct Case {
        int item;
        std::int64_t before, after;
    };
    for (auto [item, before, after] :
         {Case{5, 1000, 800}, Case{5, 1, 1}, Case{2, 100, 400}, Case{2, 900, 1000}}) {
        // Item 5 takes 200 from 1000 but leaves 1 HP as it is, so it does not kill. Item 2 gives
        // 300, and from 900 that stops at 1000.
        GlobalParam::HP = before;
        player->DropItem(item);
        EXPECT_EQ(GlobalParam::HP, after) << "item " << item << " at " << before;
    }
}

TEST_F(PlayerDefenceTest, SuperTimeAndTheBoostEachTakeBackTheirOwn) {
    player->DoSuperTime();
    player->DoSuperTime();  // only extends it
    player->DoScrach(0);
    // Super time adds 0.5 and the boost 1.5. A second super time that stacked would make this 2.5.
    EXPECT_FLOAT_EQ(player->atkBairitu, 2.0f);
    EXPECT_EQ(GlobalParam::abirty[15], 300);
    // Each effect subtracts its own share instead of restoring a saved value, so they can end in
    // either order. Here 300 - 150 leaves the part that belongs to super time.
    player->EndScrach();
    EXPECT_FLOAT_EQ(player->atkBairitu, 0.5f);
    EXPECT_EQ(GlobalParam::abirty[15], 150);
    // Long enough for the extended super time to run out and return its share to 0.
    Run(7.1f);
    EXPECT_FALSE(player->superTimeFlg);
    EXPECT_FLOAT_EQ(player->atkBairitu, 0);
    EXPECT_EQ(GlobalParam::abirty[7], 0);
}

}  // namespace
}  // namespace lanehop
