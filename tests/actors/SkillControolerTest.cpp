// The skill slot panel: its first slot's cool-down from the sub weapon, and the two resets.
#include <gtest/gtest.h>

#include "ActorFixture.h"
#include "actors/SkillControoler.h"
#include "core/StoredKeys.h"
#include "platform/Image.h"
#include "platform/Text.h"

namespace lanehop {

// Checks the slot panel's cool-down times and how they are reset. Panel builds a panel with an
// icon and a counter for each slot. The times left are static, shared by whichever panel exists,
// so tests fill them with 2 and see which slots a reset brings to 0. One reset goes by the panel's
// own skill indices, the other by the stored equipment.
class SkillControolerTest : public ActorFixture {
protected:
    SkillControoler* Panel() {
        GameObject& go = Engine::Get().CreateObject("SkillPanel");
        auto& p = go.AddComponent<SkillControoler>();
        p.iconColor = {Color{0, 0, 0, 1}, Color{0, 0, 0, 1}, Color{0, 0, 0, 1}, Color{1, 1, 1, 1}};
        for (int i = 0; i < SkillControoler::kSlots; ++i) {
            auto& icon = Engine::Get().CreateObject("Icon").AddComponent<Image>();
            // Grey matches none of the panel's colours, so an icon left alone can be told from one
            // made white.
            icon.color = Color{0.5f, 0.5f, 0.5f, 1};
            p.skillIcon[std::size_t(i)] = icon;
            p.timeCountText[std::size_t(i)] = Engine::Get().CreateObject("Count").AddComponent<Text>();
        }
        return &p;
    }
};

TEST_F(SkillControolerTest, TheFirstSlotCoolsDownFromTheSubWeapon) {
    GlobalParam::skillParam[3] = 1500;
    SkillControoler* p = Panel();
    Run(0.05f);
    EXPECT_FLOAT_EQ(p->skillChageMaxTime[0], 3);
    EXPECT_FLOAT_EQ(SkillControoler::skillChagetime[0], 3);
}

TEST_F(SkillControolerTest, RetargeReadiesTheFilledSlotsAfterTheFirst) {
    SkillControoler* p = Panel();
    Run(0.05f);
    // Filled after the run, so no frame counts the times down before the check.
    SkillControoler::skillChagetime.fill(2);
    p->skillIndex[0] = 5;
    p->skillIndex[2] = 1;
    // Index 0 is a real skill, not an empty slot, so slot 4 must be readied too.
    p->skillIndex[4] = 0;
    p->SkillRetarge();
    struct Case {
        int slot;
        float left;
    };
    // Slot 0 holds a skill but keeps its time, as this reset starts after it. Slots 1 and 3 were
    // given none.
    for (auto [slot, left] : {Case{0, 2}, {1, 2}, {2, 0}, {3, 2}, {4, 0}}) {
        EXPECT_FLOAT_EQ(SkillControoler::skillChagetime[std::size_t(slot)], left) << "slot " << slot;
        const bool ready = left == 0;
        EXPECT_EQ(p->timeCountText[std::size_t(slot)]->gameObject().activeSelf(), !ready) << "slot " << slot;
        EXPECT_EQ(p->skillIcon[std::size_t(slot)]->color.r == 1, ready) << "slot " << slot;
    }
}

TEST_F(SkillControolerTest, RefleshClearsTheSlotsStoredAsEquipped) {
    SkillControoler* p = Panel();
    SkillControoler::skillChagetime.fill(2);
    // Slots 0, 3 and so on are stored as -1, meaning empty, and keep their 2; the others drop to
    // 0.
    for (int i = 0; i < SkillControoler::kSlots; ++i)
        StoredKey(Key::EquipeSkill, i).SetInt(i % 3 == 0 ? -1 : i);
    p->SkillChageTimeReflesh();
    for (int i = 0; i < SkillControoler::kSlots; ++i)
        EXPECT_FLOAT_EQ(SkillControoler::skillChagetime[std::size_t(i)], i % 3 == 0 ? 2 : 0) << "slot " << i;
}

}  // namespace lanehop
