#include "core/CoreOperations.h"

#include "core/DataGenerate.h"
#include "core/GetDoropItem.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/ParkDataGenerate.h"
#include "platform/Operations.h"

namespace lanehop {

namespace {

template <typename T>
Json ListJson(const std::vector<T>& list) {
    Json out = Json::array();
    for (const T& e : list)
        out.push_back(e.ToJson());
    return out;
}

Json GeneratedJson(const GeneratedItem& g) {
    ItemRecord r{};
    std::copy(g.begin(), g.end(), r.begin());
    Json out = ItemRecordJson(r);
    out.erase("dataIndex");
    out.erase("kyoukakaisuu");
    return out;
}

// Operations whose first argument is a record: a record that cannot be read is an error message.
bool ArgsAre(OpCall& call, std::size_t n) {
    if (call.args.is_array() && call.args.size() == n) return true;
    call.error = "expects " + std::to_string(n) + " argument(s)";
    return false;
}

bool SlotArg(OpCall& call, std::size_t i, int& out) {
    const Json& j = call.args[i];
    if (!j.is_number_integer() || j.get<std::int64_t>() < -1 || j.get<std::int64_t>() > 100000) {
        call.error = "argument " + std::to_string(i + 1) + " expects a slot number or -1";
        return false;
    }
    out = int(j.get<std::int64_t>());
    return true;
}

}  // namespace

void RegisterCoreOperations() {
    {
        Operations& g = StaticOperations::Holder("GlobalParam");
        g.Add("GEtNum", &GlobalParam::GEtNum);
        g.Add("GetSkyID", &GlobalParam::GetSkyID);
    }
    {
        Operations& s = StaticOperations::Holder("GetState");
        s.Add("GetPlayerStatsu", &GetState::GetPlayerStatsu);
        s.Add("GetItemParam", &GetState::GetItemParam);
        s.Add("GetUnitAbirty", &GetState::GetUnitAbirty);
        s.Add("getEnemyHP", &GetState::getEnemyHP);
        s.Add("getEnemyATK", &GetState::getEnemyATK);
        s.Add("GetEnemyStatsu", &GetState::GetEnemyStatsu);
        s.Add("GetEnemyGold", &GetState::GetEnemyGold);
        s.Add("GetEXP", &GetState::GetEXP);
        s.Add("GetNextEXP", &GetState::GetNextEXP);
        s.Add("BuyPoint", &GetState::BuyPoint);
        s.Add("GetGatyaPoint", &GetState::GetGatyaPoint);
        s.Add("GetRandNum", &GetState::GetRandNum);
        s.Add("GetMaterialEpuipeNum", &GetState::GetMaterialEpuipeNum);
        s.Add("GameDataInstance", &GetState::GameDataInstance);
        s.AddRaw("SetItemData", [](Component*, OpCall& call) {
            ItemRecord r;
            int slot = 0;
            if (!ArgsAre(call, 2) || !SlotArg(call, 1, slot)) return false;
            if (!ItemRecordFromJson(call.args[0], r, call.error)) return false;
            call.result = GetState::SetItemData(r, slot);
            return true;
        });
        s.Add("GetItemDataIndex", &GetState::GetItemDataIndex);
        s.Add(
            "ItemDatas", +[](int slot) -> Json {
                ItemRecord r;
                return GetState::TryItemDatas(slot, r) ? ItemRecordJson(r) : Json(nullptr);
            });
        s.Add("GetMaterialDataList", &GetState::GetMaterialDataList);
        s.AddRaw("SetGetParkData", [](Component*, OpCall& call) {
            ParkRecord r;
            int slot = 0;
            if (!ArgsAre(call, 2) || !SlotArg(call, 1, slot)) return false;
            if (!ParkRecordFromJson(call.args[0], r, call.error)) return false;
            call.result = GetState::SetGetParkData(r, slot);
            return true;
        });
        s.Add("GetParkIndex", &GetState::GetParkIndex);
        s.Add(
            "GetParkData", +[](int slot) { return ParkRecordJson(GetState::GetParkData(slot)); });
        s.Add("GetParkDataList", &GetState::GetParkDataList);
        s.Add(
            "haveMaterialDataList", +[]() { return ListJson(GetState::haveMaterialDataList); });
        s.Add(
            "haveParkDataList", +[]() { return ListJson(GetState::haveParkDataList); });
        s.Add(
            "getMaterialDataList", +[]() { return ListJson(GetState::getMaterialDataList); });
        s.Add("EquipedItemSlot", &GetState::EquipedItemSlot);
        s.Add("EquipedParkSlot", &GetState::EquipedParkSlot);
        s.Add("SellItem", &GetState::SellItem);
        s.Add("SellPark", &GetState::SellPark);
        s.Add(
            "BuyParkGatya", +[](int slot) -> Json {
                ParkRecord perk{};
                int stored = GetState::BuyParkGatya(slot, perk);
                return Json{{"slot", stored}, {"perk", stored == -1 ? Json(nullptr) : ParkRecordJson(perk)}};
            });
        s.Add("StoreBattleStart", &GetState::StoreBattleStart);
        s.Add("LoadBattleState", &GetState::LoadBattleState);
        s.Add("SaveGetItems", &GetState::SaveGetItems);
        s.Add("StoreBattleEnd", &GetState::StoreBattleEnd);
        s.Add("StoreNextArea", &GetState::StoreNextArea);
        s.Add("CheckEmargency", &GetState::CheckEmargency);
        s.Add("GetEmargencyMissonID", &GetState::GetEmargencyMissonID);
        s.Add("GetLimitTime", &GetState::GetLimitTime);
    }
    {
        Operations& d = StaticOperations::Holder("DataGenerate");
        d.Add(
            "ItemDataGenerate", +[](int t) { return GeneratedJson(DataGenerate::ItemDataGenerate(t)); });
        d.Add("GetRearty", &DataGenerate::GetRearty);
        d.Add("GetLevel", &DataGenerate::GetLevel);
        d.Add("GetKoukaNum", &DataGenerate::GetKoukaNum);
        d.Add(
            "CheckAbirity", +[](int id, int r) -> Json {
                Json out = Json::array();
                for (const auto& e : DataGenerate::CheckAbirity(id, r))
                    out.push_back(Json::array({e[0], e[1]}));
                return out;
            });
    }
    {
        Operations& o = StaticOperations::Holder("GetDoropItem");
        o.Add("GetBuildList", &GetDoropItem::GetBuildList);
        o.Add("BuildList", &GetDoropItem::BuildList);
        o.Add("GetMaxPar", &GetDoropItem::GetMaxPar);
        o.Add("DropItemCheck", &GetDoropItem::DropItemCheck);
        o.Add(
            "dropItemDataList0", +[]() { return ListJson(GetDoropItem::dropItemDataList0); });
    }
    {
        Operations& p = StaticOperations::Holder("ParkDataGenerate");
        p.Add(
            "ParkGenerate", +[]() { return ParkRecordJson(ParkDataGenerate::ParkGenerate()); });
        p.Add("GetParkID", &ParkDataGenerate::GetParkID);
        p.Add("GetRearty", &ParkDataGenerate::GetRearty);
        p.Add("GetNegativeParkID", &ParkDataGenerate::GetNegativeParkID);
    }
}

}  // namespace lanehop
