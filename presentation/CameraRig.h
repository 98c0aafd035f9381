// presentation/CameraRig.h — the small components on cameras and scene objects: fitting the view to
// the screen's shape, drawing it at a reduced resolution, following a target smoothly (and resting
// while the battle is lost), asking for the depth texture, a random colour for a part, and icon
// sheets. Game logic calls none of them; each acts when it starts or once a frame.
#pragma once
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace lanehop {

class Camera;
class MeshRenderer;
class Transform;

// Widens the view on screens narrower than the reference, so nothing at the sides is cut.
class CameraRect final : public Component {
    LANEHOP_COMPONENT(CameraRect)
public:
    float width = 1242;
    float hight = 2208;
    Camera* camera = nullptr;  // the camera on this object when not set
    bool parsFlg = true;       // a perspective camera (else orthographic)

    void Start() override;
    // Fits the camera to a screen of w × h pixels (the start does it for the current screen).
    void Fit(int screenWidth, int screenHeight);
    void Describe(Json& out) const override;
};

// Draws the scene at RESOLUTION × weight pixels and scales it up to the screen, point filtered.
class LowResolutionCamera final : public Component {
    LANEHOP_COMPONENT(LowResolutionCamera)
public:
    Vector2 RESOLUTION{750, 1334};
    float _resolutionWeight = 1;
    float _currentResolutionWeight = 1;
    Camera* _camera = nullptr;
    GameObject* _subCamera = nullptr;

    void SetResolution(float resolutionWeight);
    int textureWidth() const { return textureW_; }
    int textureHeight() const { return textureH_; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Describe(Json& out) const override;
    static void Register(Operations& ops);

private:
    int textureW_ = 0, textureH_ = 0;
};

// Keeps its distance to a target, reached with critically damped smoothing after each frame's moves.
class CameraFollow final : public Component {
    LANEHOP_COMPONENT(CameraFollow)
public:
    Transform* target = nullptr;
    float smoothDamp = 0.5f;  // seconds
    Vector3 offset{0, 0, 0};
    Vector3 velocity{0, 0, 0};

    void Start() override;
    void LateUpdate() override;
    void Describe(Json& out) const override;
};

// Rests a camera's follow while the battle is lost, so the camera watches her fall from where it
// was instead of diving after her; it follows again once she is back in play (a revive).
class CameraFallHold final : public Component {
    LANEHOP_COMPONENT(CameraFallHold)
public:
    CameraFollow* follow = nullptr;  // the one on this object when not set

    void Update() override;
};

// While enabled, its camera keeps a depth texture.
class SceneViewCamera final : public Component {
    LANEHOP_COMPONENT(SceneViewCamera)
public:
    bool EnableInEditor = true;

    void OnEnable() override;
    void OnDisable() override;
};

// Gives a part one of a few colours, at random.
class ChangeMaterialColor final : public Component {
    LANEHOP_COMPONENT(ChangeMaterialColor)
public:
    Transform* targetTransform = nullptr;
    float sizeMultiplyier = 1;
    float currenSize = 1;
    float startSize = 1;
    MeshRenderer* targetMaterial = nullptr;
    std::vector<Color> colors;

    void ChangeColor();
    static void Register(Operations& ops);
};

// An icon sheet: sprite names by icon number.
class Atlas final : public Component {
    LANEHOP_COMPONENT(Atlas)
public:
    std::vector<std::string> sprite;

    // The icon's sprite; "" (and a message) for a number the sheet does not have.
    std::string Icon(int number) const;
    void Describe(Json& out) const override;
};

// A damped spring's step towards target, critically damped with time constant smoothTime seconds.
Vector3 SmoothDampTowards(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime,
                          float dt);

}  // namespace lanehop
