// platform/Time.h — frame time, as the game reads it. Written only by the engine's frame.
#pragma once

namespace lanehop {

struct Time {
    static inline float deltaTime = 0;          // scaled; fixedDeltaTime inside a fixed step
    static inline float unscaledDeltaTime = 0;  // real frame time
    static inline float fixedDeltaTime = 0.02f;
    static inline float timeScale = 1;
    static inline double time = 0;          // scaled time since start
    static inline double unscaledTime = 0;  // real time since start
    static inline double fixedTime = 0;     // scaled time of the last fixed step
    static inline long frameCount = 0;
    static inline float maximumDeltaTime = 1.0f / 3.0f;
    static inline int maxFixedStepsPerFrame = 8;
    static inline bool inFixedStep = false;

    static void Reset();
};

}  // namespace lanehop
