// scenes/EventLayout.h — the boss battles' dialogue display as an editor would have laid it out
// against the 750 × 1334 portrait reference: the commander's speech window at the bottom, the boss's
// at the top with its name, a blinking advance marker in each, the skip control at the top right.
#pragma once

namespace lanehop {

class EventControoler;
class GameObject;

// Builds the event canvas under canvasParent (above the HUD, below the black fade) and hands its
// widgets to the controller: eventObj[0] (the whole display, hidden until an event starts),
// eventObj[1] (the opening's letterbox bars), TextLabel, characterTextWindow, nameText, skipButton.
// eventObj[2] … [5] (the HUD parts hidden during an event) and eventCamera are the scene's to set.
void BuildEventUi(GameObject& canvasParent, EventControoler& event);

}  // namespace lanehop
