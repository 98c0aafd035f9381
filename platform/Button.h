// platform/Button.h — a tappable widget: a tap calls its on-click list, in order.
// Its look is the Image (or Text) on the same object or its children; a tap on any of them
// reaches the button.
#pragma once
#include <vector>

#include "platform/Component.h"
#include "platform/UiEvents.h"

namespace lanehop {

class Button final : public Component, public PointerHandler {
    LANEHOP_COMPONENT(Button)
public:
    bool interactable = true;  // a button that is not still takes the tap (nothing behind it does)
    std::vector<UiCall> onClick;

    // Adds an entry calling operation on target (or a static "Holder.Operation" with no target).
    Button& AddCall(GameObject* target, std::string operation, Json argument = nullptr);
    // What a tap does; the console may call it as an operation, too.
    void Press();
    bool pressed() const { return pressed_; }  // held down right now (for the pressed look)

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

    bool TakesClicks() const override { return true; }
    void OnPointerDown(const PointerEvent&) override { pressed_ = interactable; }
    void OnPointerUp(const PointerEvent&) override { pressed_ = false; }
    void OnPointerClick(const PointerEvent&) override { Press(); }
    void OnDisable() override { pressed_ = false; }

private:
    bool pressed_ = false;
};

}  // namespace lanehop
