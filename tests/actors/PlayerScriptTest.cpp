// The heroine's combat core: target choice, the magazine, reload and aim.
#include "core/tables/Tables.h"
#include "tests/actors/ActorFixture.h"

namespace lanehop {
namespace {

class PlayerScriptTest : public ActorFixture {};

TEST_F(PlayerScriptTest, TargetsTheNearestLivingEnemyInRange) {
    EnemyScript* far = MakeEnemy(0, {0, 0, 60});
    EnemyScript* near = MakeEnemy(0, {3, 0, 30});
    MakeEnemy(0, {0, 0, 250});  // beyond 200
    player->GetNearTarget();
    EXPECT_EQ(player->nowTarget.get(), near);
    near->deadFlg = true;
    player->nowTarget = nullptr;
    player->GetNearTarget();
    EXPECT_EQ(player->nowTarget.get(), far);
}

TEST_F(PlayerScriptTest, TargetChangeWithOneEnemyKeepsIt) {
    EnemyScript* only = MakeEnemy(0, {0, 0, 30});
    player->GetNearTarget();
    player->TargetChangeButton();
    EXPECT_EQ(player->nowTarget.get(), only);
    EnemyScript* other = MakeEnemy(0, {0, 0, 80});
    player->TargetChangeButton();
    EXPECT_EQ(player->nowTarget.get(), other);
}

TEST_F(PlayerScriptTest, MagazineUsesIntegerDivision) {
    struct Case {
        int size, bonus, want;
    };
    for (auto c : {Case{5, 10, 5}, Case{10, 10, 11}, Case{20, 50, 30}}) {
        GlobalParam::bulletNum = c.size;
        GlobalParam::abirty[14] = c.bonus;
        player->GetPlayerStatsu();
        EXPECT_EQ(player->maxBulletNum, c.want) << c.size << " + " << c.bonus << " %";
        EXPECT_EQ(player->bulletNum, c.want);
    }
}

TEST_F(PlayerScriptTest, FiresAtTheTargetEmptiesAndReloads) {
    Engine::Get().RegisterTemplate("PlayerShot0", [](GameObject& root) {
        root.SetTag("PlayerAttack");
        auto& rb = root.AddComponent<Rigidbody>();
        rb.isKinematic = true;
        auto& c = root.AddComponent<SphereCollider>();
        c.isTrigger = true;
        c.radius = 0.35f;
        auto& s = root.AddComponent<SohtObjScript>();
        s.speed = 30;
        s.playerShotFlg = true;
    });
    GlobalParam::weaponItemID = 0;  // one bullet per pull, fire mode 0
    ASSERT_EQ(ItemData::ItemDatas(0, kItemShotNum), 1);
    GlobalParam::bulletNum = 3;
    GlobalParam::attackSpeed = 0.1f;
    GlobalParam::reloadTime = 0.5f;
    player->GetPlayerStatsu();
    EnemyScript* e = MakeEnemy(0, {0, 0, 30}, [](EnemyScript& s) { s.noFowrdFlg = true; });
    Engine::Get().Frame(0);
    e->HP = e->MaxHP = 100000;
    Run(0.45f);
    EXPECT_EQ(player->bulletNum, 0);
    EXPECT_TRUE(player->reloadFlg);
    Run(0.7f);
    EXPECT_FALSE(player->reloadFlg);
    Run(1.5f);
    EXPECT_LT(e->HP, 100000);
}

TEST_F(PlayerScriptTest, NoTargetLooksStraightAhead) {
    GameObject& aim = Engine::Get().CreateObject("Aim");
    GameObject& ahead = Engine::Get().CreateObject("Ahead");
    ahead.transform().SetPosition({0, 1.5f, 1});
    player->AimeTarget = &aim;
    player->shiarPos = &ahead;
    Engine::Get().Frame(0.02);
    Vector3 p = aim.transform().position();
    EXPECT_NEAR(p.z, 101, 1e-3f);
    EXPECT_NEAR(p.y, 1.5f, 1e-3f);
}

TEST_F(PlayerScriptTest, TargetBehindHerIsDropped) {
    EnemyScript* e = MakeEnemy(0, {0, 0, 30});
    player->GetNearTarget();
    ASSERT_EQ(player->nowTarget.get(), e);
    e->transform().SetPosition({0, 0, -2});
    player->LateUpdate();
    EXPECT_FALSE(player->nowTarget);
}

}  // namespace
}  // namespace lanehop
