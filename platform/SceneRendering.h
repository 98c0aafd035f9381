// platform/SceneRendering.h — what the renderer needs to know about a scene, as data: lights,
// cameras, the sky and fog, and quality settings. Nothing here draws.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Transform.h"

namespace lanehop {

class Light final : public Component {
    LANEHOP_COMPONENT(Light)
public:
    enum class Type { Directional, Point, Spot };
    Type type = Type::Directional;
    Color color;
    float intensity = 1;
    float range = 10;      // point and spot
    float spotAngle = 30;  // degrees, spot
    void Describe(Json& out) const override;
};

class Camera final : public Component {
    LANEHOP_COMPONENT(Camera)
public:
    enum class ClearFlags { Skybox, SolidColor, Depth, Nothing };
    float fieldOfView = 60;  // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height, orthographic
    ClearFlags clearFlags = ClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    int cullingMask = -1;       // layers drawn
    float depth = 0;            // cameras draw in rising depth
    std::string targetTexture;  // render-target name; empty draws to the screen
    bool depthTexture = false;  // keeps its depth as a texture (the scene target always has one)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;

    // The first enabled camera tagged "MainCamera"; null when there is none.
    static Camera* main();
    // Every enabled camera on an active object, in rising depth.
    static void AllCameras(std::vector<Camera*>& out);

    Matrix4 viewMatrix() const;
    Matrix4 projectionMatrix(float aspect) const;
    // (0,0) bottom left to (1,1) top right, z the distance in front of the camera.
    Vector3 WorldToViewportPoint(const Vector3& world, float aspect) const;

    void OnEnable() override;
    void OnDisable() override;
    void Describe(Json& out) const override;

private:
    int slot_ = -1;
    // The projection of the last pose and lens asked for: world-space widgets ask dozens of times
    // a frame for one camera that has not moved. The pose stamp it was made at spares comparing
    // the pose; the lens is known by its exact bits, as its matrix is made from them alone.
    struct Projection {
        bool valid = false;
        Vector3 position{0, 0, 0};
        Quaternion rotation = QuaternionIdentity();
        std::uint64_t stamp = 0;
        Matrix4 clip{1};
        Quaternion inverse = QuaternionIdentity();
        std::array<std::uint32_t, 6> lensBits{};  // aspect, field of view, size, near, far, orthographic
        Matrix4 lens{1};
    };
    const Projection& ProjectionFor(float aspect) const;
    mutable Projection projection_;
};

// The scene's sky, fog and ambient light.
struct RenderSettings {
    static inline int skyId = 0;  // 0..8, the generated skies
    static inline bool fog = false;
    static inline Color fogColor{0.5f, 0.5f, 0.5f, 1};
    static inline float fogDensity = 0.01f;  // exponential fog
    static inline Color ambientLight{0.2f, 0.2f, 0.2f, 1};
    static inline Color lightColor{1, 1, 1, 1};  // the sun's colour that goes with the sky
    static void Reset();
};

struct QualitySettings {
    static inline int level = 2;
    static inline int targetFrameRate = 60;  // frames per second; -1 = as fast as possible
    static inline int vSyncCount = 0;        // 0 off, 1..4 vertical blanks per frame
    static const std::vector<std::string>& names();
    // Out-of-range values are reported and clamped.
    static void SetQualityLevel(int level);
    static void SetVSyncCount(int count);
    static void Reset();
};

}  // namespace lanehop
