// GetState: owned items and perks in their stored slots, and the changes that sell or buy them.
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "core/CoreMath.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/ParkDataGenerate.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Log.h"
#include "platform/StoredSettings.h"

namespace lanehop {

namespace {

// Bounds every scan over the slots: a negative setting gives no slots, a huge one at most 10000.
int ItemSlots() {
    return std::clamp(GlobalParam::haveMaxItemNum, 0, 10000);
}
int ParkSlots() {
    return std::clamp(GlobalParam::maxHaveParkNum, 0, 10000);
}

// An unreadable record is reported once per key and text, not at every list rebuild.
void WarnOnce(std::string_view key, std::string_view text, std::string_view why) {
    static std::unordered_set<std::size_t> seen;
    // The null character keeps key and text apart, so that "a1" with "2" differs from "a" with
    // "12". Only the first 256 characters of the text count towards telling records apart.
    std::string id(key);
    id.push_back('\0');
    id.append(text.substr(0, 256));
    if (!seen.insert(std::hash<std::string>{}(id)).second) return;
    LogWarn("stored record {} ({:.40}): {}", key, text, why);
}

// Adds the price, since it is what a sale pays, and clamps the sum to the int range.
int GemsAfter(int gems, int price) {
    return ClampToInt(std::int64_t(gems) + price);
}

}  // namespace

int GetState::EquipedItemSlot(int position) {
    StoredKey key(Key::EpuipeMaterial, position);
    int slot = key.GetInt();
    // -1 passes without a warning because it is the normal value for nothing equipped. With 50
    // slots, 49 is accepted and 50 is reported and read as -1.
    if (slot >= -1 && slot < ItemSlots()) return slot;
    WarnOnce(key.name(), std::to_string(slot), "equipped slot outside the item slots, read as none");
    return -1;
}

int GetState::EquipedParkSlot(int position) {
    StoredKey key(Key::EquipPark, position);
    int slot = key.GetInt();
    if (slot >= -1 && slot < ParkSlots()) return slot;
    WarnOnce(key.name(), std::to_string(slot), "equipped slot outside the perk slots, read as none");
    return -1;
}

// Looks only at whether the key exists, so a slot with an unreadable record counts as taken and is
// not overwritten.
int GetState::GetItemDataIndex() {
    for (int slot = 0; slot < ItemSlots(); ++slot)
        if (!StoredKey(Key::ItemData, slot).Has()) return slot;
    return -1;
}

// A dataIndex of -1 means the lowest free slot; any other valid index overwrites what the slot
// holds. A result of -1 has two causes: an index out of range, where nothing is written, or a full
// store, where the count still rises.
int GetState::SetItemData(const ItemRecord& itemData, int dataIndex) {
    if (dataIndex < -1 || dataIndex >= ItemSlots()) {
        LogWarn("SetItemData: slot {} is outside 0 … {}", dataIndex, ItemSlots() - 1);
        return -1;
    }
    StoredSettings::Transaction tx;
    int slot = dataIndex == -1 ? GetItemDataIndex() : dataIndex;
    // A full store loses the item but still counts it.
    StoredKey(Key::GetItemNumCount).AddInt(1);
    if (slot != -1) StoredKey(Key::ItemData, slot).SetString(ItemText(itemData));
    tx.Commit();
    return slot;
}

// An empty slot fails quietly, while a record that cannot be read also leaves a warning.
bool GetState::TryItemDatas(int itemDataIndex, ItemRecord& out) {
    if (itemDataIndex < 0 || itemDataIndex >= ItemSlots()) return false;
    StoredKey key(Key::ItemData, itemDataIndex);
    if (!key.Has()) return false;
    std::string text = key.GetString();
    std::string why;
    bool ok = ParseItemText(text, out, why);
    // Tested apart from ok, so a remark on a record that was still accepted is logged too.
    if (!why.empty()) WarnOnce(key.name(), text, why);
    return ok;
}

ItemRecord GetState::ItemDatas(int itemDataIndex) {
    // Filled again after a failure, since the attempt may have left part of a record behind.
    ItemRecord r;
    if (TryItemDatas(itemDataIndex, r)) return r;
    r.fill(-1);
    return r;
}

// Rebuilds the list together with two totals: the occupied slots, and what the listed, unprotected
// items would sell for. Equipped items are listed only when kyoukaWindowFlg is set.
void GetState::GetMaterialDataList(int category, bool kyoukaWindowFlg) {
    GlobalParam::allSellNum = 0;
    GlobalParam::haveItemNum = 0;
    haveMaterialDataList.clear();
    int equipped[kEquipPositions];
    for (int n = 0; n < kEquipPositions; ++n)
        equipped[n] = EquipedItemSlot(n);
    // Any negative category lists everything, and one above armour is treated as armour.
    int wanted = category < 0 ? -1 : std::min(category, int(kItemCategoryArmour));

    for (int slot = 0; slot < ItemSlots(); ++slot) {
        StoredKey key(Key::ItemData, slot);
        if (!key.Has()) continue;
        // An occupied slot counts even when its record cannot be read: it is not free.
        ++GlobalParam::haveItemNum;
        if (!kyoukaWindowFlg &&
            std::find(std::begin(equipped), std::end(equipped), slot) != std::end(equipped))
            continue;
        ItemRecord r;
        std::string text = key.GetString(), why;
        bool ok = ParseItemText(text, r, why);
        if (!why.empty()) WarnOnce(key.name(), text, why);
        if (!ok) continue;
        if (wanted != -1 && ItemData::ItemDatas(int(r[kRecID]), kItemCategory) != wanted) continue;
        // The index inside the stored text may be stale, as SaveGetItems writes 0 there; the slot
        // being read is the true one.
        r[kRecDataIndex] = slot;
        haveMaterialDataList.emplace_back(r);
        // Protected items are listed but left out of the sale total, as SellItem refuses them.
        if (StoredKey(Key::ProtectionItem, slot).GetInt() != 1)
            GlobalParam::allSellNum = GemsAfter(GlobalParam::allSellNum, BuyPoint(ClampToInt(r[kRecRearty])));
    }
}

int GetState::GetParkIndex() {
    for (int slot = 0; slot < ParkSlots(); ++slot)
        if (!StoredKey(Key::ParkData, slot).Has()) return slot;
    return -1;
}

// Unlike SetItemData it opens no transaction and keeps no count; BuyParkGatya supplies both around
// it.
int GetState::SetGetParkData(const ParkRecord& parkData, int parkDataIndex) {
    if (parkDataIndex < -1 || parkDataIndex >= ParkSlots()) {
        LogWarn("SetGetParkData: slot {} is outside 0 … {}", parkDataIndex, ParkSlots() - 1);
        return -1;
    }
    int slot = parkDataIndex == -1 ? GetParkIndex() : parkDataIndex;
    if (slot != -1) StoredKey(Key::ParkData, slot).SetString(ParkText(parkData));
    return slot;
}

// In the all-zero record both buff and debuff have id 0 and amount 0, so GetUnitAbirty adds
// nothing for it.
ParkRecord GetState::GetParkData(int parkDataIndex) {
    ParkRecord r{};
    if (parkDataIndex < 0 || parkDataIndex >= ParkSlots()) return r;
    StoredKey key(Key::ParkData, parkDataIndex);
    if (!key.Has()) return r;
    std::string text = key.GetString(), why;
    if (!ParseParkText(text, r, why)) {
        WarnOnce(key.name(), text, why);
        // Clears whatever the failed parse may have filled in.
        r = ParkRecord{};
    }
    return r;
}

void GetState::GetParkDataList() {
    GlobalParam::haveParkNum = 0;
    haveParkDataList.clear();
    int equipped[kEquipPositions];
    for (int n = 0; n < kEquipPositions; ++n)
        equipped[n] = EquipedParkSlot(n);
    for (int slot = 0; slot < ParkSlots(); ++slot) {
        if (!StoredKey(Key::ParkData, slot).Has()) continue;
        // Counted before the equipped check, so haveParkNum can exceed the length of the list.
        ++GlobalParam::haveParkNum;
        if (std::find(std::begin(equipped), std::end(equipped), slot) != std::end(equipped)) continue;
        haveParkDataList.emplace_back(GetParkData(slot), slot);
    }
}

// Every refusal comes before the first write, so -1 leaves the store as it was.
int GetState::SellItem(int slot) {
    if (slot < 0 || slot >= ItemSlots()) return -1;
    StoredKey record(Key::ItemData, slot);
    if (!record.Has() || StoredKey(Key::ProtectionItem, slot).GetInt() == 1) return -1;
    // Selling an equipped item would leave its position pointing at an empty slot.
    for (int n = 0; n < kEquipPositions; ++n)
        if (EquipedItemSlot(n) == slot) return -1;
    // An unreadable record sells as rarity 0, which frees its slot.
    ItemRecord r;
    // The price has to be read before the record is deleted. Rarity 3 pays 5 gems, an unreadable
    // record 1.
    int price = BuyPoint(TryItemDatas(slot, r) ? ClampToInt(r[kRecRearty]) : 0);
    StoredSettings::Transaction tx;
    record.Delete();
    int gems = GemsAfter(StoredKey(Key::Gem).GetInt(), price);
    StoredKey(Key::Gem).SetInt(gems);
    tx.Commit();
    // The gem count in memory is updated only once the sale is committed.
    GlobalParam::haveGem = gems;
    return price;
}

// Follows the same steps as SellItem, with the perk's own protection and equipment keys.
int GetState::SellPark(int slot) {
    if (slot < 0 || slot >= ParkSlots()) return -1;
    StoredKey record(Key::ParkData, slot);
    if (!record.Has() || StoredKey(Key::ProtectionPark, slot).GetInt() == 1) return -1;
    for (int n = 0; n < kEquipPositions; ++n)
        if (EquipedParkSlot(n) == slot) return -1;
    // Perks pay double: rarity 3 gives 10 gems, and a malformed record, read as rarity 0, gives 2.
    int price = BuyPoint(GetParkData(slot)[kParkRearty]) * 2;
    StoredSettings::Transaction tx;
    StoredKey(Key::ProtectionPark, slot).SetInt(0);
    record.Delete();
    int gems = GemsAfter(StoredKey(Key::Gem).GetInt(), price);
    StoredKey(Key::Gem).SetInt(gems);
    tx.Commit();
    GlobalParam::haveGem = gems;
    return price;
}

// Exactly 100 gems are enough and leave 0; with 99 the draw is refused before a perk is generated.
int GetState::BuyParkGatya(int parkDataIndex, ParkRecord& perk) {
    int gems = StoredKey(Key::Gem).GetInt();
    if (gems < GetGatyaPoint()) return -1;
    // Generated before a slot is found, so perk is overwritten even when the store turns out to be
    // full.
    perk = ParkDataGenerate::ParkGenerate();
    StoredSettings::Transaction tx;
    int slot = SetGetParkData(perk, parkDataIndex);
    if (slot == -1) return -1;  // no free slot: nothing is paid
    // Uses the balance read at the top: 250 gems become 150, in the same transaction as the perk
    // and the purchase count.
    StoredKey(Key::Gem).SetInt(gems - GetGatyaPoint());
    StoredKey(Key::GatyaBuyNum).AddInt(1);
    tx.Commit();
    GlobalParam::haveGem = gems - GetGatyaPoint();
    return slot;
}

}  // namespace lanehop
