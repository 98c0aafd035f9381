/*
 * Restarts the unit's tween whenever an object tagged Player enters its trigger during GAME or
 * GAMECLEAR, unless dontMoveFlg is set; entering again plays it from the beginning.
 */
#include "actors/platformMover.h"

#include "core/GlobalParam.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Tween.h"

namespace lanehop {

void platformMover::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("Player") || dontMoveFlg) return;
    if (GlobalParam::nowStep != STEP::GAME && GlobalParam::nowStep != STEP::GAMECLEAR) return;
    if (Tween* t = DT.get()) t->Restart();
}

void platformMover::Describe(Json& out) const {
    out["dontMoveFlg"] = dontMoveFlg;
}

}  // namespace lanehop
