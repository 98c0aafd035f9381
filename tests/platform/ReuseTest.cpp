// Instances the engine takes back and hands out again: one comes back exactly as a new one would
// come out of its recipe, in the same place in creation order, with old references reading null;
// one whose make-up was changed is freed instead; one built ahead sees nothing until handed out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/Time.h"

namespace lanehop {
namespace {

// Plays the same steps on instances from the idle bin and on freshly built ones, then compares
// what the engine shows of both as plain text. Recipes such as BuildThing give each instance known
// parts and values, and Look turns an instance into strings that outlive it and even an engine
// reset. The engine singleton and this call log are shared by the tests, so the fixture resets
// both before each one. Destroy is followed by a frame before a test counts idle instances or
// reads old references, and that order must be kept.
std::vector<std::string> g_calls;

// A component with state of every kind a game component keeps.
class Gadget final : public Component {
    LANEHOP_COMPONENT(Gadget)
public:
    int hp = 10;
    // The log entries carry this text as it stands at the moment of the call, so "Awake fresh"
    // from a reused instance shows that its values were put back before it woke.
    std::string label = "fresh";
    std::vector<int> marks;
    Ref<GameObject> part;    // set by the recipe: a part of the same instance
    Ref<GameObject> target;  // set at run time: something outside
    bool woke = false, started = false;
    int ticks = 0;
    int fired = 0;
    int enters = 0;

    void OnTriggerEnter(Collider&) override { ++enters; }
    void Awake() override {
        woke = true;
        g_calls.push_back("Awake " + label);
    }
    void Start() override {
        started = true;
        g_calls.push_back("Start " + label);
    }
    void Update() override { ++ticks; }
    void OnDestroy() override { g_calls.push_back("OnDestroy " + label); }
    void Fire() { ++fired; }
    // Has no end of its own: each resumption adds one to fired and waits again. A routine that
    // outlived its object would therefore show up both in fired and in the engine's count of live
    // routines.
    Routine Count() {
        for (;;) {
            co_await NextFrame();
            ++fired;
        }
    }
    // Gives the method the name that Invoke and IsInvoking look it up by, so the text here must
    // match the one the tests pass.
    static void Register(Operations& ops) { ops.Add("Fire", &Gadget::Fire); }
};

// Not part of BuildThing, so adding it to a "Thing" changes that instance's make-up. In BuildRich
// it belongs to the recipe and is what Keeper::later points to.
class Counter final : public Component {
    LANEHOP_COMPONENT(Counter)
public:
    int enters = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
};

// Creation order is root, Arm, Hidden, and the order test expects exactly that. Values are set
// here that differ from the members' initialisers, so bringing an instance back to
// default-constructed state would not be enough.
void BuildThing(GameObject& root) {
    root.SetTag("Thing");
    root.layer = 3;
    root.transform().SetLocalScale(Vector3(2));
    auto& rb = root.AddComponent<Rigidbody>();
    // Without gravity the body is not pulled away from the spot where Make places it, which the
    // contact test relies on.
    rb.useGravity = false;
    auto& col = root.AddComponent<SphereCollider>();
    col.isTrigger = true;
    GameObject& arm = Engine::Get().CreateObject("Arm", &root.transform());
    arm.transform().SetLocalPosition(Vector3(0, 1, 0));
    GameObject& hidden = Engine::Get().CreateObject("Hidden", &arm.transform());
    // UseAndDestroy switches this object on, so a reused instance has to come back with it off
    // again.
    hidden.SetActive(false);
    Gadget& g = root.AddComponent<Gadget>();
    g.part = &arm;
    g.marks = {1, 2};
    // With the root's sphere this makes two active colliders per instance, the number behind the
    // collider counts in the tests.
    arm.AddComponent<BoxCollider>().size = Vector3(0.5f);
}

// Everything of an instance a player or the game could see, in engine order.
struct Seen {
    std::vector<std::string> objects;  // name, tag, layer, active, local pose, in engine order
    std::string gadget;

    // Compares both members in full. Since vector comparison minds order, two instances with the
    // same objects in another creation order are unequal.
    bool operator==(const Seen&) const = default;
};

// Numbers become text with six decimals, so a scale of 2 reads "2.000000" on each axis and
// differences below that precision do not show.
std::string Pose(const Transform& t) {
    auto v = [](const Vector3& p) {
        return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
    };
    return v(t.localPosition) + " " + std::to_string(t.localRotation.w) + " " + v(t.localScale);
}

// Walks the engine's whole object list rather than the child tree, so the result keeps creation
// order and includes inactive parts.
Seen Look(GameObject& root) {
    Seen s;
    for (auto& go : Engine::Get().objects()) {
        // Compares addresses and not names, since several instances called "Thing" can be alive at
        // once.
        if (&go->transform().root()->gameObject() != &root) continue;
        std::string o = go->name + "|" + go->tag + "|" + std::to_string(go->layer) + "|" +
                        (go->activeSelf() ? "on" : "off") + (go->activeInHierarchy() ? "+" : "-") + "|" +
                        Pose(go->transform()) + "|";
        for (auto& c : go->components()) {
            // A new Json for each component keeps one description from leaking into the next.
            // Components are written in list order, so a changed order shows as a difference.
            Json d;
            c->Describe(d);
            o += std::string(c->TypeName()) + (c->enabled() ? "" : "(off)") + d.dump() + ";";
        }
        s.objects.push_back(o);
    }
    // For a new "Thing" the text starts "10|fresh|2|Arm|no target|". If the root has no Gadget it
    // stays empty, as with the "Rich" instances, whose Gadget sits on the leg.
    if (Gadget* g = root.GetComponent<Gadget>()) {
        s.gadget = std::to_string(g->hp) + "|" + g->label + "|" + std::to_string(g->marks.size()) + "|" +
                   (g->part.get() ? g->part->name : "null") + "|" + (g->target ? "target" : "no target") +
                   "|" + std::to_string(g->woke) + std::to_string(g->started) + "|" +
                   std::to_string(g->ticks) + "|" + std::to_string(g->fired) + "|" +
                   std::to_string(g->IsInvoking("Fire"));
    }
    return s;
}

class ReuseTest : public ::testing::Test {
protected:
    // The reset comes first so that everything after it is set up on the new engine. Four is the
    // most idle "Thing" instances the bin keeps. Bystander lives outside every instance, so an
    // engine with no "Thing" in the scene still counts one object.
    void SetUp() override {
        Engine::Reset();
        Physics::ResetSettings();
        Physics::Install();
        g_calls.clear();
        Engine::Get().RegisterTemplate("Thing", BuildThing);
        Engine::Get().ReuseInstances("Thing", 4);
        Engine::Get().CreateObject("Bystander");
    }
    void TearDown() override { Engine::Reset(); }

    static void Frame() { Engine::Get().Frame(1.0 / 60.0); }
    static GameObject* Make() { return Instantiate("Thing", Vector3(1, 2, 3), QuaternionIdentity()); }

    // An instance put through everything that changes state, then destroyed.
    static GameObject* UseAndDestroy(GameObject& outside) {
        GameObject* go = Make();
        // Lets the instance go through its start and first update, so the changes below hit one
        // that is already running.
        Frame();
        Gadget* g = go->GetComponent<Gadget>();
        g->hp = 3;
        g->label = "worn out, with a label long enough to need the heap";
        g->marks.assign(40, 7);
        g->target = &outside;
        // Five seconds is far longer than the few frames run here, so the call is still pending
        // when the instance is destroyed. The routine started next is still waiting then too.
        g->Invoke("Fire", 5);
        g->StartCoroutine(g->Count());
        go->SetTag("Changed");
        go->layer = 9;
        go->transform().SetLocalScale(Vector3(5));
        go->GetComponent<Rigidbody>()->velocity = Vector3(4, 0, 0);
        go->GetComponent<SphereCollider>()->radius = 9;
        go->GetComponent<SphereCollider>()->SetEnabled(false);
        GameObject& arm = go->transform().GetChild(0)->gameObject();
        arm.SetActive(false);
        arm.SetName("Renamed");
        arm.transform().GetChild(0)->gameObject().SetActive(true);
        Frame();
        Frame();
        Destroy(*go);
        Frame();
        // Returned for its address alone: the caller compares it with the next instance to tell
        // reuse from a new build.
        return go;
    }
};

TEST_F(ReuseTest, AReusedInstanceIsWhatANewOneWouldBe) {
    GameObject& outside = Engine::Get().CreateObject("Outside");
    GameObject* used = UseAndDestroy(outside);
    ASSERT_EQ(Engine::Get().IdleInstances("Thing"), 1u);
    // Made after the first life ended, so a reused instance that kept its old place in the
    // engine's list would stand before this one.
    Engine::Get().CreateObject("Made in between");

    g_calls.clear();
    GameObject* again = Make();
    EXPECT_EQ(again, used) << "the instance was built anew instead of reused";
    EXPECT_EQ(Engine::Get().ReusedInstances("Thing"), 1u);
    // Awake has run within Make while Start has not, as no frame has passed yet. An old label in
    // the entry would mean state was restored too late.
    EXPECT_EQ(g_calls, std::vector<std::string>{"Awake fresh"});
    Frame();
    const Seen reused = Look(*again);
    // Copied together with the look and the name order before the engine is reset, because the
    // second telling clears the log and replaces every object.
    const std::vector<std::string> calls = g_calls;
    auto names = [] {
        std::vector<std::string> out;
        for (auto& go : Engine::Get().objects())
            out.push_back(go->name);
        return out;
    };
    const std::vector<std::string> order = names();

    // The same story told with nothing reused.
    Engine::Reset();
    Physics::Install();
    g_calls.clear();
    Engine::Get().RegisterTemplate("Thing", BuildThing);
    // Every step from here mirrors the first telling, in the same order and with the same number
    // of frames. A step added to one must be added to the other, or tick counts and order differ
    // for reasons unrelated to reuse.
    Engine::Get().SetReuse(false);
    Engine::Get().CreateObject("Bystander");
    GameObject& outside2 = Engine::Get().CreateObject("Outside");
    UseAndDestroy(outside2);
    Engine::Get().CreateObject("Made in between");
    g_calls.clear();
    GameObject* fresh = Make();
    Frame();
    EXPECT_EQ(Look(*fresh), reused);
    EXPECT_EQ(g_calls, calls);

    // And both stand in the engine's order as the newest objects.
    EXPECT_EQ(names(), order);
    EXPECT_EQ(order, (std::vector<std::string>{"Bystander", "Outside", "Made in between", "Thing", "Arm",
                                               "Hidden"}));
}

TEST_F(ReuseTest, NothingOfTheOldLifeReachesTheNewOne) {
    GameObject& outside = Engine::Get().CreateObject("Outside");
    GameObject* go = Make();
    Frame();
    Gadget* g = go->GetComponent<Gadget>();
    // Taken while the first life is running. The next instance has the same address, so these must
    // tell one life from another by more than the pointer.
    Ref<GameObject> oldObject = go;
    Ref<Gadget> oldGadget = g;
    Ref<GameObject> oldArm = g->part;
    g->target = &outside;
    g->Invoke("Fire", 0.5f);
    g->StartCoroutine(g->Count());
    Destroy(*go);
    Frame();
    EXPECT_FALSE(oldObject) << "a reference to a destroyed instance still reads";
    EXPECT_FALSE(oldGadget);
    EXPECT_FALSE(oldArm);

    GameObject* again = Make();
    // The checks below mean something only if the memory really was reused, so the test stops here
    // otherwise.
    ASSERT_EQ(again, go);
    EXPECT_FALSE(oldObject) << "a reference to the old life reaches the new one";
    EXPECT_FALSE(oldGadget);
    EXPECT_FALSE(oldArm);
    Gadget* g2 = again->GetComponent<Gadget>();
    ASSERT_TRUE(g2->part) << "the instance lost the reference to its own part";
    EXPECT_EQ(&g2->part->transform(), again->transform().GetChild(0));
    EXPECT_FALSE(g2->target);
    // Sixty frames make one second, twice the 0.5 seconds of the old Invoke, so a call left over
    // would have fired by the end.
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(g2->fired, 0) << "a call or routine of the old life ran in the new one";
    EXPECT_FALSE(g2->IsInvoking("Fire"));
    EXPECT_EQ(Engine::Get().LiveRoutineCount(), 0u);
}

TEST_F(ReuseTest, AReusedColliderMeetsThingsAsANewOne) {
    // A body that sits where the reused instance comes back: the contact is reported again.
    GameObject& probe = Engine::Get().CreateObject("Probe");
    // The same position that Make uses, so each new instance overlaps the probe from its first
    // frame.
    probe.transform().SetPosition(Vector3(1, 2, 3));
    probe.AddComponent<SphereCollider>().isTrigger = true;
    for (int round = 0; round < 3; ++round) {
        GameObject* go = Make();
        Counter& c = go->AddComponent<Counter>();
        Frame();
        Frame();
        EXPECT_GE(c.enters, 1) << "round " << round;
        // The probe's sphere plus the sphere and box of the one living instance.
        EXPECT_EQ(Physics::ActiveColliderCount(), 3);
        // A component added at run time changes its make-up: it is freed, not kept.
        Destroy(*go);
        Frame();
        EXPECT_EQ(Engine::Get().IdleInstances("Thing"), 0u);
    }
    for (int round = 0; round < 3; ++round) {
        GameObject* go = Make();
        Frame();
        Frame();
        EXPECT_GE(go->GetComponent<Gadget>()->enters, 1) << "round " << round;
        EXPECT_EQ(Physics::ActiveColliderCount(), 3);
        Destroy(*go);
        Frame();
        // Just the probe is left: colliders of an idle instance must not count as active.
        EXPECT_EQ(Physics::ActiveColliderCount(), 1);
        EXPECT_EQ(Engine::Get().IdleInstances("Thing"), 1u);
    }
    // The first loop left the bin empty, so round 0 here builds anew and rounds 1 and 2 take the
    // same instance back out.
    EXPECT_EQ(Engine::Get().ReusedInstances("Thing"), 2u);
}

TEST_F(ReuseTest, AnInstanceChangedInItsMakeUpIsFreed) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything and work
        // on the root they are given.
        void (*change)(GameObject& root);
    };
    const Case cases[] = {
        {"a child added", [](GameObject& root) { Engine::Get().CreateObject("Extra", &root.transform()); }},
        {"a child moved away", [](GameObject& root) { root.transform().GetChild(0)->SetParent(nullptr); }},
        {"a child destroyed on its own",
         [](GameObject& root) { Destroy(root.transform().GetChild(0)->gameObject()); }},
        {"a component destroyed on its own",
         [](GameObject& root) { Engine::Get().Destroy(*root.GetComponent<Rigidbody>()); }},
        {"kept over scene loads", [](GameObject& root) { root.DontDestroyOnLoad(); }},
    };
    // All cases share one engine. Each must leave the bin empty, or the next Make would hand out a
    // leftover and the final count of zero reuses would fail.
    for (const Case& c : cases) {
        GameObject* go = Make();
        Frame();
        c.change(*go);
        Frame();
        Destroy(*go);
        Frame();
        EXPECT_EQ(Engine::Get().IdleInstances("Thing"), 0u) << c.what;
        // What was moved away lives on, whatever became of the rest.
        for (auto& o : Engine::Get().objects())
            if (o->name == "Arm") Destroy(*o);
        Frame();
    }
    EXPECT_EQ(Engine::Get().ReusedInstances("Thing"), 0u);
}

TEST_F(ReuseTest, InstancesBuiltAheadStayUnseenAndBinsHoldNoMoreThanAsked) {
    Engine::Get().Prebuild("Thing", 10);
    // Ten were asked for, but the limit set in SetUp wins.
    EXPECT_EQ(Engine::Get().IdleInstances("Thing"), 4u) << "the bin holds at most 4";
    EXPECT_TRUE(g_calls.empty()) << "a built-ahead instance woke";
    Frame();
    EXPECT_EQ(Engine::Get().ObjectCount(), 1u);
    EXPECT_EQ(Engine::Get().FindObjectOfType<Gadget>(true), nullptr);
    EXPECT_EQ(Physics::ActiveColliderCount(), 0);

    std::vector<GameObject*> made;
    for (int i = 0; i < 6; ++i)
        made.push_back(Make());
    // Six are made from a bin of four, so the last two are built by the recipe.
    EXPECT_EQ(Engine::Get().ReusedInstances("Thing"), 4u);
    Frame();
    std::vector<Gadget*> gadgets;
    Engine::Get().FindObjectsOfType(gadgets);
    ASSERT_EQ(gadgets.size(), 6u);
    for (Gadget* g : gadgets)
        EXPECT_TRUE(g->woke && g->started);
    for (GameObject* go : made)
        Destroy(*go);
    Frame();
    // All six are destroyed, four fill the bin again and two are freed. The idle ones are not
    // counted as objects, which leaves Bystander alone.
    EXPECT_EQ(Engine::Get().IdleInstances("Thing"), 4u);
    EXPECT_EQ(Engine::Get().ObjectCount(), 1u);

    // A scene load lets the idle ones go with the scene.
    Engine::Get().RegisterScene("Empty", [] {});
    Engine::Get().LoadScene("Empty");
    Frame();
    EXPECT_EQ(Engine::Get().IdleInstances("Thing"), 0u);
}

TEST_F(ReuseTest, WithReuseOffEveryInstanceIsBuiltAnew) {
    // Overrides the bin of four from SetUp: Prebuild then stores nothing, and destroyed instances
    // are not kept.
    Engine::Get().SetReuse(false);
    Engine::Get().Prebuild("Thing", 2);
    EXPECT_EQ(Engine::Get().IdleInstances("Thing"), 0u);
    for (int i = 0; i < 3; ++i) {
        Destroy(*Make());
        Frame();
    }
    EXPECT_EQ(Engine::Get().IdleInstances("Thing"), 0u);
    EXPECT_EQ(Engine::Get().ReusedInstances("Thing"), 0u);
}

// References of every kind a recipe sets: to its own parts (one made after it), to outside.
class Keeper final : public Component {
    LANEHOP_COMPONENT(Keeper)
public:
    Ref<GameObject> arm;
    Ref<Counter> later;  // a component added after this one
    Ref<GameObject> outside;
    // References inside a container have to be led to the copy's own parts just like the single
    // ones above.
    std::vector<Ref<GameObject>> parts;
    float weight = 0;
};

// Counts runs of BuildRich, which tells copying from building. Each play sets it back to zero.
int g_richBuilds = 0;

void BuildRich(GameObject& root) {
    ++g_richBuilds;
    root.SetTag("Rich");
    root.layer = 5;
    root.transform().SetLocalScale(Vector3(1.5f));
    auto& col = root.AddComponent<BoxCollider>();
    col.isTrigger = true;
    col.size = Vector3(1, 2, 3);
    Keeper& k = root.AddComponent<Keeper>();
    k.weight = 2.5f;
    // Bystander must exist before the recipe runs. In a copy this reference has to keep leading to
    // the same outside object, unlike those to parts.
    k.outside = Engine::Get().Find("Bystander");
    GameObject& arm = Engine::Get().CreateObject("Arm", &root.transform());
    arm.SetTag("Limb");
    arm.layer = 7;
    arm.transform().SetLocalPosition(Vector3(0, 1, 0));
    arm.transform().SetLocalRotation(QuaternionEuler(0, 30, 0));
    GameObject& hand = Engine::Get().CreateObject("Hand", &arm.transform());
    hand.SetActive(false);
    hand.AddComponent<SphereCollider>().radius = 0.25f;
    GameObject& leg = Engine::Get().CreateObject("Leg", &root.transform());
    leg.AddComponent<Gadget>().SetEnabled(false);
    // These parts were made after the keeper, so a copy can fill in such references only once all
    // its objects exist. The reference k is held across later AddComponent calls on the root,
    // which needs components to keep their address.
    k.arm = &arm;
    k.parts = {Ref<GameObject>(arm), Ref<GameObject>(hand), Ref<GameObject>(leg)};
    k.later = root.AddComponent<Counter>();
}

// What Look does not tell: where each reference of the keeper leads.
std::string Leads(GameObject& root) {
    const Keeper* k = root.GetComponent<Keeper>();
    if (!k) return "no keeper";
    auto own = [&](GameObject* go) {
        if (!go) return std::string("null");
        return go->name + (&go->transform().root()->gameObject() == &root ? "(own)" : "(not own)");
    };
    std::string out = own(k->arm.get()) + " " + own(k->outside.get()) + " " + std::to_string(k->weight) + " ";
    out += k->later && &k->later->gameObject() == &root ? "later(own)" : "later(lost)";
    for (const Ref<GameObject>& p : k->parts)
        out += " " + own(p.get());
    return out;
}

// Instances built ahead as copies of the first: handed out, each is what the recipe builds, its
// references leading to its own parts; the recipe ran once.
TEST_F(ReuseTest, InstancesCopiedAheadAreWhatTheRecipeBuilds) {
    struct Run {
        std::vector<Seen> seen;
        std::vector<std::string> leads;
        int colliders = 0;
        int builds = 0;
    };
    auto play = [](bool copies, void (*recipe)(GameObject&)) {
        Engine::Reset();
        Physics::Install();
        g_richBuilds = 0;
        Engine& e = Engine::Get();
        e.CreateObject("Bystander");
        e.RegisterTemplate("Rich", recipe);
        e.ReuseInstances("Rich", 8);
        // Chosen before Prebuild, as the setting has to be in place when the instances are made.
        e.PrebuildByCopy("Rich", copies);
        e.Prebuild("Rich", 3);
        Run run;
        // Read before anything is handed out, so it counts the runs Prebuild caused: three when
        // building, one when copying.
        run.builds = g_richBuilds;
        std::vector<GameObject*> made;
        for (int i = 0; i < 3; ++i)
            made.push_back(Instantiate("Rich", Vector3(float(i), 0, 0), QuaternionIdentity()));
        Frame();
        for (GameObject* go : made) {
            run.seen.push_back(Look(*go));
            run.leads.push_back(Leads(*go));
        }
        run.colliders = Physics::ActiveColliderCount();
        EXPECT_EQ(e.ReusedInstances("Rich"), 3u) << "the instances built ahead were not handed out";
        // Taken back and handed out once more: their records hold as well.
        for (GameObject* go : made)
            Destroy(*go);
        Frame();
        EXPECT_EQ(e.IdleInstances("Rich"), 3u) << "a copy was not taken back";
        // Bound by reference to the pointer, so the list holds the second set of instances for the
        // looks that follow.
        for (GameObject*& go : made)
            go = Instantiate("Rich", Vector3(0, 0, 1), QuaternionIdentity());
        Frame();
        for (GameObject* go : made) {
            run.seen.push_back(Look(*go));
            run.leads.push_back(Leads(*go));
        }
        // The count runs on over both rounds: three from the first handing out and three from the
        // second.
        EXPECT_EQ(e.ReusedInstances("Rich"), 6u);
        return run;
    };
    const Run built = play(false, BuildRich);
    const Run copied = play(true, BuildRich);
    EXPECT_EQ(built.builds, 3);
    EXPECT_EQ(copied.builds, 1) << "the recipe ran for every instance";
    // Six looks each, three per round. The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(copied.seen.size(), built.seen.size());
    for (std::size_t i = 0; i < built.seen.size(); ++i) {
        EXPECT_EQ(copied.seen[i], built.seen[i]) << "instance " << i;
        EXPECT_EQ(copied.leads[i], built.leads[i]) << "instance " << i;
    }
    EXPECT_EQ(built.leads[0], "Arm(own) Bystander(not own) 2.500000 later(own) Arm(own) Hand(own) Leg(own)");
    EXPECT_EQ(copied.colliders, built.colliders);

    // A recipe that puts its children in another order than it made them is run for each.
    auto reordered = [](GameObject& root) {
        BuildRich(root);
        // Child 1 is Leg, so the siblings become Leg, Arm although Arm was made first.
        root.transform().GetChild(1)->SetAsFirstSibling();
    };
    const Run a = play(false, reordered), b = play(true, reordered);
    // Three runs although copying was asked for, while the instances must still match those built
    // one by one.
    EXPECT_EQ(b.builds, 3);
    for (std::size_t i = 0; i < a.seen.size(); ++i) {
        EXPECT_EQ(b.seen[i], a.seen[i]) << "instance " << i;
        EXPECT_EQ(b.leads[i], a.leads[i]) << "instance " << i;
    }
}

}  // namespace
}  // namespace lanehop
