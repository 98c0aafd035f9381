// platform/Object.h — liveness shared by game objects and components, and Ref<T>, a reference
// that reads as null once its target is gone (so a component never follows a dangling pointer).
// An object the engine takes back for reuse starts a new life: references to its old life read
// as null, as if it had been freed.
#pragma once
#include <cstdint>
#include <memory>
#include <typeinfo>

namespace lanehop {

struct LifeToken {
    bool alive = true;
    std::uint32_t life = 0;  // grows each time the object is reused
};

class Object;

namespace detail {
// While the engine puts a reused object back to its first state, references among that object's
// own parts are carried over to its new life; any other reference keeps the life it had. While it
// makes a copy of an object's parts, references among the parts are carried over to the copies.
struct RefRenewal {
    // What a reference to o refers to from here on (o itself, or its copy), or null to leave it be.
    virtual Object* Renewed(const Object* o) const = 0;

protected:
    ~RefRenewal() = default;
};
inline const RefRenewal* g_refRenewal = nullptr;
}  // namespace detail

class Object {
public:
    Object() : life_(std::make_shared<LifeToken>()) {}
    virtual ~Object() { life_->alive = false; }
    Object& operator=(const Object&) = delete;
    const std::shared_ptr<LifeToken>& life() const { return life_; }

protected:
    // A copy is another object with a life of its own (components keep copies of their first state).
    Object(const Object&) : Object() {}

private:
    friend class Engine;
    void NewLife() { ++life_->life; }
    std::shared_ptr<LifeToken> life_;
};

// Whether o (not null) is a T, always the answer dynamic_cast gives: asked of it the first time an exact type
// is met and remembered per thread from then on (when the table is full, asked afresh), so the class tree is
// walked once per pair of types.
template <typename T, typename From>
bool RememberedIsA(const From* o) {
    struct Seen {
        const std::type_info* type;
        bool isT;
    };
    constexpr std::uintptr_t kSlots = 64;
    static thread_local Seen seen[kSlots] = {};
    const std::type_info& type = typeid(*o);
    std::uintptr_t i = (reinterpret_cast<std::uintptr_t>(&type) >> 4) % kSlots;
    for (std::uintptr_t probe = 0; probe < kSlots; ++probe, i = (i + 1) % kSlots) {
        if (seen[i].type == &type) return seen[i].isT;
        if (!seen[i].type) {
            seen[i] = {&type, dynamic_cast<const T*>(o) != nullptr};
            return seen[i].isT;
        }
    }
    return dynamic_cast<const T*>(o) != nullptr;
}

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), base_(p), life_(p ? p->life() : nullptr), of_(p ? p->life()->life : 0) {}
    Ref(T& p) : Ref(&p) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}
    Ref(const Ref& o) { CopyFrom(o); }
    Ref(Ref&& o) noexcept : ptr_(o.ptr_), base_(o.base_), life_(std::move(o.life_)), of_(o.of_) {}
    Ref& operator=(const Ref& o) {
        CopyFrom(o);
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        ptr_ = o.ptr_;
        base_ = o.base_;
        life_ = std::move(o.life_);
        of_ = o.of_;
        return *this;
    }

    T* get() const { return Live() ? ptr_ : nullptr; }
    // The target as an engine object, usable where T is only declared (a call by name from a lower layer).
    Object* object() const { return Live() ? base_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    bool Live() const { return life_ && life_->alive && life_->life == of_; }
    void CopyFrom(const Ref& o) {
        ptr_ = o.ptr_;
        base_ = o.base_;
        life_ = o.life_;
        of_ = o.of_;
        const detail::RefRenewal* r = detail::g_refRenewal;
        if (!r || !life_) return;
        Object* to = r->Renewed(base_);
        if (!to) return;
        if (to != base_) {
            // The copy is of the same class as the original, so T lies at the same offset in it.
            ptr_ = reinterpret_cast<T*>(reinterpret_cast<char*>(to) + (reinterpret_cast<const char*>(ptr_) -
                                                                       reinterpret_cast<const char*>(base_)));
            base_ = to;
            life_ = to->life();
        }
        of_ = life_->life;
    }

    T* ptr_ = nullptr;
    Object* base_ = nullptr;
    std::shared_ptr<LifeToken> life_;
    std::uint32_t of_ = 0;  // the life it refers to
};

}  // namespace lanehop
