// The engine contract: frame order, lifecycle, scheduled calls, routines, fixed steps, scene loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Time.h"

namespace lanehop {
namespace {

// Shared by the components and hooks below, in call order. The fixture clears it before each test,
// and tests clear it again after building their world so that the Awake and OnEnable entries of
// the setup do not count.
std::vector<std::string> g_log;

// Logs each callback as the tag, a dot and the callback's name. The tag is read at the moment of
// the call, so entries made while AddComponent wakes the component carry the default "r"; only a
// recipe that runs before waking can change the tag in time for Awake.
class Recorder : public Component {
    LANEHOP_COMPONENT(Recorder)
public:
    std::string tag = "r";
    bool destroySelfInUpdate = false;
    bool spawnInUpdate = false;
    int updates = 0;
    std::function<void()> onUpdate;

    void Awake() override { g_log.push_back(tag + ".Awake"); }
    void OnEnable() override { g_log.push_back(tag + ".OnEnable"); }
    void Start() override { g_log.push_back(tag + ".Start"); }
    void FixedUpdate() override { g_log.push_back(tag + ".FixedUpdate"); }
    void Update() override {
        ++updates;
        g_log.push_back(tag + ".Update");
        // Destroy only marks the object, so the rest of this Update still runs on a live
        // component; the teardown entries come at the end of the frame.
        if (destroySelfInUpdate) Destroy(gameObject());
        if (spawnInUpdate) {
            // Cleared first, so one request spawns one object however many frames follow.
            spawnInUpdate = false;
            Instantiate("Spawned", Vector3(0), QuaternionIdentity());
        }
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { g_log.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_log.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_log.push_back(tag + ".OnDestroy"); }
    void Ping() { g_log.push_back(tag + ".Ping"); }
    void PingAfterAVeryLongWait() { g_log.push_back(tag + ".PingAfterAVeryLongWait"); }
    // Suspends once per turn and logs after each resume, so the number of ".routine" entries is
    // the number of times the engine resumed it. It never returns by itself: stopping it, or
    // disabling or destroying its component, is what ends it. The seconds matter only to the two
    // timed kinds.
    Routine Waits(WaitKind kind, float s) {
        for (;;) {
            switch (kind) {
                case WaitKind::Scaled:
                    co_await WaitForSeconds(s);
                    break;
                case WaitKind::Unscaled:
                    co_await WaitForSecondsRealtime(s);
                    break;
                case WaitKind::EndOfFrame:
                    co_await WaitForEndOfFrame();
                    break;
                case WaitKind::FixedUpdate:
                    co_await WaitForFixedUpdate();
                    break;
                default:
                    co_await NextFrame();
                    break;
            }
            g_log.push_back(tag + ".routine");
        }
    }
    // Makes the two methods callable by name, which Invoke and CallOperation in the tests below
    // depend on.
    static void Register(Operations& ops) {
        ops.Add("Ping", &Recorder::Ping);
        ops.Add("PingAfterAVeryLongWait", &Recorder::PingAfterAVeryLongWait);
    }
};

// A component with no callbacks of its own, and one that also has an interface.
class Plain : public Component {
    LANEHOP_COMPONENT(Plain)
public:
    static void Register(Operations&) {}
};
struct Marker {
    virtual ~Marker() = default;
};
// Counts as a Plain through its base and as a Marker through the interface. Marker is not a
// Component, so a look-up by Marker has to cast across to another part of the object.
class Marked final : public Plain, public Marker {
    LANEHOP_COMPONENT(Marked)
public:
    static void Register(Operations&) {}
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        g_log.clear();
    }
    void TearDown() override { Engine::Reset(); }
    // Tests go on using this reference after calling Engine::Reset themselves, so a reset has to
    // leave the engine object in place and only empty its world.
    Engine& e = Engine::Get();
    // Matches whole entries, so "r.Ping" does not count "r.PingAfterAVeryLongWait".
    int Count(const std::string& entry) { return int(std::count(g_log.begin(), g_log.end(), entry)); }
};

TEST_F(EngineTest, OneFrameRunsTheStepsInOrder) {
    auto& go = e.CreateObject("a");
    auto& r = go.AddComponent<Recorder>();
    // A delay of zero does not call at once: the entry has to appear inside the next frame,
    // between Update and LateUpdate.
    r.Invoke("Ping", 0);
    r.StartCoroutine(r.Waits(WaitKind::EndOfFrame, 0));
    g_log.clear();
    e.Frame(0.02);
    // The first frame has no FixedUpdate although it lasts 0.02 s; fixed time is counted only from
    // the end of the frame in which Start ran.
    std::vector<std::string> want = {"r.Start", "r.Update", "r.Ping", "r.LateUpdate", "r.routine"};
    EXPECT_EQ(g_log, want);
    g_log.clear();
    e.Frame(0.02);
    // The second frame's 0.02 s is one fixed step, which comes before Update. Ping is missing
    // because a scheduled call runs once, while the routine waits for the end of the frame again.
    want = {"r.FixedUpdate", "r.Update", "r.LateUpdate", "r.routine"};
    EXPECT_EQ(g_log, want);
}

TEST_F(EngineTest, LifecycleFollowsActiveAndDestroy) {
    auto& parent = e.CreateObject("parent");
    auto& child = e.CreateObject("child", &parent.transform());
    // Switched off before the component is added, so that adding it cannot wake it.
    child.SetActive(false);
    child.AddComponent<Recorder>();
    EXPECT_TRUE(g_log.empty()) << "an inactive object does not wake";
    child.SetActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    g_log.clear();
    parent.SetActive(false);
    // Only the parent was switched off. The child's own flag is still on, which is why switching
    // the parent back on is enough to enable the component again.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.OnDisable"}));
    g_log.clear();
    parent.SetActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.OnEnable"})) << "Awake runs once";
    g_log.clear();
    Destroy(parent);
    // Destroying the parent hides the child from look-ups at once, although both are freed only
    // when the frame ends.
    EXPECT_NE(e.Find("child"), &child);
    e.Frame(0.016);
    // No frame had run before this one, so Start was still owed; a destroyed object gets neither
    // Start nor Update, only its teardown.
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"})) << "destroyed: no more Update";
    EXPECT_EQ(e.ObjectCount(), 0u);
}

TEST_F(EngineTest, DestroyingItselfInUpdateAndSpawningInUpdate) {
    // The recipe runs before the new object wakes, so even its Awake is logged under "s".
    e.RegisterTemplate("Spawned", [](GameObject& go) { go.AddComponent<Recorder>().tag = "s"; });
    auto& a = e.CreateObject("a");
    auto& r = a.AddComponent<Recorder>();
    r.destroySelfInUpdate = true;
    auto& b = e.CreateObject("b");
    auto& spawner = b.AddComponent<Recorder>();
    spawner.tag = "b";
    spawner.spawnInUpdate = true;
    g_log.clear();
    e.Frame(0.016);
    // The spawned object wakes at once but updates from the next frame; "a" goes at the frame's end.
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.Start", "b.Start", "r.Update", "b.Update", "s.Awake",
                                               "s.OnEnable", "b.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
    // The spawned object was held back for one frame; in this one it gets its Start and its first
    // Update together.
    g_log.clear();
    e.Frame(0.016);
    EXPECT_EQ(Count("s.Start"), 1);
    EXPECT_EQ(Count("s.Update"), 1);
    EXPECT_EQ(Count("r.Update"), 0);
}

TEST_F(EngineTest, ComponentsSwitchedDuringAPassKeepTheirPlaceInCreationOrder) {
    auto make = [&](const char* tag) -> Recorder& {
        Recorder& r = e.CreateObject(tag).AddComponent<Recorder>();
        r.tag = tag;
        return r;
    };
    Recorder& x = make("x");
    Recorder& a = make("a");
    Recorder& b = make("b");
    Recorder& c = make("c");
    Recorder& d = make("d");
    e.Frame(0.016);
    // Both are off before the pass starts, one created before a and one after it, so switching
    // them on from a's Update tests both sides of the pass's position.
    x.SetEnabled(false);
    d.gameObject().SetActive(false);
    // While the pass is at a: an earlier one comes back, a later one comes back, one goes, one
    // goes and comes back.
    a.onUpdate = [&] {
        // x's turn is already past, so it must wait for the next frame and then come first again.
        // d's turn is still ahead, so it updates in this same pass.
        x.SetEnabled(true);
        d.gameObject().SetActive(true);
        c.SetEnabled(false);
        // Off and on again before its turn: b has to keep its place and update exactly once,
        // neither lost nor listed twice.
        b.SetEnabled(false);
        b.SetEnabled(true);
    };
    auto updates = [&] {
        std::vector<std::string> u;
        for (const std::string& s : g_log)
            if (s.ends_with(".Update")) u.push_back(s);
        return u;
    };
    g_log.clear();
    e.Frame(0.016);
    EXPECT_EQ(updates(), (std::vector<std::string>{"a.Update", "b.Update", "d.Update"}));
    g_log.clear();
    e.Frame(0.016);
    EXPECT_EQ(updates(), (std::vector<std::string>{"x.Update", "a.Update", "b.Update", "d.Update"}));
    // Gone during the pass: skipped at once, and never walked again after it is freed.
    a.onUpdate = nullptr;
    bool gone = false;
    b.onUpdate = [&] {
        // The flag matters because b's Update runs again in later frames, when d has been freed
        // and its reference is no longer valid.
        if (!gone) Destroy(d.gameObject());
        gone = true;
    };
    g_log.clear();
    e.Frame(0.016);
    EXPECT_EQ(updates(), (std::vector<std::string>{"x.Update", "a.Update", "b.Update"}));
    // c was switched off during an earlier pass and has missed frames since; enabling it between
    // frames puts it back into the next pass.
    c.SetEnabled(true);
    g_log.clear();
    e.Frame(0.016);
    EXPECT_EQ(updates(), (std::vector<std::string>{"x.Update", "a.Update", "b.Update", "c.Update"}));
}

TEST_F(EngineTest, ComponentsAreFoundByTypeInCreationOrder) {
    Plain& p1 = e.CreateObject("p1").AddComponent<Plain>();
    Plain& p2 = e.CreateObject("p2").AddComponent<Plain>();
    Marked& m = e.CreateObject("m").AddComponent<Marked>();
    std::vector<Plain*> plains;
    e.FindObjectsOfType(plains);
    // The Marked instance is listed among the Plain ones because it derives from Plain, and it
    // comes last because it was created last.
    EXPECT_EQ(plains, (std::vector<Plain*>{&p1, &p2, &m}));
    Destroy(p2.gameObject());
    EXPECT_EQ(e.FindObjectOfType<Marked>(), &m);
    e.Frame(0.016);
    Plain& p3 = e.CreateObject("p3").AddComponent<Plain>();
    // p1 is switched off and p2 is already freed, so the two searches below tell inactive from
    // gone: p1 comes back when inactive ones are asked for, p2 does not.
    p1.gameObject().SetActive(false);
    plains.clear();
    e.FindObjectsOfType(plains);
    EXPECT_EQ(plains, (std::vector<Plain*>{&m, &p3})) << "inactive and destroyed ones are not found";
    plains.clear();
    e.FindObjectsOfType(plains, true);
    EXPECT_EQ(plains, (std::vector<Plain*>{&p1, &m, &p3}));
    EXPECT_EQ(e.FindObjectOfType<Plain>(), &m);
    EXPECT_EQ(e.FindObjectOfType<Plain>(true), &p1);
    std::vector<Marker*> marked;
    e.FindObjectsOfType(marked);
    // The Marker part has its own address inside the object, so the expected pointer needs the
    // cast; a list that kept plain component addresses would fail.
    EXPECT_EQ(marked, (std::vector<Marker*>{static_cast<Marker*>(&m)}));
    EXPECT_EQ(e.FindObjectOfType<Recorder>(), nullptr);
    // A component switched on and off many times keeps taking part as itself.
    for (int i = 0; i < 5; ++i) {
        // Starts with on and, after on, off, on, off, on, ends enabled, with a frame after each
        // change so every switch passes through the engine's steps.
        p3.SetEnabled(i % 2 == 0);
        e.Frame(0.016);
    }
    EXPECT_EQ(e.FindObjectOfType<Plain>(), &m);
    Engine::Reset();
    // Asked with inactive ones included, so a list that kept an entry from the old world would
    // return a freed component here.
    EXPECT_EQ(e.FindObjectOfType<Plain>(true), nullptr);
    Plain& again = e.CreateObject("again").AddComponent<Plain>();
    EXPECT_EQ(e.FindObjectOfType<Plain>(), &again);
}

// A component whose teardown may destroy others, and which logs its own.
class Chain : public Component {
    LANEHOP_COMPONENT(Chain)
public:
    std::string tag;
    std::function<void()> onDestroy;
    void OnDisable() override { g_log.push_back(tag + ".OnDisable"); }
    void OnDestroy() override {
        g_log.push_back(tag + ".OnDestroy");
        if (onDestroy) onDestroy();
    }
};

// Teardown callbacks that destroy more: what is newer than the object at hand goes down in the same
// round, what is older in the next, each round in creation order; components destroyed on their own
// go with the round too. Afterwards the world holds exactly the survivors, however long-lived.
TEST_F(EngineTest, DestroyedInTeardownGoInCreationOrderRoundByRound) {
    std::map<std::string, GameObject*> at;
    std::map<std::string, Chain*> chain;
    // Builds one object with one Chain for each tag and records both by name, so that the teardown
    // callbacks can reach them. The pointers are valid only until the engine frees what they point
    // to.
    auto make = [&](const std::string& name, std::vector<std::string> tags) {
        GameObject& go = e.CreateObject(name);
        at[name] = &go;
        for (auto& t : tags) {
            Chain& c = go.AddComponent<Chain>();
            c.tag = t;
            chain[t] = &c;
        }
    };
    for (int i = 0; i < 40; ++i)  // the scene's long-lived objects, made first
        make("keep" + std::to_string(i), {"k" + std::to_string(i)});
    make("A", {"a"});
    make("B", {"b"});
    make("C", {"c"});
    make("D", {"d", "d2"});
    make("E", {"e"});
    make("F", {"f", "f2"});
    chain["c"]->onDestroy = [&] {  // marked out of creation order
        make("G", {"g"});          // made and destroyed in the teardown
        Destroy(*at["G"]);
        e.Destroy(*chain["f2"]);  // newer, on its own
        Destroy(*at["E"]);        // newer: this round
        Destroy(*at["A"]);        // older: the next
    };
    chain["a"]->onDestroy = [&] {
        e.Destroy(*chain["d2"]);  // newer than A, on its own
        Destroy(*at["B"]);        // newer than A
    };
    chain["k3"]->onDestroy = [] { ADD_FAILURE() << "a long-lived object was torn down"; };
    e.Frame(0.016);
    g_log.clear();
    Destroy(*at["C"]);
    e.Frame(0.016);
    // Starting from C, its callback marks G, f2, E and A. E, f2 and G are newer than C, so they
    // follow in creation order, not in the order marked. A is older and waits for the second
    // round, where its callback adds B and d2; B was created before D, so it goes first.
    const std::vector<std::string> want = {"c.OnDisable",  "c.OnDestroy",  "e.OnDisable", "e.OnDestroy",
                                           "f2.OnDisable", "f2.OnDestroy", "g.OnDisable", "g.OnDestroy",
                                           "a.OnDisable",  "a.OnDestroy",  "b.OnDisable", "b.OnDestroy",
                                           "d2.OnDisable", "d2.OnDestroy"};
    EXPECT_EQ(g_log, want);

    std::vector<std::string> names, tags, found;
    for (auto& go : e.objects()) {
        names.push_back(go->name);
        for (auto& c : go->components())
            tags.push_back(static_cast<Chain*>(c.get())->tag);
    }
    std::vector<std::string> wantNames, wantTags;
    for (int i = 0; i < 40; ++i) {
        wantNames.push_back("keep" + std::to_string(i));
        wantTags.push_back("k" + std::to_string(i));
    }
    // D and F each lost one component on its own, but the objects stay with their first component.
    for (auto n : {"D", "F"})
        wantNames.push_back(n);
    for (auto t : {"d", "f"})
        wantTags.push_back(t);
    EXPECT_EQ(names, wantNames);
    EXPECT_EQ(tags, wantTags);
    std::vector<Chain*> listed;
    e.FindObjectsOfType(listed, true);
    for (Chain* c : listed)
        found.push_back(c->tag);
    EXPECT_EQ(found, wantTags) << "the type list agrees with the world";
    // The passes hold the survivors only: each still updates, the destroyed never again.
    g_log.clear();
    // Asked for in the order D, F, keep0, yet torn down in creation order, so keep0 goes first.
    for (auto n : {"D", "F", "keep0"})
        Destroy(*at[n]);
    e.Frame(0.016);
    EXPECT_EQ(g_log, (std::vector<std::string>{"k0.OnDisable", "k0.OnDestroy", "d.OnDisable", "d.OnDestroy",
                                               "f.OnDisable", "f.OnDestroy"}));
    // Its callback reports a failure, and the fixture's closing reset tears this object down as
    // well, so the callback has to be taken off first.
    chain["k3"]->onDestroy = nullptr;  // the world's own teardown follows
}

// A component that logs its teardown and its free, so a test can tell each happened once, in order.
class Watched : public Component {
    LANEHOP_COMPONENT(Watched)
public:
    std::string tag;
    std::function<void()> onDestroy;
    // The tag can still be read here because members are destroyed after the destructor's body.
    // This entry marks the actual free, as distinct from OnDestroy, which comes earlier.
    ~Watched() override { g_log.push_back(tag + ".freed"); }
    void OnDisable() override { g_log.push_back(tag + ".OnDisable"); }
    void OnDestroy() override {
        g_log.push_back(tag + ".OnDestroy");
        if (onDestroy) onDestroy();
    }
};

// A service whose notice of a component about to be freed may destroy more.
struct NoticeHook final : EngineService {
    std::function<void(Watched&)> onRemoved;
    void ComponentRemoved(Component& c) override {
        // The notice arrives while the component is still whole: the cast and the tag both need a
        // live object, and ".freed" is expected only after "removed".
        if (auto* w = dynamic_cast<Watched*>(&c)) {
            g_log.push_back("removed " + w->tag);
            if (onRemoved) onRemoved(*w);
        }
    }
};

// What the removal notices and teardown callbacks destroy in the middle of a free is torn down
// (OnDisable, OnDestroy, the services' notice) and freed exactly once, in the same frame; the world
// and its lists hold the survivors only, and the frames after run over them alone.
TEST_F(EngineTest, DestroyedByRemovalNoticesAndTeardownGoDownOnceAndWhole) {
    // Lets a case reach objects and components by name. Entries are not taken out when the engine
    // frees something, so a callback may use only those it knows to be alive.
    struct World {
        std::map<std::string, GameObject*> at;
        std::map<std::string, Watched*> piece;
    };
    struct Case {
        const char* what;
        std::function<void(Engine&, World&, NoticeHook&)> arm;  // then A is destroyed
        std::vector<std::string> want;
        std::vector<std::string> survivors;  // by tag, in creation order
    };
    const std::vector<Case> cases = {
        {"a notice destroys a newer object",
         [](Engine&, World& w, NoticeHook& h) {
             // The hook is called for each Watched component removed, so the tag test makes it act
             // for A alone. B was not part of the removal when A was freed, so it gets its own
             // full sequence afterwards.
             h.onRemoved = [&w](Watched& c) {
                 if (c.tag == "a") Destroy(*w.at["B"]);
             };
         },
         {"a.OnDisable", "a.OnDestroy", "removed a", "a.freed", "b.OnDisable", "b.OnDestroy", "removed b",
          "b.freed"},
         {"o", "p", "s", "x"}},
        {"a notice destroys an older object, whose notice destroys a newer one",
         [](Engine&, World& w, NoticeHook& h) {
             // Each notice starts a further removal: A's reaches back to the older O, and O's
             // reaches forward to B. Both have to be finished within the one frame.
             h.onRemoved = [&w](Watched& c) {
                 if (c.tag == "a") Destroy(*w.at["O"]);
                 if (c.tag == "o") Destroy(*w.at["B"]);
             };
         },
         {"a.OnDisable", "a.OnDestroy", "removed a", "a.freed", "o.OnDisable", "o.OnDestroy", "removed o",
          "o.freed", "b.OnDisable", "b.OnDestroy", "removed b", "b.freed"},
         {"p", "s", "x"}},
        {"a notice destroys a component of a surviving object",
         [](Engine& e, World& w, NoticeHook& h) {
             h.onRemoved = [&e, &w](Watched& c) {
                 // x is the second component on S. Only x may go, and S has to survive holding s.
                 if (c.tag == "a") e.Destroy(*w.piece["x"]);
             };
         },
         {"a.OnDisable", "a.OnDestroy", "removed a", "a.freed", "x.OnDisable", "x.OnDestroy", "removed x",
          "x.freed"},
         {"o", "p", "b", "s"}},
        {"a notice destroys the parent of the one freed",
         [](Engine&, World& w, NoticeHook& h) {
             h.onRemoved = [&w](Watched& c) {
                 // A is already past its teardown when its parent is marked. Destroying a parent
                 // normally takes its children along, so this checks that A is not torn down a
                 // second time.
                 if (c.tag == "a") Destroy(*w.at["P"]);
             };
         },
         {"a.OnDisable", "a.OnDestroy", "removed a", "a.freed", "p.OnDisable", "p.OnDestroy", "removed p",
          "p.freed"},
         {"o", "b", "s", "x"}},
        {"a notice destroys the one freed again, and the one it notices",
         [](Engine& e, World& w, NoticeHook& h) {
             h.onRemoved = [&e, &w](Watched& c) {
                 // Acts on every notice, not just A's. Both calls name something already being
                 // removed, so neither may add an entry to the log.
                 Destroy(*w.at["A"]);
                 e.Destroy(c);
             };
         },
         {"a.OnDisable", "a.OnDestroy", "removed a", "a.freed"},
         {"o", "p", "b", "s", "x"}},
        {"OnDestroy puts another under its object and destroys it",
         [](Engine&, World& w, NoticeHook&) {
             w.piece["a"]->onDestroy = [&w] {
                 // B becomes a child of A while A is going down. B still needs its own teardown,
                 // so A's free is held back: both are torn down and noticed before either is
                 // freed.
                 w.at["B"]->transform().SetParent(&w.at["A"]->transform(), false);
                 Destroy(*w.at["B"]);
             };
         },
         {"a.OnDisable", "a.OnDestroy", "b.OnDisable", "b.OnDestroy", "removed a", "removed b", "a.freed",
          "b.freed"},
         {"o", "p", "s", "x"}},
        {"a later OnDestroy puts another under an object torn down before and destroys it",
         [](Engine&, World& w, NoticeHook&) {
             w.piece["a"]->onDestroy = [&w] { Destroy(*w.at["B"]); };
             w.piece["b"]->onDestroy = [&w] {
                 // A has finished its teardown by the time B's callback hangs S under it. S is
                 // newer than B, so it joins the same round, and its two components s and x are
                 // both torn down before A is freed.
                 w.at["S"]->transform().SetParent(&w.at["A"]->transform(), false);
                 Destroy(*w.at["S"]);
             };
         },
         {"a.OnDisable", "a.OnDestroy", "b.OnDisable", "b.OnDestroy", "s.OnDisable", "s.OnDestroy",
          "x.OnDisable", "x.OnDestroy", "removed a", "removed b", "removed s", "removed x", "a.freed",
          "b.freed", "s.freed", "x.freed"},
         {"o", "p"}},
        {"OnDestroy destroys its own object",
         [](Engine&, World& w, NoticeHook&) { w.piece["a"]->onDestroy = [&w] { Destroy(*w.at["A"]); }; },
         {"a.OnDisable", "a.OnDestroy", "removed a", "a.freed"},
         {"o", "p", "b", "s", "x"}},
        {"OnDestroy destroys its parent",
         [](Engine&, World& w, NoticeHook&) { w.piece["a"]->onDestroy = [&w] { Destroy(*w.at["P"]); }; },
         {"a.OnDisable", "a.OnDestroy", "p.OnDisable", "p.OnDestroy", "removed p", "removed a", "p.freed",
          "a.freed"},
         {"o", "b", "s", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        g_log.clear();
        // The hook and the world belong to one case, so callbacks armed by one case cannot reach
        // into the next.
        NoticeHook hook;
        e.AddService(&hook);
        World w;
        auto make = [&](const std::string& name, std::vector<std::string> tags,
                        GameObject* parent = nullptr) {
            GameObject& go = e.CreateObject(name, parent ? &parent->transform() : nullptr);
            w.at[name] = &go;
            for (auto& t : tags) {
                Watched& p = go.AddComponent<Watched>();
                p.tag = t;
                w.piece[t] = &p;
            }
        };
        // The creation order is O, P, A, B, S, with A a child of P. The cases depend on it: O and
        // P are older than A, while B and S are newer.
        make("O", {"o"});
        make("P", {"p"});
        make("A", {"a"}, w.at["P"]);
        make("B", {"b"});
        make("S", {"s", "x"});
        // Runs one ordinary frame before arming, so the removal under test starts from a settled
        // world.
        e.Frame(0.016);
        c.arm(e, w, hook);
        g_log.clear();
        Destroy(*w.at["A"]);
        e.Frame(0.016);
        EXPECT_EQ(g_log, c.want);

        std::vector<std::string> inWorld, listed;
        for (auto& go : e.objects())
            for (auto& piece : go->components())
                inWorld.push_back(static_cast<Watched*>(piece.get())->tag);
        // Compared in creation order, so this also fails if a removal shuffles the objects that
        // stay.
        EXPECT_EQ(inWorld, c.survivors);
        std::vector<Watched*> found;
        e.FindObjectsOfType(found, true);
        for (Watched* p : found)
            listed.push_back(p->tag);
        EXPECT_EQ(listed, c.survivors) << "the type list agrees with the world";
        for (auto& go : e.objects())
            EXPECT_EQ(e.Find(go->name), go.get());
        // The reset below removes the survivors and sends notices for them too. The case that
        // destroys A on every notice would then use a pointer to an object freed long before.
        hook.onRemoved = nullptr;
        g_log.clear();
        e.Frame(0.016);  // the passes walk only the survivors
        EXPECT_TRUE(g_log.empty());
        // The world's own teardown takes each survivor down once.
        Engine::Reset();
        std::vector<std::string> freed;
        // Cuts off the six characters of ".freed", so "o.freed" becomes "o".
        for (auto& entry : g_log)
            if (entry.ends_with(".freed")) freed.push_back(entry.substr(0, entry.size() - 6));
        std::vector<std::string> left = c.survivors;
        // Sorted because only the set matters for the world's own teardown. Duplicates stay in the
        // vector, so a component freed twice would still fail.
        std::sort(freed.begin(), freed.end());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(freed, left);
    }
}

// A long chain of teardowns, each destroying an older object than its own: every round of the
// removal takes one more link, and every link is torn down and freed once however long the chain.
TEST_F(EngineTest, ALongChainOfTeardownsGoesDownWhole) {
    // With one link taken per round, sixteen rounds starting at link 39 reach down to link 24,
    // which is 40 - 16, the link given the special callback below.
    constexpr int kLinks = 40, kRounds = 16;
    std::vector<GameObject*> links;
    for (int i = 0; i < kLinks; ++i) {
        GameObject& go = e.CreateObject("link" + std::to_string(i));
        Watched& w = go.AddComponent<Watched>();
        w.tag = std::to_string(i);
        // Each link names the one created just before it, so each teardown points backwards and
        // needs a further round. Link 0 has nothing older and ends the chain.
        if (i > 0) w.onDestroy = [&links, i] { Destroy(*links[std::size_t(i - 1)]); };
        // The last link one removal's rounds reach also puts the next under itself: that one waits
        // for its teardown, but not under an object already freed.
        if (i == kLinks - kRounds)
            w.onDestroy = [&links, i] {
                // Puts link 23 under link 24 during 24's own teardown, exactly where the sixteen
                // rounds run out. Its destruction is left over while its new parent is about to be
                // freed.
                links[std::size_t(i - 1)]->transform().SetParent(&links[std::size_t(i)]->transform(), false);
                Destroy(*links[std::size_t(i - 1)]);
            };
        links.push_back(&go);
    }
    e.CreateObject("keep").AddComponent<Watched>().tag = "keep";
    e.Frame(0.016);
    g_log.clear();
    Destroy(*links.back());
    e.Frame(0.016);
    // Newest first, each torn down before it is freed, each freed once.
    std::vector<std::string> want, teardowns;
    // Runs from 39.OnDisable and 39.OnDestroy down to 0.OnDisable and 0.OnDestroy; the ".freed"
    // entries are checked apart because their exact position is not fixed here.
    for (int i = kLinks - 1; i >= 0; --i)
        for (const char* what : {".OnDisable", ".OnDestroy"})
            want.push_back(std::to_string(i) + what);
    std::map<std::string, int> freed;
    for (const std::string& entry : g_log)
        if (entry.ends_with(".freed")) {
            const std::string tag = entry.substr(0, entry.size() - 6);
            // Compares the count before adding to it, so the first free of a tag sees 0 and a
            // second one would see 1 and fail.
            EXPECT_EQ(freed[tag]++, 0) << tag;
            EXPECT_EQ(Count(tag + ".OnDestroy"), 1) << tag;
            // The loop runs by reference, so the entry's distance from the start of the log is its
            // index; the matching OnDestroy must have a smaller one.
            EXPECT_LT(std::find(g_log.begin(), g_log.end(), tag + ".OnDestroy") - g_log.begin(),
                      &entry - g_log.data())
                << tag << " freed before its teardown";
        } else {
            teardowns.push_back(entry);
        }
    EXPECT_EQ(teardowns, want);
    EXPECT_EQ(freed.size(), std::size_t(kLinks));
    ASSERT_EQ(e.ObjectCount(), 1u);
    std::vector<Watched*> left;
    e.FindObjectsOfType(left, true);
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->tag, "keep");
    g_log.clear();
    e.Frame(0.016);
    EXPECT_TRUE(g_log.empty());
    Engine::Reset();
}

TEST_F(EngineTest, TimeScaleZeroFreezesScaledTimeOnly) {
    auto& go = e.CreateObject("a");
    auto& r = go.AddComponent<Recorder>();
    auto& scaled = e.CreateObject("scaled").AddComponent<Recorder>();
    scaled.tag = "scaled";
    auto& unscaled = e.CreateObject("unscaled").AddComponent<Recorder>();
    unscaled.tag = "unscaled";
    // Two equal waits of 0.1 s, one on scaled and one on real time, so the only difference between
    // the two counts is the time scale.
    scaled.StartCoroutine(scaled.Waits(WaitKind::Scaled, 0.1f));
    unscaled.StartCoroutine(unscaled.Waits(WaitKind::Unscaled, 0.1f));
    r.Invoke("Ping", 0.05f);
    Time::timeScale = 0;
    g_log.clear();
    for (int i = 0; i < 30; ++i)
        e.Frame(0.02);
    EXPECT_EQ(Count("r.Ping"), 0);
    EXPECT_EQ(Count("scaled.routine"), 0);
    EXPECT_EQ(Count("r.FixedUpdate"), 0);
    // Thirty frames of 0.02 s are 0.6 s of real time, which holds six waits of 0.1 s.
    EXPECT_EQ(Count("unscaled.routine"), 6);
    EXPECT_TRUE(r.IsInvoking("Ping"));
    // Five more frames give 0.1 s of scaled time, enough for the Ping due after 0.05 s and for one
    // wait of 0.1 s. The frozen frames must not have counted towards either.
    Time::timeScale = 1;
    for (int i = 0; i < 5; ++i)
        e.Frame(0.02);
    EXPECT_EQ(Count("r.Ping"), 1);
    EXPECT_EQ(Count("scaled.routine"), 1);
}

TEST_F(EngineTest, CancelInvokeAndIndependentSchedules) {
    auto& r = e.CreateObject("a").AddComponent<Recorder>();
    r.Invoke("Ping", 0.1f);
    // Scheduling the same name again adds a second call and does not move the first: after six
    // frames, 0.12 s, one has run and the other is still waiting.
    r.Invoke("Ping", 0.2f);
    for (int i = 0; i < 6; ++i)
        e.Frame(0.02);
    EXPECT_EQ(Count("r.Ping"), 1);
    EXPECT_TRUE(r.IsInvoking("Ping"));
    r.CancelInvoke("Ping");
    EXPECT_FALSE(r.IsInvoking("Ping"));
    // Takes the clock to about 0.32 s, past the 0.2 s at which the cancelled call would have run.
    for (int i = 0; i < 10; ++i)
        e.Frame(0.02);
    EXPECT_EQ(Count("r.Ping"), 1);
}

// Each scheduled call runs in the first frame its time is reached, in whatever order the calls were
// scheduled, and one scheduled later for sooner than those waiting is not held up behind them.
TEST_F(EngineTest, ScheduledCallsRunInTheFrameTheirTimeComes) {
    struct Case {
        const char* what;
        std::vector<float> delays;  // scheduled together at the start
        float later;                // scheduled at frame 5, or none when negative
    };
    for (const Case& c : {
             Case{"in order", {0.05f, 0.1f, 0.3f}, -1},
             Case{"out of order", {0.3f, 0.05f, 0.17f, 0.05f}, -1},
             Case{"a sooner one after", {0.4f}, 0.01f},
             Case{"a sooner one after, none at first", {}, 0.03f},
             Case{"none waiting before a due one", {0.02f}, 0},
         }) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        g_log.clear();
        auto& r = e.CreateObject("a").AddComponent<Recorder>();
        // A first frame moves the clock off zero, so a delay wrongly measured from the start of
        // time would show.
        e.Frame(0.02);
        std::vector<double> due;
        auto schedule = [&](float delay) {
            // The test keeps its own list of due times to compare with; it treats a negative delay
            // as due now.
            due.push_back(Time::time + std::max(0.0f, delay));
            r.Invoke("Ping", delay);
        };
        for (float d : c.delays)
            schedule(d);
        for (int frame = 1; frame <= 30; ++frame) {
            // Four frames have run by now, so the late call is added while the earlier ones are
            // waiting or already done.
            if (frame == 5 && c.later >= 0) schedule(c.later);
            e.Frame(0.02);
            // The small slack absorbs rounding: 0.1f is slightly more than 0.1 and would otherwise
            // miss the fifth frame of 0.02 s.
            const auto reached =
                std::count_if(due.begin(), due.end(), [](double t) { return t <= Time::time + 1e-6; });
            // Checked after every frame, so a call that runs too early fails as well as one that
            // runs late. A delay of 0.05 s, for instance, is reached in the third frame, at 0.06
            // s.
            EXPECT_EQ(Count("r.Ping"), reached) << "frame " << frame;
        }
        EXPECT_EQ(Count("r.Ping"), int(due.size()));
    }
}

TEST_F(EngineTest, ScheduledCallsOfLongNamesAreCancelledByName) {
    auto& r = e.CreateObject("a").AddComponent<Recorder>();
    r.Invoke("PingAfterAVeryLongWait", 0.05f);
    r.Invoke("Ping", 0.05f);
    EXPECT_TRUE(r.IsInvoking("PingAfterAVeryLongWait"));
    // "Ping" is the beginning of the longer name, so this also shows that a cancel compares the
    // whole name and leaves the shorter one scheduled.
    r.CancelInvoke("PingAfterAVeryLongWait");
    EXPECT_FALSE(r.IsInvoking("PingAfterAVeryLongWait"));
    EXPECT_TRUE(r.IsInvoking("Ping"));
    // A name that was cancelled can be scheduled again, and it must then run once, without the
    // cancelled call coming back.
    r.Invoke("PingAfterAVeryLongWait", 0.05f);
    for (int i = 0; i < 6; ++i)
        e.Frame(0.02);
    EXPECT_EQ(Count("r.Ping"), 1);
    EXPECT_EQ(Count("r.PingAfterAVeryLongWait"), 1);
}

TEST_F(EngineTest, RoutineOfDestroyedOrDisabledComponentNeverResumes) {
    auto& go = e.CreateObject("a");
    auto& r = go.AddComponent<Recorder>();
    r.StartCoroutine(r.Waits(WaitKind::NextFrame, 0));
    e.Frame(0.02);
    EXPECT_EQ(Count("r.routine"), 1);
    r.SetEnabled(false);
    // Read without a frame in between, so SetEnabled itself has to end the routine.
    EXPECT_EQ(e.LiveRoutineCount(), 0u) << "disabling ends the routine";
    // Enabling the component again must not revive the old routine: the count of resumes stays at
    // 1 to the end of the test.
    r.SetEnabled(true);
    r.StartCoroutine(r.Waits(WaitKind::Scaled, 0.05f));
    // The 0.05 s wait is still pending when its component goes. Ten frames are 0.2 s, long enough
    // for it to have resumed had it been left alive.
    Destroy(go);
    for (int i = 0; i < 10; ++i)
        e.Frame(0.02);
    EXPECT_EQ(Count("r.routine"), 1);
    EXPECT_EQ(e.LiveRoutineCount(), 0u);
}

// However a component's routines end (on their own, stopped one by one, or all of them), the ones
// still running are those a disable, a destroy or StopAllCoroutines ends, and no other's.
TEST_F(EngineTest, RoutinesEndWithTheirComponentHoweverTheOthersEnded) {
    struct Case {
        const char* what;
        std::function<void(Recorder&, GameObject&)> end;
    };
    const std::vector<Case> cases = {
        {"disabled", [](Recorder& r, GameObject&) { r.SetEnabled(false); }},
        {"its object made inactive", [](Recorder&, GameObject& go) { go.SetActive(false); }},
        {"stopped all at once", [](Recorder& r, GameObject&) { r.StopAllCoroutines(); }},
        {"destroyed", [](Recorder&, GameObject& go) { Destroy(go); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        g_log.clear();
        auto& go = e.CreateObject("a");
        auto& r = go.AddComponent<Recorder>();
        auto& other = e.CreateObject("b").AddComponent<Recorder>();
        other.tag = "other";
        // Belongs to another component and must outlast each way of ending r's routines.
        other.StartCoroutine(other.Waits(WaitKind::NextFrame, 0));
        // One that ends on its own, one stopped by itself, one refused (its component is off), two
        // left running.
        auto once = [](Recorder& self) -> Routine {
            // The component comes in as a parameter because a coroutine keeps its parameters in
            // its own frame, whereas captures would live in the lambda object.
            g_log.push_back(self.tag + ".once");
            co_return;
        };
        r.StartCoroutine(once(r));
        RoutineHandle stopped = r.StartCoroutine(r.Waits(WaitKind::Scaled, 0.01f));
        r.StopCoroutine(stopped);
        r.SetEnabled(false);
        // A routine offered to a disabled component is refused, and the returned handle tests
        // false.
        EXPECT_FALSE(r.StartCoroutine(r.Waits(WaitKind::NextFrame, 0)));
        r.SetEnabled(true);
        // Started after the component is back on, because disabling it would have ended these two
        // as well.
        r.StartCoroutine(r.Waits(WaitKind::NextFrame, 0));
        r.StartCoroutine(r.Waits(WaitKind::EndOfFrame, 0));
        e.Frame(0.02);
        // The other component's routine and the two started last; the finished, stopped and
        // refused ones must not be counted.
        EXPECT_EQ(e.LiveRoutineCount(), 3u);
        c.end(r, go);
        // Destroy takes effect only at the end of a frame, so each case gets one before the count
        // is read.
        e.Frame(0.02);
        EXPECT_EQ(e.LiveRoutineCount(), 1u) << "only the other's goes on";
        g_log.clear();
        e.Frame(0.02);
        EXPECT_EQ(Count("other.routine"), 1);
        EXPECT_EQ(Count("r.routine"), 0);
    }
}

TEST_F(EngineTest, FixedStepsPerFrame) {
    struct Case {
        double frame;
        int frames;
        int steps;
    };
    // The counts follow from a fixed step of 0.02 s: 40 frames of 0.005 s are 0.2 s, or 10 steps,
    // and 10 frames of 0.05 s are 0.5 s, or 25. Three frames of 0.5 s would hold 75 but give 24,
    // eight a frame, so the time beyond that is dropped and not caught up.
    for (auto [frame, frames, steps] : {Case{0.005, 40, 10}, {0.02, 10, 10}, {0.05, 10, 25}, {0.5, 3, 24}}) {
        Engine::Reset();
        g_log.clear();
        e.CreateObject("a").AddComponent<Recorder>();
        e.Frame(0.0);  // Start runs; fixed steps count from here
        g_log.clear();
        for (int i = 0; i < frames; ++i)
            e.Frame(frame);
        EXPECT_EQ(Count("r.FixedUpdate"), steps) << "frame time " << frame;
    }
}

TEST_F(EngineTest, WaitForFixedUpdateResumesAfterEachStep) {
    auto& r = e.CreateObject("a").AddComponent<Recorder>();
    // The first frame only starts the counting of fixed time; without it, the 0.06 s frame would
    // be that first frame and take no steps.
    e.Frame(0);
    r.StartCoroutine(r.Waits(WaitKind::FixedUpdate, 0));
    g_log.clear();
    e.Frame(0.06);  // three fixed steps
    EXPECT_EQ(Count("r.routine"), 3);
}

// The passes that resume end-of-frame and fixed-step waits are left out while no routine waits for
// them: a wait begun after frames with none, or from inside a frame, is still met every time.
TEST_F(EngineTest, WaitsBegunAfterFramesWithNoneWaitingAreMet) {
    struct Case {
        const char* what;
        WaitKind kind;
        double frame;
        bool fromUpdate;  // started inside Update rather than between frames
    };
    for (const Case& c : {
             Case{"fixed steps, short frames", WaitKind::FixedUpdate, 0.005, false},
             Case{"fixed steps, long frames", WaitKind::FixedUpdate, 0.05, false},
             Case{"fixed steps, from Update", WaitKind::FixedUpdate, 0.03, true},
             Case{"end of frame", WaitKind::EndOfFrame, 0.016, false},
             Case{"end of frame, from Update", WaitKind::EndOfFrame, 0.016, true},
         }) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        auto& r = e.CreateObject("a").AddComponent<Recorder>();
        // The second round repeats the check after the first round's routine was stopped, so the
        // step from some waiting to none and back is covered too.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 5; ++i)
                e.Frame(c.frame);  // nothing waits
            g_log.clear();
            const int frames = 12;
            int done = 0;
            // Steps are read from the engine's own counter and not worked out from the frame time,
            // so rounding in that sum cannot upset the comparison.
            long stepsFrom = e.fixedStepsDone();
            if (c.fromUpdate) {
                r.onUpdate = [&] {
                    r.onUpdate = nullptr;
                    r.StartCoroutine(r.Waits(c.kind, 0));
                };
                e.Frame(c.frame);  // its steps came before the routine did
                ++done;
                // The frame that started the routine had already taken its fixed steps, so the
                // baseline moves past them.
                stepsFrom = e.fixedStepsDone();
            } else {
                r.StartCoroutine(r.Waits(c.kind, 0));
            }
            for (; done < frames; ++done)
                e.Frame(c.frame);
            // An end-of-frame wait is met in all 12 frames, including the one that began it from
            // Update, since the end of that frame was still to come. A fixed-step wait is met once
            // per step taken.
            const long expected =
                c.kind == WaitKind::FixedUpdate ? e.fixedStepsDone() - stepsFrom : long(frames);
            // With short frames of 0.005 s there are only a few steps in twelve frames; this makes
            // sure the comparison below is not zero against zero.
            ASSERT_GT(expected, 0);
            EXPECT_EQ(Count("r.routine"), expected) << "round " << round;
            // Leaves nothing waiting, which is the state the next round's first five frames need.
            r.StopAllCoroutines();
        }
    }
}

TEST_F(EngineTest, SceneLoadKeepsObjectsMarkedToOutliveIt) {
    e.RegisterScene("One",
                    [] { Engine::Get().CreateObject("fromOne").AddComponent<Recorder>().tag = "one"; });
    e.RegisterScene("Two", [] { Engine::Get().CreateObject("fromTwo"); });
    e.LoadScene("One");
    // The load asked for above is carried out by this frame.
    e.Frame(0.016);
    auto& keeper = e.CreateObject("keeper");
    auto& kid = e.CreateObject("kid", &keeper.transform());
    // Called on the parent only; the child has to survive with it, which the look-up of "kid"
    // below checks.
    keeper.DontDestroyOnLoad();
    e.LoadScene("Two");
    e.LoadScene("Nowhere");  // unknown: logged, the request already made stands
    e.Frame(0.016);
    EXPECT_EQ(e.activeScene(), "Two");
    EXPECT_EQ(e.Find("fromOne"), nullptr);
    EXPECT_NE(e.Find("fromTwo"), nullptr);
    EXPECT_EQ(e.Find("keeper"), &keeper);
    EXPECT_EQ(e.Find("kid"), &kid);
    EXPECT_EQ(Count("one.OnDestroy"), 1);
}

TEST_F(EngineTest, TemplatesWakeAfterTheirRecipe) {
    e.RegisterTemplate("Thing", [](GameObject& root) {
        auto& r = root.AddComponent<Recorder>();
        r.tag = "templated";  // set before Awake, as an editor's fields would be
        auto& child = Engine::Get().CreateObject("part", &root.transform());
        // Set relative to the root while the recipe runs. Placing the root at (5, 0, 0) afterwards
        // must carry the part along, to (5, 1, 0).
        child.transform().SetLocalPosition(Vector3(0, 1, 0));
    });
    GameObject* go = Instantiate("Thing", Vector3(5, 0, 0), QuaternionIdentity());
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"templated.Awake", "templated.OnEnable"}));
    EXPECT_FLOAT_EQ(go->transform().Find("part")->position().x, 5);
    EXPECT_FLOAT_EQ(go->transform().Find("part")->position().y, 1);
    EXPECT_EQ(Instantiate("Missing", Vector3(0), QuaternionIdentity()), nullptr);
}

TEST_F(EngineTest, RefReadsNullOnceTheObjectIsGone) {
    auto& go = e.CreateObject("a");
    Ref<GameObject> ref(&go);
    Ref<Recorder> comp(&go.AddComponent<Recorder>());
    Destroy(go);
    EXPECT_TRUE(ref);  // still there until the frame ends
    e.Frame(0.016);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(comp);
}

TEST_F(EngineTest, OperationsReportWrongArguments) {
    auto& r = e.CreateObject("a").AddComponent<Recorder>();
    Json result;
    std::string error;
    EXPECT_TRUE(r.CallOperation("Ping", Json::array(), result, error));
    // A wrong argument count is refused with a message and a false result, and so is the unknown
    // name below; the texts are matched only on one telling word.
    EXPECT_FALSE(r.CallOperation("Ping", Json::array({1}), result, error));
    EXPECT_NE(error.find("argument"), std::string::npos);
    EXPECT_FALSE(r.CallOperation("Pong", Json::array(), result, error));
    EXPECT_NE(error.find("Pong"), std::string::npos);
}

// The look-ups by name and tag come from an index; whatever happens to the world, each must give
// what a walk over every object in creation order gives: the first active one, or all active ones.
class LookupTest : public EngineTest {
protected:
    static const std::string& Key(const GameObject& go, bool tag) { return tag ? go.tag : go.name; }
    // The plain answer the index is held to: the first match in creation order. The test for
    // destroyed matters because such an object stays in the world's list until the frame ends.
    GameObject* ScanFirst(std::string_view key, bool tag) {
        for (auto& go : e.objects())
            if (go->activeInHierarchy() && !go->destroyed() && Key(*go, tag) == key) return go.get();
        return nullptr;
    }
    std::vector<GameObject*> ScanAll(std::string_view tag) {
        std::vector<GameObject*> out;
        for (auto& go : e.objects())
            if (go->activeInHierarchy() && !go->destroyed() && go->tag == tag) out.push_back(go.get());
        return out;
    }
    void ExpectAgree(const std::string& when) {
        // Each key is tried both as a name and as a tag. "Nobody" is never given to an object, so
        // it checks the miss.
        for (const char* key :
             {"Crate", "Lid", "Knob", "Spare", "Box", "Loose", "Untagged", "Nobody", "Passing7"}) {
            EXPECT_EQ(e.Find(key), ScanFirst(key, false)) << when << ": Find " << key;
            EXPECT_EQ(e.FindWithTag(key), ScanFirst(key, true)) << when << ": FindWithTag " << key;
            std::vector<GameObject*> found;
            e.FindGameObjectsWithTag(key, found);
            EXPECT_EQ(found, ScanAll(key)) << when << ": FindGameObjectsWithTag " << key;
        }
    }
    GameObject* NewCrate() { return Instantiate("Crate", Vector3(0), QuaternionIdentity()); }
    // Finds the lid by its name under the crate, so it works only while that lid is still called
    // "Lid".
    static GameObject& Lid(GameObject& crate) { return crate.transform().Find("Lid")->gameObject(); }
};

TEST_F(LookupTest, NameAndTagLookUpsAgreeWithAWalkOverTheWorld) {
    e.RegisterTemplate("Crate", [](GameObject& root) {
        root.SetTag("Box");
        root.AddComponent<Plain>();
        GameObject& lid = Engine::Get().CreateObject("Lid", &root.transform());
        Engine::Get().CreateObject("Knob", &lid.transform()).SetActive(false);
    });
    // Lets destroyed crates be kept and handed out again, so the index also has to cope with an
    // object that leaves the world and later returns.
    e.ReuseInstances("Crate", 4);
    GameObject *a = NewCrate(), *b = NewCrate(), *c = NewCrate();
    ASSERT_TRUE(a && b && c);
    // Kept by reference because a later step renames this lid, after which it can no longer be
    // found as "Lid".
    GameObject& bLid = Lid(*b);
    e.CreateObject("Lid").SetTag("Loose");
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // The steps build on one another: each starts from the world the previous one left, so their
    // order is part of the test.
    const Step steps[] = {
        {"three crates and a loose lid", [] {}},
        {"a root renamed to a name older objects have", [&] { c->SetName("Lid"); }},
        {"a lid renamed", [&] { bLid.SetName("Spare"); }},
        {"renamed to the name it has", [&] { bLid.SetName("Spare"); }},
        {"a parent switched off", [&] { a->SetActive(false); }},
        {"a knob switched on", [&] { bLid.transform().Find("Knob")->gameObject().SetActive(true); }},
        {"re-tagged",
         [&] {
             b->SetTag("Loose");
             c->SetTag("Untagged");
             Lid(*a).SetTag("Box");
         }},
        {"the parent back on", [&] { a->SetActive(true); }},
        {"a crate destroyed, before the frame ends", [&] { Destroy(*a); }},
        {"renamed while it goes", [&] { a->SetName("Spare"); }},
        {"the frame ended", [&] { e.Frame(0.016); }},
        {"a crate handed out again",
         [&] {
             // The pointer is replaced because the old crate was destroyed. The count that follows
             // proves this one came from the kept instances, without which the step would test
             // only a fresh build.
             a = NewCrate();
             ASSERT_EQ(e.ReusedInstances("Crate"), 1u);
         }},
        {"crates built ahead, unseen", [&] { e.Prebuild("Crate", 3); }},
        {"a plain object of a crate's name", [&] { e.CreateObject("Crate"); }},
        {"two crates destroyed in one frame",
         [&] {
             Destroy(*b);
             Destroy(*a);
             e.Frame(0.016);
         }},
        {"both handed out again",
         [&] {
             a = NewCrate();
             b = NewCrate();
         }},
        {"many names come and go, one looked up before its slot goes",
         [&] {
             for (int i = 0; i < 3000; ++i)
                 Destroy(e.CreateObject("Passing" + std::to_string(i)));
             // Checked inside the step as well, while the 3000 objects are destroyed but not yet
             // freed: "Passing7" must already be hidden.
             ExpectAgree("before they go");
             e.Frame(0.016);
             // Takes up a name that was looked up and then emptied, and uses it as a tag too, so a
             // stale entry in either index would show.
             e.CreateObject("Passing7").SetTag("Passing7");
             Lid(*a).SetName("Spare");
             a->SetTag("Loose");
         }},
        {"the world reset", [&] { Engine::Reset(); }},
    };
    for (const Step& step : steps) {
        step.act();
        ExpectAgree(step.what);
    }
}

// The look-ups by type come from lists kept as components come and go, and a free walks only the
// lists that lose something; whatever is destroyed, each must give what a walk over the world gives,
// and objects that stay keep exactly the components that were not destroyed.
class TypeListTest : public EngineTest {
protected:
    template <typename T>
    std::vector<T*> Walk(bool includeInactive) {
        std::vector<T*> out;
        // Walks objects in creation order and their components in turn, which is also the order
        // expected of the kept lists. Parts of destroyed objects are left out even when inactive
        // ones are wanted.
        for (auto& go : e.objects())
            for (auto& c : go->components())
                if (T* t = dynamic_cast<T*>(c.get()); t && !go->destroyed())
                    if (includeInactive || c->isActiveAndEnabled()) out.push_back(t);
        return out;
    }
    template <typename T>
    void ExpectAgreeFor(const std::string& when, const char* type) {
        // Both ways of asking are compared, since a list could be right in its members and still
        // wrong about which are enabled.
        for (bool inactive : {false, true}) {
            std::vector<T*> found;
            e.FindObjectsOfType(found, inactive);
            EXPECT_EQ(found, Walk<T>(inactive)) << when << ": " << type << (inactive ? ", inactive too" : "");
        }
    }
    void ExpectAgree(const std::string& when) {
        ExpectAgreeFor<Plain>(when, "Plain");
        ExpectAgreeFor<Marked>(when, "Marked");
        ExpectAgreeFor<Marker>(when, "Marker");
        ExpectAgreeFor<Recorder>(when, "Recorder");
        // Reads through each key, so a step must take an object out of the map before the engine
        // frees it.
        for (auto& [go, count] : expected)
            EXPECT_EQ(go->components().size(), count) << when << ": components of " << go->name;
    }
    GameObject& Make(const std::string& name, bool plain, bool marked, bool recorder) {
        GameObject& go = e.CreateObject(name);
        if (plain) go.AddComponent<Plain>();
        if (marked) go.AddComponent<Marked>();
        if (recorder) go.AddComponent<Recorder>();
        // Each flag adds one: a, made with all three, should hold 3 components, while b and c
        // should hold 1 each.
        expected[&go] = std::size_t(plain) + std::size_t(marked) + std::size_t(recorder);
        return go;
    }
    std::map<GameObject*, std::size_t> expected;  // components each object that stays should hold
};

TEST_F(TypeListTest, TypeLookUpsAgreeWithAWalkOverTheWorld) {
    e.RegisterTemplate("Pair", [](GameObject& root) {
        root.AddComponent<Marked>();
        Engine::Get().CreateObject("Inner", &root.transform()).AddComponent<Plain>();
    });
    e.ReuseInstances("Pair", 2);
    // Every list asked for once, so each is kept from here on.
    ExpectAgree("an empty world");
    GameObject& a = Make("a", true, true, true);
    GameObject& b = Make("b", true, false, false);
    GameObject& c = Make("c", false, true, false);
    GameObject* pair = Instantiate("Pair", Vector3(0), QuaternionIdentity());
    ASSERT_NE(pair, nullptr);
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"built", [] {}},
        {"a component of one type destroyed on an object that stays",
         [&] {
             // One Marked sits in the lists for Plain, Marked and Marker alike, and has to leave
             // all three while a keeps its Plain and its Recorder.
             e.Destroy(*a.GetComponent<Marked>());
             expected[&a] = 2;
             e.Frame(0.016);
         }},
        {"an object of one type only destroyed",
         [&] {
             Destroy(c);
             expected.erase(&c);
             e.Frame(0.016);
         }},
        {"an object destroyed with a lone component in the same frame",
         [&] {
             Destroy(b);
             expected.erase(&b);
             // b goes as a whole object and a loses one component in the same frame; a is left
             // with its Plain alone, hence the count of 1.
             e.Destroy(*a.GetComponent<Recorder>());
             expected[&a] = 1;
             e.Frame(0.016);
         }},
        {"a frame with objects destroyed after one with a lone component",
         [&] {
             // Created just before the object that goes and kept alive, so a removal that takes
             // the wrong neighbour shows up as a missing or miscounted component.
             Make("d", true, false, true);
             GameObject& gone = Make("gone", false, true, false);
             Destroy(gone);
             expected.erase(&gone);
             e.Frame(0.016);
         }},
        {"an instance sent back to its bin and handed out again",
         [&] {
             Destroy(*pair);
             e.Frame(0.016);
             pair = Instantiate("Pair", Vector3(0), QuaternionIdentity());
             // Proves the instance was handed out again and not rebuilt, so its Marked and its
             // inner Plain really went out of the lists and came back.
             ASSERT_EQ(e.ReusedInstances("Pair"), 1u);
         }},
        {"instances built ahead, unseen", [&] { e.Prebuild("Pair", 2); }},
        {"a disabled component", [&] { a.GetComponent<Plain>()->SetEnabled(false); }},
        {"a component destroyed and its object destroyed in the same frame",
         [&] {
             GameObject& both = Make("both", true, true, false);
             e.Frame(0.016);
             // The component is marked on its own and then again through its object; it has to
             // leave the lists once, and the object's Marked has to go with it.
             e.Destroy(*both.GetComponent<Plain>());
             Destroy(both);
             expected.erase(&both);
             e.Frame(0.016);
         }},
    };
    for (const Step& step : steps) {
        step.act();
        ExpectAgree(step.what);
    }
}

}  // namespace
}  // namespace lanehop
