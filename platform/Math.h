// platform/Math.h — vector, rotation and colour types shared by every layer.
#pragma once
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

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
// Finite, and no component a negative zero: what adding a zero vector gives back bit for bit.
inline bool FiniteWithoutNegativeZero(const Vector3& v) {
    constexpr std::uint32_t kNegativeZero = 0x80000000u;
    return Finite(v) && std::bit_cast<std::uint32_t>(v.x) != kNegativeZero &&
           std::bit_cast<std::uint32_t>(v.y) != kNegativeZero &&
           std::bit_cast<std::uint32_t>(v.z) != kNegativeZero;
}
inline bool FiniteWithoutNegativeZero(const Quaternion& q) {
    constexpr std::uint32_t kNegativeZero = 0x80000000u;
    return Finite(q) && std::bit_cast<std::uint32_t>(q.x) != kNegativeZero &&
           std::bit_cast<std::uint32_t>(q.y) != kNegativeZero &&
           std::bit_cast<std::uint32_t>(q.z) != kNegativeZero &&
           std::bit_cast<std::uint32_t>(q.w) != kNegativeZero;
}
// Rotation from Euler angles in degrees, applied z, then x, then y.
Quaternion QuaternionEuler(float xDeg, float yDeg, float zDeg);
Vector3 EulerAngles(const Quaternion& q);  // degrees, inverse of QuaternionEuler
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));

float Clamp01(float v);
float Lerp(float a, float b, float t);  // t clamped to 0..1
float MoveTowards(float current, float target, float maxDelta);

}  // namespace lanehop
