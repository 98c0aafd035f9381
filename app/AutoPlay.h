// app/AutoPlay.h — the bot that plays battles the way a player does: it looks at what the screen
// shows (enemies, enemy shots, float units, her HP, the charge gauge, the HUD's buttons) and acts only
// through injected touches, so everything it does goes the same way as a finger on the glass.
#pragma once
#include <iosfwd>
#include <vector>

#include "platform/Engine.h"
#include "platform/Math.h"

namespace lanehop {

class Button;
class GameObject;
class Platform;

class AutoPlay final : public EngineService {
public:
    // Idempotent; after Engine::Reset it starts again switched off, with nothing remembered.
    static void Install();
    static AutoPlay& Get();
    static void SetEnabled(bool on);  // switching off lifts any finger it holds
    static bool Enabled() { return Get().enabled_; }

    // What it did in this run (tests and the summary read these).
    int startPresses = 0;
    int laneTaps = 0;
    int grips = 0;        // drag presses
    int chargeShots = 0;  // releases on a full gauge
    int dodges = 0;       // threats it stepped away from
    int pageTaps = 0;     // touches that read a dialogue scene on

    // After the frame's logic: look, decide, and queue the touches the next frame samples.
    void AfterLateUpdate(float dt, float unscaledDt) override;

private:
    struct Track {
        const GameObject* go = nullptr;
        Vector3 position{0, 0, 0};
        long frame = -1;
    };
    struct Threat {
        float time = 1e9f;  // seconds until it reaches her
        float x = 0;        // world x where it crosses her
    };

    void Reset();
    void PressStartWhenShown();
    void CloseShownPage();
    void ReadOnePage();
    void Steer(float dt);
    bool SeeThreat(const Vector3& her, float homeX, float dt, Threat& out);
    void SteerByDrag(const Vector3& her, float targetX, const Threat& threat, bool danger);
    void SteerByLanes(const Vector3& her, const Threat& threat, bool danger);
    void Tap(Vector2 point);
    void Release();
    bool ScreenPoint(const Vector3& world, Vector2& out) const;

    bool enabled_ = false;
    // The finger used for buttons: pressed one frame, lifted the next.
    bool tapDown_ = false;
    Vector2 tapAt_{0, 0};
    double nextTapTime_ = 0;  // unscaled
    // The dragging finger.
    bool gripped_ = false;
    Vector2 grip_{0, 0};
    double regripAfter_ = 0;
    double dodgeUntil_ = 0;
    float dodgeX_ = 0;
    int wantLane_ = 1;
    double nextLaneTap_ = 0;
    Vector3 lastHer_{0, 0, 0};
    bool seenHer_ = false;
    std::vector<Track> tracks_, nextTracks_;
    std::vector<GameObject*> found_;
    std::vector<Platform*> units_;
    std::vector<Button*> buttons_;
};

// "autoplay on|off" for the console.
void RegisterAutoPlayCommands();

// The headless run with no script: one battle of the stored area played by the bot, a progress line
// on standard error when it is a terminal, and a one-line JSON summary on out. Returns the exit
// status: 0 when the battle ended (won or lost), 1 when it did not end within the time limit.
int RunAutoplayBattle(std::ostream& out, double frameDt, double limitSeconds = 1800);

}  // namespace lanehop
