/*
 * Runs a button's on-click list, whether a tap arrives through OnPointerClick or the operation
 * table calls Press by name.
 */
#include "platform/Button.h"

#include "platform/GameObject.h"
#include "platform/RectTransform.h"

namespace lanehop {

Button& Button::AddCall(GameObject* target, std::string operation, Json argument) {
    onClick.push_back(UiCall{Ref<GameObject>(target), std::move(operation), std::move(argument)});
    return *this;
}

void Button::Press() {
    // Checked here rather than in the pointer handler, so a press by name obeys it too.
    if (!interactable || !isActiveAndEnabled()) return;
    CallUiEntries(onClick, nullptr, "button", gameObject(), "on click");
}

void Button::Register(Operations& ops) {
    ops.Add("Press", &Button::Press);
}

void Button::Describe(Json& out) const {
    out["rect"] = RectToJson(RectOf(gameObject()));
    out["interactable"] = interactable;
}

}  // namespace lanehop
