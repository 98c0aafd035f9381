// actors/GameManager.h — the run of one battle: waiting for the start, playing, failed (she fell),
// the start control that sets her going with the music, and the battle's speed factor.
#pragma once
#include "core/Singleton.h"
#include "platform/Object.h"

namespace lanehop {

class Player;
class SettingManerger;

class GameManager final : public Singleton<GameManager> {
    LANEHOP_COMPONENT(GameManager)
public:
    int gameSpeed = 1;
    int gameState = 0;  // 0 waiting, 1 failed, 2 playing
    Ref<Player> player;
    Ref<SettingManerger> setting;

    void Awake() override;
    void Update() override;

    void StartGame();
    void PlayerFailed();
    // An advert watched to the end: gems (reward kind 0) or keeping the battle's items (kind 1).
    void ReviveSucceed(bool completed);
    float GameSpeed() const;
    // The registered manager's factor, 1 when the scene has none.
    static float SpeedFactor();

    static void Register(Operations& ops);
    void Describe(Json& out) const override;
};

}  // namespace lanehop
