// platform/LineRenderer.h — a straight line between two points, as data for the renderer.
#pragma once
#include <array>

#include "platform/Component.h"
#include "platform/Math.h"

namespace lanehop {

class LineRenderer final : public Component {
    LANEHOP_COMPONENT(LineRenderer)
public:
    std::array<Vector3, 2> positions{Vector3(0), Vector3(0)};
    bool useWorldSpace = true;  // otherwise the points are in the object's local space
    float width = 0.1f;
    Color color;

    static constexpr int positionCount = 2;
    // Index 0 or 1; any other index is reported and ignored.
    void SetPosition(int index, const Vector3& p);
    Vector3 GetPosition(int index) const;
    Vector3 WorldPosition(int index) const;  // where the renderer draws it
    void Describe(Json& out) const override;
};

}  // namespace lanehop
