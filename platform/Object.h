// platform/Object.h — liveness shared by game objects and components, and Ref<T>, a reference
// that reads as null once its target is gone (so a component never follows a dangling pointer).
#pragma once
#include <memory>

namespace lanehop {

struct LifeToken {
    bool alive = true;
};

class Object {
public:
    Object() : life_(std::make_shared<LifeToken>()) {}
    virtual ~Object() { life_->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    const std::shared_ptr<LifeToken>& life() const { return life_; }

private:
    std::shared_ptr<LifeToken> life_;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), base_(p), life_(p ? p->life() : nullptr) {}
    Ref(T& p) : Ref(&p) {}
    template <typename U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    // The target as an engine object, usable where T is only declared (a call by name from a lower layer).
    Object* object() const { return life_ && life_->alive ? base_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* ptr_ = nullptr;
    Object* base_ = nullptr;
    std::shared_ptr<LifeToken> life_;
};

}  // namespace lanehop
