/*
 * Checks that a menu button opens the scene it names, both directly and by name, and that an
 * unknown name leaves the active scene as it was.
 */
#include "battle/MainMenu.h"

#include "BattleFixture.h"

namespace lanehop {
namespace {

using MainMenuTest = BattleFixture;

TEST_F(MainMenuTest, LoadsTheNamedSceneAndIgnoresAnUnknownOne) {
    auto& menu = Engine::Get().CreateObject("Menu").AddComponent<MainMenu>();
    menu.SceneButton_OnClick("Atlantis");
    Frame();
    EXPECT_EQ(Engine::Get().activeScene(), "");
    Json result;
    std::string error;
    ASSERT_TRUE(menu.CallOperation("SceneButton_OnClick", Json::array({"Main"}), result, error)) << error;
    Frame();
    EXPECT_EQ(Engine::Get().activeScene(), "Main");
}

}  // namespace
}  // namespace lanehop
