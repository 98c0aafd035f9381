#include "actors/Platform.h"

#include "actors/Player.h"
#include "actors/platformMover.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Tween.h"

namespace lanehop {

void Platform::Awake() {
    if (!setting) setting = SettingManerger::Find();
}

void Platform::PlayTD() {
    for (const Ref<Tween>& r : TW)
        if (Tween* t = r.get(); t && t->id == "0") t->Restart();
    GetItem();
}

void Platform::GetItem() {
    // A recycled unit never keeps the pick-up of its last pass, whatever the step.
    if (itemID >= 0 && itemID < int(item.size()))
        if (GameObject* old = item[std::size_t(itemID)].get()) old->SetActive(false);
    itemID = -1;
    if (GlobalParam::nowStep != STEP::GAME) return;
    int a = Random::Range(0, 100);
    if (a < 5) {
        int b = Random::Range(0, 100);
        itemID = b > 72 ? 0 : b > 65 ? 7 : b > 62 ? 1 : b > 48 ? 2 : b > 38 ? 3 : b < 16 ? 5 : 4;
    } else if (a < 25) {
        itemID = 6;
    }
    if (itemID < 0) return;
    GameObject* shown = item[std::size_t(itemID)].get();
    if (!shown || itemPos.empty()) {
        LogDebug("float unit {}: no pick-up {} to show", gameObject().name, itemID);
        itemID = -1;
        return;
    }
    GameObject* at = itemPos[std::size_t(Random::Range(0, int(itemPos.size())))].get();
    Vector3 p = at ? at->transform().position() : transform().position();
    shown->transform().SetPosition(Vector3(p.x, 1, p.z));
    // The treasure box finds the scene hub itself when it wakes.
    shown->SetActive(true);
}

void Platform::ShowClearPanel() {
    clearPanelFlg = true;
    if (GameObject* old = tmpObj.get()) Destroy(*old);
    if (!Engine::Get().HasTemplate(clearPanel)) {
        LogWarn("float unit {}: no clear panel template \"{}\"", gameObject().name, clearPanel);
        return;
    }
    // The panel's template carries its tilt on its own children, so its root goes in unturned.
    tmpObj = Instantiate(clearPanel, transform().position() + Vector3(0, 0.2f, 0), QuaternionIdentity(),
                         &transform());
}

void Platform::Hit(bool airHike) {
    if (!clearPanelFlg) return;
    Vector3 p = transform().position();
    SettingManerger* s = setting.get();
    auto* her = dynamic_cast<Component*>(s ? s->playerControoler.object() : nullptr);
    // The victory pose belongs to the heroine's component; it takes the unit's position and whether
    // she landed in the air, and stops the rig itself. Until she has one, the run ends here.
    if (her && her->Ops().Find("StartClearAction"))
        CallOperationOn(her, "StartClearAction", Json::array({p.x, p.y, p.z, airHike}));
    else if (Player* rig = FindObjectOfType<Player>())
        rig->HoldStill();
    if (GameObject* panel = tmpObj.get()) panel->SetActive(false);
    if (platformMover* m = pmv.get()) m->dontMoveFlg = true;
}

void Platform::Register(Operations& ops) {
    ops.Add("PlayTD", &Platform::PlayTD);
    ops.Add("GetItem", &Platform::GetItem);
    ops.Add("ShowClearPanel", &Platform::ShowClearPanel);
    ops.Add("Hit", &Platform::Hit);
}

void Platform::Describe(Json& out) const {
    out["beatIndex"] = beatIndex;
    out["itemID"] = itemID;
    out["clearPanelFlg"] = clearPanelFlg;
}

}  // namespace lanehop
