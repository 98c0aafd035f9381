// scenes/Scenes.h — the game's five scenes and its templates, built in code.
#pragma once

namespace lanehop {

// Registers "Home", "Main", "Game", "Opning" and "Ending" and every template with the engine.
void RegisterScenes();

}  // namespace lanehop
