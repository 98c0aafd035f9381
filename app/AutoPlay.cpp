#include "app/AutoPlay.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "actors/Platform.h"
#include "actors/Player.h"
#include "actors/PlayerScript.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "platform/Button.h"
#include "platform/ConsoleCommands.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/SceneRendering.h"
#include "platform/Slider.h"
#include "platform/Time.h"
#include "platform/UiEvents.h"
#include "story/EventControoler.h"

namespace lanehop {

namespace {

constexpr Vector2 kScreen(750, 1334);
constexpr int kTapFinger = 2;
constexpr int kDragFinger = 1;
// What a player learns of the game in a few hops: the lanes' spacing, how far a drag may take her,
// and how close a spiky shot may pass before it hurts.
constexpr float kLaneWidth = 3.5f;
constexpr float kDragLimit = 5.0f;
constexpr float kHitReach = 1.7f;
constexpr float kHitHeight = 6;     // her hops rise and fall through a shot's height: only far above misses
constexpr float kLookAhead = 0.9f;  // seconds: shots further off are left for later
constexpr float kDodgeStep = 2.8f;
constexpr double kDodgeHold = 0.3;

bool ResultShown() {
    Engine& e = Engine::Get();
    return e.Find("GameClearWindow") || e.Find("EmargencyClearObj") || e.Find("GameOverWindow");
}

bool Steering(STEP s) {
    return s == STEP::WAVEREDY || s == STEP::WAVEEND || s == STEP::GAME || s == STEP::GAMECLEAR;
}

template <typename T>
T* Cached(Ref<T>& ref) {
    if (!ref) ref = FindObjectOfType<T>();
    return ref.get();
}

Ref<PlayerScript> heroine;
Ref<Player> rig;
Ref<EventControoler> talk;
Ref<GameObject> stepButton;  // the lane button seen last

// Whether an object of this name is shown, as Find tells; the one seen last is asked first, as it
// is shown frame after frame.
bool Shown(Ref<GameObject>& seen, std::string_view name) {
    if (GameObject* go = seen.get(); go && go->activeInHierarchy() && !go->destroyed() && go->name == name)
        return true;
    seen = Engine::Get().Find(name);
    return bool(seen);
}

}  // namespace

AutoPlay& AutoPlay::Get() {
    static AutoPlay bot;
    return bot;
}

void AutoPlay::Install() {
    AutoPlay& bot = Get();
    auto& services = Engine::Get().services();
    if (std::find(services.begin(), services.end(), &bot) != services.end()) return;
    UiEvents::Install();
    bot.Reset();
    bot.enabled_ = false;
    Engine::Get().AddService(&bot);
}

void AutoPlay::Reset() {
    startPresses = laneTaps = grips = chargeShots = dodges = pageTaps = 0;
    tapDown_ = gripped_ = seenHer_ = false;
    nextTapTime_ = regripAfter_ = dodgeUntil_ = nextLaneTap_ = 0;
    wantLane_ = 1;
    tracks_.clear();
    nextTracks_.clear();
    tracks_.reserve(128);
    nextTracks_.reserve(128);
    found_.reserve(128);
    units_.reserve(64);
    buttons_.reserve(64);
    heroine = nullptr;
    rig = nullptr;
    talk = nullptr;
    stepButton = nullptr;
}

void AutoPlay::SetEnabled(bool on) {
    Install();
    AutoPlay& bot = Get();
    if (!on) bot.Release();
    if (!on && bot.tapDown_) {
        Input::PointerUp(kTapFinger, bot.tapAt_);
        bot.tapDown_ = false;
    }
    bot.enabled_ = on;
}

bool AutoPlay::ScreenPoint(const Vector3& world, Vector2& out) const {
    Camera* cam = Camera::main();
    if (!cam) return false;
    Vector3 v = cam->WorldToViewportPoint(world, kScreen.x / kScreen.y);
    if (!(v.z > 0)) return false;
    out = Vector2(v.x, v.y) * kScreen;
    return true;
}

void AutoPlay::Tap(Vector2 point) {
    tapAt_ = point;
    tapDown_ = true;
    Input::PointerDown(kTapFinger, point);
}

void AutoPlay::Release() {
    if (!gripped_) return;
    Input::PointerUp(kDragFinger, grip_);
    gripped_ = false;
}

void AutoPlay::AfterLateUpdate(float dt, float /*unscaledDt*/) {
    if (!enabled_) return;
    // A tap is a press one frame and a lift the next; nothing else goes out while it lasts.
    if (tapDown_) {
        Input::PointerUp(kTapFinger, tapAt_);
        tapDown_ = false;
        return;
    }
    if (GlobalParam::nowStep == STEP::TYUTOREAL || GlobalParam::nowStep == STEP::EVENT) {
        Release();
        // A dialogue scene is read, a line at a time, not skipped.
        EventControoler* scene = Cached(talk);
        if (scene && scene->eventFlg)
            ReadOnePage();
        else
            CloseShownPage();
        return;
    }
    PressStartWhenShown();
    // Once the result is up the battle is over; leaving it is the player's choice, not the bot's.
    if (Steering(GlobalParam::nowStep) && !ResultShown())
        Steer(dt);
    else
        Release();
}

void AutoPlay::PressStartWhenShown() {
    if (GlobalParam::nowStep != STEP::GAMESTANDBY || Time::unscaledTime < nextTapTime_) return;
    GameObject* button = Engine::Get().Find("GamePlayButton");
    if (!button) return;
    Vector2 at = RectOf(*button).center();
    // Not before it has popped up under the point (its scale tween starts from nothing).
    Component* hit = UiEvents::Raycast(at);
    const Transform* t = hit ? &hit->gameObject().transform() : nullptr;
    while (t && &t->gameObject() != button)
        t = t->parent();
    if (!t) {
        nextTapTime_ = Time::unscaledTime + 0.1;
        return;
    }
    Tap(at);
    ++startPresses;
    nextTapTime_ = Time::unscaledTime + 1.0;
}

// A page that holds the battle (a tutorial, a question, a dialogue scene) goes on with the button it
// shows on top, or with a tap on the page when it shows none.
void AutoPlay::CloseShownPage() {
    if (Time::unscaledTime < nextTapTime_) return;
    buttons_.clear();
    Engine::Get().FindObjectsOfType(buttons_);
    for (Button* b : buttons_) {
        if (!b->interactable) continue;
        Vector2 at = RectOf(b->gameObject()).center();
        Component* hit = UiEvents::Raycast(at);
        if (!hit || UiEvents::HandlerFor(hit, false) != static_cast<PointerHandler*>(b)) continue;
        Tap(at);
        nextTapTime_ = Time::unscaledTime + 0.6;
        return;
    }
    Tap(kScreen * 0.5f);
    nextTapTime_ = Time::unscaledTime + 0.6;
}

// A touch on the page where no button is: it takes the next line once the last one is typed.
void AutoPlay::ReadOnePage() {
    if (Time::unscaledTime < nextTapTime_) return;
    const Vector2 spots[] = {{375, 700}, {375, 900}, {200, 800}, {550, 800}};
    for (Vector2 s : spots) {
        Component* hit = UiEvents::Raycast(s);
        if (hit && UiEvents::HandlerFor(hit, false)) continue;
        Tap(s);
        ++pageTaps;
        nextTapTime_ = Time::unscaledTime + 0.5;
        return;
    }
}

// The most urgent enemy attack on course to reach her soon, from how it moved since the last frame.
bool AutoPlay::SeeThreat(const Vector3& her, float homeX, float dt, Threat& out) {
    found_.clear();
    Engine::Get().FindGameObjectsWithTag("EnemyAttack", found_);
    nextTracks_.clear();
    Vector3 herVel = seenHer_ && dt > 0 ? (her - lastHer_) / dt : Vector3(0, 0, 0);
    bool any = false;
    for (GameObject* go : found_) {
        Vector3 p = go->transform().position();
        if (nextTracks_.size() < nextTracks_.capacity()) nextTracks_.push_back({go, p, Time::frameCount});
        Vector3 v(0, 0, 0);
        for (const Track& t : tracks_)
            if (t.go == go && t.frame == Time::frameCount - 1 && dt > 0 && glm::length(p - t.position) < 8) {
                v = (p - t.position) / dt;
                break;
            }
        Vector3 r = p - her, vr = v - herVel;
        float time;
        if (std::fabs(r.z) < 1.0f)
            time = 0;
        else if (r.z * vr.z < 0)
            time = -r.z / vr.z;
        else
            continue;  // going away, or keeping its distance
        if (time > kLookAhead) continue;
        // Where it crosses her line of travel: her own sideways motion is hers to choose, so it stays out.
        float x = p.x + v.x * time, y = r.y + vr.y * time;
        // In her way, or in the way back to where she goes once it has passed.
        if ((std::fabs(x - her.x) > kHitReach && std::fabs(x - homeX) > kHitReach) ||
            std::fabs(y) > kHitHeight)
            continue;
        if (time < out.time) {
            out.time = time;
            out.x = x;
            any = true;
        }
    }
    tracks_.swap(nextTracks_);
    return any;
}

void AutoPlay::Steer(float dt) {
    PlayerScript* ps = Cached(heroine);
    Player* player = Cached(rig);
    if (!ps || !player) return;
    const Vector3 her = ps->transform().position();

    // The next float unit ahead of her is where she should land.
    float targetX = player->transform().position().x;
    float bestZ = 1e9f;
    units_.clear();
    Engine::Get().FindObjectsOfType(units_);
    for (Platform* u : units_) {
        Vector3 p = u->transform().position();
        if (p.z > her.z + 0.5f && p.z < bestZ) {
            bestZ = p.z;
            targetX = p.x;
        }
    }

    const bool lanes = Shown(stepButton, "LeftStep") || Shown(stepButton, "RightStep");
    Threat threat;
    bool danger = SeeThreat(her, lanes ? player->transform().position().x : targetX, dt, threat);
    lastHer_ = her;
    seenHer_ = true;

    if (lanes)
        SteerByLanes(her, threat, danger);
    else
        SteerByDrag(her, targetX, threat, danger);
}

void AutoPlay::SteerByDrag(const Vector3& her, float targetX, const Threat& threat, bool danger) {
    const double now = Time::unscaledTime;
    PlayerScript* ps = heroine.get();
    const bool dodging = now < dodgeUntil_;
    if (danger && (!dodging || std::fabs(dodgeX_ - threat.x) <= kHitReach)) {
        float side = threat.x > her.x ? -1.0f : threat.x < her.x ? 1.0f : (her.x > 0 ? -1.0f : 1.0f);
        float x = her.x + side * kDodgeStep;
        if (std::fabs(x) > kDragLimit) x = her.x - side * kDodgeStep;
        dodgeX_ = std::clamp(x, -kDragLimit, kDragLimit);
        ++dodges;
    }
    if (danger) dodgeUntil_ = now + kDodgeHold;
    const float wantX = now < dodgeUntil_ ? dodgeX_ : targetX;

    // A full gauge goes out at once, unless a shot is about to arrive: released just before it
    // lands, the charged shot's parry takes it.
    Slider* gauge = ps ? ps->chageBar.get() : nullptr;
    bool full = ps && (gauge ? gauge->normalizedValue() >= 0.999f : ps->maxChageFlg);
    if (gripped_ && full && (!danger || threat.time < 0.2f)) {
        Release();
        ++chargeShots;
        regripAfter_ = now + 0.05;
        return;
    }

    if (!gripped_) {
        if (now < regripAfter_) return;
        // An empty part of the screen, so the press reaches no button.
        const Vector2 spots[] = {{375, 420}, {375, 560}, {200, 480}, {550, 480}};
        for (Vector2 s : spots)
            if (!UiEvents::Raycast(s)) {
                grip_ = s;
                Input::PointerDown(kDragFinger, grip_);
                gripped_ = true;
                ++grips;
                return;
            }
        return;
    }

    // Move the finger by a share of the gap seen on screen between her and where she should be;
    // the drag's own smoothing does the rest.
    Vector2 at, want;
    if (!ScreenPoint(her, at) || !ScreenPoint(Vector3(wantX, her.y, her.z), want)) return;
    float gap = want.x - at.x;
    if (std::fabs(gap) < 2) return;
    float step = std::clamp(gap * 0.25f, -40.0f, 40.0f);
    Vector2 next(grip_.x + step, grip_.y);
    if (next.x < 30 || next.x > kScreen.x - 30) {
        // Out of room: lift and take hold again in the middle.
        Release();
        regripAfter_ = now + 0.05;
        return;
    }
    grip_ = next;
    Input::PointerMove(kDragFinger, grip_);
}

void AutoPlay::SteerByLanes(const Vector3& her, const Threat& threat, bool danger) {
    const double now = Time::unscaledTime;
    Release();
    Player* player = rig.get();
    const float rigX = player ? player->transform().position().x : 0;
    auto laneX = [&](int lane) { return rigX + float(lane - 1) * kLaneWidth; };
    const int lane = std::clamp(int(std::lround((her.x - rigX) / kLaneWidth)) + 1, 0, 2);
    if (danger && (now >= dodgeUntil_ || std::fabs(laneX(wantLane_) - threat.x) <= kHitReach)) {
        int best = -1;
        for (int l = 0; l < 3; ++l) {
            if (std::fabs(laneX(l) - threat.x) <= kHitReach) continue;
            if (best < 0 || std::abs(l - lane) < std::abs(best - lane) ||
                (std::abs(l - lane) == std::abs(best - lane) &&
                 std::fabs(laneX(l) - threat.x) > std::fabs(laneX(best) - threat.x)))
                best = l;
        }
        if (best >= 0) {
            if (best != wantLane_) ++dodges;
            wantLane_ = best;
        }
    }
    if (danger)
        dodgeUntil_ = now + kDodgeHold;
    else if (now >= dodgeUntil_)
        wantLane_ = 1;  // the wide units span every lane; the middle keeps both ways out open
    if (lane == wantLane_ || now < nextLaneTap_) return;
    GameObject* button = Engine::Get().Find(wantLane_ < lane ? "LeftStep" : "RightStep");
    if (!button) return;
    Tap(RectOf(*button).center());
    ++laneTaps;
    nextLaneTap_ = now + 0.22;
}

void RegisterAutoPlayCommands() {
    ConsoleCommands::Add("autoplay", "autoplay on|off", [](const std::vector<Json>& a, ConsoleContext& ctx) {
        if (a.size() != 1 || !a[0].is_string() || (a[0] != "on" && a[0] != "off")) {
            ctx.error = "usage: autoplay on|off";
            return false;
        }
        AutoPlay::SetEnabled(a[0] == "on");
        return true;
    });
}

int RunAutoplayBattle(std::ostream& out, double frameDt, double limitSeconds) {
    Engine& engine = Engine::Get();
    AutoPlay::Install();
    AutoPlay::SetEnabled(true);
    // A store without a saved game gets the new game's, as the home scene would have made it.
    if (StoredKey(Key::GameDataInstanceFlg).GetInt() == 0) GetState::GameDataInstance();
    engine.LoadScene("Game");
    const bool tty = isatty(STDERR_FILENO) == 1;
    const double start = Time::time;
    const long limit = long(std::ceil(limitSeconds / frameDt));
    const long perSecond = std::max(1L, long(std::lround(1.0 / frameDt)));
    long after = -1;  // frames still to run once the battle has ended (the victory pose, the rewards)
    double ended = -1;
    long frame = 0;
    for (; frame < limit && after != 0; ++frame) {
        engine.Frame(frameDt);
        STEP s = GlobalParam::nowStep;
        if (after < 0 && (s == STEP::GAMECLEAR || s == STEP::GAMEOVER)) {
            after = 5 * perSecond;
            ended = Time::time;
        }
        if (after > 0) --after;
        if (tty && frame % perSecond == 0)
            std::fprintf(
                stderr, "\rbattle area %d difficulty %d: %-10s wave %d/%d kills %d HP %lld/%lld %.0f s   ",
                GlobalParam::areaID, GlobalParam::difficultNum, std::string(GlobalParam::StepName(s)).c_str(),
                GlobalParam::waveCount, GlobalParam::maxWaveCount, GlobalParam::enemyKiillNum,
                (long long)GlobalParam::HP, (long long)GlobalParam::MaxHP, Time::time - start);
    }
    if (tty) std::fprintf(stderr, "\n");
    const STEP s = GlobalParam::nowStep;
    Json summary;
    summary["area"] = GlobalParam::areaID;
    summary["difficulty"] = GlobalParam::difficultNum;
    summary["step"] = std::string(GlobalParam::StepName(s));
    summary["kills"] = GlobalParam::enemyKiillNum;
    summary["HP"] = GlobalParam::HP;
    summary["MaxHP"] = GlobalParam::MaxHP;
    // Game seconds until the battle ended, not counting the pose after it.
    summary["seconds"] = std::round(((ended >= 0 ? ended : Time::time) - start) * 100) / 100;
    out << summary.dump() << std::endl;
    return s == STEP::GAMECLEAR || s == STEP::GAMEOVER ? 0 : 1;
}

}  // namespace lanehop
