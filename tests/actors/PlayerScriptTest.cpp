// The heroine's combat core: target choice, the magazine, reload and aim.
#include <cmath>
#include <cstring>

#include "core/tables/Tables.h"
#include "tests/actors/ActorFixture.h"

namespace lanehop {
namespace {

// Checks how the heroine picks a target, fills and empties her magazine, aims and stays on her
// rig. Most tests call one method of the player directly and read its fields, while the firing and
// aiming ones let frames run so that the parts act together. Settings reach her through the static
// GlobalParam, so a test writes them first and then calls GetPlayerStatsu, which turns them into
// her magazine.
class PlayerScriptTest : public ActorFixture {};

TEST_F(PlayerScriptTest, TargetsTheNearestLivingEnemyInRange) {
    EnemyScript* far = MakeEnemy(0, {0, 0, 60});
    EnemyScript* near = MakeEnemy(0, {3, 0, 30});
    MakeEnemy(0, {0, 0, 250});  // beyond 200
    player->GetNearTarget();
    EXPECT_EQ(player->nowTarget.get(), near);
    // The dead enemy stays in the scene, so the search itself has to pass over it.
    near->deadFlg = true;
    // With the old target cleared, the second result can only come from a new search.
    player->nowTarget = nullptr;
    player->GetNearTarget();
    EXPECT_EQ(player->nowTarget.get(), far);
}

TEST_F(PlayerScriptTest, TargetChangeWithOneEnemyKeepsIt) {
    EnemyScript* only = MakeEnemy(0, {0, 0, 30});
    player->GetNearTarget();
    // With a single candidate the change must come back to the same enemy, not to null.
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
    // The bonus is a whole-number percentage: 5 * 10 / 100 is 0, so 5 stays 5, where rounding 5.5
    // would give 6. 10 gains 1 and 20 gains 10.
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
    // Set after the zero-length frame, so nothing done in that frame can replace it.
    e->HP = e->MaxHP = 100000;
    // Three bullets 0.1 s apart are gone well before 0.45 s, while the 0.5 s reload is still
    // running.
    Run(0.45f);
    EXPECT_EQ(player->bulletNum, 0);
    EXPECT_TRUE(player->reloadFlg);
    Run(0.7f);
    EXPECT_FALSE(player->reloadFlg);
    // A shot at speed 30 needs about a second to cross the 30 units, hence the longer wait before
    // damage is checked.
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
    // The aim point lies 100 units ahead of the marker at z 1, at the marker's own height.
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

// After the frame's moves she stands where the rig holds her, to the bit, whatever moved her off it:
// the hold is only set again when she is off it, and every way off must count.
TEST_F(PlayerScriptTest, LateUpdateHoldsHerOnTheRigToTheBit) {
    struct Case {
        const char* name;
        Vector3 position;  // where she is put before the frame ends
        Quaternion rotation;
    };
    const Vector3 hold(0.5f, 0.25f, -1);
    const Quaternion none = QuaternionIdentity();
    // The hair cases use the smallest step a float can take, which a comparison with a tolerance
    // would miss. Negative zero equals zero under ==, so only its bits tell them apart.
    const Case cases[] = {
        {"on it", hold, none},
        {"moved aside", {2, 0.25f, -1}, none},
        {"lifted by a hair", {0.5f, std::nextafter(0.25f, 1.0f), -1}, none},
        {"turned", hold, QuaternionEuler(0, 30, 0)},
        {"turned by a hair", hold, Quaternion(none.w, std::nextafter(0.0f, 1.0f), 0, 0)},
        {"turned to a negative zero", hold, Quaternion(none.w, -0.0f, 0, 0)},
    };
    for (const Case& c : cases) {
        SetUp();
        GameObject& rig = Engine::Get().CreateObject("Rig");
        rig.transform().SetPosition({1, 0, 5});
        // A moved and turned rig keeps local and world values apart, so a mix-up of the two shows.
        rig.transform().SetRotation(QuaternionEuler(0, 10, 0));
        Transform& her = player->transform();
        her.SetParent(&rig.transform(), false);
        player->defaltLoaclPos = hold;
        // This frame settles her on the hold first, so the next one starts from a held state that
        // was then disturbed.
        Engine::Get().Frame(0.02);
        her.SetLocalPosition(c.position);
        her.SetLocalRotation(c.rotation);
        Engine::Get().Frame(0.02);
        const Vector3 local = her.localPosition, world = her.position(),
                      plain = rig.transform().TransformPoint(hold);
        const Quaternion turn = her.localRotation;
        EXPECT_EQ(std::memcmp(&local, &hold, sizeof local), 0) << c.name;
        EXPECT_EQ(std::memcmp(&turn, &none, sizeof turn), 0) << c.name;
        // The world position is checked too, since a right local value could still leave a stale
        // world one.
        EXPECT_EQ(std::memcmp(&world, &plain, sizeof world), 0) << c.name;
    }
}

}  // namespace
}  // namespace lanehop
