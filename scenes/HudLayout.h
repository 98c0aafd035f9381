// scenes/HudLayout.h — the battle HUD as an editor would have laid it out against the 750 × 1334
// portrait reference: every widget anchored to the edge it belongs to, so nothing overlaps on tall
// phones (9:19.5), the reference (9:16) or tablets (3:4).
#pragma once

namespace lanehop {

class GameObject;
class SettingManerger;

// Builds the HUD canvas (with the GameView), the canvas of world-space widgets, and registers the pooled
// damage-number and HP-bar templates ("DamageText0", "DamageText1", "HPBar0", "HPBar1"). Sets the hub's
// gameView.
void BuildBattleHud(GameObject& canvasParent, SettingManerger& setting);

}  // namespace lanehop
