// battle/Pool.h — a plain queue of scene objects: the float units of the level generator. It also
// decides which float unit carries the clear panel once the battle is won.
#pragma once
#include <string>

#include "platform/Component.h"
#include "platform/Fifo.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace lanehop {

class SettingManerger;

class Pool final : public Component {
    LANEHOP_COMPONENT(Pool)
public:
    int startAmount = 1;
    std::string itemPrefab;  // template of the pooled objects
    Ref<SettingManerger> setting;

    void Awake() override;  // creates startAmount idle copies
    void AddToPool(int amount);
    // The first idle object, shown unless the clear panel already stands; the first one taken once
    // the battle is won gets the clear panel. Null only when the template is missing.
    GameObject* GetItem();
    // Takes an object back (the caller has deactivated it).
    void ReturnItem(GameObject* item);

    std::size_t IdleCount() const { return poolQueue.size(); }
    std::size_t CreatedCount() const { return created_; }

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

private:
    Fifo<Ref<GameObject>> poolQueue;
    std::size_t created_ = 0;
    bool warned_ = false;
};

}  // namespace lanehop
