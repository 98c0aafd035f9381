// platform/GameObject.h — a named object in the scene: tag, layer, active flag, transform and an
// ordered list of components.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Transform.h"

namespace lanehop {

struct InstanceRecord;
struct LookupSlot;

class GameObject final : public Object {
    std::string name_;
    std::string tag_ = "Untagged";

public:
    // Read freely; set through SetName and SetTag, so the engine's look-ups by name and tag stay exact.
    const std::string& name = name_;
    const std::string& tag = tag_;
    int layer = 0;

    GameObject(std::string name);
    ~GameObject() override;

    void SetName(std::string_view n);
    void SetTag(std::string_view t);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    bool CompareTag(std::string_view t) const { return tag == t; }
    bool destroyed() const { return pendingDestroy_; }
    // Root objects marked so survive scene loads, with their children.
    void DontDestroyOnLoad() { keepOnLoad_ = true; }
    bool keepOnLoad() const { return keepOnLoad_; }

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }

    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = As<T>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        ForEachComponent<T>([&](T& t) { out.push_back(&t); });
    }
    // Each component of type T, in order, without a list to fill; fn must not add or remove any.
    template <typename T, typename Fn>
    void ForEachComponent(Fn&& fn) const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = As<T>(c.get())) fn(*t);
    }
    // c as a T, or null, always the same answer as dynamic_cast. A final component type is told by
    // its class tag (a miss is then one pointer comparison, where comparing type_infos of different
    // types compares their names), confirmed by its exact type. Any other component type remembers,
    // per exact type met, whether it is a T, so the class tree is walked once per pair.
    template <typename T>
    static T* As(Component* c) {
        if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>) {
            if (c->TypeTag() != &T::kTypeTag) return nullptr;
            return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
        } else if constexpr (std::is_base_of_v<Component, T>) {
            return RememberedIsA<T>(c) ? static_cast<T*>(c) : nullptr;
        } else {
            return dynamic_cast<T*>(c);
        }
    }
    // Depth first, this object first; inactive objects only when asked.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_.children())
            if (auto* t = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents<T>(out);
        for (Transform* ch : transform_.children())
            ch->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the named operation on every component of this object that has it (as a message);
    // false when none has it or a call failed, with the reason in error.
    bool SendMessage(std::string_view op, const Json& args, std::string& error);
    bool SendMessage(std::string_view op);

private:
    void SetLabel(bool tag, std::string_view value);  // the name, or the tag, through the engine's index

    friend class Engine;
    friend class Transform;
    friend class Component;
    void Attach(std::unique_ptr<Component> c);

    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::unique_ptr<InstanceRecord> record_;  // on the root of an instance the engine may reuse
    GameObject* idleRoot_ = nullptr;          // while it goes idle with its instance: that root
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool pendingDestroy_ = false;
    bool tornDown_ = false;  // marked, and its components have had their OnDisable and OnDestroy
    bool keepOnLoad_ = false;
    bool woken_ = true;  // false while a build that made it is still open
    // Its place in creation order and in the engine's look-ups, while it is in the world.
    std::uint64_t order_ = 0;
    LookupSlot* nameSlot_ = nullptr;
    LookupSlot* tagSlot_ = nullptr;  // none while "Untagged"
    bool indexed_ = false;
};

inline Transform& Component::transform() const {
    return owner_->transform();
}

inline bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy_ && !owner_->pendingDestroy_ &&
           awoken_;
}

}  // namespace lanehop
