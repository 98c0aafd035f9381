/*
 * Puts frame time back to its start values, which must match the initialisers in Time.h.
 */
#include "platform/Time.h"

namespace lanehop {

void Time::Reset() {
    deltaTime = unscaledDeltaTime = 0;
    fixedDeltaTime = 0.02f;
    timeScale = 1;
    time = unscaledTime = fixedTime = 0;
    frameCount = 0;
    maximumDeltaTime = 1.0f / 3.0f;
    maxFixedStepsPerFrame = 8;
    inFixedStep = false;
}

}  // namespace lanehop
