/*
 * Keeps idle copies of one template in a first-in, first-out queue. Awake fills it, GetItem takes
 * from the front and makes one more copy when the queue runs dry, and ReturnItem puts an object at
 * the back. Objects handed out are not tracked, so they come back only through ReturnItem.
 */
#include "battle/Pool.h"

#include "battle/BattleCalls.h"
#include "core/GlobalParam.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace lanehop {

void Pool::Awake() {
    AddToPool(startAmount);
}

void Pool::AddToPool(int amount) {
    Engine& e = Engine::Get();
    if (amount <= 0) return;
    if (itemPrefab.empty() || !e.HasTemplate(itemPrefab)) {
        if (!warned_) LogWarn("pool {}: no template \"{}\"", gameObject().name, itemPrefab);
        warned_ = true;
        return;
    }
    for (int i = 0; i < amount; ++i) {
        GameObject* go =
            e.Instantiate(itemPrefab, transform().position(), QuaternionIdentity(), &transform());
        if (!go) return;
        ++created_;
        // The float unit finds the scene hub itself (SettingManerger::Find): a pointer cannot travel
        // through an operation by name to a component of the layer above.
        go->SetActive(false);
        poolQueue.push_back(Ref<GameObject>(go));
    }
}

GameObject* Pool::GetItem() {
    GameObject* item = nullptr;
    while (!item) {
        if (poolQueue.empty()) {
            // AddToPool returns nothing, so the count of created copies tells whether it made one;
            // without this test a missing template would keep the loop running forever.
            std::size_t before = created_;
            AddToPool(1);
            if (created_ == before) return nullptr;
        }
        item = poolQueue.front().get();
        poolQueue.pop_front();
        // An object destroyed while it lay idle is dropped, and the loop takes the next one.
        if (item && item->destroyed()) item = nullptr;
    }
    // Tested before the flag is set below, so the object that carries the clear panel is itself
    // shown.
    if (!GlobalParam::clearPortBuildFlg) item->SetActive(true);
    if (GlobalParam::nowStep == STEP::GAMECLEAR && !GlobalParam::clearPortBuildFlg) {
        Component* unit = ComponentNamed(*item, ops::kPlatform);
        if (unit)
            CallOperationOn(unit, ops::kShowClearPanel);
        else
            LogWarn("pool {}: {} has no float unit to carry the clear panel", gameObject().name, item->name);
        GlobalParam::clearPortBuildFlg = true;
    }
    return item;
}

void Pool::ReturnItem(GameObject* item) {
    if (!item) return;
    // A second entry for the same object would hand it to two callers.
    for (const Ref<GameObject>& r : poolQueue)
        if (r.get() == item) return;  // already idle
    item->SetName(itemPrefab);
    poolQueue.push_back(Ref<GameObject>(item));
}

void Pool::Register(Operations& ops) {
    ops.Add("AddToPool", &Pool::AddToPool);
}

void Pool::Describe(Json& out) const {
    out["template"] = itemPrefab;
    out["idle"] = poolQueue.size();
    out["created"] = created_;
}

}  // namespace lanehop
