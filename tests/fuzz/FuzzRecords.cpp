// Feeds arbitrary stored texts to the item and perk readers, directly and through the list
// rebuilds and the player recomputation that read them from stored settings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "platform/Log.h"
#include "platform/StoredSettings.h"

using namespace lanehop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool once = [] {
        spdlog::set_level(spdlog::level::off);
        StoredSettings::Use(MakeMemoryStore());
        return true;
    }();
    (void)once;
    std::string text(reinterpret_cast<const char*>(data), size);

    ItemRecord item;
    ParkRecord park;
    std::string why;
    ParseItemText(text, item, why);
    ParseParkText(text, park, why);

    // The same text in a few slots, with equipment keys taken from the first bytes.
    StoredSettings::DeleteAll();
    auto byteAt = [&](std::size_t i) { return i < size ? int(std::int8_t(data[i])) : 0; };
    StoredKey(Key::ItemData, 0).SetString(text);
    StoredKey(Key::ItemData, 99).SetString(text.substr(size / 2));
    StoredKey(Key::ParkData, 0).SetString(text);
    StoredKey(Key::ParkData, 102).SetString(text.substr(size / 3));
    StoredKey(Key::EpuipeMaterial, 0).SetInt(byteAt(0));
    StoredKey(Key::EpuipeMaterial, 2).SetInt(byteAt(1) * 1000003);
    StoredKey(Key::EquipPark, 0).SetInt(byteAt(2));
    StoredKey(Key::PlayerLevel).SetInt(byteAt(3) * 16777259);
    GetState::GetPlayerStatsu();
    GetState::GetMaterialDataList(byteAt(4), byteAt(5) & 1);
    GetState::GetParkDataList();
    GetState::SellItem(byteAt(6) & 127);
    GetState::SellPark(byteAt(7) & 127);
    return 0;
}
