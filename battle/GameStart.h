// battle/GameStart.h — the title's tap: on to the home hub.
#pragma once
#include "platform/Component.h"

namespace lanehop {

class GameStart final : public Component {
    LANEHOP_COMPONENT(GameStart)
public:
    void MoveSeab();

    static void Register(Operations& ops);
};

}  // namespace lanehop
