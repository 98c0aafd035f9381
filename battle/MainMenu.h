// battle/MainMenu.h — a button that loads the scene it names.
#pragma once
#include <string>

#include "platform/Component.h"

namespace lanehop {

class MainMenu final : public Component {
    LANEHOP_COMPONENT(MainMenu)
public:
    // An unknown scene name is reported and nothing loads.
    void SceneButton_OnClick(std::string sceneName);

    static void Register(Operations& ops);
};

}  // namespace lanehop
