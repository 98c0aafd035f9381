/*
 * Loads a scene by name for a menu button, asking the engine first whether it has that scene, and
 * publishes the handler for calls by name.
 */
#include "battle/MainMenu.h"

#include "platform/Engine.h"
#include "platform/Log.h"

namespace lanehop {

void MainMenu::SceneButton_OnClick(std::string sceneName) {
    if (!Engine::Get().HasScene(sceneName)) {
        LogWarn("MainMenu: no scene \"{}\"", sceneName);
        return;
    }
    Engine::Get().LoadScene(sceneName);
}

void MainMenu::Register(Operations& ops) {
    ops.Add("SceneButton_OnClick", &MainMenu::SceneButton_OnClick);
}

}  // namespace lanehop
