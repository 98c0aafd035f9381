// platform/UiEvents.h — what a tap or a drag on the canvas reaches.
//
// A pointer hits the topmost raycast-target graphic under it: canvases by sorting order, then
// objects in hierarchy order (a later sibling lies above an earlier one, a child above its parent).
// The hit goes to the nearest widget on that object or above it that takes it (a button, toggle,
// slider or scroll list), so an image that is a raycast target blocks what lies beneath it, and
// one that is not lets the tap through.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/Json.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class Component;
class GameObject;
class Graphic;

struct PointerEvent {
    int pointerId = 0;
    Vector2 position{0, 0};       // reference space
    Vector2 delta{0, 0};          // since the last event
    Vector2 pressPosition{0, 0};  // where it went down
    int tapCount = 1;
};

// Implemented by the widgets that take pointer events (a component that is also a PointerHandler).
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual bool TakesClicks() const { return false; }
    virtual bool TakesDrags() const { return false; }
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}
};

// One entry of a widget's call list: an operation by name on the target object's components (as
// a message), or, with no target, a static operation written "Holder.Operation". With passValue
// the widget's new value (a slider's float, a toggle's bool) is the argument; otherwise argument
// is, when it is not null.
struct UiCall {
    Ref<GameObject> target;
    std::string operation;
    Json argument;
    bool passValue = false;
    bool reported = false;  // a failing entry is logged once, then stays quiet
};

// Calls each entry in order; a failing entry is logged (once) and skipped, named as
// `kind "object name" event`.
void CallUiEntries(std::vector<UiCall>& calls, const Json& value, std::string_view kind,
                   const GameObject& source, std::string_view event = {});

class UiEvents {
public:
    // Installs the input service first (taps must be sampled before they are dispatched), then this.
    static void Install();

    // The topmost raycast-target graphic (or scroll list) under a reference-space point.
    static Component* Raycast(Vector2 point);
    // The widget a hit on this object goes to, taking clicks or drags.
    static PointerHandler* HandlerFor(Component* hit, bool drags);

    // Movement (reference units) after which a press becomes a drag.
    static inline float dragThreshold = 10;
};

}  // namespace lanehop
