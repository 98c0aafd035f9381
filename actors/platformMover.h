// actors/platformMover.h — the motion of a "Moving" float unit: its tween "1" runs when the heroine
// comes onto it during the fight, unless the unit has been frozen (the clear panel's unit).
#pragma once
#include "platform/Component.h"
#include "platform/Object.h"

namespace lanehop {

class Tween;

class platformMover final : public Component {
    LANEHOP_COMPONENT(platformMover)
public:
    Ref<Tween> DT;
    bool dontMoveFlg = false;

    void OnTriggerEnter(Collider& other) override;
    void Describe(Json& out) const override;
};

}  // namespace lanehop
