// actors/SutastuChange.h — a status-change volume: an enemy's aura, or one carried by a projectile.
// Enemies that touch it take the effect (tag "StastuChange").
#pragma once
#include "platform/Component.h"

namespace lanehop {

class SutastuChange final : public Component {
    LANEHOP_COMPONENT(SutastuChange)
public:
    int koukaID = -1;  // the effect
    int koukaNum = 0;  // its strength
};

}  // namespace lanehop
