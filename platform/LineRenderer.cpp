/*
 * Stores the two end points of a line behind index checks and converts them to world space on
 * request.
 */
#include "platform/LineRenderer.h"

#include "platform/GameObject.h"
#include "platform/Log.h"

namespace lanehop {

void LineRenderer::SetPosition(int index, const Vector3& p) {
    if (index < 0 || index >= positionCount) {
        LogError("LineRenderer on \"{}\": no point {} (it has 0 and 1)", gameObject().name, index);
        return;
    }
    positions[size_t(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
    // Unlike SetPosition this logs nothing; a bad index reads as zero, which WorldPosition still
    // transforms in local mode.
    if (index < 0 || index >= positionCount) return Vector3(0);
    return positions[size_t(index)];
}

Vector3 LineRenderer::WorldPosition(int index) const {
    Vector3 p = GetPosition(index);
    return useWorldSpace ? p : transform().TransformPoint(p);
}

void LineRenderer::Describe(Json& out) const {
    // Points go out as stored, so in local mode these are not world positions.
    out["positions"] = Json::array({Json::array({positions[0].x, positions[0].y, positions[0].z}),
                                    Json::array({positions[1].x, positions[1].y, positions[1].z})});
    out["width"] = width;
}

}  // namespace lanehop
