/*
 * Applies label, component and active-flag changes to a scene object, tells the engine where its
 * own records depend on them, and passes messages on to the components.
 */
#include "platform/GameObject.h"

#include "platform/Engine.h"

namespace lanehop {

GameObject::GameObject(std::string n) : name_(std::move(n)), transform_(*this) {}

GameObject::~GameObject() {
    if (indexed_) Engine::Get().Unindex(*this);
}

void GameObject::SetName(std::string_view n) {
    SetLabel(false, n);
}

void GameObject::SetTag(std::string_view t) {
    SetLabel(true, t);
}

void GameObject::SetLabel(bool tag, std::string_view value) {
    std::string& label = tag ? tag_ : name_;
    if (label == value) return;
    if (indexed_)
        Engine::Get().Relabel(*this, tag, value);
    else
        label.assign(value);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    // The owner is set before the engine hears of the component, and ref is taken before the move
    // empties c.
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    Engine::Get().ComponentAdded(ref);
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    Engine::Get().RefreshActive(*this);
}

bool GameObject::SendMessage(std::string_view op, const Json& args, std::string& error) {
    bool any = false, ok = true;
    Json result;
    // Walks by index because an operation that adds a component could move the vector's storage
    // and break an iterator.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroyed_ || !c.Ops().Find(op)) continue;
        any = true;
        // The call stands before ok so that one failure does not keep the message from later
        // components.
        ok = c.CallOperation(op, args, result, error) && ok;
    }
    if (!any) error = "no component of \"" + name + "\" has operation \"" + std::string(op) + "\"";
    return any && ok;
}

bool GameObject::SendMessage(std::string_view op) {
    std::string error;
    return SendMessage(op, NoArgs(), error);
}

}  // namespace lanehop
