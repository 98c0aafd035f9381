/*
 * Tests the platform pool, which makes its copies up front, hands them out shown and adds more
 * when it runs dry. GetItem also looks at the battle step in GlobalParam: after the clear, the
 * first unit it gives out carries the clear panel and the following ones stay hidden.
 * clearPortBuildFlg remembers that the panel has been given out.
 */
#include "battle/Pool.h"

#include "BattleFixture.h"

namespace lanehop {
namespace {

using G = GlobalParam;

// The float unit as the pool sees it: it can be asked to carry the clear panel.
class Platform final : public Component {
    LANEHOP_COMPONENT(Platform)
public:
    bool clearPanel = false;
    void ShowClearPanel() { clearPanel = true; }
    static void Register(Operations& ops) { ops.Add("ShowClearPanel", &Platform::ShowClearPanel); }
};

class PoolTest : public BattleFixture {
protected:
    Pool& MakePool(int startAmount) {
        Engine& e = Engine::Get();
        e.RegisterTemplate("FloatUnit", [](GameObject& root) { root.AddComponent<Platform>(); });
        // The template name and the amount are set before EndBuild, because the pool makes its
        // copies as it starts and would otherwise start without them.
        e.BeginBuild();
        auto& p = e.CreateObject("PlatformPool").AddComponent<Pool>();
        p.itemPrefab = "FloatUnit";
        p.startAmount = startAmount;
        e.EndBuild();
        return p;
    }
};

TEST_F(PoolTest, CopiesWaitHiddenAndComeOutShown) {
    Pool& pool = MakePool(3);
    EXPECT_EQ(pool.IdleCount(), 3u);
    GameObject* a = pool.GetItem();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(a->transform().parent(), &pool.transform());
    a->SetActive(false);
    a->SetName("FloatUnit(used)");
    pool.ReturnItem(a);
    // Returning restores the template's name, whatever the unit was called while in use.
    EXPECT_EQ(a->name, "FloatUnit");
    // Taking more than were made adds copies one at a time; then they are reused.
    for (int i = 0; i < 5; ++i)
        pool.GetItem();
    // Three copies were made at the start and the returned one is idle again, so five takes use
    // those three and add two.
    EXPECT_EQ(pool.CreatedCount(), 5u);
}

TEST_F(PoolTest, TheFirstUnitAfterTheClearCarriesThePanelAndLaterOnesStayHidden) {
    Pool& pool = MakePool(4);
    G::nowStep = STEP::GAME;
    // The flag has to be down before the clear, or the panel would count as already placed.
    G::clearPortBuildFlg = false;
    GameObject* before = pool.GetItem();
    EXPECT_FALSE(before->GetComponent<Platform>()->clearPanel);
    G::nowStep = STEP::GAMECLEAR;
    GameObject* panel = pool.GetItem();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(panel->GetComponent<Platform>()->clearPanel);
    EXPECT_TRUE(G::clearPortBuildFlg);
    GameObject* after = pool.GetItem();
    ASSERT_NE(after, nullptr);
    // The caller still gets a valid object after the panel, only an inactive one, so it needs no
    // null check for this case.
    EXPECT_FALSE(after->activeSelf());
    EXPECT_FALSE(after->GetComponent<Platform>()->clearPanel);
}

TEST_F(PoolTest, AMissingTemplateGivesNothingAndNoCrash) {
    Engine& e = Engine::Get();
    e.BeginBuild();
    auto& p = e.CreateObject("PlatformPool").AddComponent<Pool>();
    p.itemPrefab = "NoSuchUnit";
    e.EndBuild();
    EXPECT_EQ(p.GetItem(), nullptr);
    p.ReturnItem(nullptr);
}

}  // namespace
}  // namespace lanehop
