// platform/Animator.h — the animation controller: parameters, states with a length and timed events,
// transitions on parameter conditions or at an exit time, a look-at target with weights, and
// procedural motion of a Rig through the curves of the state playing. Advances at frame step 7 by
// deltaTime × speed; events call operations by name on this object's components.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Rig.h"

namespace lanehop {

enum class AnimatorParameterType { Bool, Float, Int, Trigger };

struct AnimationEvent {
    float time = 0;             // seconds into the state
    std::string function;       // operation sent to this object's components
    Json args = Json::array();  // none, or one int, float or string

    static AnimationEvent At(float time, std::string function) {
        return {time, std::move(function), Json::array()};
    }
    template <typename A>
    static AnimationEvent At(float time, std::string function, A arg) {
        return {time, std::move(function), Json::array({arg})};
    }
};

struct AnimatorState {
    AnimatorState(std::string name_ = "", float length_ = 1, bool loop_ = false)
        : name(std::move(name_)), length(length_), loop(loop_) {}
    std::string name;
    float length = 1;  // seconds of one pass
    bool loop = false;
    float speed = 1;
    std::vector<AnimationEvent> events;
    std::vector<JointCurve> curves;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorCondition(std::string parameter_, ConditionMode mode_ = ConditionMode::If, float threshold_ = 0)
        : parameter(std::move(parameter_)), mode(mode_), threshold(threshold_) {}
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;  // Greater/Less for floats and ints, Equals/NotEqual for ints
};

struct AnimatorTransition {
    AnimatorTransition(std::string from_, std::string to_, std::vector<AnimatorCondition> conditions_ = {},
                       bool hasExitTime_ = false, float exitTime_ = 1)
        : from(std::move(from_)),
          to(std::move(to_)),
          conditions(std::move(conditions_)),
          hasExitTime(hasExitTime_),
          exitTime(exitTime_) {}
    std::string from;  // empty: from any state
    std::string to;
    std::vector<AnimatorCondition> conditions;  // all must hold
    bool hasExitTime = false;
    float exitTime = 1;  // normalized: 1 = the end of the first pass; below 1 in a loop, every pass
    bool canTransitionToSelf = false;  // from any state only
};

struct LookAt {
    Vector3 position{0, 0, 0};
    float weight = 0;
    float bodyWeight = 0;
    float headWeight = 1;
    float eyesWeight = 0;
    float clampWeight = 0.5f;  // 0: free, 1: no turn at all
};

class Animator final : public Component {
    LANEHOP_COMPONENT(Animator)
public:
    float speed = 1;
    bool unscaledTime = false;
    bool ikPass = true;  // calls OnAnimatorIK(0) on this object's components after each advance

    Animator() = default;
    Animator(const Animator&) = default;
    // Back to another's state; the controller itself is copied only when it differs, so an object
    // reused with the controller it was built with costs no allocation.
    Animator& operator=(const Animator& o);

    // --- the controller, as a scene authors it
    // A state of the name already there is replaced. The first state added is the default.
    AnimatorState& AddState(AnimatorState state);
    void AddTransition(AnimatorTransition transition);
    void AddParameter(std::string name, AnimatorParameterType type, float defaultValue = 0);
    void SetDefaultState(std::string_view name);

    // --- parameters; a name that is not declared, or of another type, is reported and ignored
    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetBool(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // --- playing
    // Plays a state from its start (false, with a message, when there is none of that name).
    bool Play(std::string_view stateName);
    const std::string& CurrentStateName() const;
    bool IsInState(std::string_view name) const { return current_ >= 0 && CurrentStateName() == name; }
    // Passes through the current state: 0 at its start, 1 at the end of the first pass, above 1 in
    // later passes of a loop (a state that does not loop stops at 1).
    float NormalizedTime() const;
    float StateTime() const { return float(time_); }

    // --- look-at (set it from OnAnimatorIK, as the weights are the frame's)
    void SetLookAtPosition(const Vector3& worldPosition) { lookAt_.position = worldPosition; }
    void SetLookAtWeight(float weight, float body = 0, float head = 1, float eyes = 0, float clamp = 0.5f);
    const LookAt& lookAt() const { return lookAt_; }

    // The frame's animation pass (step 7): advance by dt × speed, fire events, pose the rig, then the
    // look-at callback. The engine service calls it; tests and benchmarks may too.
    void Advance(float dt);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Prepare() override;  // compiles the controller
    void Describe(Json& out) const override;

    static void Register(Operations& ops);
    // Adds the animation service to the engine; idempotent, call again after Engine::Reset().
    static void Install();
    // Off: the transitions on conditions are looked through at every advance, even when nothing
    // they read has changed since they last held none (to compare, and for tests).
    static void SetSettledShortcut(bool on) { settledShortcut_ = on; }
    // Off: every advance takes the whole way through transitions, exit times and events, and looks
    // for look-at callbacks on every component, even where none can be (to compare, and for tests).
    static void SetQuickAdvance(bool on) { quickAdvance_ = on; }

private:
    struct Parameter {
        std::string name;
        AnimatorParameterType type;
        double value = 0;  // double holds every int exactly
        double defaultValue = 0;
    };
    struct Compiled {
        int from = -1;  // -1: any state
        int to = -1;
        std::vector<int> parameters;  // condition i reads parameters[i]
    };

    Parameter* Find(std::string_view name, AnimatorParameterType type, const char* verb);
    const Parameter* Find(std::string_view name, AnimatorParameterType type, const char* verb) const;
    int StateIndex(std::string_view name) const;
    void Compile();
    bool Holds(const AnimatorTransition& t, const Compiled& c) const;
    void Take(int transition);
    void Enter(int state);
    bool TakeConditionTransition();
    bool KnownSettled() const;
    // The frame's step of a state that can only run on: no transition may be taken and it has no
    // events. False, with nothing done, when the whole way must be taken.
    bool StepQuickly(double remaining);
    void StepStates(double remaining);
    void LookAtPass();
    const std::vector<int>& FromCurrent() const;  // transitions from the current state
    // Earliest state time >= from at which the exit transition may be taken, or a negative number.
    double ExitPoint(const AnimatorTransition& t, double from) const;
    // Events at times in [from, to] of the current state, each pass of a loop in order; the ends are
    // included as said. False when an event changed the state or took the object away.
    bool FireEvents(double from, double to, bool includeFrom, bool includeTo);
    Rig* FindRig();
    void PoseRig();
    void ApplyLookAt();
    void Warn(std::string_view name, const char* verb) const;

    // Operations by name (strings arrive by value).
    void SetBoolOp(std::string name, bool v) { SetBool(name, v); }
    void SetFloatOp(std::string name, float v) { SetFloat(name, v); }
    void SetIntegerOp(std::string name, int v) { SetInteger(name, v); }
    void SetTriggerOp(std::string name) { SetTrigger(name); }
    void ResetTriggerOp(std::string name) { ResetTrigger(name); }
    bool PlayOp(std::string name) { return Play(name); }

    std::vector<AnimatorState> states_;
    std::vector<AnimatorTransition> transitions_;
    std::vector<Compiled> compiled_;
    // Transition indices, in the order authored: those from any state, and those from each state.
    std::vector<int> fromAny_;
    std::vector<std::vector<int>> fromState_;
    std::vector<Parameter> parameters_;
    std::vector<std::vector<int>> curveJoints_;  // per state, per curve: joint index in the rig
    std::vector<char> exitFrom_;                 // per state: a transition leaves it at an exit time
    int defaultState_ = 0;
    int current_ = -1;
    double time_ = 0;              // seconds into the current state, not wrapped
    bool firedAtTime_ = false;     // events at exactly time_ have fired
    bool dirty_ = true;            // states or transitions changed since compiled
    std::uint32_t entries_ = 0;    // grows at every state entry
    std::uint32_t authoring_ = 0;  // grows with every change to the controller
    int rigVersion_ = -1;
    Ref<Rig> rig_;
    LookAt lookAt_;
    bool registered_ = false;
    std::string error_;
    mutable std::vector<std::string> warned_;
    // The transitions on conditions read only the parameters, the state and the controller: once
    // they held none, they hold none until one of those changes. values_ grows whenever a value does.
    void SetValue(Parameter& p, double v);
    std::uint64_t values_ = 0;
    bool settled_ = false;
    std::uint64_t settledValues_ = 0;
    std::uint32_t settledEntries_ = 0, settledAuthoring_ = 0;
    static inline bool settledShortcut_ = true;
    // The object's components as last seen by the look-at pass, when none of them had a look-at
    // callback: while the list is the same, there is nobody to call. A copy knows nothing.
    struct NoLookAt {
        const void* data = nullptr;
        std::size_t count = 0;
        std::uint64_t lastOrder = 0;  // the last component's place: a new one has another
        bool known = false;
        NoLookAt() = default;
        NoLookAt(const NoLookAt&) {}
        NoLookAt& operator=(const NoLookAt&) {
            known = false;
            return *this;
        }
    };
    NoLookAt noLookAt_;
    static inline bool quickAdvance_ = true;
};

}  // namespace lanehop
