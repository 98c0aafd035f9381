#include "actors/GameManager.h"

#include <algorithm>

#include "actors/BattleLinks.h"
#include "actors/LevelGenerator.h"
#include "actors/Player.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/DateTime.h"
#include "platform/Engine.h"

namespace lanehop {

void GameManager::Awake() {
    if (!setting) setting = SettingManerger::Find();
    if (!player) player = FindObjectOfType<Player>(true);
}

void GameManager::Update() {
    // The start control requests the first wave; whatever else it is bound to, that request starts
    // the run, so the heroine never waits on a button the scene forgot to wire.
    if (gameState == 0 && GlobalParam::nowStep == STEP::WAVEREDY) StartGame();
}

void GameManager::StartGame() {
    if (gameState == 2) return;
    bool first = gameState == 0;
    gameState = 2;
    Player* p = player.get();
    if (p) p->StartMoving();
    if (LevelGenerator* level = LevelGenerator::Instance())
        level->PlayMusicFromBeat(p ? p->platformHitCount : 1);
    if (first) {
        BattleLinks::GameView(setting.get(), "StartGame");
    }
}

void GameManager::PlayerFailed() {
    gameState = 1;
    if (LevelGenerator* level = LevelGenerator::Instance()) level->StopTrack();
    GlobalParam::RequestStep(STEP::GAMEOVER);
}

void GameManager::ReviveSucceed(bool completed) {
    if (!completed) return;
    if (GlobalParam::adMoveiType == 0) {
        GlobalParam::haveGem += 150;
        StoredKey(Key::Gem).SetInt(GlobalParam::haveGem);
        StoredKey(Key::AdButtonTime).SetString(DateTime::Now().ToString());
    } else if (GlobalParam::adMoveiType == 1) {
        SettingManerger* s = setting.get();
        BattleLinks::Call(s ? s->gameControoler.object() : nullptr, "SaveGetItems");
        StoredKey(Key::AdButtonTime2).SetString(DateTime::Now().ToString());
    }
}

float GameManager::GameSpeed() const {
    // A speed below the slowest setting would stop her, or run her backwards.
    return std::max(0.2f, 1 + 0.2f * float(gameSpeed - 1));
}

float GameManager::SpeedFactor() {
    GameManager* g = Instance();
    return g ? g->GameSpeed() : 1.0f;
}

void GameManager::Register(Operations& ops) {
    ops.Add("StartGame", &GameManager::StartGame);
    ops.Add("PlayerFailed", &GameManager::PlayerFailed);
    ops.Add("ReviveSucceed", &GameManager::ReviveSucceed);
    ops.Add("GameSpeed", &GameManager::GameSpeed);
}

void GameManager::Describe(Json& out) const {
    out["gameState"] = gameState;
    out["gameSpeed"] = gameSpeed;
}

}  // namespace lanehop
