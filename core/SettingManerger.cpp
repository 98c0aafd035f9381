/*
 * Finds the scene's hub object, gives bounds-checked reads of its label and colour lists, and
 * reports which of its references are set. The list helpers use no hub state; the caller passes
 * the list in.
 */
#include "core/SettingManerger.h"

#include "platform/Engine.h"

namespace lanehop {

SettingManerger* SettingManerger::Find() {
    return Engine::Get().FindObjectOfType<SettingManerger>(true);
}

// Returns a reference, so the fallback must outlive the call; hence the static empty string. The
// sign is tested before the cast, because -1 cast to size_t would become a huge index.
const std::string& SettingManerger::Entry(const std::vector<std::string>& list, int index) {
    static const std::string kEmpty;
    return index >= 0 && std::size_t(index) < list.size() ? list[std::size_t(index)] : kEmpty;
}

// Returns by value, so a default Color can serve as the fallback without a static.
Color SettingManerger::Entry(const std::vector<Color>& list, int index) {
    return index >= 0 && std::size_t(index) < list.size() ? list[std::size_t(index)] : Color{};
}

void SettingManerger::Describe(Json& out) const {
    // Which neighbours this scene wired up: enough to tell a battle hub from a home hub.
    Json filled = Json::array();
    // Appends a name only when its reference is set, so the array keeps the order of the calls
    // below and stays an empty array when nothing is wired.
    auto note = [&](const char* name, bool set) {
        if (set) filled.push_back(name);
    };
    note("gameView", gameView.get() != nullptr);
    note("GameUICanvas", GameUICanvas.get() != nullptr);
    note("soundController", soundController.get() != nullptr);
    note("gameControoler", gameControoler.get() != nullptr);
    note("Pool", Pool.get() != nullptr);
    note("adControoler", adControoler.get() != nullptr);
    note("floorBuilder", floorBuilder.get() != nullptr);
    note("MaterialAtlas", MaterialAtlas.get() != nullptr);
    note("parkAtlas", parkAtlas.get() != nullptr);
    note("yesNoButtonControoler", yesNoButtonControoler.get() != nullptr);
    note("homeControoler", homeControoler.get() != nullptr);
    note("playerControoler", playerControoler.get() != nullptr);
    note("ararrtControoler", ararrtControoler.get() != nullptr);
    note("getItemEff", getItemEff.get() != nullptr);
    note("tyutorealControoler", tyutorealControoler.get() != nullptr);
    note("eventControoler", eventControoler.get() != nullptr);
    out["references"] = filled;
}

}  // namespace lanehop
