// services/SEControoler.h — an effect object that sounds once when it appears (explosions, pops),
// at the player's effect volume, and stays quiet while the sound is switched off.
#pragma once
#include "platform/Audio.h"
#include "platform/Component.h"

namespace lanehop {

class SEControoler final : public Component {
    LANEHOP_COMPONENT(SEControoler)
public:
    Ref<AudioSource> audio;  // the object's own source when left empty

    void Awake() override;
};

}  // namespace lanehop
