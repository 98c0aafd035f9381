#include "platform/RendererMeshes.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace lanehop {

namespace {

constexpr float kPi = 3.14159265358979f;

void Tri(std::vector<Vector3>& t, Vector3 a, Vector3 b, Vector3 c) {
    t.push_back(a);
    t.push_back(b);
    t.push_back(c);
}

void Quad(std::vector<Vector3>& t, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    Tri(t, a, b, c);
    Tri(t, a, c, d);
}

void Box(std::vector<Vector3>& t) {
    const float h = 0.5f;
    Vector3 v[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                    {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    Quad(t, v[0], v[1], v[2], v[3]);  // front (-z)
    Quad(t, v[5], v[4], v[7], v[6]);  // back
    Quad(t, v[4], v[0], v[3], v[7]);  // left
    Quad(t, v[1], v[5], v[6], v[2]);  // right
    Quad(t, v[3], v[2], v[6], v[7]);  // top
    Quad(t, v[4], v[5], v[1], v[0]);  // bottom
}

// A sphere of latitude bands; with a straight middle of length `stretch` it is a capsule (the unit
// capsule is as tall as the box and half as wide at its caps' joins).
void Sphere(std::vector<Vector3>& t, int rings, int segments, float radius, float stretch) {
    int band = 0;
    auto at = [&](int ring, int seg) {
        float phi = kPi * float(ring) / float(rings);  // 0 top … pi bottom
        float th = 2 * kPi * float(seg) / float(segments);
        float y = radius * std::cos(phi);
        y += (band < rings / 2 ? stretch : -stretch) * 0.5f;
        return Vector3(radius * std::sin(phi) * std::cos(th), y, radius * std::sin(phi) * std::sin(th));
    };
    for (int r = 0; r < rings; ++r) {
        band = r;
        for (int s = 0; s < segments; ++s) {
            Vector3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
            if (r == 0)
                Tri(t, a, c, d);
            else if (r == rings - 1)
                Tri(t, a, b, c);
            else
                Quad(t, a, b, c, d);
        }
        // The capsule's straight middle, between the two halves.
        if (stretch > 0 && r == rings / 2 - 1) {
            for (int s = 0; s < segments; ++s) {
                float th0 = 2 * kPi * float(s) / float(segments),
                      th1 = 2 * kPi * float(s + 1) / float(segments);
                Vector3 a(radius * std::cos(th0), stretch / 2, radius * std::sin(th0));
                Vector3 b(radius * std::cos(th1), stretch / 2, radius * std::sin(th1));
                Quad(t, a, b, Vector3(b.x, -b.y, b.z), Vector3(a.x, -a.y, a.z));
            }
        }
    }
}

// A prism or a cone around y: n sides, bottom radius r0, top radius r1.
void Prism(std::vector<Vector3>& t, int n, float r0, float r1, float angle0) {
    const float h = 0.5f;
    for (int s = 0; s < n; ++s) {
        float a0 = angle0 + 2 * kPi * float(s) / float(n), a1 = angle0 + 2 * kPi * float(s + 1) / float(n);
        Vector3 b0(r0 * std::cos(a0), -h, r0 * std::sin(a0)), b1(r0 * std::cos(a1), -h, r0 * std::sin(a1));
        Vector3 t0(r1 * std::cos(a0), h, r1 * std::sin(a0)), t1(r1 * std::cos(a1), h, r1 * std::sin(a1));
        if (r1 > 0)
            Quad(t, b0, b1, t1, t0);
        else
            Tri(t, b0, b1, Vector3(0, h, 0));
        Tri(t, Vector3(0, -h, 0), b1, b0);
        if (r1 > 0) Tri(t, Vector3(0, h, 0), t0, t1);
    }
}

// The box and the prisms are laid out turning inwards: turned round, every solid winds outwards.
void TurnOutwards(std::vector<Vector3>& t) {
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        std::swap(t[i + 1], t[i + 2]);
}

}  // namespace

void BuildPrimitive(Primitive p, std::vector<Vector3>& t, bool coarse) {
    t.clear();
    const int rings = coarse ? 4 : 8, segments = coarse ? 6 : 12, sides = coarse ? 6 : 12;
    switch (p) {
        case Primitive::Box:
            Box(t);
            TurnOutwards(t);
            break;
        case Primitive::Sphere:
            Sphere(t, rings, segments, 0.5f, 0);
            break;
        case Primitive::Capsule:
            Sphere(t, rings, segments, 0.25f, 0.5f);
            // Widen to the unit box: the caps' radius is half the width.
            for (Vector3& v : t)
                v.x *= 2, v.z *= 2;
            break;
        case Primitive::Cylinder:
            Prism(t, sides, 0.5f, 0.5f, 0);
            TurnOutwards(t);
            break;
        case Primitive::Cone:
            Prism(t, sides, 0.5f, 0, 0);
            TurnOutwards(t);
            break;
        case Primitive::HexPanel:
            // Corners on x, flat sides across z (the lane).
            Prism(t, 6, 0.5f, 0.5f, 0);
            TurnOutwards(t);
            break;
        case Primitive::Quad:
            Quad(t, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0});
            break;
    }
}

void IndexLedByNormals(const std::vector<Vector3>& t, std::vector<MeshCorner>& corners,
                       std::vector<unsigned short>& indices) {
    corners.clear();
    indices.clear();
    std::map<std::array<float, 3>, unsigned short> at;  // a position's first corner
    std::vector<bool> leads;                            // whether a corner's normal is taken
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        Vector3 n = glm::cross(t[i + 1] - t[i], t[i + 2] - t[i]);
        n = glm::length(n) > 1e-12f ? glm::normalize(n) : Vector3(0, 0, -1);
        unsigned short c[3];
        for (int k = 0; k < 3; ++k) {
            const Vector3& p = t[i + std::size_t(k)];
            auto [it, added] =
                at.emplace(std::array<float, 3>{p.x, p.y, p.z}, (unsigned short)(corners.size()));
            if (added) {
                corners.push_back({p, n});
                leads.push_back(false);
            }
            c[k] = it->second;
        }
        // A corner that leads nothing yet, or leads faces of this normal (the rest of a flat face).
        int lead = -1;
        for (int k = 2; k >= 0 && lead < 0; --k) {
            const MeshCorner& m = corners[c[k]];
            if (!leads[c[k]] || glm::length(m.normal - n) < 1e-4f) lead = k;
        }
        if (lead < 0) {  // all three lead other faces: a copy of one leads this one
            corners.push_back({t[i + 2], n});
            leads.push_back(false);
            c[2] = (unsigned short)(corners.size() - 1);
            lead = 2;
        }
        corners[c[lead]].normal = n;
        leads[c[lead]] = true;
        // Turned round (which keeps the winding) until the leading corner is last.
        for (int k = 0; k < 3; ++k)
            indices.push_back(c[(lead + 1 + k) % 3]);
    }
}

}  // namespace lanehop
