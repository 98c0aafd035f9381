/*
 * Sets and clears the cool-downs of the skill slots. Start fills slot 0 from skillParam, and two
 * registered operations bring times back to 0. The times are static, so a change made through one
 * panel holds for all of them.
 */
#include "actors/SkillControoler.h"

#include "actors/BattleLinks.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Text.h"

namespace lanehop {

void SkillControoler::Start() {
    if (!setting) setting = SettingManerger::Find();
    // A parameter of 1000 gives 2.
    skillChageMaxTime[0] = float(GlobalParam::skillParam[3]) / 500.0f;
    skillChagetime[0] = skillChageMaxTime[0];
}

void SkillControoler::SkillRetarge() {
    // Slot 0 is left out, and a slot that is empty or already at 0 makes no sound.
    for (int i = 1; i < kSlots; ++i) {
        const auto n = std::size_t(i);
        if (skillIndex[n] == -1 || !(skillChagetime[n] > 0)) continue;
        skillChagetime[n] = 0;
        if (Image* icon = skillIcon[n].get(); icon && kReadyColor < int(iconColor.size()))
            icon->color = iconColor[kReadyColor];
        if (Text* label = timeCountText[n].get()) label->gameObject().SetActive(false);
        BattleLinks::SoundPlay(setting.get(), 16);
    }
}

void SkillControoler::SkillChageTimeReflesh() {
    // This goes by the stored equipment, not by skillIndex; it includes slot 0 and leaves icons
    // and labels as they are.
    for (int i = 0; i < kSlots; ++i)
        if (StoredKey(Key::EquipeSkill, i).GetInt() != -1) skillChagetime[std::size_t(i)] = 0;
}

void SkillControoler::Register(Operations& ops) {
    ops.Add("SkillRetarge", &SkillControoler::SkillRetarge);
    ops.Add("SkillChageTimeReflesh", &SkillControoler::SkillChageTimeReflesh);
}

void SkillControoler::Describe(Json& out) const {
    Json times = Json::array();
    for (float t : skillChagetime)
        times.push_back(t);
    out["skillChagetime"] = times;
}

}  // namespace lanehop
