// scenes/ResultLayout.h — what the end of a battle shows over the picture: the clear banner, the
// result window with the experience count and the exits, the gems won, the emergency mission's
// outcome, and the game-over window. All of it sits over the lower part of the picture, so the
// heroine's pose stays in view above it.
#pragma once

namespace lanehop {

class GameObject;
class GameView;
class SettingManerger;

// Builds the result canvas under canvasParent and binds its objects to the hub's heroine (the
// clear's objects), controller (the game-over window and the exits) and to the HUD (the emergency
// rewards move into the emergency clear display).
void BuildResultWindows(GameObject& canvasParent, SettingManerger& setting, GameView& view);

}  // namespace lanehop
