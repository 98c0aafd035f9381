/*
 * Checks which pool each placing method of the manager draws from. SetUp builds one small pool for
 * each template and fills the manager's four lists in a fixed order, so the name of a placed
 * object tells which list and index were used. The same methods are then called with indexes
 * outside the lists and through the operation interface, where positions arrive as plain numbers.
 */
#include "battle/PoolManerger.h"

#include "BattleFixture.h"

namespace lanehop {
namespace {

class Mark final : public PoolableObject {
    LANEHOP_COMPONENT(Mark)
public:
    void Init() override {}
};

class PoolManergerTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        Engine& e = Engine::Get();
        auto& go = e.CreateObject("PoolManerger");
        pm = &go.AddComponent<PoolManerger>();
        // Registers a template, makes a pool for it below the manager and appends that pool to the
        // list. The order of the calls decides the index, so HitEff1 is entry 1 of hitEff.
        auto add = [&](std::vector<Ref<GenericPool>>& list, const std::string& templ) {
            e.RegisterTemplate(templ, [](GameObject& root) { root.AddComponent<Mark>(); });
            auto& p = e.CreateObject("Pool_" + templ, &go.transform()).AddComponent<GenericPool>();
            p.PooledObject = templ;
            list.push_back(Ref<GenericPool>(p));
        };
        for (const char* t : {"HitEff0", "HitEff1"})
            add(pm->hitEff, t);
        for (const char* t : {"HPBar0", "HPBar1"})
            add(pm->hpBar, t);
        for (const char* t : {"DamageText0", "DamageText1"})
            add(pm->damageText, t);
        for (const char* t : {"Shot0", "Shot1", "Shot2"})
            add(pm->ShotObj, t);
    }
    PoolManerger* pm = nullptr;
};

TEST_F(PoolManergerTest, EachKindComesFromItsPool) {
    const Vector3 p(1, 2, 3);
    const Quaternion q = QuaternionIdentity();
    struct Case {
        GameObject* placed;
        const char* templ;
    };
    // Only InstangeObj0 and ShotObjBuild choose the pool by their number. The 4 given to
    // InstangeObj1 is no index, as damageText has just two entries and the object still comes from
    // the first. The other methods each use a fixed entry. All eight objects are placed before the
    // loop begins.
    for (auto [placed, templ] : {Case{pm->InstangeObj0(p, 1), "HitEff1"},
                                 {&pm->InstangeObj1(p, 4)->gameObject(), "DamageText0"},
                                 {pm->InstangeObj2(p, q), "HitEff0"},
                                 {pm->InstangeObj3(p, q), "HPBar0"},
                                 {pm->InstangeObj4(p, q), "HPBar1"},
                                 {&pm->InstangeObj5(p)->gameObject(), "DamageText1"},
                                 {pm->InstangeObj6(p, q), "HitEff0"},
                                 {&pm->ShotObjBuild(p, 2)->gameObject(), "Shot2"}}) {
        ASSERT_NE(placed, nullptr) << templ;
        EXPECT_EQ(placed->name, templ);
        EXPECT_EQ(placed->transform().position(), p) << templ;
    }
}

TEST_F(PoolManergerTest, AKindOutsideTheListPlacesNothing) {
    EXPECT_EQ(pm->InstangeObj0(Vector3(0, 0, 0), 2), nullptr);
    EXPECT_EQ(pm->InstangeObj0(Vector3(0, 0, 0), -1), nullptr);
    EXPECT_EQ(pm->ShotObjBuild(Vector3(0, 0, 0), 3), nullptr);
    // Methods with a fixed entry have to check the list too: InstangeObj4 uses entry 1, which is
    // gone once the list is empty.
    pm->hpBar.clear();
    EXPECT_EQ(pm->InstangeObj4(Vector3(0, 0, 0), QuaternionIdentity()), nullptr);
}

TEST_F(PoolManergerTest, ByNameThePositionComesAsNumbers) {
    Json result;
    std::string error;
    // The first three numbers are x, y and z, and the fourth is the kind. The result is the name
    // of the placed object.
    ASSERT_TRUE(pm->CallOperation("InstangeObj0", Json::array({0.5, 1, 2, 1}), result, error)) << error;
    EXPECT_EQ(result, "HitEff1");
    ASSERT_TRUE(pm->CallOperation("InstangeObj2", Json::array({0, 0, 0}), result, error)) << error;
    EXPECT_EQ(result, "HitEff0");
    // A kind outside the list is a valid call that places nothing, so it succeeds with a null
    // result. An incomplete position, as in the last call, makes the call itself fail.
    ASSERT_TRUE(pm->CallOperation("InstangeObj0", Json::array({0, 0, 0, 7}), result, error)) << error;
    EXPECT_TRUE(result.is_null());
    EXPECT_FALSE(pm->CallOperation("InstangeObj0", Json::array({0, 0}), result, error));
}

}  // namespace
}  // namespace lanehop
