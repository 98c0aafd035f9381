// core/CoreMath.h — arithmetic for values that come from stored settings: a tampered or corrupted
// value saturates instead of overflowing.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace lanehop {

inline std::int64_t SatMul(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
}

inline std::int64_t SatAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

// Truncation toward zero, as the game converts reals, clamped to the target range (NaN reads 0).
template <typename Int>
Int TruncTo(double v) {
    if (std::isnan(v)) return 0;
    if (v >= double(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    if (v <= double(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    return Int(v);
}

inline int ClampInt(std::int64_t v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : int(v);
}

}  // namespace lanehop
