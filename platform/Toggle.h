// platform/Toggle.h — an on/off widget; in a group, turning one on turns the others off.
#pragma once
#include <vector>

#include "platform/Component.h"
#include "platform/UiEvents.h"

namespace lanehop {

class Toggle;

// Put on any object; toggles that name it keep at most one of them on.
class ToggleGroup final : public Component {
    LANEHOP_COMPONENT(ToggleGroup)
public:
    bool allowSwitchOff = false;  // false: tapping the one that is on keeps it on

    Toggle* ActiveToggle() const;  // the first one on, or null
    void SetAllTogglesOff();

private:
    friend class Toggle;
    std::vector<Toggle*> members_;  // registered while enabled
};

class Toggle final : public Component, public PointerHandler {
    LANEHOP_COMPONENT(Toggle)
public:
    bool interactable = true;
    std::vector<UiCall> onValueChanged;  // entries with passValue get the new state

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);  // calls the list when it changed
    void SetIsOnWithoutNotify(bool on);
    void SetGroup(ToggleGroup* group);
    ToggleGroup* group() const { return group_.get(); }
    Toggle& AddCall(GameObject* target, std::string operation);  // passes the state

    static void Register(Operations& ops);
    void Describe(Json& out) const override;
    void OnEnable() override;
    void OnDisable() override;

    bool TakesClicks() const override { return true; }
    void OnPointerClick(const PointerEvent&) override;

private:
    void Set(bool on, bool notify);
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

}  // namespace lanehop
