// platform/Math.h — vector, rotation and colour types shared by every layer.
#pragma once
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace lanehop {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

// Colour from "#rrggbb" or "#rrggbbaa"; false when the text is not one.
bool ParseHexColor(std::string_view text, Color& out);

inline Quaternion QuaternionIdentity() {
    return Quaternion(1, 0, 0, 0);
}

inline bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// Equal bit for bit, for results kept while their inputs stay the same: a negative zero or a NaN
// is a change, as it may be to the arithmetic that follows.
template <typename T>
bool SameBits(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>, "compared as its bytes");
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
inline bool NotNegativeZero(float f) {
    return std::bit_cast<std::uint32_t>(f) != 0x80000000u;
}
// Finite, and no component a negative zero: what adding a zero vector gives back bit for bit.
inline bool FiniteWithoutNegativeZero(const Vector3& v) {
    return Finite(v) && NotNegativeZero(v.x) && NotNegativeZero(v.y) && NotNegativeZero(v.z);
}
inline bool FiniteWithoutNegativeZero(const Quaternion& q) {
    return Finite(q) && NotNegativeZero(q.x) && NotNegativeZero(q.y) && NotNegativeZero(q.z) &&
           NotNegativeZero(q.w);
}
// Rotation from Euler angles in degrees, applied z, then x, then y.
Quaternion QuaternionEuler(float xDeg, float yDeg, float zDeg);
Vector3 EulerAngles(const Quaternion& q);  // degrees, inverse of QuaternionEuler
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));

float Clamp01(float v);
float Lerp(float a, float b, float t);  // t clamped to 0..1
float MoveTowards(float current, float target, float maxDelta);

}  // namespace lanehop
