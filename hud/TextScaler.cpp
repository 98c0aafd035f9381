/*
 * Takes a tenth of a label's starting scale as its size per unit of camera distance, and in late
 * update keeps it over its world point.
 */
#include "hud/TextScaler.h"

#include "hud/WorldWidget.h"
#include "platform/GameObject.h"

namespace lanehop {

void TextScaler::Start() {
    baseScale = transform().localScale / 10.0f;
}

void TextScaler::LateUpdate() {
    FollowWorldPoint(gameObject());
}

float TextScaler::GetDistance() const {
    float d = DistanceToMainCamera(gameObject().transform().position());
    // -1 means there is no main camera; kept as it is, it would turn WorldScale negative.
    return d < 0 ? 0 : d;
}

void TextScaler::Register(Operations& ops) {
    ops.Add("GetDistance", &TextScaler::GetDistance);
}

}  // namespace lanehop
