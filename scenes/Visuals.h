// scenes/Visuals.h — what the scenes' actors look like: models made of primitive parts, built in code.
#pragma once
#include <string_view>

namespace lanehop {

class GameObject;

// Attaches the parts of a model to go (several MeshRenderers, no new objects). Kinds: "heroine",
// "walker", "flyer", "heavy", "shooter", "shielded", "minion", "boss0" … "boss8", "floatUnit",
// "clearPanel", "shotPlayer", "shotEnemy", "drop", "treasure". Models face -z, towards the heroine
// coming up the lane; hers faces +z. Her feet, and everything's base, sit half a unit below the
// object. An unknown kind gets a plain grey box and a warning.
void AddVisuals(GameObject& go, std::string_view kind);

}  // namespace lanehop
