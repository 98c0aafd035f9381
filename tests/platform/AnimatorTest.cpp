// Animation controller: events at exact times across large frames, triggers spent once, transitions
// on conditions and exit times, the look-at callback, and rig curves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Rig.h"
#include "platform/Time.h"

namespace lanehop {
namespace {

// What an event saw at the moment it fired. One frame can pass several events, so the state and
// time are taken inside the call rather than after the frame.
struct Fired {
    std::string what;
    std::string state;
    float stateTime;
};

// Receives animation events and the look-at callback.
class EventSink : public Component {
    LANEHOP_COMPONENT(EventSink)
public:
    std::vector<Fired> fired;
    std::vector<float> ikTimes;  // animator state time seen in each OnAnimatorIK
    std::string playOnHit;       // a state to play from inside an event

    // The entry is written before the other state is played, so it names the state that fired the
    // event and not the one that replaces it.
    void Hit(std::string name) {
        auto* a = gameObject().GetComponent<Animator>();
        fired.push_back({name, a->CurrentStateName(), a->StateTime()});
        if (!playOnHit.empty()) a->Play(playOnHit);
    }
    void Count(int n) { fired.push_back({"count " + std::to_string(n), "", 0}); }
    void OnAnimatorIK(int layer) override {
        auto* a = gameObject().GetComponent<Animator>();
        // A call for any layer but 0 is recorded as -1, so that it stands out in the checks on the
        // times.
        ikTimes.push_back(layer == 0 ? a->StateTime() : -1.0f);
        a->SetLookAtPosition(Vector3(0, 0, 10));
        a->SetLookAtWeight(1, 0, 1, 0, 0);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& f : fired)
            out.push_back(f.what);
        return out;
    }
    // Animation events name their target by text, so the names added here must match those given
    // to AnimationEvent::At; a name that no component has is reported and skipped.
    static void Register(Operations& ops) {
        ops.Add("Hit", &EventSink::Hit);
        ops.Add("Count", &EventSink::Count);
    }
};

// Gives each test one object with a sink and an animator, to which the test adds its own states
// and transitions. Tests then run frames and compare the sink's list with the events expected, or
// the state name and time with the ones worked out by hand.
class AnimatorTest : public ::testing::Test {
protected:
    // Several tests call this again for each case. The old object is gone after the reset, so
    // references taken before such a call must not be used after it.
    void SetUp() override {
        Engine::Reset();
        Animator::Install();
        go = &Engine::Get().CreateObject("Model");
        sink = &go->AddComponent<EventSink>();
        anim = &go->AddComponent<Animator>();
    }
    void TearDown() override { Engine::Reset(); }
    void Run(double seconds, double dt) {
        // The quotient is rounded because it can fall just under a whole number: 0.3 / 0.1 gives
        // slightly less than 3 in doubles, and cutting it off would lose a frame.
        for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i)
            Engine::Get().Frame(dt);
    }
    // Makes a state whose events are lettered in the order of the given times, the first A, the
    // second B. With loop false the same helper makes a state that runs once and stops.
    static AnimatorState Looping(std::string name, float length, std::vector<float> times, bool loop = true) {
        AnimatorState s{std::move(name), length, loop};
        for (size_t i = 0; i < times.size(); ++i)
            s.events.push_back(AnimationEvent::At(times[i], "Hit", std::string(1, char('A' + i))));
        return s;
    }
    GameObject* go = nullptr;
    EventSink* sink = nullptr;
    Animator* anim = nullptr;
    // It is static so that the step lambdas, which capture nothing, can reach it.
    static inline std::unique_ptr<Animator> pristine;  // an animator as built, to put one back
};

TEST_F(AnimatorTest, EventsFireOncePerPassInOrderWhateverTheFrameSize) {
    // 1.75 s of state time over frames from 1/60 s to frames spanning several loops.
    struct Case {
        double dt;
        float speed;
        int frames;
    };
    for (auto [dt, speed, frames] : {Case{1.0 / 60, 1, 105},
                                     {0.1, 1, 17},
                                     {0.25, 1, 7},
                                     {0.25, 7, 1},
                                     {1.0 / 3, 5.25f, 1},
                                     {0.125, 14, 1}}) {
        SetUp();
        anim->AddState(Looping("Run", 0.5f, {0.1f, 0.2f, 0.45f}));
        anim->speed = speed;
        for (int i = 0; i < frames; ++i)
            Engine::Get().Frame(dt);
        // With 1.75 s the three whole loops give A, B, C each, and the fourth adds A at 1.6 and B
        // at 1.7, while C at 1.95 is still ahead: eleven names. The list is built from the times
        // alone, so it does not depend on how the frames cut them.
        double stateTime = dt * speed * frames;
        std::vector<std::string> expected;
        for (int pass = 0; pass < 8; ++pass)
            for (auto [t, n] : {std::pair{0.1, "A"}, {0.2, "B"}, {0.45, "C"}})
                if (pass * 0.5 + t < stateTime) expected.push_back(n);
        EXPECT_EQ(sink->Names(), expected) << "dt " << dt << " speed " << speed;
        // The normalized time counts whole loops instead of wrapping: 1.75 s in a state of 0.5 s
        // is 3.5.
        EXPECT_NEAR(anim->NormalizedTime(), stateTime / 0.5, 1e-4) << "dt " << dt;
    }
}

TEST_F(AnimatorTest, EventAtTheEndOfAStateThatStopsFiresOnce) {
    anim->AddState(Looping("Shot", 0.3f, {0.0f, 0.3f}, false));
    // The second event lies exactly on the end of the state. It must neither be lost because the
    // state stops there nor repeat during the 1.7 s in which the state stands at its end.
    Run(2, 1.0 / 60);
    EXPECT_EQ(sink->Names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_FLOAT_EQ(anim->NormalizedTime(), 1);
}

TEST_F(AnimatorTest, EventArgumentsReachTheOperation) {
    AnimatorState s{"Idle", 1, true};
    s.events.push_back(AnimationEvent::At(0.5f, "Count", 7));
    s.events.push_back(AnimationEvent::At(0.6f, "NoSuchOperation"));
    anim->AddState(std::move(s));
    // One second is exactly one loop, so the event at 0.5 comes once; its next turn would be at
    // 1.5.
    Run(1, 0.1);  // the unknown operation is reported, not fatal
    EXPECT_EQ(sink->Names(), (std::vector<std::string>{"count 7"}));
}

TEST_F(AnimatorTest, TriggerIsSpentByTheTransitionThatUsesIt) {
    anim->AddParameter("Jump", AnimatorParameterType::Trigger);
    anim->AddState({"Idle", 1, true});
    anim->AddState(Looping("Hop", 0.2f, {0.1f}, false));
    anim->AddTransition({"Idle", "Hop", {{"Jump", ConditionMode::If}}});
    // With no condition listed, the exit time alone decides: 1 means the end of one pass, here 0.2
    // s into Hop.
    anim->AddTransition({"Hop", "Idle", {}, true, 1});
    Engine::Get().Frame(0.05);
    anim->SetTrigger("Jump");
    anim->SetTrigger("Jump");  // set twice before a frame: still one hop
    Engine::Get().Frame(0.05);
    EXPECT_EQ(anim->CurrentStateName(), "Hop");
    Run(1, 0.05);
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    // Each hop passes its event at 0.1 once, so a single A shows that there was only one hop,
    // although the trigger was set twice.
    EXPECT_EQ(sink->Names(), (std::vector<std::string>{"A"}));

    anim->SetTrigger("Jump");
    anim->ResetTrigger("Jump");
    Run(0.5, 0.05);
    EXPECT_EQ(anim->CurrentStateName(), "Idle") << "a reset trigger moves nothing";
}

TEST_F(AnimatorTest, StateLeftBeforeAnEventsTimeNeverFiresIt) {
    anim->AddParameter("Dead", AnimatorParameterType::Bool);
    anim->AddState(Looping("Fight", 1, {0.2f, 0.8f}));
    anim->AddState({"Down", 1, false});
    anim->AddTransition({"Fight", "Down", {{"Dead", ConditionMode::If}}});
    // Half a second passes the event at 0.2 but not the one at 0.8. The three seconds after the
    // change would reach 0.8 several times over if Fight were still running.
    Run(0.5, 0.1);
    anim->SetBool("Dead", true);
    Run(3, 0.1);
    EXPECT_EQ(anim->CurrentStateName(), "Down");
    EXPECT_EQ(sink->Names(), (std::vector<std::string>{"A"}));
}

TEST_F(AnimatorTest, ExitTimeInsideOneLargeFrameCutsTheEventsAfterIt) {
    // One frame of 1/3 s: Windup fires A, leaves at half way (B never fires), Strike fires its C.
    anim->AddState(Looping("Windup", 0.2f, {0.05f, 0.15f}, false));
    AnimatorState strike{"Strike", 1, false};
    strike.events.push_back(AnimationEvent::At(0.2f, "Hit", std::string("C")));
    anim->AddState(std::move(strike));
    anim->AddTransition({"Windup", "Strike", {}, true, 0.5f});
    Engine::Get().Frame(1.0 / 3);
    EXPECT_EQ(anim->CurrentStateName(), "Strike");
    EXPECT_EQ(sink->Names(), (std::vector<std::string>{"A", "C"}));
    // Windup uses 0.1 s of the frame, half of its 0.2 s, and Strike gets the remaining 0.233 s.
    // That carries it past its event at 0.2 in the same frame.
    EXPECT_NEAR(anim->StateTime(), 1.0 / 3 - 0.1, 1e-5);
}

TEST_F(AnimatorTest, ConditionsOnFloatsIntsAndBools) {
    struct Case {
        ConditionMode mode;
        float threshold;
        AnimatorParameterType type;
        float value;
        bool moves;
    };
    // A value equal to the threshold does not count as greater. IfNot looks at the bool alone, so
    // its threshold is left at 0.
    for (auto c : {Case{ConditionMode::Greater, 0.5f, AnimatorParameterType::Float, 0.7f, true},
                   {ConditionMode::Greater, 0.5f, AnimatorParameterType::Float, 0.5f, false},
                   {ConditionMode::Less, 0.5f, AnimatorParameterType::Float, 0.2f, true},
                   {ConditionMode::Less, 0.5f, AnimatorParameterType::Float, 0.9f, false},
                   {ConditionMode::Equals, 3, AnimatorParameterType::Int, 3, true},
                   {ConditionMode::Equals, 3, AnimatorParameterType::Int, 4, false},
                   {ConditionMode::NotEqual, 3, AnimatorParameterType::Int, 4, true},
                   {ConditionMode::IfNot, 0, AnimatorParameterType::Bool, 0, true},
                   {ConditionMode::IfNot, 0, AnimatorParameterType::Bool, 1, false}}) {
        SetUp();
        anim->AddParameter("p", c.type, 0);
        anim->AddState({"A", 1, true});
        anim->AddState({"B", 1, true});
        anim->AddTransition({"A", "B", {{"p", c.mode, c.threshold}}});
        // The value is set before the first frame. On the starting value 0, the Less case with 0.9
        // would already have moved to B.
        if (c.type == AnimatorParameterType::Float) anim->SetFloat("p", c.value);
        if (c.type == AnimatorParameterType::Int) anim->SetInteger("p", int(c.value));
        if (c.type == AnimatorParameterType::Bool) anim->SetBool("p", c.value != 0);
        Engine::Get().Frame(0.1);
        EXPECT_EQ(anim->CurrentStateName(), c.moves ? "B" : "A")
            << "mode " << int(c.mode) << " value " << c.value << " threshold " << c.threshold;
    }
}

// The transitions on conditions are not looked through again while nothing they read has changed;
// whatever is set, played, spent or put back, the states and times must be those of looking every
// frame.
TEST_F(AnimatorTest, SettledTransitionsGoAsLookingEveryFrameDoes) {
    struct Step {
        const char* what;
        std::function<void(Animator&)> act;
    };
    const std::vector<Step> steps = {
        {"nothing", [](Animator&) {}},
        {"run set", [](Animator& a) { a.SetBool("run", true); }},
        {"run set again to what it is", [](Animator& a) { a.SetBool("run", true); }},
        {"speed past the threshold", [](Animator& a) { a.SetFloat("speed", 2); }},
        {"speed set to what it is", [](Animator& a) { a.SetFloat("speed", 2); }},
        {"speed changed and back before the frame",
         [](Animator& a) {
             // The value ends as it began, so nothing may move, whether or not the two changes
             // made the animator look at its transitions again.
             a.SetFloat("speed", 0);
             a.SetFloat("speed", 2);
         }},
        {"run off", [](Animator& a) { a.SetBool("run", false); }},
        {"run on", [](Animator& a) { a.SetBool("run", true); }},
        {"a copy taken with run off",
         [](Animator& a) {
             // The copy is taken while run is off, and run is then switched on again. The next
             // step assigns the copy back, which changes the parameters without a call to any
             // setter, and the transitions must be looked at again all the same.
             a.SetBool("run", false);
             *pristine = a;
             a.SetBool("run", true);
         }},
        {"put back as copied", [](Animator& a) { a = *pristine; }},
        {"run on after that", [](Animator& a) { a.SetBool("run", true); }},
        {"mode equal", [](Animator& a) { a.SetInteger("mode", 3); }},
        {"speed to zero", [](Animator& a) { a.SetFloat("speed", 0); }},
        {"speed to negative zero", [](Animator& a) { a.SetFloat("speed", -0.0f); }},
        {"jump", [](Animator& a) { a.SetTrigger("jump"); }},
        {"jump set and reset",
         [](Animator& a) {
             // The trigger is withdrawn before a frame can use it, so the move to Jump from any
             // state must not happen.
             a.SetTrigger("jump");
             a.ResetTrigger("jump");
         }},
        {"mode not equal", [](Animator& a) { a.SetInteger("mode", 4); }},
        {"a state played against the parameters", [](Animator& a) { a.Play("Sprint"); }},
        {"played again", [](Animator& a) { a.Play("Idle"); }},
        {"an unknown parameter", [](Animator& a) { a.SetBool("nobody", true); }},
        {"a transition added",
         [](Animator& a) {
             // The mode is 4 here, so the new transition cannot be taken yet. The next step sets
             // 5, and an animator that only remembered the transitions it had before would miss
             // it.
             a.AddTransition({"Run", "Sprint", {{"mode", ConditionMode::Equals, 5}}});
         }},
        {"mode for the new transition", [](Animator& a) { a.SetInteger("mode", 5); }},
    };
    // Plays the whole list on a newly built animator and returns one line of text for each frame.
    // The two runs differ only in the switch, so any difference between their lists comes from the
    // shortcut.
    auto play = [&](bool shortcut) {
        Animator::SetSettledShortcut(shortcut);
        SetUp();
        Animator& a = *anim;
        a.AddParameter("run", AnimatorParameterType::Bool);
        a.AddParameter("speed", AnimatorParameterType::Float);
        a.AddParameter("mode", AnimatorParameterType::Int);
        a.AddParameter("jump", AnimatorParameterType::Trigger);
        a.AddState({"Idle", 1, true});
        a.AddState({"Run", 0.5f, true});
        a.AddState({"Sprint", 0.4f, true});
        a.AddState({"Jump", 0.3f, false});
        a.AddTransition({"Idle", "Run", {{"run", ConditionMode::If}}});
        a.AddTransition({"Run", "Idle", {{"run", ConditionMode::IfNot}}});
        a.AddTransition(
            {"Run", "Sprint", {{"speed", ConditionMode::Greater, 1}, {"mode", ConditionMode::Equals, 3}}});
        a.AddTransition({"Sprint", "Run", {{"speed", ConditionMode::Less, 0.5f}}});
        // An empty source name means the transition may start from any state.
        a.AddTransition({"", "Jump", {{"jump", ConditionMode::If}}});
        a.AddTransition({"Jump", "Idle", {}, true, 1});
        pristine = std::make_unique<Animator>();
        *pristine = a;
        std::vector<std::string> seen;
        for (const Step& step : steps) {
            step.act(a);
            // Three frames follow each step, because one change can lead to a chain of moves, and
            // because the later frames are the ones where nothing has changed and the shortcut can
            // apply.
            for (int f = 0; f < 3; ++f) {
                Engine::Get().Frame(0.05);
                seen.push_back(std::string(step.what) + ": " + a.CurrentStateName() + " at " +
                               std::to_string(a.StateTime()));
            }
        }
        pristine.reset();
        return seen;
    };
    const std::vector<std::string> looking = play(false), settled = play(true);
    // The switch is static and outlives this test, so it is set back to on for those that follow.
    Animator::SetSettledShortcut(true);
    EXPECT_EQ(settled, looking);
}

// Counts the events it receives; has no look-at callback of its own.
class EventCount : public Component {
    LANEHOP_COMPONENT(EventCount)
public:
    int count = 0;
    void Count(int n) { count += n; }
    static void Register(Operations& ops) { ops.Add("Count", &EventCount::Count); }
};

// A look-at callback that counts its calls and turns the head a little more each time.
class LookAtCount : public Component {
    LANEHOP_COMPONENT(LookAtCount)
public:
    int calls = 0;
    void OnAnimatorIK(int) override {
        ++calls;
        auto* a = gameObject().GetComponent<Animator>();
        // The target moves with the number of calls, so a call left out or made twice shows in the
        // head's rotation as well as in the count.
        a->SetLookAtPosition(Vector3(float(calls), 1, 10));
        a->SetLookAtWeight(0.5f);
    }
};

// Hexadecimal notation writes a float exactly, so different finite values never give the same
// text; six decimals would hide a difference in the last bits. Widening to double loses nothing.
std::string Bits(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%a", double(v));
    return b;
}

// A state that can only run on is stepped without the whole way through transitions and events,
// and the look-at pass skips an object whose components have no look-at callback: whatever is
// set, played, added or taken away, every frame must come out as the whole way makes it, bit for bit.
TEST_F(AnimatorTest, QuickAdvanceGoesAsTheWholeWay) {
    struct Step {
        const char* what;
        std::function<void(GameObject&, Animator&)> act;
        // Four frames are enough to see a step settle. Steps that must reach the end of a state
        // ask for more: Hit lasts 0.25 s, which is 7.5 frames of 1/30 s, so it gets 8.
        int frames = 4;
    };
    const std::vector<Step> steps = {
        {"nothing", [](GameObject&, Animator&) {}},
        {"walk", [](GameObject&, Animator& a) { a.SetBool("walk", true); }},
        {"hit, which leaves at its end", [](GameObject&, Animator& a) { a.SetTrigger("hit"); }, 8},
        {"shot, which has events", [](GameObject&, Animator& a) { a.SetTrigger("shot"); }, 10},
        {"walk off", [](GameObject&, Animator& a) { a.SetBool("walk", false); }},
        {"slower", [](GameObject&, Animator& a) { a.speed = 0.5f; }},
        {"stopped", [](GameObject&, Animator& a) { a.speed = 0; }},
        {"on again", [](GameObject&, Animator& a) { a.speed = 1.25f; }},
        {"a look-at callback added", [](GameObject& go, Animator&) { go.AddComponent<LookAtCount>(); }},
        {"it is destroyed",
         [](GameObject& go, Animator&) { Engine::Get().Destroy(*go.GetComponent<LookAtCount>()); }},
        {"a quiet component destroyed",
         [](GameObject& go, Animator&) { Engine::Get().Destroy(*go.GetComponent<EventCount>()); }, 1},
        {"a look-at callback in its place",
         [](GameObject& go, Animator&) { go.AddComponent<LookAtCount>(); }},
        {"look-at pass off", [](GameObject&, Animator& a) { a.ikPass = false; }},
        {"look-at pass on", [](GameObject&, Animator& a) { a.ikPass = true; }},
        {"dead, which stops at its end", [](GameObject&, Animator& a) { a.SetTrigger("dead"); }, 12},
        {"played from the start", [](GameObject&, Animator& a) { a.Play("Idle"); }},
        {"an event added to the state playing, and one to hear it",
         [](GameObject& go, Animator& a) {
             // The earlier counter was destroyed some steps before, so this one starts from 0, and
             // the state added under the name Idle takes the place of the one playing.
             go.AddComponent<EventCount>();
             AnimatorState idle{"Idle", 0.3f, true};
             idle.events.push_back(AnimationEvent::At(0.1f, "Count", 3));
             a.AddState(std::move(idle));
         }},
        {"walk once more", [](GameObject&, Animator& a) { a.SetBool("walk", true); }},
        {"back, with the event", [](GameObject&, Animator& a) { a.SetBool("walk", false); }, 12},
    };
    auto play = [&](bool quick) {
        Animator::SetQuickAdvance(quick);
        SetUp();
        // The fixture's own model carries a sink with a look-at callback, so it could not show the
        // pass being skipped. This one starts with no such component.
        GameObject& model = Engine::Get().CreateObject("Quiet");
        GameObject& arm = Engine::Get().CreateObject("arm", &model.transform());
        GameObject& head = Engine::Get().CreateObject("head", &model.transform());
        model.AddComponent<EventCount>();
        Rig& rig = model.AddComponent<Rig>();
        rig.AddJoint("arm", arm);
        rig.AddJoint("head", head);
        Animator& a = model.AddComponent<Animator>();
        a.AddParameter("walk", AnimatorParameterType::Bool);
        a.AddParameter("hit", AnimatorParameterType::Trigger);
        a.AddParameter("shot", AnimatorParameterType::Trigger);
        a.AddParameter("dead", AnimatorParameterType::Trigger);
        AnimatorState idle{"Idle", 1, true};
        // The curve turns the arm while Idle plays, so the pose is compared too, and a time that
        // is right with a pose left behind would be noticed.
        idle.curves.push_back({"arm",
                               CurveChannel::LocalRotation,
                               CurveInterpolation::Smooth,
                               {{0, {0, 0, 0}}, {1, {0, 90, 0}}}});
        a.AddState(std::move(idle));
        a.AddState({"Walk", 0.5f, true});
        a.AddState({"Hit", 0.25f, false});
        AnimatorState shot{"Shot", 0.3f, false};
        shot.events.push_back(AnimationEvent::At(0.1f, "Count", 1));
        shot.events.push_back(AnimationEvent::At(0.3f, "Count", 10));
        a.AddState(std::move(shot));
        a.AddState({"Dead", 0.4f, false});
        a.AddTransition({"Idle", "Walk", {{"walk", ConditionMode::If}}});
        a.AddTransition({"Walk", "Idle", {{"walk", ConditionMode::IfNot}}});
        a.AddTransition({"", "Hit", {{"hit", ConditionMode::If}}});
        a.AddTransition({"", "Shot", {{"shot", ConditionMode::If}}});
        a.AddTransition({"", "Dead", {{"dead", ConditionMode::If}}});
        a.AddTransition({"Hit", "Idle", {}, true, 1});
        a.AddTransition({"Shot", "Walk", {}, true, 1});
        std::vector<std::string> seen;
        for (const Step& step : steps) {
            step.act(model, a);
            for (int f = 0; f < step.frames; ++f) {
                Engine::Get().Frame(1.0 / 30);
                // Looked up again in every frame, since the steps add and destroy these
                // components. A missing one is written as -1, which keeps it apart from one that
                // has counted nothing.
                const auto* events = model.GetComponent<EventCount>();
                const auto* looks = model.GetComponent<LookAtCount>();
                const Quaternion r = arm.transform().localRotation, h = head.transform().localRotation;
                seen.push_back(std::string(step.what) + ": " + a.CurrentStateName() + " at " +
                               Bits(a.StateTime()) + " (" + Bits(a.NormalizedTime()) + "), events " +
                               std::to_string(events ? events->count : -1) + ", look-at calls " +
                               std::to_string(looks ? looks->calls : -1) + ", arm " + Bits(r.x) + " " +
                               Bits(r.y) + " " + Bits(r.w) + ", head " + Bits(h.x) + " " + Bits(h.y) + " " +
                               Bits(h.w));
            }
        }
        return seen;
    };
    const std::vector<std::string> whole = play(false), quick = play(true);
    Animator::SetQuickAdvance(true);
    // The sizes are checked first because the loop reads both lists by the same index; comparing
    // frame by frame then names the first one that differs.
    ASSERT_EQ(quick.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_EQ(quick[i], whole[i]) << "frame " << i;
    // The steps did what they say: the last ones heard the event added, in the state it was added to.
    EXPECT_NE(whole.back().find("Idle"), std::string::npos) << whole.back();
    // At speed 1.25 the last 12 frames carry Idle up to 0.5 s. With its new length of 0.3 the
    // event comes at 0.1 and again at 0.4, and twice 3 makes 6.
    EXPECT_NE(whole.back().find("events 6,"), std::string::npos) << whole.back();
}

TEST_F(AnimatorTest, FromAnyStateDoesNotReenterItselfEveryFrame) {
    anim->AddParameter("Dush", AnimatorParameterType::Bool);
    anim->AddState({"Idle", 1, true});
    anim->AddState(Looping("Dash", 0.3f, {0.0f}));
    // Any state includes Dash itself, and the condition stays true. If Dash could enter itself, it
    // would start from 0 in each of the ten frames and fire its event every time, instead of the
    // four times expected.
    anim->AddTransition({"", "Dash", {{"Dush", ConditionMode::If}}});
    anim->SetBool("Dush", true);
    Run(1, 0.1);  // passes at 0, 0.3, 0.6, 0.9 of Dash
    EXPECT_EQ(anim->CurrentStateName(), "Dash");
    EXPECT_EQ(sink->Names().size(), 4u);
}

TEST_F(AnimatorTest, PlayStartsAStateFromItsStartAndAnEventMayCutTheFrameShort) {
    anim->AddState(Looping("Attack", 1, {0.1f, 0.3f}));
    anim->AddState({"Recoil", 1, false});
    Run(0.5, 0.1);
    // Attack is already the current state and stands at 0.5, past both events. Playing it must
    // send it back to 0, or the next half second would pass neither of them.
    anim->Play("Attack");
    Run(0.5, 0.1);
    EXPECT_EQ(sink->Names(), (std::vector<std::string>{"A", "B", "A", "B"}));
    // An unknown name gives false and leaves the current state alone.
    EXPECT_FALSE(anim->Play("Nowhere"));
    EXPECT_EQ(anim->CurrentStateName(), "Attack");

    sink->fired.clear();
    sink->playOnHit = "Recoil";
    anim->Play("Attack");
    Engine::Get().Frame(1.0 / 3);  // A plays Recoil: B, later in the same frame, must not fire
    EXPECT_EQ(sink->Names(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(anim->CurrentStateName(), "Recoil");
}

TEST_F(AnimatorTest, UnknownParametersAreReportedAndIgnored) {
    anim->AddParameter("Speed", AnimatorParameterType::Float, 2);
    anim->AddState({"Idle", 1, true});
    anim->SetBool("Speed", true);  // wrong type
    anim->SetTrigger("Missing");
    // The bool setter must leave a float parameter untouched, so the starting value 2 is still
    // there. Reading a missing bool gives false.
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 2);
    EXPECT_FALSE(anim->GetBool("Missing"));
    std::string error;
    // The setter is reached by name here, with its arguments as a JSON array, in the way other
    // components are sent messages.
    EXPECT_TRUE(go->SendMessage("SetFloat", Json::array({"Speed", 0.25}), error)) << error;
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 0.25f);
}

TEST_F(AnimatorTest, LookAtCallbackRunsAfterTheAdvanceEveryFrame) {
    anim->AddState({"Idle", 10, true});
    Run(0.3, 0.1);
    ASSERT_EQ(sink->ikTimes.size(), 3u);
    EXPECT_NEAR(sink->ikTimes[0], 0.1, 1e-5);  // already advanced when called
    EXPECT_NEAR(sink->ikTimes[2], 0.3, 1e-5);
    EXPECT_FLOAT_EQ(anim->lookAt().weight, 1);
    EXPECT_EQ(anim->lookAt().position, Vector3(0, 0, 10));

    // Switched off for a frame it is left out, and back on it is called again; a listener added
    // later, behind components that have no look-at of their own, is called too.
    sink->SetEnabled(false);
    Run(0.1, 0.1);
    EXPECT_EQ(sink->ikTimes.size(), 3u);
    sink->SetEnabled(true);
    go->AddComponent<Rig>();
    auto& late = go->AddComponent<EventSink>();
    Run(0.2, 0.1);
    // The frame with the sink switched off adds nothing, so 3 stays 3; the two frames after it
    // give 5, and 2 for the sink that joined late.
    EXPECT_EQ(sink->ikTimes.size(), 5u);
    EXPECT_EQ(late.ikTimes.size(), 2u);
}

TEST_F(AnimatorTest, LookAtTurnsTheHeadJointTowardTheTarget) {
    GameObject& head = Engine::Get().CreateObject("head", &go->transform());
    // The animator finds the joint through the rig by its name. The target itself comes from the
    // sink's callback, which sets a point at z 10 with full weight in every frame.
    go->AddComponent<Rig>().AddJoint("head", head);
    anim->AddState({"Idle", 1, true});
    go->transform().SetEulerAngles(Vector3(0, 90, 0));  // facing +x; the target lies at +z
    Engine::Get().Frame(0.1);
    // This is the head's forward direction in the world, so the look-at must have undone the
    // quarter turn of the parent; without it z would be near 0.
    Vector3 f = head.transform().forward();
    EXPECT_NEAR(f.z, 1, 1e-3) << f.x << " " << f.y << " " << f.z;
}

TEST_F(AnimatorTest, ScaledAnimatorStopsAtTimeScaleZeroAndUnscaledRuns) {
    anim->AddState({"Idle", 10, true});
    GameObject& other = Engine::Get().CreateObject("Menu");
    auto& menu = other.AddComponent<Animator>();
    // The choice is made for each animator separately, so the two can stand and run side by side
    // in the same frames.
    menu.unscaledTime = true;
    menu.AddState({"Open", 10, true});
    Time::timeScale = 0;
    Run(0.5, 0.1);
    EXPECT_FLOAT_EQ(anim->StateTime(), 0);
    EXPECT_NEAR(menu.StateTime(), 0.5, 1e-5);
}

TEST_F(AnimatorTest, StateCurvesPoseRigJoints) {
    GameObject& arm = Engine::Get().CreateObject("arm", &go->transform());
    go->AddComponent<Rig>().AddJoint("armR", arm);
    struct Case {
        CurveInterpolation interpolation;
        double at;
        float angle;  // about y, degrees
        float height;
    };
    // The smooth value at a quarter of the way is t * t * (3 - 2t), so 0.0625 * 2.5 = 0.15625,
    // which makes about 14 degrees of the 90.
    for (auto c : {Case{CurveInterpolation::Linear, 0.5, 45, 0.5f},
                   {CurveInterpolation::Linear, 0.25, 22.5f, 0.25f},
                   {CurveInterpolation::Smooth, 0.25, 90 * 0.15625f, 0.15625f},
                   {CurveInterpolation::Linear, 1.5, 90, 1}}) {  // held after the last key
        AnimatorState s{"Swing", 2, false};
        s.curves.push_back(
            {"armR", CurveChannel::LocalRotation, c.interpolation, {{0, {0, 0, 0}}, {1, {0, 90, 0}}}});
        // The keys are given with the later one first, so they must be put in order of time before
        // they are read.
        s.curves.push_back(
            {"armR", CurveChannel::LocalPosition, c.interpolation, {{1, {0, 1, 0}}, {0, {0, 0, 0}}}});
        // The loop keeps one animator and adds Swing again for each case; the new state replaces
        // the old, and Play starts it from 0.
        anim->AddState(std::move(s));
        anim->Play("Swing");
        // Every case gets five frames, whatever its time. At 1.5 s the state of 2 s is still
        // running, but its curves ended at 1 s and hold their last value.
        Run(c.at, c.at / 5);
        EXPECT_NEAR(arm.transform().localEulerAngles().y, c.angle, 0.05) << "at " << c.at;
        EXPECT_NEAR(arm.transform().localPosition.y, c.height, 1e-4) << "at " << c.at;
    }
}

}  // namespace
}  // namespace lanehop
