/*
 * Turns one drop request into a reward, books it and shows it. InstanceDropITem draws between a
 * tool and equipment, writes the result to the store or to the picked-up list depending on whether
 * the game is at the title step, then calls GetMaterialEff to tell the HUD. Update starts moving
 * the object only after that booking, so losing the object in flight loses no reward.
 */
#include "actors/DropMaterial.h"

#include <algorithm>

#include "actors/BattleLinks.h"
#include "core/DataGenerate.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/Transform.h"

namespace lanehop {

namespace {

using G = GlobalParam;

int OwnedItemCount() {
    int n = 0;
    for (int slot = 0; slot < G::haveMaxItemNum; ++slot)
        if (StoredKey(Key::ItemData, slot).Has()) ++n;
    return n;
}

}  // namespace

void DropMaterial::Awake() {
    if (!setting) setting = SettingManerger::Find();
}

// Quality 2 is a tool whatever the draw. Otherwise the bar falls with difficulty but not below 90:
// at difficulty 1 it is 93, so 94 to 99 pass, and at 2 and 3 it is 90. A passing draw still needs
// a last cleared area above 18 and an area far enough along, measured at difficulty 3 by a
// separate stored key and with one area of slack.
bool DropMaterial::IsKyoukaToolDrop(int q, int a) {
    if (q == 2) return true;
    if (a <= std::max(96 - 3 * G::difficultNum, 90)) return false;
    const int last = StoredKey(Key::LastClearArea).GetInt();
    if (last <= 18) return false;
    if (G::difficultNum != 3) return G::areaID > last;
    return G::areaID >= StoredKey(Key::LastClearArea_infelno).GetInt() - 1;
}

// Quality 2 gives grade 2 for 91 to 99 and grade 1 for 66 to 90; other qualities need 95 to 99 and
// 79 to 94.
int DropMaterial::KyoukaToolGrade(int q, int b) {
    if (q == 2) return b > 90 ? 2 : b > 65 ? 1 : 0;
    return b > 94 ? 2 : b > 78 ? 1 : 0;
}

bool DropMaterial::HasRoomFor(int rearty) {
    const int autoSell = StoredKey(Key::AutoItemSellRearty).GetInt();
    // An item at or below the sale setting needs no slot, and the loop leaves out waiting items by
    // the same rule. With a limit of 100, 97 owned and 2 waiting leave room for one more; with 3
    // waiting it is refused.
    if (autoSell >= rearty) return true;
    int waiting = 0;
    for (const MaterialDataList& m : GetState::getMaterialDataList)
        if (m.ATK != kKyoukaToolATK && m.ATK != kSkillPickUpATK && autoSell < m.rearty) ++waiting;
    // The owned list of the home screen may be older than this battle: the store is counted.
    const int owned = std::max(G::haveItemNum, OwnedItemCount());
    return waiting + owned < G::haveMaxItemNum;
}

void DropMaterial::InstanceDropITem(int torejyarBoxRearty) {
    const int q = torejyarBoxRearty;
    const bool home = G::nowStep == STEP::TITLE;
    // Cleared first so that nothing of an earlier request shows through, and so that -1 stands
    // unless an entry is made below.
    itemData.fill(0);
    tmpDataIndex = -1;
    if (IsKyoukaToolDrop(q, Random::Range(0, 100))) {
        const int grade = KyoukaToolGrade(q, Random::Range(0, 100));
        itemData[kRecID] = grade;
        itemData[kRecATK] = kKyoukaToolATK;
        if (home) {
            // Nobody saves a picked-up list at home: the tool is the player's at once.
            StoredKey(Key::KyoukaItem, grade).AddInt(1);
        } else {
            MaterialDataList tool(itemData);
            // The list entry and tmpDataIndex take the same number before the counter moves on;
            // that is how the HUD message refers to the entry.
            tool.dataIndex = G::getItemCount;
            GetState::getMaterialDataList.push_back(tool);
            tmpDataIndex = G::getItemCount;
            G::getItemCount += 1;
        }
    } else {
        const GeneratedItem gen = DataGenerate::ItemDataGenerate(q);
        // Leaving here skips booked_, so there is neither a HUD message nor a flight.
        if (gen[kRecID] < 0) {
            LogWarn("drop {}: the drop list gave no item", gameObject().name);
            return;
        }
        std::copy(gen.begin(), gen.end(), itemData.begin());
        if (home) {
            // When there is no room, nothing is added and tmpDataIndex stays -1, but the HUD is
            // still told and the drop still flies.
            tmpDataIndex = GetState::SetItemData(itemData, -1);
        } else if (HasRoomFor(int(gen[kRecRearty]))) {
            itemData[kRecDataIndex] = G::getItemCount;
            MaterialDataList found(itemData);
            GetState::getMaterialDataList.push_back(found);
            tmpDataIndex = G::getItemCount;
            G::getItemCount += 1;
        }
    }
    booked_ = true;
    flown_ = 0;
    GetMaterialEff();
}

void DropMaterial::GetMaterialEff() {
    if (particle) particle->Play();
    // The arguments are kept from call to call: numbers written over numbers cost no allocation.
    static Json args = Json::array({0, Json::array()});
    args[0] = tmpDataIndex;
    // Sized in place: records of another kind have another length, and the array keeps its room.
    auto& record = args[1].get_ref<Json::array_t&>();
    record.resize(itemData.size());
    for (std::size_t i = 0; i < itemData.size(); ++i)
        record[i] = itemData[i];
    BattleLinks::GameView(setting.get(), "GetMaterial", args);
}

void DropMaterial::Update() {
    if (!booked_ || flyTime <= 0) return;
    // Already hers: the flight to her is only the show of it.
    flown_ += Time::deltaTime;
    SettingManerger* s = setting.get();
    if (Component* her = s ? dynamic_cast<Component*>(s->playerControoler.object()) : nullptr) {
        Transform& t = transform();
        // Covers this frame's share of the time left, so a moving target is still reached. With
        // flyTime 0.5 and frames of 0.1 the shares are 1/4, 1/3, 1/2 and 1. The inner max keeps
        // the divisor from falling below one frame.
        const float k = std::min(1.0f, Time::deltaTime / std::max(flyTime - flown_, Time::deltaTime));
        t.SetPosition(t.position() + (her->transform().position() - t.position()) * k);
    }
    if (flown_ >= flyTime) Destroy(gameObject());
}

void DropMaterial::Register(Operations& ops) {
    ops.Add("InstanceDropITem", &DropMaterial::InstanceDropITem);
    ops.Add("GetMaterialEff", &DropMaterial::GetMaterialEff);
}

void DropMaterial::Describe(Json& out) const {
    out["tmpDataIndex"] = tmpDataIndex;
    out["itemID"] = itemData[kRecID];
    out["rearty"] = itemData[kRecRearty];
}

}  // namespace lanehop
