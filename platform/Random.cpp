/*
 * Draws reproducible random numbers from one shared four-word state. Integers and floats alike
 * take their bits from NextBits, so one additional draw anywhere shifts the results after it; a
 * draw before InitState seeds with 0 first.
 */
#include "platform/Random.h"

namespace lanehop {

namespace {
// xoshiro256** seeded through splitmix64.
std::uint64_t g_state[4];
bool g_seeded = false;

std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

void EnsureSeeded() {
    if (!g_seeded) Random::InitState(0);
}
}  // namespace

void Random::InitState(std::uint64_t seed) {
    std::uint64_t x = seed;
    // SplitMix moves x on at each call and maps different inputs to different outputs, so the four
    // words differ and cannot all be zero, a state xoshiro would never leave.
    for (auto& s : g_state) s = SplitMix(x);
    g_seeded = true;
}

std::uint64_t Random::NextBits() {
    EnsureSeeded();
    std::uint64_t* s = g_state;
    std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first, since max - min can overflow int.
    std::uint64_t span = std::uint64_t(std::int64_t(max) - std::int64_t(min));
    // Rejection keeps every value equally likely.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // For Range(0, 3) limit is UINT64_MAX, itself a multiple of 3, so just that one top value is
    // drawn again.
    std::uint64_t r;
    do {
        r = NextBits();
    } while (r >= limit);
    return int(std::int64_t(min) + std::int64_t(r % span));
}

float Random::value() {
    // 24 random bits over 2^24 - 1, so both 0 and 1 can come out.
    std::uint32_t bits = std::uint32_t(NextBits() >> 40);
    return float(double(bits) / double((1u << 24) - 1));
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

}  // namespace lanehop
