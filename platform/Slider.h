// platform/Slider.h — a value between a minimum and a maximum, set in code or by pressing and
// dragging along the slider's rect; every change calls its on-value-changed list.
#pragma once
#include <vector>

#include "platform/Component.h"
#include "platform/UiEvents.h"

namespace lanehop {

class Slider final : public Component, public PointerHandler {
    LANEHOP_COMPONENT(Slider)
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    Direction direction = Direction::LeftToRight;
    std::vector<UiCall> onValueChanged;  // entries with passValue get the new value

    float value() const;  // within the current bounds
    float normalizedValue() const;
    void SetValue(float v);  // clamped (and rounded with wholeNumbers); calls the list when it changed
    void SetValueWithoutNotify(float v);
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }
    Slider& AddCall(GameObject* target, std::string operation);  // passes the value

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

    bool TakesClicks() const override { return true; }
    bool TakesDrags() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override { FollowPointer(e.position); }
    void OnDrag(const PointerEvent& e) override { FollowPointer(e.position); }

private:
    float Clean(float v) const;
    void FollowPointer(Vector2 p);
    float value_ = 0;
};

}  // namespace lanehop
