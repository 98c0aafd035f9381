#include "platform/Tween.h"

#include "platform/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LiveList.h"
#include "platform/Log.h"
#include "platform/TextTyper.h"

namespace lanehop {

namespace {

// Tweens of enabled components, advanced at step 8. Entries leave as null and the list is compacted
// after the pass, so a tween may enable or disable others from a completion callback.
class TweenService final : public EngineService {
public:
    LiveList<Tween> live;

    void AfterLateUpdate(float dt, float unscaledDt) override {
        live.ForEach([&](Tween& t) { t.Advance(t.unscaledTime ? unscaledDt : dt); });
    }
    void Add(Tween* t) { live.Add(t); }
    void Remove(Tween* t) { live.Remove(t); }
};

TweenService g_tweens;

// Stands in for a completion callback while it runs.
void CallbackKept() {}

}  // namespace

// What std::fmod(k, 2.0) == 1 says, for every double, without the division: only a whole odd
// number is one past an even one (doubles from 2^53 up are all even, and NaN is no number).
bool OddPass(double k) {
    if (!(k >= 0 && k < 9007199254740992.0)) return false;
    const auto whole = static_cast<std::int64_t>(k);
    return double(whole) == k && (whole & 1) == 1;
}

namespace {

Vector4 Mix(const Vector4& a, const Vector4& b, float t) {
    return a + (b - a) * t;
}

template <typename Fn>
int ForEachWithId(GameObject& go, std::string_view id, std::string_view what, Fn fn) {
    std::vector<Tween*> found;
    go.GetComponents<Tween>(found);
    int n = 0;
    for (Tween* t : found)
        if (t->id == id) {
            fn(*t);
            ++n;
        }
    if (n == 0) LogDebug("{}: no tween with id \"{}\" on \"{}\"", what, id, go.name);
    return n;
}

}  // namespace

void Tween::Install() {
    Engine::Get().AddService(&g_tweens);
}

void Tween::Register(Operations& ops) {
    ops.Add("DORestart", static_cast<void (Tween::*)()>(&Tween::Restart));
    ops.Add("DOPlayForward", static_cast<void (Tween::*)()>(&Tween::PlayForward));
    ops.Add("DOPlayBackwards", static_cast<void (Tween::*)()>(&Tween::PlayBackwards));
    ops.Add("DOPlay", &Tween::Play);
    ops.Add("DOPause", static_cast<void (Tween::*)()>(&Tween::Pause));
    ops.Add("DOComplete", static_cast<void (Tween::*)()>(&Tween::Complete));
    ops.Add("DOKill", static_cast<void (Tween::*)()>(&Tween::Kill));
    ops.Add("DORestartById", &Tween::RestartByIdOp);
    ops.Add("DOPlayForwardById", &Tween::PlayForwardByIdOp);
    ops.Add("DOPlayBackwardsById", &Tween::PlayBackwardsByIdOp);
    ops.Add("DOCompleteById", &Tween::CompleteByIdOp);
}

int Tween::RestartByIdOp(std::string tweenId) {
    return Restart(gameObject(), tweenId);
}
int Tween::PlayForwardByIdOp(std::string tweenId) {
    return PlayForward(gameObject(), tweenId);
}
int Tween::PlayBackwardsByIdOp(std::string tweenId) {
    return PlayBackwards(gameObject(), tweenId);
}
int Tween::CompleteByIdOp(std::string tweenId) {
    return Complete(gameObject(), tweenId);
}

int Tween::Restart(GameObject& go, std::string_view tweenId) {
    return ForEachWithId(go, tweenId, "restart", [](Tween& t) { t.Restart(); });
}
int Tween::PlayForward(GameObject& go, std::string_view tweenId) {
    return ForEachWithId(go, tweenId, "play forward", [](Tween& t) { t.PlayForward(); });
}
int Tween::PlayBackwards(GameObject& go, std::string_view tweenId) {
    return ForEachWithId(go, tweenId, "play backwards", [](Tween& t) { t.PlayBackwards(); });
}
int Tween::Complete(GameObject& go, std::string_view tweenId) {
    return ForEachWithId(go, tweenId, "complete", [](Tween& t) { t.Complete(); });
}
int Tween::Pause(GameObject& go, std::string_view tweenId) {
    return ForEachWithId(go, tweenId, "pause", [](Tween& t) { t.Pause(); });
}
int Tween::Kill(GameObject& go, std::string_view tweenId) {
    return ForEachWithId(go, tweenId, "kill", [](Tween& t) { t.Kill(); });
}

Tween& Tween::TypeText(GameObject& go, std::string_view richText, float seconds, bool unscaled,
                       std::function<void()> done) {
    // The last typing tween, looked for in place: a line is typed every few seconds of a story.
    Tween* t = nullptr;
    go.ForEachComponent<Tween>([&](Tween& c) {
        if (c.typing_) t = &c;
    });
    if (!t) {
        t = &go.AddComponent<Tween>();
        t->typing_ = true;
    }
    t->property = TweenProperty::Text;
    t->autoPlay = false;
    t->ease = Ease::Linear;
    t->loops = 1;
    t->delay = 0;
    t->text.assign(richText);  // in the room of the lines before
    t->duration = seconds;
    t->unscaledTime = unscaled;
    t->onCompleteCallback = std::move(done);
    t->Restart();
    return *t;
}

// ---------------------------------------------------------------- lifecycle

void Tween::OnEnable() {
    if (!registered_) {
        g_tweens.Add(this);
        registered_ = true;
    }
    if (autoPlay) pendingAutoPlay_ = true;
}

void Tween::OnDisable() {
    if (registered_) {
        g_tweens.Remove(this);
        registered_ = false;
    }
    pendingAutoPlay_ = false;
}

void Tween::OnDestroy() {
    OnDisable();
}

void Tween::Describe(Json& out) const {
    out["id"] = id;
    out["elapsed"] = position_;
    out["playing"] = playing_;
    out["complete"] = completed_;
    if (property == TweenProperty::Text) out["typed"] = typed_;
}

// ---------------------------------------------------------------- control

float Tween::TotalDuration() const {
    if (loops < 0) return -1;
    return std::max(duration, 0.0f) * float(std::max(loops, 1));
}

void Tween::Control() {
    pendingAutoPlay_ = false;
}

void Tween::Restart() {
    Control();
    killed_ = false;
    completed_ = false;
    backwards_ = false;
    playing_ = true;
    position_ = 0;
    delayLeft_ = std::max(delay, 0.0f);
    letterCount_ = -1;
    shownLetters_ = -1;
    Apply();
}

void Tween::PlayForward() {
    Control();
    if (killed_) return;
    backwards_ = false;
    float total = TotalDuration();
    playing_ = !(total >= 0 && position_ >= total);
}

void Tween::PlayBackwards() {
    Control();
    if (killed_) return;
    backwards_ = true;
    completed_ = false;
    delayLeft_ = 0;
    playing_ = position_ > 0;
}

void Tween::Play() {
    if (backwards_)
        PlayBackwards();
    else
        PlayForward();
}

void Tween::Pause() {
    Control();
    playing_ = false;
}

void Tween::Complete() {
    Control();
    if (killed_ || completed_) return;
    float total = TotalDuration();
    position_ = total >= 0 ? total : std::max(duration, 0.0f);  // for ever: the end of one pass
    delayLeft_ = 0;
    backwards_ = false;
    Apply();
    Finish();
}

void Tween::Kill() {
    Control();
    killed_ = true;
    playing_ = false;
}

void Tween::Goto(float seconds) {
    Control();
    float total = TotalDuration();
    double p = std::max(0.0, double(seconds));
    if (total >= 0) p = std::min(p, double(total));
    position_ = p;
    Apply();
}

// ---------------------------------------------------------------- the pass

void Tween::Step(float dt) {
    if (pendingAutoPlay_) {
        pendingAutoPlay_ = false;
        // Restarted here rather than in OnEnable, so fields set right after AddComponent count.
        // The start value shows this frame; it moves from the next.
        if (autoPlay) Restart();
        return;
    }
    if (!playing_ || !(dt > 0)) return;
    if (backwards_) {
        position_ -= dt;
        if (position_ <= 0) {
            position_ = 0;
            playing_ = false;
        }
        Apply();
        return;
    }
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return;
        dt = -delayLeft_;
        delayLeft_ = 0;
    }
    position_ += dt;
    float total = TotalDuration();
    if (total >= 0 && position_ >= total) {
        position_ = total;
        Apply();
        Finish();
        return;
    }
    if (total < 0 && duration > 0) {
        // Repeating for ever: keep the clock small so float precision holds over a long session.
        double period = loopType == LoopType::Yoyo ? 2.0 * duration : double(duration);
        if (position_ > period * 4096) position_ = std::fmod(position_, period);
    }
    Apply();
}

void Tween::Finish() {
    playing_ = false;
    completed_ = true;
    std::string error;
    for (size_t i = 0; i < onComplete.size(); ++i) {
        const OperationCall& call = onComplete[i];
        GameObject* go = call.Resolve(gameObject());
        if (!go) {
            LogWarn("tween \"{}\" on \"{}\": completion target of \"{}\" is gone", id, gameObject().name,
                    call.op);
            continue;
        }
        if (!go->SendMessage(call.op, call.args, error))
            LogWarn("tween \"{}\" on \"{}\": {}", id, gameObject().name, error);
    }
    if (onCompleteCallback) {
        // The callback may set a new one (the next line to type, or none), which must not free the
        // one running. It is moved out, not copied (a copy of a large callable takes the heap), and
        // a marker left in its place tells whether it was set meanwhile; if not, it is put back.
        std::function<void()> done = std::move(onCompleteCallback);
        onCompleteCallback = &CallbackKept;
        done();
        auto* const* left = onCompleteCallback.target<void (*)()>();
        if (left && *left == &CallbackKept) onCompleteCallback = std::move(done);
    }
}

void Tween::SetTargetObject(GameObject& go) {
    targetObject_ = Ref<GameObject>(&go);
    hasTargetObject_ = true;
    widget_ = nullptr;
    warnedNoTarget_ = false;
}

GameObject* Tween::TargetObject() {
    if (!hasTargetObject_) return &gameObject();
    if (GameObject* go = targetObject_.get()) return go;
    if (!warnedNoTarget_)
        LogWarn("tween \"{}\" on \"{}\": its target object is gone; stopped", id, gameObject().name);
    warnedNoTarget_ = true;
    playing_ = false;
    return nullptr;
}

TweenTarget* Tween::Widget() {
    GameObject* go = TargetObject();
    if (!go) return nullptr;
    if (widget_ && &widget_->gameObject() == go) return widgetTarget_;
    widget_ = nullptr;
    widgetTarget_ = nullptr;
    for (auto& c : go->components())
        if (auto* w = dynamic_cast<TweenTarget*>(c.get())) {
            widget_ = Ref<Component>(c.get());
            widgetTarget_ = w;
            break;
        }
    return widgetTarget_;
}

void Tween::Apply() {
    GameObject* go = TargetObject();
    if (!go) return;
    const float d = std::max(duration, 0.0f);
    float f = 1;
    if (d > 0) {
        double p = position_;
        double k = std::floor(p / d);
        float total = TotalDuration();
        if (total >= 0 && p >= total) k = double(std::max(loops, 1) - 1);
        f = float((p - k * d) / d);
        if (loopType == LoopType::Yoyo && OddPass(k)) f = 1 - f;
    } else if (loopType == LoopType::Yoyo && loops > 0 && loops % 2 == 0) {
        f = 0;  // an even number of instant there-and-back passes ends where it began
    }
    const float e = Evaluate(ease, std::clamp(f, 0.0f, 1.0f));
    const Vector4 v = Mix(from, to, e);
    Transform& tr = go->transform();
    switch (property) {
        case TweenProperty::Position:
            tr.SetPosition(Vector3(v));
            return;
        case TweenProperty::LocalPosition:
            tr.SetLocalPosition(Vector3(v));
            return;
        case TweenProperty::Rotation:
            tr.SetRotation(QuaternionEuler(v.x, v.y, v.z));
            return;
        case TweenProperty::LocalRotation:
            tr.SetLocalRotation(QuaternionEuler(v.x, v.y, v.z));
            return;
        case TweenProperty::Scale:
            tr.SetLocalScale(Vector3(v));
            return;
        case TweenProperty::AnchoredPosition:
            // A panel with no graphic of its own still moves.
            if (auto* rt = go->GetComponent<RectTransform>()) {
                rt->anchoredPosition = Vector2(v.x, v.y);
                return;
            }
            break;
        default:
            break;
    }
    TweenTarget* w = Widget();
    if (!w) {
        if (!warnedNoTarget_) LogWarn("tween \"{}\" on \"{}\": no widget to drive; stopped", id, go->name);
        warnedNoTarget_ = true;
        playing_ = false;
        return;
    }
    switch (property) {
        case TweenProperty::Color:
            w->SetTweenColor(Color{std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f),
                                   std::clamp(v.z, 0.0f, 1.0f), std::clamp(v.w, 0.0f, 1.0f)});
            break;
        case TweenProperty::Alpha:
            w->SetTweenAlpha(std::clamp(v.x, 0.0f, 1.0f));
            break;
        case TweenProperty::AnchoredPosition:
            w->SetTweenAnchoredPosition(Vector2(v.x, v.y));
            break;
        case TweenProperty::FillAmount:
            w->SetTweenFillAmount(std::clamp(v.x, 0.0f, 1.0f));
            break;
        case TweenProperty::Text: {
            if (letterCount_ < 0) letterCount_ = TypingLetterCount(text);
            // Letters by eased progress, never past the count (back and elastic overshoot).
            int n = std::clamp(int(std::floor(e * float(letterCount_) + 1e-4f)), 0, letterCount_);
            if (n == shownLetters_) break;
            shownLetters_ = n;
            TypingPrefix(text, n, typed_);
            w->SetTweenText(typed_);
            break;
        }
        default:
            break;
    }
}

}  // namespace lanehop
