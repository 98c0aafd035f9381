// actors/SkillControoler.h — the skill slot panel: up to ten slots with an icon and a cool-down label,
// kept in step with the skills stored as equipped. The charge shot carries the specials in battle, so
// nothing counts the cool-downs down; the panel's whole work is setting them and clearing them.
#pragma once
#include <array>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class GameObject;
class Image;
class SettingManerger;
class Text;

class SkillControoler final : public Component {
    LANEHOP_COMPONENT(SkillControoler)
public:
    static constexpr int kSlots = 10;
    static constexpr int kReadyColor = 3;

    Ref<SettingManerger> setting;
    std::vector<Ref<GameObject>> skillObj;
    std::array<int, kSlots> skillIndex{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // -1: empty
    std::array<Ref<Image>, kSlots> skillIcon;
    std::array<Ref<Text>, kSlots> timeCountText;
    std::vector<Color> buttonColor;
    std::vector<Ref<GameObject>> akillObj;
    std::array<float, kSlots> skillChageMaxTime{};
    std::vector<Color> iconColor;  // 3: ready

    // Remaining cool-down of each slot, shared by every panel.
    static inline std::array<float, kSlots> skillChagetime{};

    void Start() override;
    void SkillRetarge();
    void SkillChageTimeReflesh();

    static void Register(Operations& ops);
    void Describe(Json& out) const override;
};

}  // namespace lanehop
