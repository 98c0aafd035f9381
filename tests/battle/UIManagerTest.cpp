/*
 * Checks that the menu shows the stored best score as soon as it starts and that its calls switch
 * the game and HUD panels. The score is stored and the references are set before EndBuild, because
 * the text is filled during start-up and is not refreshed later in the test.
 */
#include "battle/UIManager.h"

#include "BattleFixture.h"
#include "platform/Animator.h"
#include "platform/Text.h"

namespace lanehop {
namespace {

using UIManagerTest = BattleFixture;

TEST_F(UIManagerTest, ShowsTheBestScoreAndSwitchesThePanels) {
    StoredKey(Key::bestScore).SetInt(4321);
    Engine& e = Engine::Get();
    e.BeginBuild();
    GameObject& panel = e.CreateObject("Menu");
    auto& ui = panel.AddComponent<UIManager>();
    auto& score = e.CreateObject("BestScore", &panel.transform()).AddComponent<Text>();
    GameObject& game = e.CreateObject("GameUI");
    GameObject& hud = e.CreateObject("HUD");
    game.SetActive(false);
    ui.bestScoreText = score;
    ui.gameUI = game;
    ui.hudPanel = hud;
    e.EndBuild();
    EXPECT_EQ(score.text, "4321");
    EXPECT_EQ(UIManager::Instance(), &ui);
    ui.CloseMenu();
    EXPECT_TRUE(game.activeSelf());
    ui.ShowHUD(false);
    EXPECT_FALSE(hud.activeSelf());
    ui.ShowHUD(true);
    EXPECT_TRUE(hud.activeSelf());
}

}  // namespace
}  // namespace lanehop
