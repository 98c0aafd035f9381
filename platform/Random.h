// platform/Random.h — the one shared uniform generator. Its own algorithm (not <random>'s
// distributions) so a seed gives the same game on every compiler.
#pragma once
#include <cstdint>

namespace lanehop {

class Random {
public:
    static void InitState(std::uint64_t seed);
    // Integer in [min, max); returns min when max <= min.
    static int Range(int min, int max);
    // Float in [min, max], both ends included.
    static float Range(float min, float max);
    static float value();  // [0, 1]
    static std::uint64_t NextBits();
};

}  // namespace lanehop
