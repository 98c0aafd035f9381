// platform/Tween.h — placed value animations: a Tween component moves one property of its object
// (or a widget on it) from one value to another over a duration with an easing curve. Tweens are
// addressed by id on an object, restarted, played forward or backwards, completed, paused and
// killed; a text tween types a rich text letter by letter. They advance at frame step 8, after
// LateUpdate, in scaled time or, where a tween asks, in unscaled time (so they run while paused).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Easing.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class GameObject;

// What a tween drives on a widget. Widgets (text, image, rect transform) implement the parts they
// have; the tween finds the first component of its target object that implements this interface.
class TweenTarget {
public:
    virtual ~TweenTarget() = default;
    virtual void SetTweenColor(const Color& /*c*/) {}
    virtual Color TweenColor() const { return {}; }
    virtual void SetTweenAlpha(float /*a*/) {}
    virtual void SetTweenAnchoredPosition(const Vector2& /*p*/) {}
    virtual void SetTweenFillAmount(float /*f*/) {}
    virtual void SetTweenText(std::string_view /*richText*/) {}
};

// An operation by name called on an object's components when something finishes (a list of these
// is what a scene authors as a completion event).
struct OperationCall {
    std::string op;
    Json args = Json::array();
    Ref<GameObject> target;
    bool onOtherObject = false;  // false: the object of the component that calls

    static OperationCall Self(std::string op, Json args = Json::array()) {
        return {std::move(op), std::move(args), nullptr, false};
    }
    static OperationCall On(GameObject& go, std::string op, Json args = Json::array()) {
        return {std::move(op), std::move(args), Ref<GameObject>(&go), true};
    }
    // The object to call, or null (with the reason logged by the caller) when it is gone.
    GameObject* Resolve(GameObject& self) const { return onOtherObject ? target.get() : &self; }
};

enum class TweenProperty {
    Position,
    LocalPosition,
    Rotation,
    LocalRotation,
    Scale,
    Color,
    Alpha,
    AnchoredPosition,
    FillAmount,
    Text
};
enum class LoopType { Restart, Yoyo };

// Whether a count of passes is odd (a yoyo's odd passes run back): std::fmod(k, 2.0) == 1.
bool OddPass(double k);

class Tween final : public Component {
    LANEHOP_COMPONENT(Tween)
public:
    std::string id;
    TweenProperty property = TweenProperty::LocalPosition;
    // Vectors for positions and scale, Euler degrees for rotations, rgba for a colour, x alone for
    // alpha and fill amount, xy for an anchored position.
    Vector4 from{0, 0, 0, 0};
    Vector4 to{0, 0, 0, 0};
    std::string text;  // the text a Text tween types
    float duration = 1;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1;  // passes; -1 repeats for ever
    LoopType loopType = LoopType::Restart;
    bool unscaledTime = false;
    bool autoPlay = true;  // restarts each time it is enabled
    std::vector<OperationCall> onComplete;
    std::function<void()> onCompleteCallback;

    // Another object to move (its transform or widget); by default the tween's own.
    void SetTargetObject(GameObject& go);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Describe(Json& out) const override;

    // Back to the start value, then forward after the delay.
    void Restart();
    // Forward (or backwards) from where it stands; nothing once at that end.
    void PlayForward();
    void PlayBackwards();
    void Play();  // resumes in the direction it had
    void Pause();
    // Jumps to the end value and fires the completion.
    void Complete();
    // Stops where it stands, for good until restarted; completion is not fired.
    void Kill();
    // Moves to a position in seconds (0 … the whole run) without firing anything.
    void Goto(float seconds);

    bool IsPlaying() const { return playing_; }
    bool IsComplete() const { return completed_; }
    bool IsBackwards() const { return backwards_; }
    float Elapsed() const { return float(position_); }
    float TotalDuration() const;  // negative when it loops for ever

    // Every tween with this id on the object; the count of tweens found (0 is logged, not fatal).
    static int Restart(GameObject& go, std::string_view id);
    static int PlayForward(GameObject& go, std::string_view id);
    static int PlayBackwards(GameObject& go, std::string_view id);
    static int Complete(GameObject& go, std::string_view id);
    static int Pause(GameObject& go, std::string_view id);
    static int Kill(GameObject& go, std::string_view id);

    // Types richText into the widget of go (replacing a typing already running there) over
    // duration seconds, linear in letters; done runs once when the whole text shows.
    static Tween& TypeText(GameObject& go, std::string_view richText, float duration, bool unscaled = false,
                           std::function<void()> done = {});

    // The frame's tween pass (step 8); the engine service calls it, benchmarks may too. Most tweens
    // of a scene stand still, waiting to be played: for those it is this test alone.
    void Advance(float dt) {
        if (pendingAutoPlay_ || (playing_ && dt > 0)) Step(dt);
    }

    static void Register(Operations& ops);
    // Adds the tween service to the engine; idempotent, call again after Engine::Reset().
    static void Install();

private:
    void Step(float dt);
    void Apply();
    GameObject* TargetObject();
    void Control();  // an explicit call overrides a pending autoplay
    void Finish();
    TweenTarget* Widget();
    int RestartByIdOp(std::string id);
    int PlayForwardByIdOp(std::string id);
    int PlayBackwardsByIdOp(std::string id);
    int CompleteByIdOp(std::string id);

    double position_ = 0;  // seconds into the run, delay excluded
    float delayLeft_ = 0;
    bool playing_ = false;
    bool completed_ = false;
    bool backwards_ = false;
    bool registered_ = false;
    bool killed_ = false;
    bool pendingAutoPlay_ = false;  // enabled this frame; restarts at the next tween pass
    bool typing_ = false;           // made by TypeText
    bool warnedNoTarget_ = false;
    int shownLetters_ = -1;
    int letterCount_ = -1;  // of text; -1 until counted
    TweenTarget* widgetTarget_ = nullptr;
    std::string typed_;
    Ref<Component> widget_;
    Ref<GameObject> targetObject_;
    bool hasTargetObject_ = false;
};

}  // namespace lanehop
