// actors/Bits.h — equality of plain values bit for bit, for results kept while their inputs stay the
// same: a negative zero or a NaN is a change, as it may be to the arithmetic that follows.
#pragma once
#include <cstring>
#include <type_traits>

namespace lanehop {

template <typename T>
bool SameBits(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>, "compared as its bytes");
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace lanehop
