// scenes/DropTemplates.h — what drops and what pops out, as an editor would have authored it: the
// item dropped on the lane, the treasure on a float unit, the home screen's treasure box and the gems
// and drink that leap out of it.
#pragma once

namespace lanehop {

class GameObject;

// "DropMaterial" (the hub's dropMaterial), "TorejyarBox" (the home box), "TorejyarGem",
// "TorejyarHeal". Idempotent.
void RegisterDropTemplates();

// Makes a float unit's treasure pick-up of `go`: the tag the heroine takes it by, its look and the
// drop it books.
void AddFloatUnitTreasure(GameObject& go);

}  // namespace lanehop
