// platform/Input.h — touches, the pointer and keys, sampled once at the start of each frame.
//
// Everything arrives through one injection queue: the window code pushes device events, the
// console pushes its taps, drags and keys, and both go the same way from there. A change becomes
// visible at the next sample; a press and its release never land in the same frame (the release
// waits a frame), so a Began and an Ended are each seen once.
#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/Math.h"

namespace lanehop {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0, 0};       // reference space (see Canvas.h)
    Vector2 deltaPosition{0, 0};  // since the last frame
    Vector2 startPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;  // taps in a row at about the same spot
};

class Input final : public EngineService {
public:
    // Idempotent; after Engine::Reset the service starts with no touches and no keys.
    static void Install();
    static Input& Get();

    // --- injection (reference space). Pointer 0 is the mouse or the console; fingers use 1 and up.
    static void PointerDown(int id, Vector2 position);
    static void PointerMove(int id, Vector2 position);  // also a hovering mouse (no button)
    static void PointerUp(int id, Vector2 position);
    static void PointerCancel(int id);
    // Window pixels (origin top-left), converted to the main canvas.
    static void WindowPointerDown(int id, Vector2 pixels) { PointerDown(id, Canvas_(pixels)); }
    static void WindowPointerMove(int id, Vector2 pixels) { PointerMove(id, Canvas_(pixels)); }
    static void WindowPointerUp(int id, Vector2 pixels) { PointerUp(id, Canvas_(pixels)); }
    // Keys by name, any case ("Escape", "space", "a"); names longer than 23 bytes are refused.
    static bool KeyDown(std::string_view name);
    static bool KeyUp(std::string_view name);

    // --- reading, as the game does it
    static int touchCount() { return int(Get().touches_.size()); }
    static const Touch& GetTouch(int i);  // a quiet empty touch when i is out of range
    // The pointer: the first touch while one is down, else where the mouse was last seen.
    static Vector2 mousePosition();
    static bool GetMouseButton(int button);      // only button 0, the primary pointer
    static bool GetMouseButtonDown(int button);  // went down this frame
    static bool GetMouseButtonUp(int button);    // went up this frame
    static bool GetKey(std::string_view name);
    static bool GetKeyDown(std::string_view name);
    static bool GetKeyUp(std::string_view name);
    static bool anyKeyDown();

    void SampleInput() override;

    // Taps in a row count when the next press comes within this time and distance.
    static inline float multiTapTime = 0.5f;
    static inline float multiTapDistance = 30;

private:
    enum class Kind : unsigned char { Down, Move, Up, Cancel, KeyDown, KeyUp };
    struct Event {
        Kind kind;
        int id;
        Vector2 position;
        std::array<char, 24> key;
    };
    struct Key {
        std::array<char, 24> name{};
        bool held = false;
        long downFrame = -1, upFrame = -1;
    };
    static Vector2 Canvas_(Vector2 pixels);
    static bool Push(Kind kind, int id, Vector2 p, std::string_view key = {});
    void Clear();
    // False when the event must wait for the next frame.
    bool Apply(const Event& e);
    Key* FindKey(std::string_view name, bool create);
    const Key* FindKey(std::string_view name) const;

    std::vector<Event> queue_, later_;
    std::vector<Touch> touches_;
    std::vector<unsigned char> changed_;  // per touch: 1 began this frame, 2 moved, 3 ended
    std::vector<Key> keys_;
    Vector2 mouse_{0, 0};
    double lastTapTime_ = -1e9;
    Vector2 lastTapPos_{0, 0};
    int lastTapCount_ = 0;
    long frame_ = 0;
};

// Console commands tap, drag and key, on the real input path.
void RegisterInputCommands();

}  // namespace lanehop
