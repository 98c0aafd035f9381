#include "platform/Component.h"

#include <array>
#include <typeinfo>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace lanehop {

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (owner_) Engine::Get().ComponentEnabledChanged(*this);
}

void Component::Invoke(std::string_view name, float delay) {
    Engine::Get().Schedule(*this, name, delay);
}
void Component::CancelInvoke(std::string_view name) {
    Engine::Get().Cancel(*this, name);
}
void Component::CancelInvoke() {
    Engine::Get().CancelAll(*this);
}
bool Component::IsInvoking(std::string_view name) const {
    return Engine::Get().IsScheduled(*this, name);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    return Engine::Get().Start(*this, std::move(routine));
}
void Component::StopCoroutine(RoutineHandle handle) {
    Engine::Get().Stop(handle);
}
void Component::StopAllCoroutines() {
    Engine::Get().StopAll(*this);
}

bool Component::CallOperation(std::string_view name, const Json& args, Json& result, std::string& error) {
    const OpFn* fn = Ops().Find(name);
    if (!fn) {
        error = std::string(TypeName()) + " has no operation \"" + std::string(name) + "\"";
        return false;
    }
    OpCall call{args, result, error};
    return (*fn)(this, call);
}

namespace {
// Whether an engine object of this exact type is a component: asked of dynamic_cast the first time
// the type is met, then remembered, as the same few targets are called by name every frame.
bool IsComponent(const Object& o) {
    struct Seen {
        const std::type_info* type;
        bool component;
    };
    static thread_local std::array<Seen, 16> seen{};
    const std::type_info& type = typeid(o);
    for (Seen& s : seen) {
        if (s.type == &type) return s.component;
        if (!s.type) {
            s = {&type, dynamic_cast<const Component*>(&o) != nullptr};
            return s.component;
        }
    }
    return dynamic_cast<const Component*>(&o) != nullptr;
}
}  // namespace

bool CallOperationOn(Object* target, std::string_view op, const Json& args, Json* result) {
    // Object is Component's only base, so a component's address is that of its Object part.
    auto* c = target && IsComponent(*target) ? static_cast<Component*>(target) : nullptr;
    if (!c) {
        LogWarn("call {}: the target is gone", op);
        return false;
    }
    Json scratch;
    std::string error;
    if (c->CallOperation(op, args, result ? *result : scratch, error)) return true;
    LogError("call {}: {}", op, error);
    return false;
}

}  // namespace lanehop
