#include "platform/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LineRenderer.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "platform/RectTransform.h"
#include "platform/RendererImpl.h"
#include "platform/RendererMeshes.h"

namespace lanehop {

namespace {

const Vector2 kReference{750, 1334};
// Glowing parts up to this size (in units) get a halo. Bigger ones (a unit's glowing edge, the clear
// panel's beam) glow by their own colour: their halos, added up down the lane, washed its middle out
// white just where the enemies come from, and cost more than the rest of the scene.
constexpr float kHaloLargest = 1.5f;

Color Hex(unsigned rgb) {
    return Color{float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f,
                 float(rgb & 255) / 255.0f, 1};
}

const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 iM0;
layout(location = 2) in vec4 iM1;
layout(location = 3) in vec4 iM2;
layout(location = 4) in vec4 iM3;
layout(location = 5) in vec4 iColor;
layout(location = 6) in vec4 iParams;
layout(location = 7) in vec3 aNormal;
layout(location = 8) in vec3 iN0;
layout(location = 9) in vec3 iN1;
layout(location = 10) in vec3 iN2;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform float uFogDensity;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform vec3 uRimColor;
uniform vec3 uFogColor;
flat out vec4 vLit;
out float vFog;
// Faces are flat and lit by far lights: a face's light is worked out once, at its leading corner,
// with its rim seen from the part's middle so every triangle of a flat face takes the same. Only
// the fog, which grows with the distance, is blended across it.
void main() {
    vec4 w = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
    vec3 n = mat3(iN0, iN1, iN2) * aNormal;
    n *= inversesqrt(max(dot(n, n), 1e-24));
    vec3 toPart = uEye - iM3.xyz;
    float facing = dot(n, toPart) * inversesqrt(max(dot(toPart, toPart), 1e-24));
    if (facing < 0.0) {
        n = -n;
        facing = -facing;
    }
    vec3 c;
    if (iParams.x > 0.5) {
        c = iColor.rgb * 1.2;
    } else {
        float sun = max(dot(n, -uLightDir), 0.0);
        vec3 hemi = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5) * 0.45;
        float edge = 1.0 - facing;
        float rim = edge * edge * edge * iParams.y;
        c = iColor.rgb * (uAmbient + hemi + uLightColor * sun * 0.85) + uRimColor * rim * 0.7;
    }
    vLit = vec4(c, iColor.a);
    vFog = clamp(exp(-uFogDensity * length(uEye - w.xyz)), 0.0, 1.0);
    gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(#version 330 core
flat in vec4 vLit;
in float vFog;
uniform vec3 uFogColor;
out vec4 outColor;
void main() { outColor = vec4(mix(uFogColor, vLit.rgb, vFog), vLit.a); }
)";

const char* kSkyVs = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The kept sky laid behind what is already drawn, pixel for pixel.
const char* kSkyCopyFs = R"(#version 330 core
uniform sampler2D uSky;
uniform ivec2 uOrigin;
out vec4 outColor;
void main() { outColor = texelFetch(uSky, ivec2(gl_FragCoord.xy) - uOrigin, 0); }
)";

// The 3D view scaled into the window: a quad over the viewport, each pixel the nearest texel. Its
// corners go round as a fan: llvmpipe takes a fan of four (not a strip, with the last corner leading)
// for a rectangle and copies rows of texels for it instead of shading each pixel.
const char* kScaleVs = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(((gl_VertexID + 1) >> 1) & 1, (gl_VertexID >> 1) & 1);
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kScaleFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
out vec4 outColor;
void main() { outColor = texture(uScene, vUv); }
)";

const char* kSkyFs = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSun;
uniform vec3 uSunColor;
uniform float uClouds;
uniform float uStars;
out vec4 outColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float e = dir.y;
    vec3 c = e >= 0.0 ? mix(uHorizon, uZenith, pow(e, 0.6)) : mix(uHorizon, uGround, pow(-e, 0.5));
    c += uSunColor * pow(max(dot(dir, uSun), 0.0), 48.0) * 0.5;
    if (e > 0.02) {
        vec2 p = dir.xz / (e + 0.15) * 2.0;
        if (uStars > 0.0) {
            vec2 cell = floor(p * 24.0);
            float s = step(0.985, hash(cell)) * smoothstep(0.35, 0.0, length(fract(p * 24.0) - 0.5));
            c += vec3(s * uStars * smoothstep(0.02, 0.3, e));
        }
        if (uClouds > 0.0) {
            float n = noise(p) * 0.55 + noise(p * 2.3 + 7.0) * 0.3 + noise(p * 5.1 + 3.0) * 0.15;
            float cover = smoothstep(1.0 - uClouds * 0.75, 1.05 - uClouds * 0.45, n) * smoothstep(0.02, 0.25, e);
            c = mix(c, mix(uHorizon, vec3(1.0), 0.35) * (0.75 + 0.25 * n), cover * 0.85);
        }
    }
    outColor = vec4(c, 1.0);
}
)";

// Camera-facing soft discs; the blend (additive glow or haze) is set by the caller. Placed in clip
// space round their centre, and never taller than half the view, however near they come.
const char* kSpriteVs = R"(#version 330 core
layout(location = 0) in vec4 iPosSize;
layout(location = 1) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec2 uProjScale;  // the projection's x and y scale
out vec2 vLocal;
out vec4 vColor;
// An octagon round the disc rather than a square: a sixth fewer pixels to shade and throw away.
// Its corners in strip order (0, 1, 7, 2, 6, 3, 5, 4 round the rim).
const int kStrip[8] = int[8](0, 1, 7, 2, 6, 3, 5, 4);
void main() {
    float a = (float(kStrip[gl_VertexID]) + 0.5) * 0.78539816;
    vec2 corner = vec2(cos(a), sin(a)) * 1.0823922;  // 1 / cos(22.5 degrees): the rim touches the disc
    vLocal = corner * 0.8;
    vColor = iColor;
    vec4 c = uViewProj * vec4(iPosSize.xyz, 1.0);
    if (c.w <= 1e-4) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);  // behind the eye: nothing to draw
        return;
    }
    float h = min(iPosSize.w * 0.4 * uProjScale.y, 0.5 * c.w);
    c.xy += corner * vec2(h * uProjScale.x / uProjScale.y, h);
    gl_Position = c;
}
)";

const char* kSpriteFs = R"(#version 330 core
in vec2 vLocal;
in vec4 vColor;
uniform float uHaze;
out vec4 outColor;
void main() {
    float r = length(vLocal);
    if (r >= 0.8) discard;  // beyond it the disc adds under 4 % of its light
    float a = (1.0 - r) * (1.0 - r);
    if (uHaze > 0.5)
        outColor = vec4(vColor.rgb, vColor.a * a * 0.25);
    else
        outColor = vec4(vColor.rgb * vColor.a * a, 1.0);
}
)";

const char* kLineVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kLineFs = R"(#version 330 core
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

void SetVec3(GLuint prog, const char* name, Vector3 v) {
    glUniform3f(glGetUniformLocation(prog, name), v.x, v.y, v.z);
}
void SetVec3(GLuint prog, const char* name, Color c) {
    glUniform3f(glGetUniformLocation(prog, name), c.r, c.g, c.b);
}
void SetMat4(GLuint prog, const char* name, const Matrix4& m) {
    glUniformMatrix4fv(glGetUniformLocation(prog, name), 1, GL_FALSE, &m[0][0]);
}

Color Scale(Color c, float k) {
    return Color{c.r * k, c.g * k, c.b * k, c.a};
}

bool InMask(int mask, int layer) {
    return layer < 0 || layer > 31 || (mask & (1 << layer)) != 0;
}

// The sun: the first directional light, else one from above and behind in the sky's light colour.
void Sun(Vector3& dir, Color& color) {
    dir = glm::normalize(QuaternionEuler(50, -30, 0) * Vector3(0, 0, 1));
    color = RenderSettings::lightColor;
    std::vector<Light*> lights;
    Engine::Get().FindObjectsOfType<Light>(lights);
    for (Light* l : lights) {
        if (l->type != Light::Type::Directional) continue;
        dir = glm::normalize(l->transform().forward());
        color = Scale(l->color, l->intensity);
        return;
    }
}

}  // namespace

Viewport FitReference(int w, int h, Vector2 reference) {
    if (w <= 0 || h <= 0) return Viewport{};
    if (!(reference.x > 0 && reference.y > 0)) reference = kReference;
    double aspect = double(reference.x) / double(reference.y);
    int vw = w, vh = int(std::lround(double(w) / aspect));
    if (vh > h) {
        vh = h;
        vw = int(std::lround(double(h) * aspect));
    }
    vw = std::clamp(vw, 1, w);
    vh = std::clamp(vh, 1, h);
    return Viewport{(w - vw) / 2, (h - vh) / 2, vw, vh};
}

SkyLook SkyFor(int skyId) {
    switch (skyId) {
        case 0:  // morning, clear
            return {Hex(0x7fb4e6), Hex(0xffd9b8), Hex(0x8c95a8), 0.1f, 0};
        case 7:  // morning, cloudy
            return {Hex(0x9bb3c8), Hex(0xf0ddd0), Hex(0x8f95a0), 0.75f, 0};
        case 3:  // day, cloudy
            return {Hex(0x86a6c4), Hex(0xdfe7ee), Hex(0x8e9aa6), 0.8f, 0};
        case 5:  // evening, clear
            return {Hex(0x3c4f8f), Hex(0xff9a5c), Hex(0x5a4660), 0.1f, 0.1f};
        case 8:  // evening, cloudy
            return {Hex(0x4f5680), Hex(0xe59a78), Hex(0x5c4c5e), 0.75f, 0};
        case 2:  // night, clear
            return {Hex(0x060b24), Hex(0x243a78), Hex(0x0c1024), 0, 1};
        case 4:  // night, cloudy
            return {Hex(0x10142a), Hex(0x333d62), Hex(0x111522), 0.7f, 0.25f};
        case 6:  // the crimson sky of the last battles
            return {Hex(0x2a0410), Hex(0xd8283a), Hex(0x3a0812), 0.45f, 0};
        default:  // day, clear
            return {Hex(0x2f7fe0), Hex(0xbfe2ff), Hex(0x7d9bb5), 0, 0};
    }
}

ViewSetup ViewOf(const Camera* cam, float aspect) {
    ViewSetup v;
    if (cam) {
        v.view = cam->viewMatrix();
        v.proj = cam->projectionMatrix(aspect);
        v.eye = cam->transform().position();
        v.cullingMask = cam->cullingMask;
        v.clear = cam->clearFlags;
        v.background = cam->backgroundColor;
    } else {
        // The stand-in: behind and above the start of the lane, looking down it.
        v.eye = Vector3(0, 5.5f, -9);
        v.view = glm::lookAtLH(v.eye, Vector3(0, 1.5f, 14), Vector3(0, 1, 0));
        v.proj = glm::perspectiveLH(glm::radians(60.0f), aspect, 0.3f, 1000.0f);
    }
    v.rotationProj = v.proj * Matrix4(glm::mat3(v.view));
    Matrix4 inv = glm::inverse(v.view);
    v.right = glm::normalize(Vector3(inv[0]));
    v.up = glm::normalize(Vector3(inv[1]));
    v.forward = glm::normalize(Vector3(inv[2]));
    return v;
}

Vector3 WorldToViewport(const Vector3& world) {
    float aspect = kReference.x / kReference.y;
    if (Camera* c = Camera::main()) return c->WorldToViewportPoint(world, aspect);
    std::vector<Camera*> all;
    Camera::AllCameras(all);
    for (Camera* c : all)
        if (c->targetTexture.empty()) return c->WorldToViewportPoint(world, aspect);
    ViewSetup v = ViewOf(nullptr, aspect);
    Vector4 clip = v.proj * v.view * Vector4(world, 1);
    float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return Vector3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, glm::dot(world - v.eye, v.forward));
}

bool FollowWorldPoint(RectTransform& rt, const Vector3& world, Vector2 offset) {
    return PlaceAtWorldPoint(
        rt, world, [](const Vector3& p) { return WorldToViewport(p); }, offset);
}

// --- render targets

void RenderTarget::Ensure(int w, int h, bool smooth, bool withDepth) {
    if (fbo && width == w && height == h) return;
    Release();
    width = w;
    height = h;
    GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    // Kept blue first, as the window is. Asked for unsized: Mesa then keeps the layout of the
    // upload's format, where a sized GL_RGBA8 becomes red first; and llvmpipe copies rows into the
    // window only from blue-first textures.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (withDepth) {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    }
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (depth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // A driver that cannot draw into the unsized texture gets the sized one.
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            LogError("render target {}x{} is incomplete", w, h);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RenderTarget::Release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteTextures(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
    width = height = 0;
}

// --- the renderer

Renderer& Renderer::Get() {
    static auto* r = new Renderer();
    return *r;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Init(std::string& error) {
    if (ready_) return true;
    int version = GlVersion();
    if (!epoxy_is_desktop_gl() || version < 33) {
        error = "OpenGL 3.3 core is needed; this context offers " + std::to_string(version / 10) + "." +
                std::to_string(version % 10) + (epoxy_is_desktop_gl() ? "" : " ES");
        return false;
    }
    if (!impl_->InitScene(error) || !impl_->InitUi(error)) {
        impl_->ReleaseAll();
        return false;
    }
    // Every program is built: what the driver keeps to compile more (some megabytes on Mesa) can go.
    // It is made again should one be compiled later.
    if (version >= 41 || epoxy_has_gl_extension("GL_ARB_ES2_compatibility")) glReleaseShaderCompiler();
    ready_ = true;
    return true;
}

void Renderer::Shutdown() {
    if (!ready_) return;
    impl_->ReleaseAll();
    impl_ = std::make_unique<Impl>();
    ready_ = false;
}

void Renderer::SetSceneResolution(int width, int height) {
    impl_->fixedSceneW = std::max(0, width);
    impl_->fixedSceneH = std::max(0, height);
}

int Renderer::fixedSceneWidth() const {
    return impl_->fixedSceneW;
}
int Renderer::fixedSceneHeight() const {
    return impl_->fixedSceneH;
}

int Renderer::sceneWidth() const {
    return impl_->sceneW;
}
int Renderer::sceneHeight() const {
    return impl_->sceneH;
}

std::size_t Renderer::textureBytes() const {
    const Impl& m = *impl_;
    // Colour and a 24-bit depth are four bytes a pixel each; the atlas two.
    auto target = [](const RenderTarget& t) {
        return std::size_t(t.width) * std::size_t(t.height) * (t.depth ? 8 : 4);
    };
    std::size_t n = target(m.scene);
    for (const auto& [cam, sky] : m.skies)
        n += target(sky.target);
    for (const auto& [name, t] : m.textures)
        n += target(t);
    if (m.atlasTex) n += std::size_t(Impl::kAtlasSize) * std::size_t(m.atlasHeight) * 2;
    return n;
}

void Renderer::CreateRenderTexture(const std::string& name, int width, int height) {
    if (!ready_ || width < 1 || height < 1) {
        LogWarn("render texture {} {}x{} not made", name, width, height);
        return;
    }
    impl_->textures[name].Ensure(width, height);
}

bool Renderer::HasRenderTexture(const std::string& name) const {
    return impl_->textures.count(name) > 0;
}

void Renderer::DrawFrame(int w, int h) {
    if (!ready_ || w < 1 || h < 1) return;
    stats_ = Stats{};
    Impl& m = *impl_;
    m.shortcuts = shortcuts;
    Viewport vp = FitReference(w, h);
    m.viewport = vp;

    bool fixed = m.fixedSceneW > 0 && m.fixedSceneH > 0;
    float scale = std::clamp(renderScale, 0.05f, 1.0f);
    int sw = fixed ? m.fixedSceneW : std::max(1, int(std::lround(float(vp.width) * scale)));
    int sh = fixed ? m.fixedSceneH : std::max(1, int(std::lround(float(vp.height) * scale)));
    // The 3D view goes into a texture of its own and is then copied into the window: drawing it
    // with depth straight into the window makes some drivers (llvmpipe behind EGL) keep memory for
    // every frame.
    m.scene.Ensure(sw, sh);
    m.sceneW = sw;
    m.sceneH = sh;
    Viewport sceneArea{0, 0, sw, sh};
    GLuint sceneFbo = m.scene.fbo;

    m.Gather();
    std::vector<Camera*> cams;
    Camera::AllCameras(cams);
    const Camera* first = nullptr;
    for (Camera* c : cams)
        if (c->targetTexture.empty()) {
            first = c;
            break;
        }

    for (Camera* c : cams) {
        GLuint fbo = sceneFbo;
        Viewport area = sceneArea;
        if (!c->targetTexture.empty()) {
            auto it = m.textures.find(c->targetTexture);
            if (it == m.textures.end()) continue;  // nothing made it yet: nothing to draw into
            fbo = it->second.fbo;
            area = Viewport{0, 0, it->second.width, it->second.height};
        }
        // A camera that shows nothing and clears nothing (the one that shows the low-resolution
        // view) has nothing to draw.
        if (c->cullingMask == 0 &&
            (c->clearFlags == Camera::ClearFlags::Nothing || c->clearFlags == Camera::ClearFlags::Depth))
            continue;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        m.DrawView(ViewOf(c, float(area.width) / float(area.height)), area, m.skies[c], stats_);
    }
    if (!first) {
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        m.DrawView(ViewOf(nullptr, float(sw) / float(sh)), sceneArea, m.skies[nullptr], stats_);
    }
    // Skies are kept for the views of this frame only: a camera gone (or the stand-in, once the
    // scene has a camera of its own) gives its sky back.
    for (auto it = m.skies.begin(); it != m.skies.end();) {
        const bool seen =
            it->first ? std::find(cams.begin(), cams.end(), it->first) != cams.end() : first == nullptr;
        if (seen) {
            ++it;
            continue;
        }
        it->second.target.Release();
        it = m.skies.erase(it);
    }

    // The window: black bars where the reference does not fill it, the 3D view scaled into the
    // fitted rect, the canvases on top.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    if (vp.width != w || vp.height != h) {
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (shortcuts) {
        // A quad rather than a blit: llvmpipe takes it for a rectangle its threads fill a row of
        // texels at a time, scaled or not. Its blit runs a general shader over every pixel, or at
        // one texel a pixel copies the whole view on this thread (and its first use builds a shader,
        // some 50 ms of the title's first frame).
        glViewport(vp.x, vp.y, vp.width, vp.height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUseProgram(m.scaleProgram);
        glUniform1i(glGetUniformLocation(m.scaleProgram, "uScene"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m.scene.color);
        glBindVertexArray(m.emptyVao);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glFlush();  // copied by the rasteriser's threads while the canvases are worked out
        ++stats_.drawCalls;
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.scene.fbo);
        glBlitFramebuffer(0, 0, sw, sh, vp.x, vp.y, vp.x + vp.width, vp.y + vp.height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    m.DrawCanvases(vp, stats_);
}

bool Renderer::ReadPixels(int w, int h, std::vector<unsigned char>& rgba) const {
    if (!ready_ || w < 1 || h < 1) return false;
    rgba.assign(std::size_t(w) * std::size_t(h) * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Turned top row first in place: a second copy of a full window is 4 MB more at the reference.
    const std::size_t stride = std::size_t(w) * 4;
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(rgba.begin() + std::ptrdiff_t(std::size_t(y) * stride),
                         rgba.begin() + std::ptrdiff_t(std::size_t(y + 1) * stride),
                         rgba.begin() + std::ptrdiff_t(std::size_t(h - 1 - y) * stride));
    return glGetError() == GL_NO_ERROR;
}

// --- the scene pass

bool Renderer::Impl::InitScene(std::string& error) {
    meshProgram = BuildProgram(kMeshVs, kMeshFs, error);
    if (!meshProgram) return false;
    skyProgram = BuildProgram(kSkyVs, kSkyFs, error);
    if (!skyProgram) return false;
    skyCopyProgram = BuildProgram(kSkyVs, kSkyCopyFs, error);
    if (!skyCopyProgram) return false;
    spriteProgram = BuildProgram(kSpriteVs, kSpriteFs, error);
    if (!spriteProgram) return false;
    lineProgram = BuildProgram(kLineVs, kLineFs, error);
    if (!lineProgram) return false;
    scaleProgram = BuildProgram(kScaleVs, kScaleFs, error);
    if (!scaleProgram) return false;

    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(kMeshes, instanceVbo.data());
    std::vector<Vector3> tris;
    std::vector<MeshCorner> corners;
    std::vector<unsigned short> indices;
    // Each face is lit once, at its leading corner.
    glProvokingVertex(GL_LAST_VERTEX_CONVENTION);
    for (int k = 0; k < kMeshes; ++k) {
        BuildPrimitive(Primitive(k % kPrimitiveCount), tris, k >= kPrimitiveCount);
        IndexLedByNormals(tris, corners, indices);
        meshIndices[k] = int(indices.size());
        glGenVertexArrays(1, &meshVao[k]);
        glBindVertexArray(meshVao[k]);
        glGenBuffers(1, &meshVbo[k]);
        glBindBuffer(GL_ARRAY_BUFFER, meshVbo[k]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(MeshCorner)), corners.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &meshEbo[k]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshEbo[k]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)), indices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshCorner), nullptr);
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, sizeof(MeshCorner), (void*)sizeof(Vector3));
        // Each mesh has its own instance buffer, so the attributes always start at 0: the driver
        // builds a new vertex fetch for every new offset and keeps them all.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo[k]);
        for (int i = 0; i < 6; ++i) {
            glEnableVertexAttribArray(GLuint(1 + i));
            glVertexAttribDivisor(GLuint(1 + i), 1);
            glVertexAttribPointer(GLuint(1 + i), 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                  (void*)(std::size_t(i) * 4 * sizeof(float)));
        }
        for (int i = 0; i < 3; ++i) {
            glEnableVertexAttribArray(GLuint(8 + i));
            glVertexAttribDivisor(GLuint(8 + i), 1);
            glVertexAttribPointer(
                GLuint(8 + i), 3, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                (void*)(offsetof(MeshInstance, normal) + std::size_t(i) * 3 * sizeof(float)));
        }
    }
    glGenVertexArrays(1, &spriteVao);
    glBindVertexArray(spriteVao);
    glGenBuffers(1, &spriteVbo);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteInstance), nullptr);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteInstance), (void*)(4 * sizeof(float)));
    glVertexAttribDivisor(0, 1);
    glVertexAttribDivisor(1, 1);
    glGenVertexArrays(1, &lineVao);
    glBindVertexArray(lineVao);
    glGenBuffers(1, &lineVbo);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), (void*)(3 * sizeof(float)));
    glBindVertexArray(0);
    return glGetError() == GL_NO_ERROR || (error = "GL error while making the scene's buffers", false);
}

void Renderer::Impl::Gather() {
    for (auto& v : opaque)
        v.clear();
    translucent.clear();
    glow.clear();
    haze.clear();
    glowLayers.clear();
    hazeLayers.clear();

    std::vector<MeshRenderer*> parts;
    Engine::Get().FindObjectsOfType<MeshRenderer>(parts);
    for (MeshRenderer* r : parts) {
        Matrix4 w = r->worldMatrix();
        MeshInstance inst;
        std::memcpy(inst.model, &w[0][0], sizeof inst.model);
        Color c = r->color;
        inst.color[0] = c.r, inst.color[1] = c.g, inst.color[2] = c.b,
        inst.color[3] = std::clamp(c.a, 0.0f, 1.0f);
        inst.params[0] = r->emissive ? 1.0f : 0.0f;
        inst.params[1] = r->castsRim ? 1.0f : 0.0f;
        inst.params[2] = inst.params[3] = 0;
        // The cofactors: the inverse transpose but for its scale and sign, and defined also for a part
        // flattened to nothing along an axis. The shader turns every normal towards the eye anyway.
        const Vector3 c0(w[0]), c1(w[1]), c2(w[2]);
        const Vector3 cof[3] = {glm::cross(c1, c2), glm::cross(c2, c0), glm::cross(c0, c1)};
        std::memcpy(inst.normal, cof, sizeof inst.normal);
        int p = int(r->primitive);
        int layer = r->gameObject().layer;
        Vector3 centre(w[3]);
        float ax = glm::length(Vector3(w[0])), ay = glm::length(Vector3(w[1])),
              az = glm::length(Vector3(w[2]));
        const bool mirrored = glm::determinant(glm::mat3(w)) < 0;
        // Every primitive fits in the unit box: half its diagonal bounds it.
        const float radius = 0.5f * std::sqrt(ax * ax + ay * ay + az * az);
        if (c.a < 0.999f)
            translucent.push_back({0, p, inst, layer, mirrored, radius, p});
        else
            opaque[p].push_back({inst, centre, radius, layer, mirrored});
        const float extent = std::max({ax, ay, az});
        if (r->emissive && extent <= kHaloLargest) {
            // A soft halo around what glows (weak points, shots, eyes, muzzles).
            float halo = std::min(extent * 2.4f, extent + 1.5f);
            glow.push_back({{centre.x, centre.y, centre.z}, halo, {c.r, c.g, c.b, 0.45f * c.a}});
            glowLayers.push_back(layer);
        }
    }

    std::vector<ParticleSystem*> systems;
    Engine::Get().FindObjectsOfType<ParticleSystem>(systems);
    for (ParticleSystem* s : systems) {
        // Big, slow particles are mist and smoke: blended softly, not added, so they never burn white.
        bool mist = s->startSize >= 8;
        int layer = s->gameObject().layer;
        for (const Particle& p : s->particles()) {
            SpriteInstance si{{p.position.x, p.position.y, p.position.z},
                              p.size,
                              {p.color.r, p.color.g, p.color.b, p.color.a}};
            (mist ? haze : glow).push_back(si);
            (mist ? hazeLayers : glowLayers).push_back(layer);
        }
    }
}

void Renderer::Impl::UpdateSky(const ViewSetup& v, const Viewport& area, SkyCache& cache, GLuint targetFbo,
                               Stats& stats) {
    // The sky hangs on the view's direction only (not on where the eye is), so a camera that moves
    // without turning keeps it.
    SkyLook sky = SkyFor(RenderSettings::skyId);
    Vector3 sunDir;
    Color sunColor;
    Sun(sunDir, sunColor);
    int w = area.width, h = area.height;
    std::array<float, 32> key{};
    std::memcpy(key.data(), &v.rotationProj[0][0], 16 * sizeof(float));
    float rest[] = {float(RenderSettings::skyId),
                    sunDir.x,
                    sunDir.y,
                    sunDir.z,
                    sunColor.r,
                    sunColor.g,
                    sunColor.b,
                    float(w),
                    float(h)};
    std::copy(std::begin(rest), std::end(rest), key.begin() + 16);
    if (cache.target.fbo == 0 || cache.key != key) {
        cache.key = key;
        cache.target.Ensure(w, h, false, false);
        glBindFramebuffer(GL_FRAMEBUFFER, cache.target.fbo);
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glUseProgram(skyProgram);
        SetMat4(skyProgram, "uInvViewProj", glm::inverse(v.rotationProj));
        SetVec3(skyProgram, "uEye", Vector3(0, 0, 0));
        SetVec3(skyProgram, "uZenith", sky.zenith);
        SetVec3(skyProgram, "uHorizon", sky.horizon);
        SetVec3(skyProgram, "uGround", sky.ground);
        SetVec3(skyProgram, "uSun", -sunDir);
        SetVec3(skyProgram, "uSunColor", sunColor);
        glUniform1f(glGetUniformLocation(skyProgram, "uClouds"), sky.clouds);
        glUniform1f(glGetUniformLocation(skyProgram, "uStars"), sky.stars);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
        glViewport(area.x, area.y, area.width, area.height);
        glEnable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
    }
}

void Renderer::Impl::LaySky(const Viewport& area, const SkyCache& cache, Stats& stats) {
    // Behind what is drawn, at the far plane, so the pixels the parts cover are skipped; each pixel
    // fetched as it is, with no filtering. A copy of memory instead would be cheaper in all, but made
    // by the thread that draws the frame while the rasterising threads wait.
    glDepthMask(GL_FALSE);
    glUseProgram(skyCopyProgram);
    glUniform1i(glGetUniformLocation(skyCopyProgram, "uSky"), 0);
    glUniform2i(glGetUniformLocation(skyCopyProgram, "uOrigin"), area.x, area.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cache.target.color);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::DrawView(const ViewSetup& v, const Viewport& area, SkyCache& skyCache, Stats& stats) {
    GLint targetFbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &targetFbo);
    glViewport(area.x, area.y, area.width, area.height);
    glScissor(area.x, area.y, area.width, area.height);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    Matrix4 vpm = v.proj * v.view;
    SkyLook sky = SkyFor(RenderSettings::skyId);
    Vector3 sunDir;
    Color sunColor;
    Sun(sunDir, sunColor);

    switch (v.clear) {
        case Camera::ClearFlags::Skybox:
            glClear(GL_DEPTH_BUFFER_BIT);  // the sky covers every pixel the parts leave
            UpdateSky(v, area, skyCache, GLuint(targetFbo), stats);
            break;
        case Camera::ClearFlags::SolidColor:
            glClearColor(v.background.r, v.background.g, v.background.b, v.background.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case Camera::ClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case Camera::ClearFlags::Nothing:
            break;
    }

    // Opaque parts: those in view, nearest first so hidden pixels fail the depth test before they are
    // shaded; all of them in one upload, one instanced draw per primitive.
    glUseProgram(meshProgram);
    SetMat4(meshProgram, "uViewProj", vpm);
    SetVec3(meshProgram, "uEye", v.eye);
    SetVec3(meshProgram, "uLightDir", sunDir);
    SetVec3(meshProgram, "uLightColor", sunColor);
    SetVec3(meshProgram, "uAmbient", RenderSettings::ambientLight);
    SetVec3(meshProgram, "uSkyColor", sky.zenith);
    SetVec3(meshProgram, "uGroundColor", sky.ground);
    SetVec3(meshProgram, "uRimColor", sky.horizon);
    SetVec3(meshProgram, "uFogColor", RenderSettings::fogColor);
    glUniform1f(glGetUniformLocation(meshProgram, "uFogDensity"),
                RenderSettings::fog ? std::max(0.0f, RenderSettings::fogDensity) : 0.0f);

    // The view's six planes (left, right, bottom, top, near, far) from its matrix.
    Matrix4 t = glm::transpose(vpm);
    Vector4 planes[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (Vector4& pl : planes)
        pl /= std::max(1e-12f, glm::length(Vector3(pl)));
    auto inView = [&](const Vector3& c, float radius) {
        for (const Vector4& pl : planes)
            if (glm::dot(Vector3(pl), c) + pl.w < -radius) return false;
        return true;
    };

    // Parts only a few pixels across take the coarse mesh: their facets could not be seen anyway.
    const bool ortho = v.proj[3][3] > 0.5f;
    const float pixelsPerUnit = v.proj[1][1] * float(area.height) * 0.5f;
    auto mesh = [&](int p, const Vector3& c, float radius) {
        float depth = ortho ? 1.0f : std::max(1e-3f, glm::dot(c - v.eye, v.forward));
        return radius * pixelsPerUnit / depth < 10.0f ? p + kPrimitiveCount : p;
    };
    scratch.clear();
    // First and count in scratch, per mesh and whether mirrored.
    std::array<std::array<std::pair<int, int>, 2>, kMeshes> runs{};
    for (int k = 0; k < kMeshes; ++k) {
        int p = k % kPrimitiveCount;
        for (int mirrored = 0; mirrored < 2; ++mirrored) {
            order.clear();
            for (const OpaquePart& part : opaque[p])
                if (part.mirrored == (mirrored == 1) && InMask(v.cullingMask, part.layer) &&
                    inView(part.centre, part.radius) && mesh(p, part.centre, part.radius) == k)
                    order.emplace_back(glm::dot(part.centre - v.eye, v.forward), &part);
            std::sort(order.begin(), order.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            runs[std::size_t(k)][std::size_t(mirrored)] = {int(scratch.size()), int(order.size())};
            for (const auto& o : order)
                scratch.push_back(o.second->inst);
        }
    }
    // Faces turned away are not drawn: solids wind outwards, which is clockwise on the screen from
    // outside (counter-clockwise when mirrored); the flat quad shows both sides.
    auto faces = [](int k, bool mirrored) {
        if (k % kPrimitiveCount == int(Primitive::Quad)) {
            glDisable(GL_CULL_FACE);
            return;
        }
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(mirrored ? GL_CCW : GL_CW);
    };
    auto draw = [&](int k, const MeshInstance* data, int count) {
        glBindVertexArray(meshVao[k]);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo[k]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(std::size_t(count) * sizeof(MeshInstance)), data,
                     GL_STREAM_DRAW);
        glDrawElementsInstanced(GL_TRIANGLES, meshIndices[k], GL_UNSIGNED_SHORT, nullptr, count);
        ++stats.drawCalls;
        stats.meshParts += count;
        stats.triangles += count * meshIndices[k] / 3;
    };
    // Handed to the rasteriser in batches: llvmpipe's worker threads draw the view only once it is
    // flushed, and the window's copy of it waits for all of it. Flushed as they go, the first parts
    // are drawn while this thread still works out the rest.
    int unflushed = 0;
    for (int k = 0; k < kMeshes; ++k)
        for (int mirrored = 0; mirrored < 2; ++mirrored) {
            auto [first, count] = runs[std::size_t(k)][std::size_t(mirrored)];
            if (count == 0) continue;
            faces(k, mirrored == 1);
            draw(k, &scratch[std::size_t(first)], count);
            unflushed += count * meshIndices[k] / 3;
            if (shortcuts && unflushed >= kFlushTriangles) {
                glFlush();
                unflushed = 0;
            }
        }
    glDisable(GL_CULL_FACE);
    if (shortcuts && unflushed > 0) glFlush();

    if (v.clear == Camera::ClearFlags::Skybox) LaySky(area, skyCache, stats);

    // Glow and particles: added on top, read the depth but never write it.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    auto drawSprites = [&](const std::vector<SpriteInstance>& all, const std::vector<int>& layers,
                           bool isHaze) {
        keptSprites.clear();
        for (std::size_t i = 0; i < all.size(); ++i) {
            SpriteInstance si = all[i];
            Vector3 at(si.position[0], si.position[1], si.position[2]);
            if (isHaze) {
                // Mist fades out as the eye comes into it: from inside, a cloud is no wall of colour.
                float d = glm::dot(at - v.eye, v.forward), r = si.size * 0.5f;
                si.color[3] *= std::clamp((d - r) / std::max(r, 1e-3f), 0.0f, 1.0f);
            }
            if (si.color[3] > 0.002f && InMask(v.cullingMask, layers[i]) && inView(at, si.size * 0.5f))
                keptSprites.push_back(si);
        }
        if (keptSprites.empty()) return;
        glUseProgram(spriteProgram);
        SetMat4(spriteProgram, "uViewProj", vpm);
        glUniform2f(glGetUniformLocation(spriteProgram, "uProjScale"), v.proj[0][0], v.proj[1][1]);
        glUniform1f(glGetUniformLocation(spriteProgram, "uHaze"), isHaze ? 1.0f : 0.0f);
        if (isHaze)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(GL_ONE, GL_ONE);
        glBindVertexArray(spriteVao);
        glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(keptSprites.size() * sizeof(SpriteInstance)),
                     keptSprites.data(), GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 8, GLsizei(keptSprites.size()));
        ++stats.drawCalls;
        stats.particles += int(keptSprites.size());
    };
    drawSprites(haze, hazeLayers, true);

    // Translucent parts (float units, shields), far to near; the small ones coarse, as opaque parts.
    if (!translucent.empty()) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(meshProgram);
        for (auto& tr : translucent) {
            Vector3 c(tr.inst.model[12], tr.inst.model[13], tr.inst.model[14]);
            tr.distance = InMask(v.cullingMask, tr.layer) ? glm::dot(c - v.eye, v.forward) : -1e30f;
            tr.mesh = mesh(tr.primitive, c, tr.radius);
        }
        std::sort(translucent.begin(), translucent.end(),
                  [](const Translucent& a, const Translucent& b) { return a.distance > b.distance; });
        scratch.clear();
        for (const auto& tr : translucent)
            if (tr.distance > -1e29f) scratch.push_back(tr.inst);
        std::size_t i = 0;
        while (i < scratch.size()) {
            std::size_t j = i;
            int k = translucent[i].mesh;
            bool mirrored = translucent[i].mirrored;
            while (j < scratch.size() && translucent[j].mesh == k && translucent[j].mirrored == mirrored)
                ++j;
            faces(k, mirrored);
            draw(k, &scratch[i], int(j - i));
            i = j;
        }
        glDisable(GL_CULL_FACE);
    }

    drawSprites(glow, glowLayers, false);

    // Two-point lines: flat ribbons turned towards the camera.
    std::vector<LineRenderer*> lines;
    Engine::Get().FindObjectsOfType<LineRenderer>(lines);
    lineVerts.clear();
    for (LineRenderer* l : lines) {
        if (!InMask(v.cullingMask, l->gameObject().layer)) continue;
        Vector3 a = l->WorldPosition(0), b = l->WorldPosition(1);
        Vector3 along = b - a;
        if (glm::length(along) < 1e-6f) continue;
        Vector3 side = glm::cross(along, (a + b) * 0.5f - v.eye);
        if (glm::length(side) < 1e-6f) side = v.right;
        side = glm::normalize(side) * (l->width * 0.5f);
        Vector3 q[6] = {a - side, a + side, b + side, a - side, b + side, b - side};
        for (const Vector3& p : q) {
            lineVerts.insert(lineVerts.end(),
                             {p.x, p.y, p.z, l->color.r, l->color.g, l->color.b, l->color.a});
        }
    }
    if (!lineVerts.empty()) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(lineProgram);
        SetMat4(lineProgram, "uViewProj", vpm);
        glBindVertexArray(lineVao);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(lineVerts.size() * sizeof(float)), lineVerts.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(lineVerts.size() / 7));
        ++stats.drawCalls;
    }

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

void Renderer::Impl::ReleaseAll() {
    for (GLuint p : {meshProgram, skyProgram, skyCopyProgram, spriteProgram, lineProgram, uiProgram,
                     uiBlendedProgram, uiPlainProgram, uiGlyphProgram, uiSolidProgram, scaleProgram})
        if (p) glDeleteProgram(p);
    glDeleteVertexArrays(kMeshes, meshVao.data());
    glDeleteBuffers(kMeshes, meshVbo.data());
    glDeleteBuffers(kMeshes, meshEbo.data());
    for (GLuint* vao : {&emptyVao, &spriteVao, &lineVao, &uiVao})
        if (*vao) glDeleteVertexArrays(1, vao);
    glDeleteBuffers(kMeshes, instanceVbo.data());
    for (GLuint* b : {&spriteVbo, &lineVbo, &uiVbo})
        if (*b) glDeleteBuffers(1, b);
    if (atlasTex) glDeleteTextures(1, &atlasTex);
    scene.Release();
    for (auto& [cam, sky] : skies)
        sky.target.Release();
    skies.clear();
    for (auto& [name, t] : textures)
        t.Release();
    textures.clear();
    ReleaseFont();
}

}  // namespace lanehop
