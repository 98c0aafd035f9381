/*
 * Checks that Find returns the hub component once the scene has one and null before, and that
 * label lookups tolerate a bad index.
 */
#include "core/SettingManerger.h"

#include "CoreFixture.h"

namespace lanehop {
namespace {

using SettingManergerTest = CoreFixture;

TEST_F(SettingManergerTest, SceneFindsItsHubAndLabelsNeverReadPastTheList) {
    EXPECT_EQ(SettingManerger::Find(), nullptr);
    auto& hub = Engine::Get().CreateObject("Setting").AddComponent<SettingManerger>();
    hub.reartyText = {"NORMAL", "UNCOMMON", "RARE", "S.RARE", "LEGEND"};
    EXPECT_EQ(SettingManerger::Find(), &hub);
    struct Case {
        int index;
        const char* text;
    };
    // Index 5 is one past the five labels and -1 one before them; both give an empty text.
    for (auto [index, text] : {Case{0, "NORMAL"}, {4, "LEGEND"}, {5, ""}, {-1, ""}})
        EXPECT_EQ(SettingManerger::Entry(hub.reartyText, index), text) << index;
    Json out;
    hub.Describe(out);
    EXPECT_EQ(out["references"], Json::array());
}

}  // namespace
}  // namespace lanehop
