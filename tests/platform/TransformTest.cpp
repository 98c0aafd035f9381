// World values of a transform hierarchy: the one-walk pose the physics reads agrees to the bit with the
// separate world position, rotation and scale.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/SceneRendering.h"

namespace lanehop {
namespace {

class TransformTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    // The engine is shared by the tests in this process, so the trees built here are cleared
    // afterwards as well as before.
    void TearDown() override { Engine::Reset(); }
};

// One level of a parent chain, with its angles in degrees. The member order is what lets the
// chains below be written as nested braces.
struct Level {
    Vector3 position, euler, scale;
};

// The world values worked out afresh from the local ones, the way a transform that keeps nothing
// works them out: the parents' TransformPoint of the local position, the parent's rotation and scale
// times the local ones.
Vector3 FreshPoint(const Transform* t, Vector3 p) {
    // Each level scales, then turns, then moves the point, from t itself up to the root. A point
    // (1, 0, 0) under an unturned level at (0, 5, 0) with scale 2 becomes (2, 5, 0). The results
    // are compared bit by bit, so regrouping these operations would change the rounding and fail
    // the tests.
    for (; t; t = t->parent())
        p = t->localRotation * (t->localScale * p) + t->localPosition;
    return p;
}
Vector3 FreshPosition(const Transform& t) {
    // The walk starts at the parent because a transform's own rotation and scale do not move its
    // own origin. A root gives back localPosition untouched: sending a zero point through
    // FreshPoint instead would add to it, and -0.0 + 0.0 is 0.0, which loses the sign.
    return t.parent() ? FreshPoint(t.parent(), t.localPosition) : t.localPosition;
}
Quaternion FreshRotation(const Transform& t) {
    // The product is built from the root down, (root * mid) * leaf. Grouped the other way it would
    // be the same turn in exact arithmetic, but could differ in the last bits.
    return t.parent() ? FreshRotation(*t.parent()) * t.localRotation : t.localRotation;
}
Vector3 FreshScale(const Transform& t) {
    // Multiplied axis by axis with the rotations left out, so a turned level does not swap or mix
    // the scales of the levels above it.
    return t.parent() ? FreshScale(*t.parent()) * t.localScale : t.localScale;
}

// World to local the way a transform that keeps nothing does it: the parent's inverse first, then
// this level's own offset, rotation and scale undone.
Vector3 FreshInverse(const Transform* t, const Vector3& world) {
    if (!t) return world;
    // The recursion reaches the root before anything is undone, so the levels are peeled off from
    // the outside in, each in the reverse of FreshPoint's order: offset, rotation, scale.
    Vector3 p = glm::inverse(t->localRotation) * (FreshInverse(t->parent(), world) - t->localPosition);
    const Vector3& s = t->localScale;
    // An axis scaled to zero has no inverse and gives 0 instead of a division by zero: with scale
    // (2, 1, 0), (4, 3, 5) becomes (2, 3, 0).
    return Vector3(s.x != 0 ? p.x / s.x : 0, s.y != 0 ? p.y / s.y : 0, s.z != 0 ? p.z / s.z : 0);
}

// World values are kept between reads. After any change up the parents (or of the parents
// themselves) every transform below must give what the fresh arithmetic gives, to the bit, on the
// very next read, and its pose stamp must have moved; with nothing changed the stamp stands.
TEST_F(TransformTest, KeptWorldValuesFollowEveryChangeUpTheParents) {
    Engine& e = Engine::Get();
    e.RegisterTemplate("post", [](GameObject& root) {
        Transform& top = Engine::Get().CreateObject("top", &root.transform()).transform();
        top.SetLocalPosition(Vector3(0, 2, 0.5f));
        top.SetLocalEulerAngles(Vector3(0, 0, 12));
    });
    // The last case counts on this: it destroys the instance and asserts that the next Instantiate
    // returns the same object.
    e.ReuseInstances("post", 2);
    // The chain is root, mid, leaf, tip, so a change in root or mid has to travel down two or
    // three levels. The object called other is a separate tree, there to show that changes outside
    // the chain leave it alone, and holder carries the instance until it is destroyed.
    Transform& root = e.CreateObject("root").transform();
    Transform& mid = e.CreateObject("mid", &root).transform();
    Transform& leaf = e.CreateObject("leaf", &mid).transform();
    Transform& tip = e.CreateObject("tip", &leaf).transform();
    Transform& other = e.CreateObject("other").transform();
    Transform& holder = e.CreateObject("holder").transform();
    root.SetLocalPosition(Vector3(1, 2, 3));
    root.SetLocalEulerAngles(Vector3(0, 30, 0));
    mid.SetLocalPosition(Vector3(0.3f, -1, 2));
    mid.SetLocalEulerAngles(Vector3(-45, 5, 80));
    mid.SetLocalScale(Vector3(1.3f, 0.7f, 2));
    leaf.SetLocalPosition(Vector3(0.25f, 0.5f, -1.5f));
    leaf.SetLocalEulerAngles(Vector3(10, 20, 30));
    tip.SetLocalPosition(Vector3(0, 0, 0.75f));
    other.SetLocalPosition(Vector3(-5, 1, 0.1f));
    other.SetLocalEulerAngles(Vector3(33, -66, 99));
    other.SetLocalScale(Vector3(0.9f, 1.1f, 3));
    holder.SetLocalPosition(Vector3(4, 0, 4));
    GameObject* post = e.Instantiate("post", Vector3(2, 0, 2), QuaternionEuler(0, 40, 0));
    ASSERT_NE(post, nullptr);
    post->transform().SetParent(&holder, false);

    struct Case {
        const char* change;
        std::function<void()> apply;
        // What the change does to the leaf's world position and rotation. Stays also demands that
        // the stamps stand still, and Moves that they change.
        enum { Stays, Moves, Kept } leaf;  // Kept: the same world pose up to rounding
    };
    // The cases run in order on one tree, and each starts from what the earlier ones left. The
    // instance's part can move the leaf only because the case before hung the leaf under it, so
    // reordering or removing an entry can break the expectations of those after it.
    const std::vector<Case> cases = {
        {"nothing", [] {}, Case::Stays},
        {"grandparent moves", [&] { root.SetLocalPosition(Vector3(1, 2, 3.5f)); }, Case::Moves},
        {"grandparent turns", [&] { root.SetLocalEulerAngles(Vector3(0, 15, 0)); }, Case::Moves},
        {"grandparent scales", [&] { root.SetLocalScale(Vector3(2, 1, 1)); }, Case::Moves},
        {"parent moves", [&] { mid.SetPosition(Vector3(7, -2, 1)); }, Case::Moves},
        {"parent turns", [&] { mid.SetRotation(QuaternionEuler(5, 0, -20)); }, Case::Moves},
        {"parent scales", [&] { mid.SetLocalScale(Vector3(0.5f, 0.5f, 4)); }, Case::Moves},
        {"parent translated", [&] { mid.Translate(Vector3(0.1f, 0, 0)); }, Case::Moves},
        {"parent rotated", [&] { mid.Rotate(Vector3(0, 7, 0)); }, Case::Moves},
        {"leaf itself moves", [&] { leaf.SetLocalPosition(Vector3(0.25f, 0.5f, -1)); }, Case::Moves},
        {"a sibling tree moves", [&] { other.SetLocalPosition(Vector3(-5, 2, 0.1f)); }, Case::Stays},
        {"re-parented, world pose kept", [&] { leaf.SetParent(&other, true); }, Case::Kept},
        {"re-parented, local values kept", [&] { leaf.SetParent(&mid, false); }, Case::Moves},
        {"new parent moves", [&] { mid.SetLocalPosition(Vector3(0, 0, 1)); }, Case::Moves},
        {"no parent", [&] { leaf.SetParent(nullptr, false); }, Case::Moves},
        {"under an instance", [&] { leaf.SetParent(post->transform().Find("top"), false); }, Case::Moves},
        {"the instance's part moves",
         [&] { post->transform().Find("top")->SetLocalPosition(Vector3(0, 3, 0.5f)); }, Case::Moves},
        {"the instance's holder destroyed, the instance handed out again free",
         [&] {
             GameObject* was = post;
             Transform& top = *post->transform().Find("top");
             // The new scale is read at once so that a world scale of 3 is kept. If reuse put back
             // only the local scale and left the kept one standing, the comparison at the end of
             // this case would show it.
             top.SetLocalScale(Vector3(3, 3, 3));  // reuse must put this back
             (void)top.lossyScale();
             // A child goes with its parent, so the leaf and the tip below it have to leave the
             // instance before the holder is destroyed; the loop still reads both afterwards.
             leaf.SetParent(nullptr, true);  // out of the instance before it goes
             e.Destroy(holder.gameObject());
             // A frame runs between the destroy and the next Instantiate, so that the objects can
             // be back for reuse by then.
             e.Frame(0.02);
             post = e.Instantiate("post", Vector3(-1, 0, 6), QuaternionEuler(0, -70, 0));
             // The reference top was taken before the destroy and is used again below, which holds
             // only if the same objects came back. ASSERT leaves just this lambda; the loop below
             // tests HasFatalFailure to end the whole test.
             ASSERT_EQ(post, was) << "the same objects, so the same transforms by address";
             leaf.SetParent(&top, false);
             EXPECT_TRUE(SameBits(top.lossyScale(), FreshScale(top)))
                 << "the part's scale as its recipe gives it";
         },
         Case::Moves},
    };
    // Reads position, rotation and scale one by one and then all together through WorldPose, so
    // both routes are held to the same fresh values. The local point differs on each axis and is
    // zero on none, so an error in any axis of the rotation or scale can show in the result.
    auto check = [](const Transform& t, const std::string& what) {
        EXPECT_TRUE(SameBits(t.position(), FreshPosition(t))) << what << ": position";
        EXPECT_TRUE(SameBits(t.rotation(), FreshRotation(t))) << what << ": rotation";
        EXPECT_TRUE(SameBits(t.lossyScale(), FreshScale(t))) << what << ": scale";
        Vector3 point, scale;
        Quaternion rotation;
        const Vector3 local(0.25f, -0.5f, 1.5f);
        t.WorldPose(local, point, rotation, scale);
        EXPECT_TRUE(SameBits(point, FreshPoint(&t, local))) << what << ": world pose point";
        EXPECT_TRUE(SameBits(rotation, FreshRotation(t))) << what << ": world pose rotation";
        EXPECT_TRUE(SameBits(scale, FreshScale(t))) << what << ": world pose scale";
    };
    for (const Case& c : cases) {
        // Read everything first, so that what is kept is stale after the change unless it is marked.
        for (const Transform* t : {&root, &mid, &leaf, &tip, &other})
            check(*t, std::string(c.change) + ", before, " + t->gameObject().name);
        // Copies, not references, because the old values are needed after the change. The stamps
        // are taken once everything is up to date, so a later difference comes from the change
        // itself.
        const Vector3 position = leaf.position();
        const Quaternion rotation = leaf.rotation();
        const std::uint64_t leafStamp = leaf.poseStamp(), tipStamp = tip.poseStamp();
        c.apply();
        if (HasFatalFailure()) return;
        check(leaf, std::string(c.change) + ", leaf");
        check(tip, std::string(c.change) + ", tip under the leaf");
        // Judged by the fresh arithmetic and not by the kept values, which are what is being
        // tested. Scale is left out, but scaling a parent still counts as a move here, since it
        // shifts the leaf's offset from that parent.
        const bool moved =
            !SameBits(position, FreshPosition(leaf)) || !SameBits(rotation, FreshRotation(leaf));
        if (c.leaf == Case::Kept) {
            // Keeping the world pose means working out new local values through an inverse, and
            // going back up rounds again, so only closeness can be asked for. If the bits did
            // change, the stamps must have changed too.
            EXPECT_LT(glm::length(position - FreshPosition(leaf)), 1e-4f) << c.change;
        } else {
            // Guards the table itself: a change that was meant to move the leaf but left it in
            // place would pass the other checks without testing anything.
            EXPECT_EQ(moved, c.leaf == Case::Moves) << c.change << ": the table expects otherwise";
        }
        if (moved) {
            EXPECT_NE(leaf.poseStamp(), leafStamp) << c.change << ": leaf's stamp";
            // The tip's local values are untouched, but its world pose hangs on the leaf's, so the
            // mark has to reach it as well.
            EXPECT_NE(tip.poseStamp(), tipStamp) << c.change << ": tip's stamp";
        }
        if (c.leaf == Case::Stays) {
            // Marking goes down from what changed only: a stamp that moves for nothing spares no work.
            EXPECT_EQ(leaf.poseStamp(), leafStamp) << c.change << ": leaf's stamp";
            EXPECT_EQ(tip.poseStamp(), tipStamp) << c.change << ": tip's stamp";
        }
    }
}

TEST_F(TransformTest, WorldPoseIsTheWorldPointRotationAndScale) {
    // Each chain lists its root first. They go from one plain offset, where the local point ends
    // at (1.25, 1.5, 4.5), to four levels with uneven scales and a mirrored axis, where the order
    // of operations and their rounding matter most.
    const std::vector<std::vector<Level>> chains = {
        {{{1, 2, 3}, {0, 0, 0}, {1, 1, 1}}},
        {{{0, 5, 0}, {0, 90, 0}, {2, 2, 2}}, {{1, 0, 0}, {30, 0, 0}, {1, 0.5f, 1}}},
        {{{-3, 0.1f, 7}, {10, 20, 30}, {1.3f, 0.7f, 2}},
         {{0.3f, -1, 2}, {-45, 5, 80}, {0.9f, 1.1f, 1}},
         {{4, 4, -4}, {0, 180, 0}, {-1, 1, 1}},
         {{0.01f, 0.02f, 0.03f}, {33, -66, 99}, {3, 3, 0.25f}}},
    };
    const Vector3 local(0.25f, -0.5f, 1.5f);
    for (std::size_t i = 0; i < chains.size(); ++i) {
        Transform* parent = nullptr;
        Transform* leaf = nullptr;
        for (const Level& l : chains[i]) {
            GameObject& go = Engine::Get().CreateObject("level", parent);
            go.transform().SetLocalPosition(l.position);
            go.transform().SetLocalEulerAngles(l.euler);
            go.transform().SetLocalScale(l.scale);
            // The new object becomes the parent of the next level, so after the loop leaf is the
            // deepest one. The null parent at the start makes the first level a root.
            parent = leaf = &go.transform();
        }
        Vector3 point, scale;
        Quaternion rotation;
        leaf->WorldPose(local, point, rotation, scale);
        // Exact: the physics must see what any other reader of the transform sees.
        EXPECT_EQ(point, leaf->TransformPoint(local)) << "chain " << i;
        EXPECT_EQ(rotation, leaf->rotation()) << "chain " << i;
        EXPECT_EQ(scale, leaf->lossyScale()) << "chain " << i;
    }
}

// Kept world values (and the camera's projection, which keeps one) are used while nothing up the
// parents has changed; any change up there, a new parent, a parent built afresh or an instance handed out
// again must show at once, exactly as the plain arithmetic gives it.
TEST_F(TransformTest, KeptPosesFollowEveryChangeUpTheParents) {
    constexpr float kAspect = 0.5625f;
    Engine& e = Engine::Get();
    // The camera will hang under the arm, one level below the instance's root, so placing the
    // instance anew has to reach it through a parent that did not itself change.
    e.RegisterTemplate("stand", [](GameObject& root) {
        Engine::Get().CreateObject("arm", &root.transform()).transform().SetLocalPosition(Vector3(0, 1, 0));
    });
    e.ReuseInstances("stand", 2);
    GameObject& root = e.CreateObject("root");
    GameObject& boom = e.CreateObject("boom", &root.transform());
    GameObject& other = e.CreateObject("other");
    GameObject& camObj = e.CreateObject("camera", &boom.transform());
    Camera& cam = camObj.AddComponent<Camera>();
    root.transform().SetLocalPosition(Vector3(1, 2, 3));
    boom.transform().SetLocalPosition(Vector3(0, 4, -6));
    boom.transform().SetLocalEulerAngles(Vector3(20, 0, 0));
    other.transform().SetLocalPosition(Vector3(-5, 1, 0));
    other.transform().SetLocalEulerAngles(Vector3(0, 30, 0));
    GameObject* stand = nullptr;
    // World points at different depths and to both sides. The same three are projected before and
    // after each change, so a projection kept from before would be found out.
    const std::vector<Vector3> points = {{0, 0, 20}, {3, -1, 12}, {-2, 5, 40}};

    // Takes the camera out of its old parent, places an instance and hangs the camera under its
    // arm with its local values as they are. The captured stand is replaced, so later cases work
    // on the newest instance.
    auto underStand = [&](const Vector3& at) {
        camObj.transform().SetParent(nullptr, false);
        stand = Instantiate("stand", at, QuaternionEuler(0, 10, 0));
        ASSERT_NE(stand, nullptr);
        camObj.transform().SetParent(stand->transform().Find("arm"), false);
    };
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    // One tree goes through all of these in order, so a case builds on those before it. The one
    // that hands the instance out again needs the camera to be under an instance already, and the
    // arm case needs that new instance.
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"root moves", [&] { root.transform().SetLocalPosition(Vector3(1, 2, 3.5f)); }},
        {"root turns", [&] { root.transform().SetLocalEulerAngles(Vector3(0, 15, 0)); }},
        {"root scales", [&] { root.transform().SetLocalScale(Vector3(2, 1, 1)); }},
        {"boom moves along x only",
         [&] { boom.transform().SetLocalPosition(boom.transform().localPosition + Vector3(0.25f, 0, 0)); }},
        {"boom turns", [&] { boom.transform().SetLocalEulerAngles(Vector3(25, 5, 0)); }},
        {"boom scales", [&] { boom.transform().SetLocalScale(Vector3(1, 0.5f, 1)); }},
        {"camera moves", [&] { camObj.transform().SetLocalPosition(Vector3(0, 0, 0.5f)); }},
        {"camera rolls", [&] { camObj.transform().SetLocalEulerAngles(Vector3(0, 0, 10)); }},
        {"re-parented, world pose kept", [&] { camObj.transform().SetParent(&other.transform(), true); }},
        {"re-parented, local values kept", [&] { camObj.transform().SetParent(&boom.transform(), false); }},
        {"no parent", [&] { camObj.transform().SetParent(nullptr, false); }},
        {"under an instance", [&] { underStand(Vector3(2, 2, 2)); }},
        {"that instance handed out again elsewhere",
         [&] {
             GameObject* was = stand;
             // The camera must be outside before the instance is destroyed, or it would go with
             // it.
             camObj.transform().SetParent(nullptr, false);
             Destroy(*stand);
             e.Frame(0.02);
             // Just the height differs from the first placing, 3 in place of 2, and the parents
             // have the same addresses. A kept pose that was checked by parent address alone would
             // still look valid here.
             underStand(Vector3(2, 3, 2));
             EXPECT_EQ(stand, was) << "the same objects, so the same parents by address";
         }},
        {"the instance's arm moves",
         [&] {
             Transform& arm = *stand->transform().Find("arm");
             // x and z are written back as they were, so height alone changes, from 1 to 1.5.
             arm.SetLocalPosition(Vector3(arm.localPosition.x, 1.5f, arm.localPosition.z));
         }},
        {"lens widened", [&] { cam.fieldOfView = 70; }},
    };
    for (const Case& c : cases) {
        const Transform& t = camObj.transform();
        for (const Vector3& p : points)
            cam.WorldToViewportPoint(p, kAspect);  // the projection kept from before the change
        // The results are dropped on purpose; the reads bring the kept pose up to date so that the
        // change has something to make stale.
        t.position();
        t.rotation();
        c.apply();
        EXPECT_TRUE(SameBits(t.position(), FreshPosition(t))) << c.change;
        EXPECT_TRUE(SameBits(t.rotation(), FreshRotation(t))) << c.change;
        // The first read after a change has to work the value out and this one may return the kept
        // result, so asking twice covers both.
        EXPECT_TRUE(SameBits(t.position(), FreshPosition(t))) << c.change << ", asked again";
        EXPECT_TRUE(SameBits(t.rotation(), FreshRotation(t))) << c.change << ", asked again";
        const Matrix4 clipFrom = cam.projectionMatrix(kAspect) * cam.viewMatrix();
        for (const Vector3& p : points) {
            const Vector4 clip = clipFrom * Vector4(p, 1);
            const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
            // Division by w gives -1 to 1 across the view, and half of that plus 0.5 gives 0 to 1,
            // so the centre is 0.5. The third value is not clip depth but the distance along the
            // camera's own z axis in world units, with scale left out: from an unturned camera at
            // the origin, (0, 0, 20) gives 20.
            const Vector3 fresh(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f,
                                (glm::inverse(FreshRotation(t)) * (p - FreshPosition(t))).z);
            EXPECT_EQ(cam.WorldToViewportPoint(p, kAspect), fresh)
                << c.change << ", point " << p.x << "," << p.y << "," << p.z;
        }
    }
}

// Levels at the origin, unturned and unscaled (the containers a scene hangs its objects under) are
// passed without the arithmetic; what comes out must still be what the arithmetic gives, negative
// zeros, infinities and NaNs included, however the levels around them change.
TEST_F(TransformTest, PlainLevelsGiveWhatTheArithmeticGives) {
    Engine& e = Engine::Get();
    // The top, the group and the pool start out plain, so the object and its part begin with three
    // levels above them that can be passed over. The turned object stays outside until the pool is
    // hung under it.
    Transform& top = e.CreateObject("top").transform();
    Transform& group = e.CreateObject("group", &top).transform();
    Transform& pool = e.CreateObject("pool", &group).transform();
    Transform& object = e.CreateObject("object", &pool).transform();
    Transform& part = e.CreateObject("part", &object).transform();
    Transform& turned = e.CreateObject("turned").transform();
    turned.SetLocalPosition(Vector3(2, -1, 0.5f));
    turned.SetLocalEulerAngles(Vector3(0, 35, 10));
    object.SetLocalPosition(Vector3(1.5f, 0.25f, -3));
    part.SetLocalPosition(Vector3(0, 0.5f, 0));
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Passing over a level is not the same as doing nothing to the point: adding a position of 0
    // turns -0.0 into 0.0, and an unturned rotation multiplies by 0, which makes NaN out of an
    // infinity and can spread it to other axes. These points bring out such differences.
    const std::vector<Vector3> points = {
        {1, 2, 3},      {-0.0f, 2, -3},      {0, -0.0f, 0}, {-0.0f, -0.0f, -0.0f}, {-0.0f, 1, 1},
        {1, -0.0f, -1}, {1e30f, -1e-30f, 5}, {inf, 1, 2},   {nan, 0, 0},           {0.1f, -inf, -0.0f},
    };
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    // Most changes come in pairs, one that makes a level no longer plain and one that makes it
    // plain again, so a level must be judged anew each time. A position of -0.0 equals 0 under ==,
    // yet -0.0 + -0.0 stays -0.0 while -0.0 + 0.0 gives 0.0, so such a level is not
    // interchangeable with one at the origin.
    const std::vector<Case> cases = {
        {"all plain above the object", [] {}},
        {"the top moved", [&] { top.SetLocalPosition(Vector3(0, 0, 4)); }},
        {"the top back at the origin", [&] { top.SetLocalPosition(Vector3(0)); }},
        {"the group turned", [&] { group.SetLocalEulerAngles(Vector3(0, 90, 0)); }},
        {"the group unturned", [&] { group.SetLocalRotation(QuaternionIdentity()); }},
        {"the pool scaled", [&] { pool.SetLocalScale(Vector3(2, 1, 1)); }},
        {"the pool unscaled", [&] { pool.SetLocalScale(Vector3(1)); }},
        {"the pool at a negative zero", [&] { pool.SetLocalPosition(Vector3(-0.0f, 0, 0)); }},
        {"the pool at the origin again", [&] { pool.SetLocalPosition(Vector3(0)); }},
        {"the object plain itself", [&] { object.SetLocalPosition(Vector3(0)); }},
        {"the object moved again", [&] { object.SetLocalPosition(Vector3(-0.5f, 0, 7)); }},
        {"the pool under a turned parent", [&] { pool.SetParent(&turned, false); }},
        {"the pool back under the group", [&] { pool.SetParent(&group, false); }},
        {"the object straight under the top, world pose kept", [&] { object.SetParent(&top, true); }},
        {"the object without a parent", [&] { object.SetParent(nullptr, false); }},
        {"the object at a negative zero, no parent",
         [&] { object.SetLocalPosition(Vector3(-0.0f, 1, -0.0f)); }},
    };
    auto check = [&](const std::string& what) {
        // The pool has only levels above it that start plain, while the object and the part add
        // real offsets below, so both a walk made of plain levels and a mixed one are asked for.
        for (const Transform* t : {&pool, &object, &part}) {
            const std::string at = what + ", " + t->gameObject().name;
            // Compared by bits because == would accept 0.0 for -0.0 and would refuse a NaN that
            // matches.
            EXPECT_TRUE(SameBits(t->position(), FreshPosition(*t))) << at << ": position";
            for (const Vector3& p : points) {
                // The index comes from the element's address, so the loop has to go by reference
                // over this very vector.
                const std::string with = at + ", point " + std::to_string(&p - points.data());
                EXPECT_TRUE(SameBits(t->TransformPoint(p), FreshPoint(t, p))) << with << ": to world";
                EXPECT_TRUE(SameBits(t->InverseTransformPoint(p), FreshInverse(t, p)))
                    << with << ": to local";
            }
        }
    };
    for (const Case& c : cases) {
        c.apply();
        // Asked while the world values are out of date, then again once they are kept.
        check(std::string(c.change) + ", out of date");
        check(std::string(c.change) + ", kept");
        // Put somewhere in world terms: the local position is the parent's inverse of it.
        for (const Vector3& p : {Vector3(3, -0.0f, 1), Vector3(-0.0f, 4, 2), Vector3(0.5f, 0, 0)}) {
            // A chain of plain parents must still give the signs of zero that the full inverse
            // gives, hence the -0.0 in two of these points.
            part.SetPosition(p);
            EXPECT_TRUE(SameBits(part.localPosition, FreshInverse(part.parent(), p)))
                << c.change << ": placed";
        }
        // Puts the part back where it was, so the next case does not start from the last placed
        // point.
        part.SetLocalPosition(Vector3(0, 0.5f, 0));
    }
}

// Under parents that stand plain (at the origin, unturned, unscaled) a moved or placed transform's world
// position and a turned or scaled one's rotation and scale come straight from its local values; they
// must still be what the arithmetic gives, negative zeros, infinities and NaNs included, for it and
// for the levels below it, and its pose stamp must move.
TEST_F(TransformTest, ChangesUnderPlainParentsGiveWhatTheArithmeticGives) {
    Engine& e = Engine::Get();
    Transform& stage = e.CreateObject("stage").transform();
    Transform& pool = e.CreateObject("pool", &stage).transform();
    Transform& object = e.CreateObject("object", &pool).transform();
    Transform& part = e.CreateObject("part", &object).transform();
    Transform& tip = e.CreateObject("tip", &part).transform();
    // The offsets and the turn of the part make the levels below depend on the object's rotation
    // and scale as well as its position, so a shortcut taken for the object still has to reach
    // them.
    part.SetLocalPosition(Vector3(0, 0.5f, 1));
    part.SetLocalEulerAngles(Vector3(0, 30, 0));
    tip.SetLocalPosition(Vector3(0.25f, 0, 0));
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    // These helpers return the change to be run later. The value is copied into the inner lambda
    // because the argument is a temporary that is gone by the time the case runs; the object
    // outlives the cases and is held by reference.
    auto place = [&](const Vector3& p) { return [&object, p] { object.SetLocalPosition(p); }; };
    auto turn = [&](const Quaternion& q) { return [&object, q] { object.SetLocalRotation(q); }; };
    auto scale = [&](const Vector3& s) { return [&object, s] { object.SetLocalScale(s); }; };
    // Put somewhere in world terms: the local position must be the parent's inverse of the point.
    auto put = [&](const Vector3& p) {
        return [&object, p] {
            object.SetPosition(p);
            EXPECT_TRUE(SameBits(object.localPosition, FreshInverse(object.parent(), p))) << "placed";
        };
    };
    // Later entries start from the state earlier ones leave, which is why values are put back
    // before a new kind of change. The tiny numbers lie below the smallest normal float, about
    // 1.2e-38, so they are lost if anything rounds them to zero. Quaternion takes w first, so the
    // turn with a negative zero w has x = -1.
    const std::vector<Case> cases = {
        {"moved", place({1.5f, 0.25f, -3})},
        {"moved to negative zeros", place({-0.0f, 2, -0.0f})},
        {"moved to the origin, plain again", place({0, 0, 0})},
        {"moved off the origin once more", place({0.5f, 0, 7})},
        {"moved to an infinity", place({inf, 1, 2})},
        {"moved to a NaN", place({nan, 0, 0})},
        {"moved back", place({2, -1, 0.5f})},
        {"placed", put({1.5f, 0.25f, -3})},
        {"placed at negative zeros", put({-0.0f, 2, -0.0f})},
        {"placed at the origin, plain again", put({0, 0, 0})},
        {"placed off the origin once more", put({0.5f, 0, 7})},
        {"moved to the origin", place({0, 0, 0})},
        {"placed off the origin from there", put({-1, 0.5f, 2})},
        {"placed at a tiny number", put({1e-40f, -1e-45f, 0})},
        {"placed at an infinity", put({inf, 1, 2})},
        {"placed at a NaN", put({nan, 0, 0})},
        {"placed back", put({2, -1, 0.5f})},
        {"placed while its own values are out of date",
         [&] {
             // The turn leaves the object's own world values out of date when it is placed.
             // Placing depends on the parents only, so it must neither use the old values nor let
             // them pass as current afterwards. The last step unturns the object for the cases
             // that follow.
             object.SetLocalEulerAngles(Vector3(0, 15, 0));
             object.SetPosition(Vector3(1, 2, 3));
             object.SetLocalRotation(QuaternionIdentity());
         }},
        {"turned", turn(QuaternionEuler(10, 20, 30))},
        {"turned with a negative zero w", turn(Quaternion(-0.0f, -1, 0, 0))},
        {"turned with a negative zero x", turn(Quaternion(1, -0.0f, 0.5f, 0))},
        {"turned with negative zeros only", turn(Quaternion(-0.0f, -0.0f, -0.0f, -0.0f))},
        {"turned to a NaN", turn(Quaternion(nan, 0, 0, 1))},
        {"turned back to none", turn(QuaternionIdentity())},
        {"scaled", scale({2, 0.5f, 3})},
        {"scaled by negative zero", scale({-0.0f, 1, 1})},
        {"scaled to an infinity and a NaN", scale({inf, nan, 1})},
        // Multiplying turns a signalling NaN into a quiet one: not the same bits.
        {"scaled to a signalling NaN", scale({std::numeric_limits<float>::signaling_NaN(), 1, 1})},
        {"scaled back to one", scale({1, 1, 1})},
        // Plain again as far as its position goes, but not as a whole.
        {"turned, then moved to the origin",
         [&] {
             object.SetLocalEulerAngles(Vector3(0, 45, 0));
             (void)tip.position();
             // The position is at the origin again but the object is still turned by 45 degrees.
             // Were it taken as plain now, the part and the tip would lose that turn. Reading the
             // tip first brings every level up to date, so the move starts from kept values.
             object.SetLocalPosition(Vector3(0));
         }},
        {"unturned and scaled, then moved to the origin again",
         [&] {
             object.SetLocalRotation(QuaternionIdentity());
             object.SetLocalScale(Vector3(2, 2, 2));
             (void)tip.position();
             // With a scale of 2 left on the object, moving off the origin and back must not make
             // it plain either: the part's offset of (0, 0.5, 1) still has to come out doubled.
             object.SetLocalPosition(Vector3(1, 0, 0));
             (void)tip.position();
             object.SetLocalPosition(Vector3(0));
         }},
        {"unscaled, then moved off and back",
         [&] {
             object.SetLocalScale(Vector3(1));
             (void)tip.position();
             // Now unturned and unscaled, the object stops being plain with this move and becomes
             // plain again with the next. The reads between make each step start from up-to-date
             // values.
             object.SetLocalPosition(Vector3(0, 0, 1));
             (void)tip.position();
             object.SetLocalPosition(Vector3(0));
         }},
        {"moved while the pool, out of date, moved too",
         [&] {
             pool.SetLocalPosition(Vector3(0, 0, 4));
             // The pool has moved but nothing has read it since, so its kept values still show it
             // at the origin. The object's world position has to be (1, 1, 5), not its local (1,
             // 1, 1).
             object.SetLocalPosition(Vector3(1, 1, 1));
         }},
        {"moved under the pool off the origin", place({-1, 0, 2})},
        {"placed under the pool off the origin", put({2, 0, -1})},
        {"moved once the pool is back",
         [&] {
             pool.SetLocalPosition(Vector3(0));
             (void)pool.position();
             object.SetLocalPosition(Vector3(3, 0, -1));
         }},
        {"moved under a turned stage",
         [&] {
             stage.SetLocalEulerAngles(Vector3(0, 90, 0));
             (void)object.position();
             object.SetLocalPosition(Vector3(0, 2, 2));
         }},
        {"placed under a turned stage", put({1, 2, 3})},
        {"moved under a stage unturned again",
         [&] {
             stage.SetLocalRotation(QuaternionIdentity());
             (void)object.position();
             // The stage is plain again, and the read before has brought that up to date, so a
             // level that was once turned must not stay ruled out.
             object.SetLocalPosition(Vector3(0, -2, 2));
         }},
        {"moved without a parent",
         [&] {
             object.SetParent(nullptr, false);
             (void)object.position();
             // Without a parent there is nothing to add, so the -0.0 in x has to come out as -0.0.
             object.SetLocalPosition(Vector3(-0.0f, 1, 1));
         }},
        {"placed without a parent", put({-0.0f, 3, 1})},
    };
    auto check = [](const Transform& t, const std::string& what) {
        EXPECT_TRUE(SameBits(t.position(), FreshPosition(t))) << what << ": position";
        EXPECT_TRUE(SameBits(t.rotation(), FreshRotation(t))) << what << ": rotation";
        EXPECT_TRUE(SameBits(t.lossyScale(), FreshScale(t))) << what << ": scale";
        const Vector3 local(0.25f, -0.5f, 1.5f);
        EXPECT_TRUE(SameBits(t.TransformPoint(local), FreshPoint(&t, local))) << what << ": a point";
    };
    for (const Case& c : cases) {
        // Everything kept and its stamp read before the change, so the change must mark what it moves.
        std::vector<std::uint64_t> stamps;
        for (const Transform* t : {&object, &part, &tip}) {
            check(*t, std::string(c.change) + ", before, " + t->gameObject().name);
            stamps.push_back(t->poseStamp());
        }
        c.apply();
        int i = 0;
        for (const Transform* t : {&object, &part, &tip}) {
            const std::string what = std::string(c.change) + ", " + t->gameObject().name;
            check(*t, what);
            // The stamp has to differ after each of these changes, for the two levels below as
            // well, since a reader that compares stamps would otherwise go on using the old pose.
            EXPECT_NE(t->poseStamp(), stamps[i++]) << what << ": its stamp";
        }
    }
}

}  // namespace
}  // namespace lanehop
