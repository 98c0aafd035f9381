/*
 * Lets battle code reach neighbours by operation, tag or type name, without knowing their classes.
 * Each function reports a missing neighbour by its return value.
 */
#include "battle/BattleCalls.h"

#include "core/SettingManerger.h"
#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace lanehop {

bool CallUp(Object* target, std::string_view op, const Json& args) {
    if (!target) {
        LogDebug("{}: no such neighbour in this scene, skipped", op);
        return false;
    }
    return CallOperationOn(target, op, args);
}

GameObject* FindPlayerObject(const SettingManerger* hub) {
    if (hub)
        if (auto* c = dynamic_cast<Component*>(hub->playerControoler.object())) return &c->gameObject();
    // Reached when there is no hub or its player is not a Component; the first living match wins.
    for (const auto& go : Engine::Get().objects())
        if (go->CompareTag("Player") && !go->destroyed()) return go.get();
    return nullptr;
}

Component* ComponentNamed(GameObject& go, std::string_view typeName) {
    for (auto& c : go.components())
        if (c->TypeName() == typeName) return c.get();
    return nullptr;
}

}  // namespace lanehop
