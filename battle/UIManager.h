// battle/UIManager.h — the menu panel: closes into the game UI, shows the best score, hides the HUD.
#pragma once
#include "core/Singleton.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace lanehop {

class Animator;
class Text;

class UIManager final : public Singleton<UIManager> {
    LANEHOP_COMPONENT(UIManager)
public:
    Ref<Animator> menuAnimator;  // has the trigger "Close"
    Ref<GameObject> gameUI;
    Ref<GameObject> hudPanel;
    Ref<Text> bestScoreText;

    void OnEnable() override;  // shows the stored best score
    void CloseMenu();
    void ShowHUD(bool value);

    static void Register(Operations& ops);
};

}  // namespace lanehop
