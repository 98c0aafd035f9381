/*
 * Ties the menu's widgets to the stored best score and to calls by name. Each reference is tested
 * when it is used and a null one is skipped, so the other widgets still work without it.
 */
#include "battle/UIManager.h"

#include <string>

#include "core/StoredKeys.h"
#include "platform/Animator.h"
#include "platform/Text.h"

namespace lanehop {

void UIManager::OnEnable() {
    if (Text* t = bestScoreText.get()) t->text = std::to_string(StoredKey(Key::bestScore).GetInt());
}

void UIManager::CloseMenu() {
    if (Animator* a = menuAnimator.get()) a->SetTrigger("Close");
    if (GameObject* go = gameUI.get()) go->SetActive(true);
}

void UIManager::ShowHUD(bool value) {
    if (GameObject* go = hudPanel.get()) go->SetActive(value);
}

void UIManager::Register(Operations& ops) {
    ops.Add("CloseMenu", &UIManager::CloseMenu);
    ops.Add("ShowHUD", &UIManager::ShowHUD);
}

}  // namespace lanehop
