/*
 * Loads the "Main" scene when its one operation, MoveSeab, is called.
 */
#include "battle/GameStart.h"

#include "platform/Engine.h"

namespace lanehop {

void GameStart::MoveSeab() {
    Engine::Get().LoadScene("Main");
}

void GameStart::Register(Operations& ops) {
    ops.Add("MoveSeab", &GameStart::MoveSeab);
}

}  // namespace lanehop
