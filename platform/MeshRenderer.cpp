/*
 * Names primitive shapes and builds the matrix that places one part in the world.
 */
#include "platform/MeshRenderer.h"

#include "platform/GameObject.h"

namespace lanehop {

const char* PrimitiveName(Primitive p) {
    switch (p) {
        case Primitive::Box:
            return "Box";
        case Primitive::Sphere:
            return "Sphere";
        case Primitive::Capsule:
            return "Capsule";
        case Primitive::Cylinder:
            return "Cylinder";
        case Primitive::Cone:
            return "Cone";
        case Primitive::HexPanel:
            return "HexPanel";
        case Primitive::Quad:
            return "Quad";
    }
    return "?";
}

// Each step multiplies on the right, so a vertex meets them in reverse: size, rotation, offset,
// then the object's own transform. Scaling any earlier in the code would stretch the offset too.
Matrix4 MeshRenderer::worldMatrix() const {
    Matrix4 m = transform().localToWorldMatrix();
    m = glm::translate(m, offset);
    if (rotation != Vector3(0)) m = m * glm::mat4_cast(QuaternionEuler(rotation.x, rotation.y, rotation.z));
    return glm::scale(m, size);
}

void MeshRenderer::Describe(Json& out) const {
    out["primitive"] = PrimitiveName(primitive);
}

}  // namespace lanehop
