// app/GameCommands.h — console commands that need the game state: until-step, global, dump global.
#pragma once

namespace lanehop {

void RegisterGameCommands();

}  // namespace lanehop
