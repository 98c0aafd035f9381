// platform/MeshRenderer.h — a procedural primitive drawn on an object: its shape, size, colour and
// glow, as data. An object may carry several, each placed by its own offset and rotation, so a model
// of a few dozen parts needs no child objects of its own. The renderer draws them; nothing here draws.
#pragma once
#include "platform/Component.h"
#include "platform/Math.h"

namespace lanehop {

enum class Primitive { Box, Sphere, Capsule, Cylinder, Cone, HexPanel, Quad };
constexpr int kPrimitiveCount = 7;

class MeshRenderer final : public Component {
    LANEHOP_COMPONENT(MeshRenderer)
public:
    Primitive primitive = Primitive::Box;
    // Full extents along the part's own axes: a sphere of size 1 has diameter 1; a capsule's, a
    // cylinder's and a cone's y is its height; a hexagonal panel's y its thickness; a quad lies in
    // x-y facing -z.
    Vector3 size{1, 1, 1};
    Vector3 offset{0, 0, 0};    // in the object's local space
    Vector3 rotation{0, 0, 0};  // Euler degrees, after the object's own rotation
    Color color;                // alpha below 1 draws the part translucent, after the opaque ones
    bool emissive = false;      // unlit, and glows
    bool castsRim = true;       // takes the rim light (off for flat decals)

    // The part's world matrix: the object's, then offset, rotation and size.
    Matrix4 worldMatrix() const;
    void Describe(Json& out) const override;
};

const char* PrimitiveName(Primitive p);

}  // namespace lanehop
