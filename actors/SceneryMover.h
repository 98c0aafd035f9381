// actors/SceneryMover.h — the small components that move scenery and effects: weapon lists, muzzle
// hiding, random effects, timed removal, stars to collect, turning, swinging, endless terrain, doors.
#pragma once
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Easing.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class Collider;
class GameObject;
class Transform;

class WeponObj final : public Component {
    LANEHOP_COMPONENT(WeponObj)
public:
    std::vector<Ref<GameObject>> weaponObj;
};

class MazzlePos final : public Component {
    LANEHOP_COMPONENT(MazzlePos)
public:
    Ref<GameObject> hidePos;
    void DoHidePos();
    static void Register(Operations& ops);
};

class RadomParticles final : public Component {
    LANEHOP_COMPONENT(RadomParticles)
public:
    std::vector<Ref<GameObject>> gos;
    void Awake() override;
};

class SelfDestruct final : public Component {
    LANEHOP_COMPONENT(SelfDestruct)
public:
    float selfdestruct_in = 4;  // 0: never
    void Start() override;
};

class DestroySelf final : public Component {
    LANEHOP_COMPONENT(DestroySelf)
public:
    void OnDestroySelf();
    static void Register(Operations& ops);
};

class Star final : public Component {
    LANEHOP_COMPONENT(Star)
public:
    std::string collectedEffect;      // template shown where it was taken
    static inline int collected = 0;  // stars taken in this run
    void OnTriggerEnter(Collider& other) override;
};

class RotateObject final : public Component {
    LANEHOP_COMPONENT(RotateObject)
public:
    float degreesPerSecond = 30;
    void Update() override;
};

class MovingLoop final : public Component {
    LANEHOP_COMPONENT(MovingLoop)
public:
    float range = 3;
    float speed = 2;
    float offset = 0;
    void OnEnable() override;
    void Update() override;
};

class MoveTerrain final : public Component {
    LANEHOP_COMPONENT(MoveTerrain)
public:
    Ref<Transform> playerPos;
    float margin = 50;
    void Update() override;
};

// What the two doors share: a slide along one of the door's own axes and back.
struct DoorSlide {
    Vector3 axis{1, 0, 0};
    float translateValue = 2;
    float easeTime = 0.5f;
    Ease ease = Ease::OutQuad;
    float waitTime = 1;

    // The offset along the axis at `t` seconds after opening began (0 once closed again).
    float Offset(float t) const;
    float Length() const { return 2 * easeTime + waitTime; }
};

class DoorHori final : public Component {
    LANEHOP_COMPONENT(DoorHori)
public:
    DoorSlide slide;
    void Awake() override;
    void Update() override;
    void Open();
    static void Register(Operations& ops);

private:
    Vector3 start_{0, 0, 0};
    float t_ = -1;  // seconds since opening, -1 shut
};

class DoorVert final : public Component {
    LANEHOP_COMPONENT(DoorVert)
public:
    DoorSlide slide{Vector3(0, 1, 0)};
    void Awake() override;
    void Update() override;
    void Open();
    static void Register(Operations& ops);

private:
    Vector3 start_{0, 0, 0};
    float t_ = -1;
};

class VertDoorManager final : public Component {
    LANEHOP_COMPONENT(VertDoorManager)
public:
    Ref<DoorVert> door1;
    void OnTriggerEnter(Collider& other) override;
};

class HoriDoorManager final : public Component {
    LANEHOP_COMPONENT(HoriDoorManager)
public:
    Ref<DoorHori> door1;
    Ref<DoorHori> door2;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace lanehop
