/*
 * Parses hex colours, converts between Euler angles and quaternions, and offers small scalar
 * helpers. The rotation functions share one convention: degrees outside, y·x·z composition, and z
 * as the forward axis. EulerAngles relies on the exact product QuaternionEuler builds, so the two
 * must change together.
 */
#include "platform/Math.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace lanehop {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool ParseHexColor(std::string_view text, Color& out) {
    // Admitting only 7 or 9 characters leaves an even number of digits, so text[i + 1] below
    // exists.
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return false;
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // For "#ff8000", 80 gives 8 * 16 + 0 = 128, or about 0.502; alpha stays 1.
        channels[c] = float(hi * 16 + lo) / 255.0f;
    }
    out = Color{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

Quaternion QuaternionEuler(float xDeg, float yDeg, float zDeg) {
    Quaternion qx = glm::angleAxis(glm::radians(xDeg), Vector3(1, 0, 0));
    Quaternion qy = glm::angleAxis(glm::radians(yDeg), Vector3(0, 1, 0));
    Quaternion qz = glm::angleAxis(glm::radians(zDeg), Vector3(0, 0, 1));
    return qy * qx * qz;
}

Vector3 EulerAngles(const Quaternion& q) {
    // Inverse of the y·x·z order above.
    glm::mat3 m = glm::mat3_cast(q);
    // glm indexes column first: in y·x·z this element is -sin(x). Rounding can push it just past
    // 1, where asin gives NaN, hence the clamp.
    float sx = -m[2][1];
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // With x near ±90 degrees, y and z turn about the same axis, so z is fixed at 0 and y
        // takes the whole turn.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    auto deg = [](float r) {
        float d = glm::degrees(r);
        return d < 0 ? d + 360.0f : d;
    };
    return Vector3(deg(x), deg(y), deg(z));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    float len = glm::length(forward);
    if (len < 1e-6f) return QuaternionIdentity();
    Vector3 f = forward / len;
    Vector3 u = up;
    // An up along forward would make the cross product vanish, so another axis stands in.
    if (std::abs(glm::dot(f, glm::normalize(u))) > 0.9999f) u = std::abs(f.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
    Vector3 r = glm::normalize(glm::cross(u, f));
    Vector3 u2 = glm::cross(f, r);
    glm::mat3 m(r, u2, f);
    return glm::quat_cast(m);
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace lanehop
