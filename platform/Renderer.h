// platform/Renderer.h — the forward renderer on OpenGL 3.3 core: the sky of the scene's sky id, the
// mesh parts (instanced per primitive, flat shaded under one sun, ambient and a rim light, in fog),
// glowing particles and lines, then the canvases and the house advert on top, the 750 × 1334
// reference fitted (letterboxed) in the window. It needs a current GL context (the window's).
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace lanehop {

class RectTransform;

// The fitted reference inside a drawable: pixels, origin bottom-left (as OpenGL counts them).
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Viewport&) const = default;
};
// The largest rect of the reference's shape that fits in w × h, centred; the rest are black bars.
Viewport FitReference(int w, int h, Vector2 reference = Vector2(750, 1334));

// A sky's gradient, from straight up to the horizon and below it.
struct SkyLook {
    Color zenith, horizon, ground;
    float clouds = 0;  // 0 clear … 1 overcast
    float stars = 0;   // 0 none … 1 a full night sky
};
// Skies 0 … 8: 0/7 morning, 1/3 day, 5/8 evening, 2/4 night (clear/cloudy), 6 crimson. Others read
// as sky 1.
SkyLook SkyFor(int skyId);

class Renderer {
public:
    static Renderer& Get();

    // Makes the GL objects; false with a reason when the current context cannot serve.
    bool Init(std::string& error);
    void Shutdown();  // while the context is still current
    bool ready() const { return ready_; }

    // Draws the whole frame into the default framebuffer of a drawable of w × h pixels.
    void DrawFrame(int w, int h);
    // The default framebuffer as RGBA rows, the top row first.
    bool ReadPixels(int w, int h, std::vector<unsigned char>& rgba) const;

    // The 3D view is drawn at this share of the fitted viewport's pixels and scaled up with point
    // filtering (the low-resolution camera); the canvases stay sharp.
    float renderScale = 1;
    // The cheaper ways of drawing the same pixels (the 3D view scaled into the window by a textured
    // quad, texts and plain images by programs of their own); off, the plain ones, for tests to hold
    // them against.
    bool shortcuts = true;
    // A fixed size for the 3D view instead (width 0: follow the viewport and renderScale).
    void SetSceneResolution(int width, int height);
    int fixedSceneWidth() const;  // 0 when it follows the viewport
    int fixedSceneHeight() const;
    // Size of the texture the 3D view was last drawn into.
    int sceneWidth() const;
    int sceneHeight() const;

    // A named render target for cameras whose targetTexture names it; an Image shows it with the
    // sprite "rt:NAME". Point filtered, with a depth buffer.
    void CreateRenderTexture(const std::string& name, int width, int height);
    bool HasRenderTexture(const std::string& name) const;

    struct Stats {
        int drawCalls = 0;
        int meshParts = 0;
        int triangles = 0;  // of mesh parts
        int particles = 0;
        int glyphs = 0;
    };
    const Stats& stats() const { return stats_; }
    // Bytes of texture the renderer holds in the driver: the 3D view's target and depth, the kept
    // skies, render textures and the glyph atlas (what it asked for, not what the driver adds).
    std::size_t textureBytes() const;

    ~Renderer();

    struct Impl;

private:
    Renderer();
    std::unique_ptr<Impl> impl_;
    bool ready_ = false;
    Stats stats_;
};

// A world point on the main camera's view (0..1 from the bottom-left, z the distance in front),
// at the reference's shape; the renderer's stand-in camera when the scene has none.
Vector3 WorldToViewport(const Vector3& world);
// Keeps a widget over a world point (HP bars, damage numbers); false when the point is behind.
bool FollowWorldPoint(RectTransform& rt, const Vector3& world, Vector2 offset = Vector2(0, 0));

}  // namespace lanehop
