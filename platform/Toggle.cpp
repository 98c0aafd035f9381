/*
 * Switches toggles on and off, alone or in a group. Clicks and both setters end in Set, which
 * applies the group rule, changes the state and then runs the listeners. A toggle is in its
 * group's list only while enabled, so a disabled one is neither turned off by the others nor
 * counted as the one left on.
 */
#include "platform/Toggle.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/RectTransform.h"

namespace lanehop {

Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* t : members_)
        if (t->isOn()) return t;
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff() {
    bool keep = allowSwitchOff;
    // Lifted for the loop, or Set would refuse to turn the last one off.
    allowSwitchOff = true;
    // By index, as the listeners SetIsOn calls may enable or disable toggles and so change
    // members_.
    for (size_t i = 0; i < members_.size(); ++i)
        members_[i]->SetIsOn(false);
    allowSwitchOff = keep;
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = group_.get()) std::erase(old->members_, this);
    group_ = Ref<ToggleGroup>(g);
    if (g && isActiveAndEnabled()) {
        g->members_.push_back(this);
        if (isOn_)
            for (Toggle* other : g->members_)
                if (other != this && other->isOn_) other->Set(false, true);
    }
}

void Toggle::OnEnable() {
    if (ToggleGroup* g = group_.get();
        g && std::find(g->members_.begin(), g->members_.end(), this) == g->members_.end())
        g->members_.push_back(this);
}

void Toggle::OnDisable() {
    if (ToggleGroup* g = group_.get()) std::erase(g->members_, this);
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    ToggleGroup* g = group_.get();
    // In a group that must keep one on, the last one on stays on.
    if (!on && g && !g->allowSwitchOff && notify) {
        bool anotherOn = false;
        for (Toggle* t : g->members_)
            anotherOn = anotherOn || (t != this && t->isOn_);
        if (!anotherOn) return;
    }
    isOn_ = on;
    if (on && g)
        for (size_t i = 0; i < g->members_.size(); ++i)
            if (Toggle* t = g->members_[i]; t != this && t->isOn_) {
                t->isOn_ = false;
                if (notify) CallUiEntries(t->onValueChanged, false, "toggle", t->gameObject());
            }
    if (notify) CallUiEntries(onValueChanged, isOn_, "toggle", gameObject());
}

void Toggle::OnPointerClick(const PointerEvent&) {
    if (interactable) SetIsOn(!isOn_);
}

Toggle& Toggle::AddCall(GameObject* target, std::string operation) {
    onValueChanged.push_back(UiCall{Ref<GameObject>(target), std::move(operation), nullptr, true});
    return *this;
}

void Toggle::Register(Operations& ops) {
    ops.Add("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::Describe(Json& out) const {
    out["rect"] = RectToJson(RectOf(gameObject()));
    out["isOn"] = isOn_;
}

}  // namespace lanehop
