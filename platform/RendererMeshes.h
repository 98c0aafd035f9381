// platform/RendererMeshes.h — the primitives' geometry, made in code: triangle lists of positions in
// the unit box (-0.5 … 0.5 on each axis), low-poly so flat shading shows the facets.
#pragma once
#include <vector>

#include "platform/Math.h"
#include "platform/MeshRenderer.h"

namespace lanehop {

// Three positions per triangle; no normals, IndexLedByNormals takes them from the faces. The solids wind
// outwards (cross(b − a, c − a) points out of the solid), so their back faces can be left undrawn;
// the quad is flat and seen from both sides. Coarse: fewer facets on the round ones, for parts a
// few pixels across.
void BuildPrimitive(Primitive p, std::vector<Vector3>& triangles, bool coarse = false);

// A corner of an indexed mesh, with the normal of the face it leads (its faces are lit by it).
struct MeshCorner {
    Vector3 position, normal;
};

// Indexes a triangle list so corners are shared as far as the faces allow: each triangle's last
// corner (the one that leads it, as OpenGL counts by default) carries that triangle's outward normal,
// and a corner leads only triangles of one normal. Each triangle's corners turn the same way as
// before, so the faces keep their winding.
void IndexLedByNormals(const std::vector<Vector3>& triangles, std::vector<MeshCorner>& corners,
                       std::vector<unsigned short>& indices);

}  // namespace lanehop
