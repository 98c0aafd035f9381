/*
 * Runs a treasure box on timed calls: Start schedules the opening and the box's end, OpenTorejyar
 * schedules the draws, and InstanceObj carries out one draw. Equipment is handed to a drop object
 * at once. Gems and drinks are queued in tmpObjNum, where hitCount is the write end and ShowCount
 * the read end, and CallGetItem later pays them into the store. OnDestroy empties what is left of
 * the queue.
 */
#include "actors/DestroyObj.h"

#include <string>

#include "actors/BattleLinks.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"
#include "platform/StoredSettings.h"

namespace lanehop {

namespace {
// Draws fall at 0.5, 0.8 and 1.1 seconds after Start, well inside the 3 seconds the box lives.
constexpr float kOpenDelay = 0.5f;
constexpr float kLifeTime = 3;
constexpr float kPopInterval = 0.3f;
}  // namespace

void DestroyObj::Awake() {
    if (!setting) setting = SettingManerger::Find();
}

void DestroyObj::Start() {
    Invoke("OpenTorejyar", kOpenDelay);
    Destroy(gameObject(), kLifeTime);
}

// Of 100 draws, 91 to 99 give kind 0, 76 to 90 kind 1, 61 to 75 kind 2, 26 to 60 kind 3 and 0 to
// 25 kind 4. The tests run downwards, so their order matters.
int DestroyObj::PopKind(int a) {
    return a > 90 ? 0 : a > 75 ? 1 : a > 60 ? 2 : a > 25 ? 3 : 4;
}

void DestroyObj::OpenTorejyar() {
    // A second opening would zero the queue counters while payments are pending and schedule the
    // draws again.
    if (getTorejyarFlg) return;
    ShowCount = 0;
    hitCount = 0;
    getTorejyarFlg = true;
    BattleLinks::SoundPlay(setting.get(), 18);
    gameObject().layer = 0;
    if (GameObject* open = openTorejyarSprite.get()) open->SetActive(true);
    const int n = torejyarBoxRearty == 1 && Engine::Get().activeScene() != "Home" ? 3 : 1;
    for (int i = 0; i < n; ++i)
        Invoke("InstanceObj", kPopInterval * float(i));
}

void DestroyObj::InstanceObj() {
    int kind = PopKind(Random::Range(0, 100));
    // draws_ is kept apart from hitCount because equipment and empty draws leave hitCount alone;
    // by hitCount, a later draw could pass for the first and be forced to equipment too.
    if (torejyarBoxRearty == 1 && draws_ == 0) kind = kEquipmentPop;
    ++draws_;
    objNum = kind;
    const Vector3 at = transform().position();
    SettingManerger* s = setting.get();
    if (kind == kEquipmentPop) {
        itemDropFlg = true;
        if (!s || s->dropMaterial.empty() || !Engine::Get().HasTemplate(s->dropMaterial)) {
            LogWarn("treasure box: the scene has no drop template");
            return;
        }
        if (GameObject* drop = Instantiate(s->dropMaterial, at, QuaternionIdentity())) {
            std::string error;
            if (!drop->SendMessage("InstanceDropITem", Json::array({torejyarBoxRearty}), error))
                LogWarn("treasure box: {}", error);
        }
        return;
    }
    if (kind != kGemPop && kind != kHealPop) return;
    if (hitCount >= int(tmpObjNum.size())) return;
    // Later pops wait longer: the second has hitCount 1, so it is paid 1.5 seconds after its draw
    // and its object lasts 2.5.
    const float wait = 0.5f * float(hitCount);
    if (kind < int(torejyarItem.size()) && Engine::Get().HasTemplate(torejyarItem[std::size_t(kind)])) {
        if (GameObject* pop = Instantiate(torejyarItem[std::size_t(kind)], at, QuaternionIdentity())) {
            Destroy(*pop, 2 + wait);
            if (auto* rb = pop->GetComponent<Rigidbody>())
                rb->velocity = Vector3(Random::Range(1.0f, 2.5f), Random::Range(2.0f, 2.5f), 0);
        }
    }
    // Queued even when no template was found, so the payment does not depend on the pop being
    // visible.
    tmpObjNum[std::size_t(hitCount)] = kind;
    Invoke("CallGetItem", 1 + wait);
    hitCount += 1;
}

void DestroyObj::CallGetItem() {
    // Scheduled calls carry no index; whichever fires takes the oldest unpaid entry, and one that
    // finds the queue empty does nothing.
    if (ShowCount >= hitCount) return;
    const int kind = tmpObjNum[std::size_t(ShowCount)];
    ShowCount += 1;
    if (kind == kHealPop) {
        StoredKey(Key::HealItem_0).AddInt(1);
    } else if (kind == kGemPop) {
        // The held gems follow the store, so a later write of them cannot undo these.
        GlobalParam::haveGem = StoredKey(Key::Gem).AddInt(kPopGems);
    }
}

void DestroyObj::OnDestroy() {
    // The last pop can fall due after the box is gone; what popped out is still the player's.
    while (ShowCount < hitCount)
        CallGetItem();
}

void DestroyObj::Register(Operations& ops) {
    ops.Add("OpenTorejyar", &DestroyObj::OpenTorejyar);
    ops.Add("InstanceObj", &DestroyObj::InstanceObj);
    ops.Add("CallGetItem", &DestroyObj::CallGetItem);
}

void DestroyObj::Describe(Json& out) const {
    out["getTorejyarFlg"] = getTorejyarFlg;
    out["hitCount"] = hitCount;
    out["ShowCount"] = ShowCount;
    out["itemDropFlg"] = itemDropFlg;
}

}  // namespace lanehop
