// actors/Player.h — the heroine's movement rig: forward travel in step with the battle music, one hop
// per beat from float unit to float unit, sideways steering by drag (control style 0) or by three
// lanes (control style 1), air hikes where no unit lies, and the fall that loses the battle.
#pragma once
#include <array>
#include <cstdint>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class Animator;
class Camera;
class GameObject;
class ParticleSystem;
class Rigidbody;
class SettingManerger;

class Player final : public Component {
    LANEHOP_COMPONENT(Player)
public:
    float speed = 10;
    int platformHitCount = 1;
    float turnSpeed = 1;
    float jumpHeigh = 5;
    int groundLayer = 0;    // mask
    int platformLayer = 0;  // mask
    Ref<GameObject> jumpingPart;
    Ref<ParticleSystem> hitEffect;
    float d = 0, p = 0, t = 0;
    float turnAmount = 0;
    bool isTurning = false;
    bool canMove = false;
    Vector3 velocity{0, 0, 0};
    Vector3 lastPos{0, 0, 0};
    Vector3 playerOffset{0, 0, 0};
    Ref<GameObject> platformA;
    Ref<GameObject> platformB;
    Ref<Rigidbody> jumpingPartRB;
    Ref<Rigidbody> _rb;
    Ref<Camera> mainCamera;
    Ref<GameObject> playerObj;
    std::array<Ref<GameObject>, 3> jumpPos;  // lanes, 0 left … 2 right
    int nowJumpPos = 1;
    int startJumpNum = 0;
    Ref<Animator> anime;
    int jumpCount = 0;
    Ref<ParticleSystem> airhikeEff;
    Ref<SettingManerger> setting;

    bool airHikeFlg = false;  // the last landing found no unit under her

    // Drag sensitivity as the settings window keeps it.
    static constexpr float kMinTurnSpeed = 0.1f;  // exclusive
    static constexpr float kMaxTurnSpeed = 3.0f;
    static constexpr float kDragLimit = 5.25f;
    static constexpr float kLaneSpeed = 20;
    static constexpr int kMaxLandingsPerFrame = 256;

    void Awake() override;
    void Update() override;

    void StartMoving();
    void StopMoving();
    void CallFeald();
    // Stops the run where she stands, without the fall (the victory pose takes her from here).
    void HoldStill();
    void PlayerMove(int num);
    void OffMikiriMoveFlg();
    // The level generator laid the battle's units out again: the hop starts over from its first unit.
    void ForgetPlatforms();

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

private:
    void DragInput();
    bool GroundPoint(Vector2 screen, Vector3& hit) const;
    void Travel(float dt);
    void Hop(float dt);
    float Progress() const;
    void CheckPlatform();
    SettingManerger* Setting();

    // Where her forward travel meets the music: the z and the playback second it was matched at.
    float syncZ_ = 0;
    double syncSeconds_ = 0;
    std::uint32_t syncGeneration_ = 0;
    bool synced_ = false;
};

}  // namespace lanehop
