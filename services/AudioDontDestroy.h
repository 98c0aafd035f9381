// services/AudioDontDestroy.h — a music object that is carried across scene loads when its flag is
// set, and removed at once otherwise.
#pragma once
#include "platform/Component.h"

namespace lanehop {

class AudioDontDestroy final : public Component {
    LANEHOP_COMPONENT(AudioDontDestroy)
public:
    bool notDestroyFlg = false;

    void Awake() override;
};

}  // namespace lanehop
