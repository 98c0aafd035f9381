/*
 * Exercises the pool that hands out copies of one template and takes them back for reuse. Place
 * uses an idle copy or makes a new one, moves it and calls Init; ReturnToPool hides the copy and
 * queues it again. The tests follow copies through this circle by comparing pointers and the idle
 * and created counts. Three templates cover a plain poolable, one that returns by itself and one
 * that cannot be pooled.
 */
#include "battle/GenericPool.h"

#include "BattleFixture.h"

namespace lanehop {
namespace {

// A pooled thing that counts its placements.
class Spark final : public PoolableObject {
    LANEHOP_COMPONENT(Spark)
public:
    int inits = 0;
    void Init() override { ++inits; }
};

class GenericPoolTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        Engine::Get().RegisterTemplate("Spark", [](GameObject& root) { root.AddComponent<Spark>(); });
        // Returns by itself half a second after it is placed, unless that is cancelled.
        Engine::Get().RegisterTemplate(
            "Fuse", [](GameObject& root) { root.AddComponent<PoolAtache>().dellTime = 0.5f; });
        Engine::Get().RegisterTemplate("Plain", [](GameObject&) {});
    }
    GenericPool& MakePool(const char* templ) {
        auto& p = Engine::Get().CreateObject(std::string("Pool_") + templ).AddComponent<GenericPool>();
        p.PooledObject = templ;
        return p;
    }
};

TEST_F(GenericPoolTest, AnEmptyPoolMakesACopyThatReturnsToIt) {
    GenericPool& pool = MakePool("Spark");
    PoolableObject* p = pool.Place(Vector3(1, 2, 3));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Pool.get(), &pool);
    EXPECT_EQ(static_cast<Spark*>(p)->inits, 1);
    EXPECT_EQ(p->transform().position(), Vector3(1, 2, 3));
    EXPECT_EQ(p->transform().parent(), &pool.transform());
    p->ReturnToPool();
    EXPECT_FALSE(p->gameObject().activeSelf());
    // The pool held one idle copy, so the pointer must be the same and Init must have run a second
    // time. A Vector2 position leaves z at 0.
    EXPECT_EQ(pool.IdleCount(), 1u);
    // The same copy comes back, moved and initialised again.
    EXPECT_EQ(pool.Place<Spark>(Vector2(4, 5)), p);
    EXPECT_EQ(static_cast<Spark*>(p)->inits, 2);
    EXPECT_EQ(p->transform().position(), Vector3(4, 5, 0));
    EXPECT_EQ(pool.Place<Spark>(Vector2(0, 0))->inits, 1) << "a second copy when the first is out";
}

TEST_F(GenericPoolTest, AfterWarmUpPlacingCreatesNothing) {
    GenericPool& pool = MakePool("Spark");
    std::vector<PoolableObject*> out;
    // All 60 are kept out at once, so no copy can be reused and the pool has to grow to 60.
    for (int i = 0; i < 60; ++i)
        out.push_back(pool.Place(Vector3(0, 0, float(i))));
    for (PoolableObject* p : out)
        p->ReturnToPool();
    // Counted after the warm-up. Idle copies stay in the engine and are part of this number, so
    // any later growth means that a placement created something.
    std::size_t objects = Engine::Get().ObjectCount();
    for (int round = 0; round < 5; ++round) {
        out.clear();
        for (int i = 0; i < 60; ++i)
            out.push_back(pool.Place(Vector3(0, 0, 0)));
        Frame();
        for (PoolableObject* p : out)
            p->ReturnToPool();
    }
    EXPECT_EQ(Engine::Get().ObjectCount(), objects);
    EXPECT_EQ(pool.CreatedCount(), 60u);
}

TEST_F(GenericPoolTest, IdleObjectsComeBackFirstInFirstOutAndOnlyOnce) {
    GenericPool& pool = MakePool("Spark");
    PoolableObject* a = pool.Place(Vector3(0, 0, 0));
    PoolableObject* b = pool.Place(Vector3(0, 0, 0));
    b->ReturnToPool();
    a->ReturnToPool();
    // A second return of an idle copy must be ignored. If it were queued again, two callers would
    // get the same object and move it under each other.
    a->ReturnToPool();  // twice: must not be handed out twice
    EXPECT_EQ(pool.IdleCount(), 2u);
    EXPECT_EQ(pool.Place(Vector3(0, 0, 0)), b);
    EXPECT_EQ(pool.Place(Vector3(0, 0, 0)), a);
    // Both idle copies are out again, so the third placement has to make a new one. Getting a back
    // here would mean it had been queued twice.
    EXPECT_NE(pool.Place(Vector3(0, 0, 0)), a);
}

TEST_F(GenericPoolTest, ATimedCopyReturnsByItselfUnlessCancelled) {
    GenericPool& pool = MakePool("Fuse");
    auto* fuse = static_cast<PoolAtache*>(pool.Place(Vector3(0, 0, 0)));
    auto* kept = static_cast<PoolAtache*>(pool.Place(Vector3(0, 0, 0)));
    kept->CancelInvoge();
    // 0.6 s is past the 0.5 s delay, so only the cancelled copy can still be out.
    Seconds(0.6);
    EXPECT_FALSE(fuse->gameObject().activeSelf());
    EXPECT_TRUE(kept->gameObject().activeSelf()) << "a cancelled return stays placed";
    EXPECT_EQ(pool.IdleCount(), 1u);
    // By message, as HP bars are returned.
    EXPECT_TRUE(kept->gameObject().SendMessage("ReturnToPool"));
    EXPECT_EQ(pool.IdleCount(), 2u);
}

TEST_F(GenericPoolTest, AMissingOrUnpoolableTemplatePlacesNothing) {
    for (const char* templ : {"NoSuchTemplate", "Plain", ""}) {
        GenericPool& pool = MakePool(templ);
        EXPECT_EQ(pool.Place(Vector3(0, 0, 0)), nullptr) << templ;
        // Asks twice because the first failure must not leave anything behind that the second call
        // could hand out.
        EXPECT_EQ(pool.Place(Vector3(0, 0, 0)), nullptr) << templ;
    }
    Frame();
    EXPECT_EQ(Engine::Get().Find("Plain"), nullptr) << "the unpoolable copy is not left in the scene";
}

}  // namespace
}  // namespace lanehop
