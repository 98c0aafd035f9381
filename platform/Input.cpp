/*
 * Turns pushed pointer and key events into a per-frame state that game code can poll. Push checks
 * an event and queues it; SampleInput then ages the touches and hands the queue to Apply in order.
 * Apply either consumes an event or makes it wait, and everything behind it waits too. The vectors
 * touches_ and changed_ run in parallel, so each insertion or removal must be done to both. The
 * console commands push the same events and run frames between them, so that each step is sampled.
 */
#include "platform/Input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Canvas.h"
#include "platform/ConsoleCommands.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/UiEvents.h"

namespace lanehop {

namespace {

bool SameName(const std::array<char, 24>& stored, std::string_view name) {
    size_t n = std::strlen(stored.data());
    if (n != name.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != stored[i]) return false;
    return true;
}

bool StoreName(std::array<char, 24>& out, std::string_view name) {
    // A name must leave at least one of the 24 bytes zero, since SameName finds the end with
    // strlen.
    if (name.empty() || name.size() >= out.size()) return false;
    out.fill(0);
    for (size_t i = 0; i < name.size(); ++i)
        out[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
    return true;
}

}  // namespace

Input& Input::Get() {
    static Input input;
    return input;
}

void Input::Install() {
    Input& in = Get();
    auto& services = Engine::Get().services();
    // While the service is still registered nothing is touched, so held touches and queued events
    // survive a repeated call. A fresh registration clears everything, including events pushed
    // before it.
    if (std::find(services.begin(), services.end(), &in) != services.end()) return;
    in.Clear();
    Engine::Get().AddService(&in);
}

void Input::Clear() {
    queue_.clear();
    later_.clear();
    touches_.clear();
    changed_.clear();
    keys_.clear();
    mouse_ = Vector2(0, 0);
    // Far enough in the past that the first press starts at tapCount 1, which is why lastTapPos_
    // needs no reset.
    lastTapTime_ = -1e9;
    lastTapCount_ = 0;
    frame_ = 0;
    queue_.reserve(64);
    later_.reserve(64);
    touches_.reserve(10);
    changed_.reserve(10);
}

Vector2 Input::Canvas_(Vector2 pixels) {
    return Canvas::WindowToReference(pixels);
}

bool Input::Push(Kind kind, int id, Vector2 p, std::string_view key) {
    // One NaN stored in a touch would spread through its later deltas, so such events never enter
    // the queue.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        LogWarn("input at a position that is not a number ignored");
        return false;
    }
    Event e{kind, id, p, {}};
    if (kind == Kind::KeyDown || kind == Kind::KeyUp) {
        if (!StoreName(e.key, key)) {
            LogWarn("key name \"{}\" ignored (1 to 23 characters)", key);
            return false;
        }
    }
    Get().queue_.push_back(e);
    return true;
}

void Input::PointerDown(int id, Vector2 p) {
    Push(Kind::Down, id, p);
}
void Input::PointerMove(int id, Vector2 p) {
    Push(Kind::Move, id, p);
}
void Input::PointerUp(int id, Vector2 p) {
    Push(Kind::Up, id, p);
}
void Input::PointerCancel(int id) {
    // The position is only a filler that passes the check in Push; Apply leaves a cancelled touch
    // where it was.
    Push(Kind::Cancel, id, Vector2(0, 0));
}
bool Input::KeyDown(std::string_view name) {
    return Push(Kind::KeyDown, 0, Vector2(0, 0), name);
}
bool Input::KeyUp(std::string_view name) {
    return Push(Kind::KeyUp, 0, Vector2(0, 0), name);
}

void Input::SampleInput() {
    frame_ = Time::frameCount;
    // Ended and cancelled touches stay readable for the frame in which they finished and go at the
    // next sample. Going backwards keeps the indexes still to be visited valid while erasing.
    for (size_t i = touches_.size(); i-- > 0;) {
        if (touches_[i].phase == TouchPhase::Ended || touches_[i].phase == TouchPhase::Canceled) {
            touches_.erase(touches_.begin() + long(i));
            changed_.erase(changed_.begin() + long(i));
        }
    }
    for (size_t i = 0; i < touches_.size(); ++i) {
        touches_[i].phase = TouchPhase::Stationary;
        touches_[i].deltaPosition = Vector2(0, 0);
        changed_[i] = 0;
    }
    later_.clear();
    bool waiting = false;  // once one event waits, the later ones wait too, to keep their order
    // The test of waiting comes first, so Apply is not even tried once an event has been held
    // back. With Down, Up, Down for one finger in the queue, the first sample takes the Down, the
    // second the Up and the third the last Down.
    for (const Event& e : queue_)
        if (waiting || !Apply(e)) {
            waiting = true;
            later_.push_back(e);
        }
    // The held-back events become the new queue, ahead of whatever is pushed next; the old events
    // left in later_ are cleared at the next sample.
    std::swap(queue_, later_);
}

bool Input::Apply(const Event& e) {
    auto it =
        std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.id; });
    const size_t i = size_t(it - touches_.begin());
    const bool exists = it != touches_.end();
    switch (e.kind) {
        case Kind::Down: {
            if (exists) {
                // A press on a finger already down counts as a move. If the touch has changed this
                // frame it waits, so after an Ended it finds the old touch gone and starts a new
                // one.
                if (changed_[i] != 0) return false;
                it->deltaPosition += e.position - it->position;
                it->position = e.position;
                it->phase = TouchPhase::Moved;
                changed_[i] = 2;
                return true;
            }
            Touch t;
            t.fingerId = e.id;
            t.position = t.startPosition = e.position;
            t.phase = TouchPhase::Began;
            // Time and distance are measured from the last release, not the last press. After a
            // release at 2.0 s, a press nearby at 2.4 s raises the count by one, while one at 2.6
            // s starts again at 1.
            bool again = Time::unscaledTime - lastTapTime_ <= multiTapTime &&
                         glm::distance(e.position, lastTapPos_) <= multiTapDistance;
            t.tapCount = again ? lastTapCount_ + 1 : 1;
            touches_.push_back(t);
            changed_.push_back(1);
            mouse_ = e.position;
            return true;
        }
        case Kind::Move:
            if (!exists) {
                // Without a touch this is a hovering pointer, and only pointer 0 may move the
                // mouse.
                if (e.id == 0) mouse_ = e.position;
                return true;
            }
            // Waiting here keeps Began or Ended from being overwritten by Moved. Moves after a
            // move are merged: from x 10 to 14 and then 20 gives a delta of 10.
            if (changed_[i] == 1 || changed_[i] == 3) return false;
            it->deltaPosition += e.position - it->position;
            it->position = e.position;
            it->phase = TouchPhase::Moved;
            changed_[i] = 2;
            return true;
        case Kind::Up:
        case Kind::Cancel:
            // A release with no live touch is consumed, as making it wait would hold up the whole
            // queue.
            if (!exists || changed_[i] == 3) return true;
            if (changed_[i] == 1) return false;
            if (e.kind == Kind::Up) {
                it->deltaPosition += e.position - it->position;
                it->position = e.position;
                it->phase = TouchPhase::Ended;
                // Only a real release is remembered for counting taps; a cancelled press leaves
                // the earlier record as it was.
                lastTapTime_ = Time::unscaledTime;
                lastTapPos_ = e.position;
                lastTapCount_ = it->tapCount;
            } else {
                it->phase = TouchPhase::Canceled;
            }
            changed_[i] = 3;
            // Once the touch is erased, mousePosition falls back to mouse_, so the pointer stays
            // where it was released.
            if (e.id == 0) mouse_ = it->position;
            return true;
        case Kind::KeyDown: {
            Key* k = FindKey(std::string_view(e.key.data()), true);
            // One change per key and frame: a press waits behind a press or release already seen
            // in this one.
            if (k->downFrame == frame_ || k->upFrame == frame_) return false;
            // Repeated presses of a held key are swallowed without renewing downFrame, so
            // GetKeyDown does not fire again.
            if (!k->held) {
                k->held = true;
                k->downFrame = frame_;
            }
            return true;
        }
        case Kind::KeyUp: {
            Key* k = FindKey(std::string_view(e.key.data()), false);
            if (!k || !k->held) return true;
            if (k->downFrame == frame_) return false;
            k->held = false;
            k->upFrame = frame_;
            return true;
        }
    }
    return true;
}

Input::Key* Input::FindKey(std::string_view name, bool create) {
    for (Key& k : keys_)
        if (SameName(k.name, name)) return &k;
    if (!create) return nullptr;
    Key k;
    StoreName(k.name, name);
    // Growing keys_ can move its elements, so a Key pointer must not be kept across a call that
    // creates one.
    keys_.push_back(k);
    return &keys_.back();
}

const Input::Key* Input::FindKey(std::string_view name) const {
    for (const Key& k : keys_)
        if (SameName(k.name, name)) return &k;
    return nullptr;
}

const Touch& Input::GetTouch(int i) {
    static const Touch none{};
    const Input& in = Get();
    return i >= 0 && i < int(in.touches_.size()) ? in.touches_[size_t(i)] : none;
}

Vector2 Input::mousePosition() {
    const Input& in = Get();
    return in.touches_.empty() ? in.mouse_ : in.touches_.front().position;
}

bool Input::GetMouseButton(int button) {
    if (button != 0) return false;
    // Any live touch counts as the button, whatever its finger. A touch that ended this frame is
    // still listed, so it has to be skipped.
    for (const Touch& t : Get().touches_)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return true;
    return false;
}

bool Input::GetMouseButtonDown(int button) {
    if (button != 0) return false;
    for (const Touch& t : Get().touches_)
        if (t.phase == TouchPhase::Began) return true;
    return false;
}

bool Input::GetMouseButtonUp(int button) {
    if (button != 0) return false;
    // A cancelled touch is not reported here, so a press can finish without a button-up.
    for (const Touch& t : Get().touches_)
        if (t.phase == TouchPhase::Ended) return true;
    return false;
}

bool Input::GetKey(std::string_view name) {
    const Key* k = Get().FindKey(name);
    return k && k->held;
}

bool Input::GetKeyDown(std::string_view name) {
    const Key* k = Get().FindKey(name);
    // Comparing with both counters makes the answer false once the frame count has moved on and no
    // new sample was taken.
    return k && k->downFrame == Get().frame_ && k->downFrame == Time::frameCount;
}

bool Input::GetKeyUp(std::string_view name) {
    const Key* k = Get().FindKey(name);
    return k && k->upFrame == Get().frame_ && k->upFrame == Time::frameCount;
}

bool Input::anyKeyDown() {
    for (const Key& k : Get().keys_)
        if (k.downFrame == Get().frame_ && k.downFrame == Time::frameCount) return true;
    return GetMouseButtonDown(0);
}

// ---------------------------------------------------------------- console

namespace {

bool Numbers(const std::vector<Json>& a, size_t n, float* out, const char* usage, ConsoleContext& ctx) {
    if (a.size() != n) {
        ctx.error = std::string("usage: ") + usage;
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!a[i].is_number() || !std::isfinite(a[i].get<double>())) {
            ctx.error =
                std::string("usage: ") + usage + " (argument " + std::to_string(i + 1) + " is not a number)";
            return false;
        }
        out[i] = a[i].get<float>();
    }
    return true;
}

}  // namespace

void RegisterInputCommands() {
    ConsoleCommands::Add("tap", "tap X Y", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        float v[2];
        if (!Numbers(a, 2, v, "tap X Y (reference space, origin bottom-left)", ctx)) return false;
        UiEvents::Install();
        Vector2 p(v[0], v[1]);
        Input::PointerDown(0, p);
        // The frame between the two events lets the press be sampled before the release arrives.
        ctx.runFrames(1);
        Input::PointerUp(0, p);
        ctx.runFrames(1);
        return true;
    });
    ConsoleCommands::Add(
        "drag", "drag X1 Y1 X2 Y2 SECONDS", [](const std::vector<Json>& a, ConsoleContext& ctx) {
            float v[5];
            const char* usage = "drag X1 Y1 X2 Y2 SECONDS (reference space, origin bottom-left)";
            if (!Numbers(a, 5, v, usage, ctx)) return false;
            if (v[4] < 0) {
                ctx.error = std::string("usage: ") + usage + " (SECONDS 0 or more)";
                return false;
            }
            UiEvents::Install();
            Vector2 from(v[0], v[1]), to(v[2], v[3]);
            // Rounds up to whole frames, less a hair so that tiny division errors add no step.
            // With SECONDS 0.5 and a frameDt of 0.125 there are 4 moves, at 25, 50, 75 and 100
            // percent of the way; 0 seconds still gives one.
            long steps = ctx.frameDt > 0 ? long(std::ceil(double(v[4]) / ctx.frameDt - 1e-9)) : 1;
            steps = std::clamp(steps, 1L, 1L << 20);
            Input::PointerDown(0, from);
            ctx.runFrames(1);
            for (long i = 1; i <= steps; ++i) {
                Input::PointerMove(0, from + (to - from) * (float(i) / float(steps)));
                ctx.runFrames(1);
            }
            Input::PointerUp(0, to);
            ctx.runFrames(1);
            return true;
        });
    ConsoleCommands::Add("key", "key NAME", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        if (a.size() != 1 || a[0].is_array() || a[0].is_object()) {
            ctx.error = "usage: key NAME";
            return false;
        }
        // An argument such as 1 may have been parsed as a number, so its JSON text serves as the
        // key name.
        std::string name = a[0].is_string() ? a[0].get<std::string>() : a[0].dump();
        UiEvents::Install();
        if (!Input::KeyDown(name)) {
            ctx.error = "key: bad key name \"" + name + "\" (1 to 23 characters)";
            return false;
        }
        ctx.runFrames(1);
        Input::KeyUp(name);
        ctx.runFrames(1);
        return true;
    });
}

}  // namespace lanehop
