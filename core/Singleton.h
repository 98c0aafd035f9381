// core/Singleton.h — base of the components a scene holds exactly one of (level generator, battle
// manager, music manager, menu panel). The first one created is the instance; a second one is
// reported and left unregistered; destroying the instance clears it.
#pragma once
#include "platform/Component.h"
#include "platform/Log.h"

namespace lanehop {

template <typename T>
class Singleton : public Component {
public:
    static T* Instance() { return instance_ ? static_cast<T*>(instance_) : nullptr; }
    static bool IsInitialized() { return instance_ != nullptr; }

protected:
    // Registers at creation, so an object created inactive still counts as the scene's one.
    Singleton() {
        if (instance_) {
            LogWarn("[Singleton] Trying to instantiate a second instance of a singleton class");
            return;
        }
        instance_ = this;
    }
    ~Singleton() override {
        if (instance_ == this) instance_ = nullptr;
    }

private:
    static inline Singleton* instance_ = nullptr;
};

}  // namespace lanehop
