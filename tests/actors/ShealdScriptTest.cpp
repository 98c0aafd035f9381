// Shields: a shot from the front meets the shield and spares the body; one from the side hurts it.
#include "core/tables/Tables.h"
#include "tests/actors/ActorFixture.h"

namespace lanehop {
namespace {

// Fires single shots at a walker behind a plate and compares the health of both afterwards.
// Shielded builds the pair and links them, MakeShot sends the shot, and a short run lets them
// meet. The heroine is kept out of it, so a change in health comes from the test's own shot.
class ShealdScriptTest : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        // No distance is below -1, so she finds no target and fires nothing herself.
        player->maxTargetRange = -1;
        GlobalParam::weaponItemID = 0;
    }
    // A walker with a plate one unit in front of it (the heroine's side), as shielded templates have.
    EnemyScript* Shielded(Vector3 at, ShealdScript*& sheald) {
        // Filled in by the set-up function below, which must run before MakeEnemy returns.
        ShealdScript* made = nullptr;
        EnemyScript* e = MakeEnemy(0, at, [&made](EnemyScript& s) {
            GameObject& sh = Engine::Get().CreateObject("Sheald", &s.transform());
            sh.SetTag("Sheald");
            sh.transform().SetLocalPosition(Vector3(0, 0, 1.2f));
            auto& box = sh.AddComponent<BoxCollider>();
            box.isTrigger = true;
            box.size = Vector3(2, 2, 0.3f);
            made = &sh.AddComponent<ShealdScript>();
            made->shealdHP = 1000;
            s.shealdScript = made;
            s.noFowrdFlg = true;
        });
        Engine::Get().Frame(0);
        // Health is set after the zero-length frame so that start-up cannot replace it.
        e->HP = e->MaxHP = 100000;
        sheald = made;
        return e;
    }
};

TEST_F(ShealdScriptTest, FrontShotBlockedSideShotHurts) {
    const int wear = ItemData::ItemDatas(0, kItemShieldBreak);
    // With no wear a blocked shot would leave 1000, the same as a miss.
    ASSERT_GT(wear, 0);
    struct Case {
        const char* what;
        Vector3 from, dir;
        bool bodyHurt;
    };
    for (auto c : {Case{"front", {0, 0, 2}, {0, 0, 1}, false}, Case{"side", {-6, 0, 10}, {1, 0, 0}, true}}) {
        ShealdScript* sheald = nullptr;
        EnemyScript* e = Shielded({0, 0, 10}, sheald);
        MakeShot(c.from, c.dir, 30);
        Run(0.4f);
        EXPECT_EQ(e->HP < 100000, c.bodyHurt) << c.what;
        EXPECT_EQ(sheald->shealdHP < 1000, !c.bodyHurt) << c.what;
        EXPECT_EQ(sheald->shealdHP, c.bodyHurt ? 1000 : 1000 - wear) << c.what;
        // The shot is used up by plate and body alike.
        EXPECT_EQ(Engine::Get().Find("Shot"), nullptr) << c.what;
        Destroy(e->gameObject());
        // The frame completes the removal, so the next case has only its own walker.
        Engine::Get().Frame(0);
    }
}

TEST_F(ShealdScriptTest, BreaksOnceAndUnbreakableHolds) {
    ShealdScript* sheald = nullptr;
    EnemyScript* e = Shielded({0, 0, 10}, sheald);
    (void)e;
    // Wear is a whole number above zero, so one hit is enough.
    sheald->shealdHP = 1;
    sheald->HitSheald(0);
    EXPECT_TRUE(sheald->breakFlg);
    EXPECT_FALSE(sheald->gameObject().activeSelf());
    ShealdScript* hard = nullptr;
    Shielded({5, 0, 10}, hard);
    hard->dontBreakFlg = true;
    hard->HitSheald(0);
    EXPECT_EQ(hard->shealdHP, 1000);
}

}  // namespace
}  // namespace lanehop
