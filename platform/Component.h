// platform/Component.h — the base of every component: lifecycle callbacks, scheduled calls,
// timed routines and operations by name.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Json.h"
#include "platform/Object.h"
#include "platform/Operations.h"
#include "platform/Routine.h"

namespace lanehop {

class GameObject;
class Transform;
class Collider;

// Put in a component class: its type name for the console and dumps, its operations, and the copy
// of its fields that lets the engine reuse an object as new.
#define LANEHOP_COMPONENT(Type)                                         \
public:                                                                 \
    static constexpr std::string_view kTypeName = #Type;                \
    static constexpr char kTypeTag = 0;                                 \
    std::string_view TypeName() const override {                        \
        return kTypeName;                                               \
    }                                                                   \
    const void* TypeTag() const override {                              \
        return &kTypeTag;                                               \
    }                                                                   \
    const ::lanehop::Operations& Ops() const override {                 \
        return ::lanehop::OperationsOf<Type>();                         \
    }                                                                   \
    std::unique_ptr<::lanehop::Component> CopyFields() const override { \
        return ::lanehop::detail::CopyFieldsOf(*this);                  \
    }                                                                   \
    bool RestoreFields(const ::lanehop::Component& from) override {     \
        return ::lanehop::detail::RestoreFieldsOf(*this, from);         \
    }                                                                   \
                                                                        \
private:

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    virtual std::string_view TypeName() const = 0;
    // One address per class with its own LANEHOP_COMPONENT line; a class without one shares its
    // base's, so equal tags say "maybe the same class" and different tags "surely not".
    virtual const void* TypeTag() const = 0;
    virtual const Operations& Ops() const = 0;
    // A detached copy of this component's own fields (none of the engine's bookkeeping), and the
    // way back to it: what lets the engine reuse an object as if it were built anew. Null, and
    // false, for a component whose fields cannot be copied.
    virtual std::unique_ptr<Component> CopyFields() const = 0;
    virtual bool RestoreFields(const Component& from) = 0;

    // The default Update, FixedUpdate and LateUpdate do nothing and tell the engine so, which then
    // leaves them out of its passes; an override must not call them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() { idle_ |= kIdleUpdate; }
    virtual void FixedUpdate() { idle_ |= kIdleFixed; }
    virtual void LateUpdate() { idle_ |= kIdleLate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    // Work a component would otherwise do when first used, done ahead on an instance the engine
    // builds before it is needed (it has not woken and may never).
    virtual void Prepare() {}
    // The look-at callback of an animation controller on this object (frame step 7). The default
    // does nothing and says so, and is not called again; an override must not call it.
    virtual void OnAnimatorIK(int /*layer*/) { idle_ |= kIdleIK; }
    // Extra fields for `dump scene` (for instance the text a widget shows).
    virtual void Describe(Json& /*out*/) const {}

    GameObject& gameObject() const { return *owner_; }
    inline Transform& transform() const;  // defined in GameObject.h
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled and on an object active in hierarchy: callbacks run.
    inline bool isActiveAndEnabled() const;  // defined in GameObject.h

    // Scheduled calls of this component's own no-argument operations, in scaled time.
    void Invoke(std::string_view name, float delay);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();  // all of this component's
    bool IsInvoking(std::string_view name) const;

    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    // Calls one of this component's operations; false with an error message when it cannot.
    bool CallOperation(std::string_view name, const Json& args, Json& result, std::string& error);

protected:
    // A copy takes the fields of a component, never its place in the engine: a copied component
    // belongs to no object, and assigning one keeps the target's place.
    Component(const Component& other) : Object(other) {}
    Component& operator=(const Component&) { return *this; }

private:
    friend class Engine;
    friend class GameObject;
    friend class Animator;
    static constexpr std::uint8_t kIdleFixed = 1, kIdleUpdate = 2, kIdleLate = 4, kIdleIK = 8;

    GameObject* owner_ = nullptr;
    std::uint64_t order_ = 0;  // place in creation order, as the engine's passes walk
    std::uint8_t idle_ = 0;    // callbacks known to do nothing (kIdle…)
    std::uint8_t listed_ = 0;  // the engine's pass lists it is in
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;  // OnEnable ran and OnDisable has not
    bool destroyed_ = false;
    std::uint32_t routines_ = 0;  // its live routines: most have none, and stopping them looks at none
};

namespace detail {
template <typename T>
std::unique_ptr<Component> CopyFieldsOf(const T& c) {
    if constexpr (std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>)
        return std::unique_ptr<Component>(new T(c));
    else
        return nullptr;
}
template <typename T>
bool RestoreFieldsOf(T& c, const Component& from) {
    if constexpr (std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>) {
        c = static_cast<const T&>(from);
        return true;
    } else {
        return false;
    }
}
}  // namespace detail

// Calls an operation by name on a component known only as an engine object (for instance through a
// Ref of a type from a higher layer). A missing target or operation is logged, never a crash.
bool CallOperationOn(Object* target, std::string_view op, const Json& args = NoArgs(),
                     Json* result = nullptr);

}  // namespace lanehop
