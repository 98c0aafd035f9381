// platform/RendererImpl.h — the renderer's GL state, shared by its scene and canvas passes.
#pragma once
#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/GlShader.h"
#include "platform/MeshRenderer.h"
#include "platform/Renderer.h"
#include "platform/RendererMeshes.h"
#include "platform/SceneRendering.h"

namespace lanehop {

struct RenderTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    // Point filtered unless smooth (linear); a 24-bit depth buffer unless told otherwise.
    void Ensure(int w, int h, bool smooth = false, bool withDepth = true);
    void Release();
};

struct MeshInstance {
    float model[16];
    float color[4];
    float params[4];  // x emissive, y rim
    float normal[9];  // turns the mesh's normals into the world's (see Gather)
};

// An opaque part as gathered, with the sphere around it for culling.
struct OpaquePart {
    MeshInstance inst;
    Vector3 centre;
    float radius;
    int layer;
    bool mirrored;  // a negative scale turns its faces round
};

// The sky of one view, drawn once and kept while nothing it depends on changes.
struct SkyCache {
    RenderTarget target;
    std::array<float, 32> key{};
};

struct SpriteInstance {
    float position[3];
    float size;
    float color[4];
};

struct UiVertex {
    float x, y;        // reference units
    float u, v;        // atlas
    float lx, ly;      // 0..1 across the quad
    float r, g, b, a;  // straight alpha
    float mode, fill, origin, clockwise;
};

// A glyph in the atlas, in pixels of the size it was drawn at: its coverage in red, its dark outline
// in green, both in one rect with `pad` pixels of room round the glyph for the outline.
struct AtlasGlyph {
    int x = 0, y = 0, width = 0, height = 0;  // the padded rect
    int left = 0, top = 0;                    // of the padded rect, from the pen
    bool present = false;
};

struct ViewSetup {
    Matrix4 view{1}, proj{1};
    Vector3 eye{0, 0, 0}, right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    Matrix4 rotationProj{1};  // proj × view without the eye's position: all the sky depends on
    int cullingMask = -1;
    Camera::ClearFlags clear = Camera::ClearFlags::Skybox;
    Color background;
};

struct Renderer::Impl {
    // --- scene
    GLuint meshProgram = 0, skyProgram = 0, skyCopyProgram = 0, spriteProgram = 0, lineProgram = 0,
           uiProgram = 0, scaleProgram = 0;
    GLuint emptyVao = 0;
    // Per primitive, fine and coarse: indexed, so a corner shared by faces is shaded once.
    static constexpr int kMeshes = kPrimitiveCount * 2;
    std::array<GLuint, kMeshes> meshVao{}, meshVbo{}, meshEbo{};
    std::array<int, kMeshes> meshIndices{};
    std::array<GLuint, kMeshes> instanceVbo{};
    GLuint spriteVao = 0, spriteVbo = 0;
    GLuint lineVao = 0, lineVbo = 0;
    RenderTarget scene;
    int fixedSceneW = 0, fixedSceneH = 0;
    int sceneW = 0, sceneH = 0;
    std::map<const Camera*, SkyCache> skies;
    std::map<std::string, RenderTarget, std::less<>> textures;

    std::array<std::vector<OpaquePart>, kPrimitiveCount> opaque;
    struct Translucent {
        float distance;
        int primitive;
        MeshInstance inst;
        int layer;
        bool mirrored;
        float radius;  // of the sphere around it
        int mesh;      // fine or coarse, for the view being drawn
    };
    std::vector<Translucent> translucent;
    std::vector<MeshInstance> scratch;
    std::vector<std::pair<float, const OpaquePart*>> order;
    std::vector<SpriteInstance> glow, haze, keptSprites;
    std::vector<int> glowLayers, hazeLayers;
    std::vector<float> lineVerts;

    // --- canvases
    GLuint uiVao = 0, uiVbo = 0, atlasTex = 0, uiPlainProgram = 0, uiGlyphProgram = 0, uiSolidProgram = 0,
           uiBlendedProgram = 0;
    // Which program the queued quads take: all plain, all plain or vignettes, all glyphs or
    // outlines, or any.
    enum class UiKind { Solid, Plain, Glyph, Any };
    UiKind uiKind = UiKind::Any;
    bool uiFlatFailed = false;  // the flat full program, made when first wanted, could not be
    bool shortcuts = true;      // the renderer's, for the frame being drawn
    static constexpr int kFlushTriangles = 2500;  // opaque triangles handed to the rasteriser at once
    Stats* uiStats = nullptr;                     // of the frame being drawn
    // Room for some 600 glyphs of 40 pixels at its full height; the title and a battle use a quarter
    // of it, so it starts a quarter high and doubles as its shelves fill. Full, it starts again.
    static constexpr int kAtlasSize = 1024, kAtlasFirstHeight = 256;
    int atlasHeight = 0;
    int shelfX = 0, shelfY = 0, shelfH = 0;
    std::unordered_map<std::uint64_t, AtlasGlyph> glyphs;
    std::vector<unsigned char> glyphTexels;
    void* ftFace = nullptr;  // the font's own, see OpenFace
    long faceNumber = 0;
    int facePixels = 0;
    std::vector<UiVertex> ui;
    GLuint boundTexture = 0;
    float uiScale = 1;  // pixels per reference unit
    Viewport viewport;
    Vector2 canvasSize{750, 1334};

    bool InitScene(std::string& error);
    bool InitUi(std::string& error);
    void ReleaseAll();

    void Gather();
    // Draws a view into the bound framebuffer's area; sky is the cache it keeps its sky in.
    void DrawView(const ViewSetup& v, const Viewport& area, SkyCache& sky, Stats& stats);
    // Draws the view's sky into its cache when the cache no longer matches the view; LaySky lays
    // the cache behind what is drawn.
    void UpdateSky(const ViewSetup& v, const Viewport& area, SkyCache& cache, GLuint targetFbo, Stats& stats);
    void LaySky(const Viewport& area, const SkyCache& cache, Stats& stats);
    void DrawCanvases(const Viewport& vp, Stats& stats);

    // canvas helpers
    void FlushUi(Stats& stats);
    void UseTexture(GLuint tex, Stats& stats);
    void PushQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                  const Color& c, float mode, float fill = -1, float origin = 0, float clockwise = 1);
    const AtlasGlyph* Glyph(char32_t cp, int pixels, Stats& stats);
    void DrawTextRun(const struct TextLayoutResult& layout, float rx, float ry, const Color& tint,
                     bool outline, Stats& stats);
    void DrawLabel(std::string_view text, float x, float y, float width, float height, int size,
                   const Color& color, Stats& stats);
    void DrawAdverts(Stats& stats);
    void ClearAtlas();             // empty, no glyph kept
    void GrowAtlas(Stats& stats);  // twice as high, every glyph kept where it is
    void ReleaseFont();
    bool OpenFace();
};

ViewSetup ViewOf(const Camera* cam, float aspect);

}  // namespace lanehop
