/*
 * Runs a state machine of timed animation states and poses a rig from it. Building calls store
 * states, transitions and parameters by name and mark them dirty; Compile turns the names into
 * indices before the next step. In the frame's pass Advance takes transitions, fires events and
 * moves the time, then applies curves, runs look-at callbacks and turns joints, in that order.
 * Counters of value changes, state entries and authoring edits let a frame skip condition tests
 * whose inputs are unchanged. Events run game code in mid-step, so stepping stops when one has
 * changed the state or disabled the animator.
 */
#include "platform/Animator.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LiveList.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace lanehop {

namespace {

constexpr int kMaxTransitionsPerFrame = 8;  // A→B→A on conditions that both hold cannot spin
constexpr double kMaxPassesPerFrame = 1e5;  // events of a tiny looping state in a long frame
// Seconds. Lengths are divisors in NormalizedTime, ExitPoint and FireEvents, so a state must not
// have length 0.
constexpr float kMinLength = 1e-3f;
const std::vector<int> kNoTransitions;  // from a state there is none of

// Animators of enabled components, advanced at step 7 (same scheme as the tween pass).
class AnimatorService final : public EngineService {
public:
    LiveList<Animator> live;

    void Animate(float dt) override {
        // Each animator picks its own clock, so one with unscaledTime set is not slowed or stopped
        // by the scaled dt.
        live.ForEach([&](Animator& a) { a.Advance(a.unscaledTime ? Time::unscaledDeltaTime : dt); });
    }
    void Remove(Animator* a) { live.Remove(a); }
};

AnimatorService g_animators;

}  // namespace

void Animator::Install() {
    // Enabling an animator just puts it in the service's list; it is the engine, once given the
    // service here, that runs the pass over that list.
    Engine::Get().AddService(&g_animators);
}

void Animator::Register(Operations& ops) {
    ops.Add("SetBool", &Animator::SetBoolOp);
    ops.Add("SetFloat", &Animator::SetFloatOp);
    ops.Add("SetInteger", &Animator::SetIntegerOp);
    ops.Add("SetTrigger", &Animator::SetTriggerOp);
    ops.Add("ResetTrigger", &Animator::ResetTriggerOp);
    ops.Add("Play", &Animator::PlayOp);
}

void Animator::OnEnable() {
    // The flag keeps one entry per animator in the list, however often enabling is reported.
    if (!registered_) {
        g_animators.live.Add(this);
        registered_ = true;
    }
}

void Animator::OnDisable() {
    if (registered_) {
        g_animators.Remove(this);
        registered_ = false;
    }
}

void Animator::OnDestroy() {
    // May follow an OnDisable that has already run; registered_ makes the second call do nothing.
    OnDisable();
}

void Animator::Prepare() {
    // Lets a caller pay for compiling ahead of time; otherwise the first Play or Advance after an
    // edit does it.
    if (dirty_) Compile();
}

// Copies the settings and the playing state, but the large tables only when the authoring count or
// the number of parameters differs. With both equal the tables are taken to be the same and are
// not compared, which keeps restoring an animator from its own snapshot cheap.
Animator& Animator::operator=(const Animator& o) {
    if (this == &o) return *this;
    Component::operator=(o);
    speed = o.speed;
    unscaledTime = o.unscaledTime;
    ikPass = o.ikPass;
    if (authoring_ != o.authoring_ || parameters_.size() != o.parameters_.size()) {
        states_ = o.states_;
        transitions_ = o.transitions_;
        compiled_ = o.compiled_;
        fromAny_ = o.fromAny_;
        fromState_ = o.fromState_;
        parameters_ = o.parameters_;
        curveJoints_ = o.curveJoints_;
        exitFrom_ = o.exitFrom_;
        dirty_ = o.dirty_;
        rigVersion_ = o.rigVersion_;
        rig_ = o.rig_;
        authoring_ = o.authoring_;
    } else {
        // The same controller: what was compiled from it still holds; only the values go back.
        for (std::size_t i = 0; i < parameters_.size(); ++i)
            parameters_[i].value = o.parameters_[i].value;
    }
    ++values_;  // the values and the state come back from o: nothing is known settled
    settled_ = false;
    noLookAt_ = NoLookAt{};  // nor who on the object has a look-at
    defaultState_ = o.defaultState_;
    current_ = o.current_;
    time_ = o.time_;
    firedAtTime_ = o.firedAtTime_;
    entries_ = o.entries_;
    lookAt_ = o.lookAt_;
    registered_ = o.registered_;
    error_ = o.error_;
    warned_ = o.warned_;
    return *this;
}

void Animator::Describe(Json& out) const {
    out["state"] = CurrentStateName();
    out["normalizedTime"] = NormalizedTime();
}

// ---------------------------------------------------------------- building

AnimatorState& Animator::AddState(AnimatorState state) {
    // Written as a negated test so that NaN, which fails every comparison, is replaced too. The
    // speed and event checks below work the same way.
    if (!(state.length >= kMinLength)) {
        LogWarn("animator on \"{}\": state \"{}\" has length {}; using {} s", gameObject().name, state.name,
                state.length, kMinLength);
        state.length = kMinLength;
    }
    if (!(state.speed >= 0)) {
        LogWarn("animator on \"{}\": state \"{}\" has speed {}; using 0", gameObject().name, state.name,
                state.speed);
        state.speed = 0;
    }
    for (auto& e : state.events)
        if (!(e.time >= 0 && e.time <= state.length)) {
            LogWarn("animator on \"{}\": event \"{}\" at {} s lies outside state \"{}\"; moved inside",
                    gameObject().name, e.function, e.time, state.name);
            // An event at 1.2 s in a state of 1 s moves to 1.0. NaN is handled apart because clamp
            // would hand it back unchanged.
            e.time = std::isnan(e.time) ? 0 : std::clamp(e.time, 0.0f, state.length);
        }
    // FireEvents stops a pass at the first event that is too late, so it relies on this order. The
    // stable sort keeps events of equal time in the order they were authored.
    std::stable_sort(state.events.begin(), state.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    for (auto& c : state.curves)
        std::stable_sort(c.keys.begin(), c.keys.end(),
                         [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
    dirty_ = true;
    ++authoring_;
    // A known name is replaced in its slot and a new one goes to the end, so indices already held
    // in current_, defaultState_ and the compiled tables still mean the same state. The returned
    // reference points into the vector; a later AddState may move it.
    int i = StateIndex(state.name);
    if (i >= 0) {
        states_[size_t(i)] = std::move(state);
        return states_[size_t(i)];
    }
    states_.push_back(std::move(state));
    return states_.back();
}

void Animator::AddTransition(AnimatorTransition transition) {
    transitions_.push_back(std::move(transition));
    dirty_ = true;
    ++authoring_;
}

void Animator::AddParameter(std::string name, AnimatorParameterType type, float defaultValue) {
    // Values of all four types share one double, which holds every 32-bit int exactly. The default
    // is fitted to the type: an Int of 2.7 becomes 2, a Bool of 5 becomes 1, and a Trigger starts
    // unset whatever was passed.
    double v = type == AnimatorParameterType::Trigger ? 0
               : type == AnimatorParameterType::Int   ? std::trunc(defaultValue)
               : type == AnimatorParameterType::Bool  ? (defaultValue != 0)
                                                      : defaultValue;
    // Declaring a name again changes its type and resets its value in place, so names stay unique
    // and the compiled indices stay valid.
    for (auto& p : parameters_)
        if (p.name == name) {
            p.type = type;
            p.value = p.defaultValue = v;
            dirty_ = true;
            ++authoring_;
            return;
        }
    parameters_.push_back({std::move(name), type, v, v});
    dirty_ = true;
    ++authoring_;
}

void Animator::SetDefaultState(std::string_view name) {
    // The state must have been added before it can be named here.
    int i = StateIndex(name);
    if (i < 0) {
        LogWarn("animator on \"{}\": no state \"{}\" to make the default", gameObject().name, name);
        return;
    }
    // Read when an animator with no current state first advances; one that is already playing is
    // not moved. No compiled table depends on it, so dirty_ is left alone.
    defaultState_ = i;
    ++authoring_;
}

int Animator::StateIndex(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return int(i);
    return -1;
}

// Resolves names to indices and sorts the transitions by the state they leave, so a frame compares
// no strings and looks just at transitions that could apply. Mistakes in the authored data are
// logged here, once per compile, instead of in each frame.
void Animator::Compile() {
    dirty_ = false;
    compiled_.clear();
    for (const auto& t : transitions_) {
        Compiled c;
        // -1 stands for any state when the name is empty. A misspelt name gives -1 as well, but
        // then ok is false and the transition is switched off below.
        c.from = t.from.empty() ? -1 : StateIndex(t.from);
        c.to = StateIndex(t.to);
        bool ok = c.to >= 0 && (t.from.empty() || c.from >= 0);
        if (!ok)
            LogWarn("animator on \"{}\": transition \"{}\" → \"{}\" names a state it does not have; ignored",
                    gameObject().name, t.from.empty() ? "any state" : t.from, t.to);
        // With no condition and no exit time a transition would be taken at once, on every visit.
        // An exit time does not help one from any state, because TakeConditionTransition does not
        // look at it there.
        if (ok && t.conditions.empty() && (!t.hasExitTime || t.from.empty())) {
            LogWarn("animator on \"{}\": transition \"{}\" → \"{}\" has nothing to wait for; ignored",
                    gameObject().name, t.from.empty() ? "any state" : t.from, t.to);
            ok = false;
        }
        for (const auto& cond : t.conditions) {
            int pi = -1;
            for (size_t k = 0; k < parameters_.size(); ++k)
                if (parameters_[k].name == cond.parameter) pi = int(k);
            if (pi < 0) {
                LogWarn(
                    "animator on \"{}\": transition to \"{}\" reads parameter \"{}\", which is not declared",
                    gameObject().name, t.to, cond.parameter);
                ok = false;
            }
            // Pushed even when it is -1, so that parameters[i] belongs to conditions[i].
            c.parameters.push_back(pi);
        }
        // A bad transition is kept with to = -1 rather than dropped, because compiled_[i] must
        // describe transitions_[i].
        if (!ok) c.to = -1;
        compiled_.push_back(std::move(c));
    }
    fromAny_.clear();
    // One list per state, filled in authored order, which is also the order of priority. exitFrom_
    // marks states that have a timed way out; StepQuickly must leave those to the full step.
    fromState_.assign(states_.size(), {});
    exitFrom_.assign(states_.size(), 0);
    for (std::size_t i = 0; i < compiled_.size(); ++i) {
        const int from = compiled_[i].from;
        if (from < 0) {
            fromAny_.push_back(int(i));
        } else {
            fromState_[std::size_t(from)].push_back(int(i));
            if (transitions_[i].hasExitTime) exitFrom_[std::size_t(from)] = 1;
        }
    }
    curveJoints_.assign(states_.size(), {});
    rigVersion_ = -1;  // joint indices resolved again
    if (defaultState_ >= int(states_.size())) defaultState_ = 0;
}

// ---------------------------------------------------------------- parameters

void Animator::Warn(std::string_view name, const char* verb) const {
    // Once per name: a typo in a per-frame SetFloat must not flood the log.
    for (const auto& w : warned_)
        if (w.size() == name.size() + std::char_traits<char>::length(verb) + 1 && w.starts_with(verb) &&
            w.ends_with(name))
            return;
    // Stored as verb, space, name, such as "SetFloat Pace", which lets the test above match by
    // length, start and end without building a string.
    warned_.push_back(std::string(verb) + ' ' + std::string(name));
    LogWarn("animator on \"{}\": {} \"{}\": no parameter of that name and type", gameObject().name, verb,
            name);
}

const Animator::Parameter* Animator::Find(std::string_view name, AnimatorParameterType type,
                                          const char* verb) const {
    // Names are unique, so a match of the wrong type ends the search and is reported like a
    // missing name.
    for (const auto& p : parameters_)
        if (p.name == name) {
            if (p.type == type) return &p;
            break;
        }
    Warn(name, verb);
    return nullptr;
}

Animator::Parameter* Animator::Find(std::string_view name, AnimatorParameterType type, const char* verb) {
    // The cast is allowed because this overload is called on an animator that is not const; it
    // lets both share one search.
    return const_cast<Parameter*>(static_cast<const Animator*>(this)->Find(name, type, verb));
}

void Animator::SetValue(Parameter& p, double v) {
    // values_ moves only on a real change, so setting the same value in every frame leaves the
    // animator settled. Comparing bits counts 0.0 and -0.0 as different, which costs one more
    // round of tests, and counts an identical NaN as the same.
    if (std::bit_cast<std::uint64_t>(p.value) != std::bit_cast<std::uint64_t>(v)) ++values_;
    p.value = v;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (auto* p = Find(name, AnimatorParameterType::Bool, "SetBool")) SetValue(*p, value);
}
void Animator::SetFloat(std::string_view name, float value) {
    // NaN would fail every Greater, Less and Equals condition and pass every NotEqual one.
    if (std::isnan(value)) {
        LogWarn("animator on \"{}\": SetFloat \"{}\" to NaN ignored", gameObject().name, name);
        return;
    }
    if (auto* p = Find(name, AnimatorParameterType::Float, "SetFloat")) SetValue(*p, value);
}
void Animator::SetInteger(std::string_view name, int value) {
    if (auto* p = Find(name, AnimatorParameterType::Int, "SetInteger")) SetValue(*p, value);
}
void Animator::SetTrigger(std::string_view name) {
    // Stays set until a transition reads it or ResetTrigger clears it, so setting it twice before
    // then still moves the machine once.
    if (auto* p = Find(name, AnimatorParameterType::Trigger, "SetTrigger")) SetValue(*p, 1);
}
void Animator::ResetTrigger(std::string_view name) {
    if (auto* p = Find(name, AnimatorParameterType::Trigger, "ResetTrigger")) SetValue(*p, 0);
}
bool Animator::GetBool(std::string_view name) const {
    const auto* p = Find(name, AnimatorParameterType::Bool, "GetBool");
    // A name that is missing or of another type reads as false, after a warning; the float and
    // integer getters give 0 in the same way.
    return p && p->value != 0;
}
float Animator::GetFloat(std::string_view name) const {
    const auto* p = Find(name, AnimatorParameterType::Float, "GetFloat");
    return p ? float(p->value) : 0.0f;
}
int Animator::GetInteger(std::string_view name) const {
    const auto* p = Find(name, AnimatorParameterType::Int, "GetInteger");
    return p ? int(p->value) : 0;
}
bool Animator::HasParameter(std::string_view name) const {
    for (const auto& p : parameters_)
        if (p.name == name) return true;
    return false;
}

// ---------------------------------------------------------------- playing

bool Animator::Play(std::string_view stateName) {
    if (dirty_) Compile();
    int i = StateIndex(stateName);
    if (i < 0) {
        LogWarn("animator on \"{}\": no state \"{}\" to play", gameObject().name, stateName);
        return false;
    }
    // Starts the state from 0 even when it is the one already playing.
    Enter(i);
    return true;
}

const std::string& Animator::CurrentStateName() const {
    static const std::string none;
    return current_ >= 0 ? states_[size_t(current_)].name : none;
}

float Animator::NormalizedTime() const {
    if (current_ < 0) return 0;
    // time_ runs on through the passes of a looping state, so this passes 1: 5 s into a loop of 2
    // s gives 2.5. In a state that does not loop it stops at 1.
    return float(time_ / states_[size_t(current_)].length);
}

void Animator::SetLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
    // NaN becomes 0, since clamp would let it through and it would reach the joint rotations.
    auto unit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    lookAt_.weight = unit(weight);
    lookAt_.bodyWeight = unit(body);
    lookAt_.headWeight = unit(head);
    lookAt_.eyesWeight = unit(eyes);
    lookAt_.clampWeight = unit(clamp);
}

// Counts the entry even when the state stays the same. That is how FireEvents sees that a callback
// has restarted the state, and it also ends a settled result. Clearing firedAtTime_ lets an event
// at time 0 fire in the first step.
void Animator::Enter(int state) {
    current_ = state;
    time_ = 0;
    firedAtTime_ = false;
    ++entries_;
}

bool Animator::Holds(const AnimatorTransition& t, const Compiled& c) const {
    // Must come before the loop: a switched-off transition may hold parameter index -1, which
    // would read outside parameters_.
    if (c.to < 0) return false;
    // All conditions must hold. A transition with none passes, which suits those that wait for an
    // exit time alone.
    for (size_t i = 0; i < t.conditions.size(); ++i) {
        const AnimatorCondition& cond = t.conditions[i];
        double v = parameters_[size_t(c.parameters[i])].value;
        bool ok = false;
        switch (cond.mode) {
            case ConditionMode::If:
                ok = v != 0;
                break;
            case ConditionMode::IfNot:
                ok = v == 0;
                break;
            case ConditionMode::Greater:
                ok = v > cond.threshold;
                break;
            case ConditionMode::Less:
                ok = v < cond.threshold;
                break;
            case ConditionMode::Equals:
                // Compared as whole numbers: a Float of 2.9 equals a threshold of 2.
                ok = std::trunc(v) == std::trunc(double(cond.threshold));
                break;
            case ConditionMode::NotEqual:
                ok = std::trunc(v) != std::trunc(double(cond.threshold));
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::Take(int transition) {
    const Compiled& c = compiled_[size_t(transition)];
    // Triggers are spent by the transition that reads them, so one SetTrigger moves once.
    for (int pi : c.parameters)
        if (parameters_[size_t(pi)].type == AnimatorParameterType::Trigger)
            SetValue(parameters_[size_t(pi)], 0);
    Enter(c.to);
}

const std::vector<int>& Animator::FromCurrent() const {
    // The bounds test covers states added since the last Compile, which have no list yet.
    return current_ >= 0 && std::size_t(current_) < fromState_.size() ? fromState_[std::size_t(current_)]
                                                                      : kNoTransitions;
}

// True while the last full round of condition tests found nothing and none of its inputs has moved
// since: no value, no entry into a state, no authoring edit. Code that writes a parameter must go
// through SetValue, or a transition that has become possible would go unnoticed.
inline bool Animator::KnownSettled() const {
    return settledShortcut_ && settled_ && settledValues_ == values_ && settledEntries_ == entries_ &&
           settledAuthoring_ == authoring_ && !dirty_;
}

bool Animator::TakeConditionTransition() {
    if (KnownSettled()) return false;
    // From any state first, then from the current one, each in the order authored.
    for (int i : fromAny_) {
        const Compiled& c = compiled_[size_t(i)];
        // Without this a Bool that stays true would restart its own target state in every frame.
        if (c.to == current_ && !transitions_[size_t(i)].canTransitionToSelf) continue;
        if (Holds(transitions_[size_t(i)], c)) return Take(i), true;
    }
    for (int i : FromCurrent()) {
        // Timed transitions are left to StepStates, which knows how far the frame reaches. The
        // settled mark below therefore says nothing about them.
        if (transitions_[size_t(i)].hasExitTime) continue;
        if (Holds(transitions_[size_t(i)], compiled_[size_t(i)])) return Take(i), true;
    }
    settled_ = true;
    settledValues_ = values_;
    settledEntries_ = entries_;
    settledAuthoring_ = authoring_;
    return false;
}

// Gives the moment, in seconds since the state was entered, at which a timed transition may leave;
// it is not earlier than from. In a state that does not loop, exit times above 1 count as the end,
// where the time stops.
double Animator::ExitPoint(const AnimatorTransition& t, double from) const {
    const AnimatorState& s = states_[size_t(current_)];
    const double L = s.length;
    double exit = std::max(0.0, double(t.exitTime));
    if (!s.loop) return std::max(from, std::min(exit, 1.0) * L);
    // From 1 up the exit time counts passes since entry: 1.5 in a loop of 2 s is 3 s.
    if (exit >= 1) return std::max(from, exit * L);
    // Below 1 in a loop: at that point of every pass; once past it in this pass, now.
    double pass = std::floor(from / L);
    // For a loop of 2 s with exit time 0.75: from 2.5 s the pass is 1 and the point 3.5 s; from
    // 3.8 s the point is already behind, so the result is 3.8 s.
    double point = (pass + exit) * L;
    return std::max(from, point);
}

// Calls the events between from and to, with flags for whether each end counts. False means an
// event changed the state or disabled the animator; the caller must then stop and leave time_
// alone, since it may already belong to another state.
bool Animator::FireEvents(double from, double to, bool includeFrom, bool includeTo) {
    const AnimatorState& s = states_[size_t(current_)];
    if (s.events.empty() || to < from) return true;
    const double L = s.length;
    // A loop of 1 s going from 0.9 to 2.1 looks at passes 0, 1 and 2. An event at 0.5 is tried at
    // 0.5, 1.5 and 2.5, and fires just at 1.5.
    double first = s.loop ? std::floor(from / L) : 0;
    double last = s.loop ? std::floor(to / L) : 0;
    if (last - first > kMaxPassesPerFrame) {
        LogWarn("animator on \"{}\": state \"{}\" passed {} times in one frame; events of the last {} only",
                gameObject().name, s.name, last - first, kMaxPassesPerFrame);
        first = last - kMaxPassesPerFrame;
    }
    const std::uint32_t entry = entries_;
    for (double pass = first; pass <= last; ++pass)
        for (size_t i = 0; i < s.events.size(); ++i) {
            const AnimationEvent& e = s.events[i];
            double t = pass * L + e.time;
            bool after = t > from || (includeFrom && t == from);
            bool before = t < to || (includeTo && t == to);
            if (!after) continue;
            if (!before) break;  // sorted: the rest of this pass is later still
            if (!gameObject().SendMessage(e.function, e.args, error_))
                LogWarn("animation event of state \"{}\" on \"{}\": {}", s.name, gameObject().name, error_);
            // The event may have played another state, disabled us or destroyed the object.
            if (entries_ != entry || !isActiveAndEnabled()) return false;
        }
    return true;
}

// Moves the time without the full step when nothing can happen on the way: conditions settled, no
// timed way out and no events. A change to how StepStates computes the time or firedAtTime_ must
// be made here too, or the two paths would drift apart.
[[gnu::always_inline]] inline bool Animator::StepQuickly(double remaining) {
    if (!quickAdvance_ || current_ < 0 || !KnownSettled()) return false;
    const std::size_t k = std::size_t(current_);
    if (k >= exitFrom_.size() || exitFrom_[k]) return false;
    const AnimatorState& s = states_[k];
    if (!s.events.empty()) return false;
    // What the whole way does when nothing is taken and nothing fires, in the same arithmetic.
    const double rate = s.speed;
    const double a = time_;
    double b = a + remaining * rate;
    if (!s.loop) b = std::min(b, double(s.length));
    if (b > a) firedAtTime_ = !s.loop && b >= s.length && a < s.length;
    time_ = b;
    return true;
}

// Spends the frame's time, which may lead through several states. Condition transitions come first
// and use no time; a timed one uses the time up to its exit point and hands the rest to the next
// state.
[[gnu::noinline]] void Animator::StepStates(double remaining) {
    int hops = 0;
    while (true) {
        // Once the hop limit is reached, neither kind of transition is tried and the remaining
        // time runs out in the current state.
        if (hops < kMaxTransitionsPerFrame && TakeConditionTransition()) {
            ++hops;
            continue;
        }
        const AnimatorState& s = states_[size_t(current_)];
        const double rate = s.speed;
        const double a = time_;
        double b = a + remaining * rate;
        if (!s.loop) b = std::min(b, double(s.length));

        int exitIndex = -1;
        double exitAt = 0;
        if (hops < kMaxTransitionsPerFrame)
            for (int i : FromCurrent()) {
                if (!transitions_[size_t(i)].hasExitTime ||
                    !Holds(transitions_[size_t(i)], compiled_[size_t(i)]))
                    continue;
                double p = ExitPoint(transitions_[size_t(i)], a);
                // The earliest exit point wins; the strict comparison gives a tie to the
                // transition authored first.
                if (p <= b && (exitIndex < 0 || p < exitAt)) {
                    exitIndex = i;
                    exitAt = p;
                }
            }
        if (exitIndex >= 0) {
            // Events up to and at the moment of leaving fire; none after it.
            if (!s.events.empty() && !FireEvents(a, exitAt, !firedAtTime_, true)) break;
            // remaining is measured before the state's own speed. At speed 2, going from 0.5 s to
            // an exit at 1.5 s uses 0.5 of it, so 1.0 leaves 0.5 for the next state. At speed 0
            // nothing is carried over, which also avoids dividing by zero.
            remaining = rate > 0 ? std::max(0.0, remaining - (exitAt - a) / rate) : 0.0;
            Take(exitIndex);
            ++hops;
            continue;
        }
        const bool reachedEnd = !s.loop && b >= s.length && a < s.length;
        // Most states have no events: not even a call to find none.
        if (!s.events.empty() && !FireEvents(a, b, !firedAtTime_, reachedEnd)) break;
        // Events exactly at b have fired only when b is the end of a state that does not loop.
        // Otherwise they are left for the next step, which includes its start, so an event on the
        // border of two frames fires once. With no time passed the flag keeps its old value.
        if (b > a) firedAtTime_ = reachedEnd;
        time_ = b;
        break;
    }
}

// The frame's pass, most of it spent on states that only run on, on objects with no look-at: those
// take the few tests here; the rest of the work is called out of line.
void Animator::Advance(float dt) {
    // A zero, negative or NaN dt or speed gives 0. The step still runs, so transitions on
    // conditions work while the time stands still.
    const double remaining = dt > 0 && speed > 0 ? double(dt) * double(speed) : 0.0;
    if (!StepQuickly(remaining)) {
        if (dirty_) Compile();
        if (states_.empty()) return;
        if (current_ < 0) Enter(defaultState_);
        StepStates(remaining);
    }
    // An event may have disabled the animator during the step; the rig is then left as it is.
    if (!isActiveAndEnabled()) return;
    // The curves come before the look-at, which turns the joints from the pose they have just been
    // given.
    if (!states_[size_t(current_)].curves.empty()) PoseRig();
    if (!ikPass) return;
    const auto& cs = gameObject().components();
    const NoLookAt& n = noLookAt_;
    // The count is compared before back() is called: a known list was not empty, so an equal count
    // means there is a last component.
    if (!(quickAdvance_ && n.known && n.data == cs.data() && n.count == cs.size() &&
          cs.back()->order_ == n.lastOrder))
        LookAtPass();
    // Read after the callbacks, so a weight that one of them sets works in the same frame.
    if (!(lookAt_.weight <= 0)) ApplyLookAt();
}

// A component whose look-at callback was never found empty is called (when it is enabled); once
// every one of them is known empty, the list need not be walked while it stays the same.
[[gnu::noinline]] void Animator::LookAtPass() {
    const auto& cs = gameObject().components();
    bool none = true;
    for (size_t i = 0; i < cs.size(); ++i) {
        if (!(cs[i]->idle_ & kIdleIK) && cs[i]->isActiveAndEnabled()) cs[i]->OnAnimatorIK(0);
        // Read after the call, so a component whose callback has just been found empty already
        // counts as idle.
        none = none && (cs[i]->idle_ & kIdleIK);
    }
    NoLookAt& n = noLookAt_;
    n.known = none && !cs.empty();
    if (n.known) {
        n.data = cs.data();
        n.count = cs.size();
        n.lastOrder = cs.back()->order_;
    }
}

// ---------------------------------------------------------------- the rig

Rig* Animator::FindRig() {
    if (Rig* rig = rig_.get()) return rig;
    Rig* rig = gameObject().GetComponentInChildren<Rig>(true);
    rig_ = Ref<Rig>(rig);
    // Joint indices belong to one rig, so a newly found one must have them looked up again.
    rigVersion_ = -1;
    return rig;
}

[[gnu::noinline]] void Animator::PoseRig() {
    if (current_ < 0) return;
    const AnimatorState& s = states_[size_t(current_)];
    if (s.curves.empty()) return;
    Rig* rig = FindRig();
    if (!rig) return;
    if (curveJoints_.size() != states_.size()) {
        // States were added since the controller was compiled (an event may add one): their
        // joints are looked up afresh, never read past the end.
        curveJoints_.assign(states_.size(), {});
        rigVersion_ = -1;
    }
    // Indices are looked up for all states at once and kept until the rig's version changes. They
    // are stored in curve order, so joints[i] goes with curves[i].
    if (rigVersion_ != rig->version()) {
        for (size_t si = 0; si < states_.size(); ++si) {
            auto& joints = curveJoints_[si];
            joints.clear();
            for (const auto& c : states_[si].curves)
                joints.push_back(rig->FindJoint(c.joint));
        }
        rigVersion_ = rig->version();
    }
    // A loop wraps: 5.5 s in a state of 2 s samples 1.5 s. Other states hold their last moment.
    const float t = float(s.loop ? std::fmod(time_, double(s.length)) : std::min(time_, double(s.length)));
    const auto& joints = curveJoints_[size_t(current_)];
    for (size_t i = 0; i < s.curves.size(); ++i)
        rig->ApplyCurve(s.curves[i], t, joints[i]);
}

[[gnu::noinline]] void Animator::ApplyLookAt() {
    if (lookAt_.weight <= 0) return;
    Rig* rig = FindRig();
    if (!rig) return;
    // The limit is half a turn at clamp weight 0, a quarter turn at 0.5 and no turn at 1.
    const float maxAngle = glm::pi<float>() * (1 - lookAt_.clampWeight);
    auto turn = [&](const std::string& jointName, float w) {
        if (w <= 0 || jointName.empty()) return;
        Transform* j = rig->Joint(jointName);
        if (!j) return;
        Vector3 dir = lookAt_.position - j->position();
        // A target within about 1e-5 of the joint gives no direction, and normalizing it would
        // divide by almost zero.
        if (glm::dot(dir, dir) < 1e-10f) return;
        Quaternion now = j->rotation();
        Quaternion aim = LookRotation(glm::normalize(dir));
        float angle = glm::angle(glm::normalize(glm::inverse(now) * aim));
        if (angle > maxAngle && angle > 0) aim = glm::slerp(now, aim, maxAngle / angle);
        // w is the share of the way from the present rotation to the aim, which may already have
        // been cut to the limit.
        j->SetRotation(glm::slerp(now, aim, w));
    };
    // The weights multiply: 0.5 overall and 0.4 for the body turn it 0.2 of the way. The body goes
    // first, so a head joint below it starts from the rotation the body's turn leaves it with.
    turn(rig->bodyJoint, lookAt_.weight * lookAt_.bodyWeight);
    turn(rig->headJoint, lookAt_.weight * lookAt_.headWeight);
}

}  // namespace lanehop
