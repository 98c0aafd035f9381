/*
 * Forwards scheduling, coroutine and enable calls to the Engine, and runs operations by name.
 * CallOperation reports an unknown name through its error string, while CallOperationOn turns a
 * failed call or an unusable target into a log line and a false result.
 */
#include "platform/Component.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace lanehop {

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // A component without an owner, such as a copy from CopyFields, only changes its flag; the
    // engine is not told.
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
    // The operation's own result is passed on, so false can also mean it was found but failed.
    return (*fn)(this, call);
}

bool CallOperationOn(Object* target, std::string_view op, const Json& args, Json* result) {
    // Object is Component's only base, so a component's address is that of its Object part.
    auto* c = target && RememberedIsA<Component>(target) ? static_cast<Component*>(target) : nullptr;
    if (!c) {
        LogWarn("call {}: the target is gone", op);
        return false;
    }
    Json scratch;
    std::string error;
    // The scratch value takes the result when the caller wants none.
    if (c->CallOperation(op, args, result ? *result : scratch, error)) return true;
    LogError("call {}: {}", op, error);
    return false;
}

}  // namespace lanehop
