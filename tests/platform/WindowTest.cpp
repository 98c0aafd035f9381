// The window's geometry: the 750 × 1334 reference fitted in any window, and window pixels mapped
// back to reference units. No display needed.
#include "platform/Window.h"

#include <gtest/gtest.h>

#include "platform/MeshRenderer.h"
#include "platform/RendererMeshes.h"

namespace lanehop {
namespace {

TEST(WindowTest, ReferenceFitsEveryWindow) {
    struct Case {
        int w, h;
        Viewport fit;
    };
    for (auto [w, h, fit] : {
             Case{750, 1334, {0, 0, 750, 1334}},      // the reference itself
             Case{375, 667, {0, 0, 375, 667}},        // half of it
             Case{1, 1, {0, 0, 1, 1}},                // tiny: still a pixel
             Case{3, 2, {1, 0, 1, 2}},                // tiny and wide
             Case{1920, 1080, {656, 0, 607, 1080}},   // wide: bars left and right
             Case{750, 2000, {0, 333, 750, 1334}},    // tall: bars above and below
             Case{1080, 2340, {0, 209, 1080, 1921}},  // a tall phone
             Case{0, 500, {0, 0, 0, 0}},              // no window at all
         }) {
        EXPECT_EQ(FitReference(w, h), fit) << w << "x" << h;
    }
}

TEST(WindowTest, FittedViewKeepsTheReferenceShape) {
    for (auto [w, h] : {std::pair{640, 480}, {480, 640}, {2560, 1440}, {333, 1999}, {7, 1000}}) {
        Viewport v = FitReference(w, h);
        float aspect = float(v.width) / float(v.height);
        EXPECT_NEAR(aspect, 750.0f / 1334.0f, 1.5f / float(std::min(v.width, v.height))) << w << "x" << h;
        EXPECT_TRUE(v.width == w || v.height == h) << w << "x" << h;
    }
}

TEST(WindowTest, WindowPixelsMapToReference) {
    struct Case {
        int w, h;
        Vector2 pixel, reference;
    };
    for (auto [w, h, pixel, reference] : {
             Case{750, 1334, {0, 0}, {0, 1334}},            // top-left corner
             Case{750, 1334, {750, 1334}, {750, 0}},        // bottom-right
             Case{375, 667, {187.5f, 333.5f}, {375, 667}},  // centre of a half-size window
             Case{1920, 1080, {656, 0}, {0, 1334}},         // wide: the picture starts after the bar
             Case{1920, 1080, {960, 540}, {375.6f, 667}},   // wide: centre
             Case{1920, 1080, {100, 540}, {-687.0f, 667}},  // on the left bar: outside the canvas
             Case{750, 2000, {375, 333}, {375, 1334}},      // tall: the top of the picture
             Case{750, 2000, {375, 1667}, {375, 0}},        // tall: its bottom
         }) {
        Vector2 r = WindowPixelToReference(pixel, w, h);
        EXPECT_NEAR(r.x, reference.x, 1.0f) << w << "x" << h << " at " << pixel.x << "," << pixel.y;
        EXPECT_NEAR(r.y, reference.y, 1.0f) << w << "x" << h << " at " << pixel.x << "," << pixel.y;
    }
}

TEST(WindowTest, PrimitivesFillTheUnitBox) {
    for (int p = 0; p < kPrimitiveCount; ++p) {
        std::vector<Vector3> tris;
        BuildPrimitive(Primitive(p), tris);
        ASSERT_FALSE(tris.empty()) << PrimitiveName(Primitive(p));
        EXPECT_EQ(tris.size() % 3, 0u) << PrimitiveName(Primitive(p));
        Vector3 lo(1e9f), hi(-1e9f);
        for (const Vector3& v : tris)
            lo = glm::min(lo, v), hi = glm::max(hi, v);
        float depth = Primitive(p) == Primitive::Quad ? 0.0f : 1.0f;
        EXPECT_NEAR(hi.x - lo.x, 1, 0.02f) << PrimitiveName(Primitive(p));
        EXPECT_NEAR(hi.y - lo.y, 1, 0.02f) << PrimitiveName(Primitive(p));
        EXPECT_NEAR(hi.z - lo.z, depth, 0.14f)
            << PrimitiveName(Primitive(p));  // hexagons are narrower across
    }
}

// Indexed for lighting at the leading corner: every triangle is kept, turned the same way, led by a
// corner that carries its own outward normal; and corners are shared, or the vertex work of a frame
// would grow for nothing.
TEST(WindowTest, PrimitivesAreIndexedWithEachFaceLedByItsNormal) {
    for (bool coarse : {false, true})
        for (int p = 0; p < kPrimitiveCount; ++p) {
            SCOPED_TRACE(std::string(PrimitiveName(Primitive(p))) + (coarse ? " coarse" : ""));
            std::vector<Vector3> tris;
            BuildPrimitive(Primitive(p), tris, coarse);
            std::vector<MeshCorner> corners;
            std::vector<unsigned short> indices;
            IndexLedByNormals(tris, corners, indices);
            ASSERT_EQ(indices.size(), tris.size());
            EXPECT_LE(corners.size(), tris.size() * 2 / 3) << "corners are hardly shared";
            for (std::size_t i = 0; i < tris.size(); i += 3) {
                const Vector3 want = glm::normalize(glm::cross(tris[i + 1] - tris[i], tris[i + 2] - tris[i]));
                const Vector3 a = corners[indices[i]].position, b = corners[indices[i + 1]].position,
                              c = corners[indices[i + 2]].position;
                // The same three corners, in the same turn (a rotation of the original order).
                bool same = false;
                for (int k = 0; k < 3; ++k)
                    same = same || (a == tris[i + std::size_t(k)] && b == tris[i + std::size_t(k + 1) % 3] &&
                                    c == tris[i + std::size_t(k + 2) % 3]);
                EXPECT_TRUE(same) << "triangle " << i / 3 << " lost or turned over";
                EXPECT_LT(glm::length(corners[indices[i + 2]].normal - want), 1e-3f)
                    << "triangle " << i / 3 << " is led by a corner of another face";
            }
        }
}

}  // namespace
}  // namespace lanehop
