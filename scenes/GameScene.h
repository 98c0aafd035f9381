// scenes/GameScene.h — the battle scene "Game": the hub, the controller, the wave builder, the pools
// and the heroine at the start of the lane, as an editor would have laid them out.
#pragma once

namespace lanehop {

// Builds the scene's objects (called by the scene load; needs a build open, as scene loads have).
void BuildGameScene();

}  // namespace lanehop
