// tests/battle/BattleFixture.h — a fresh process per test and a small battle scene: the hub, the
// controller and the wave builder, with stand-in enemies that count themselves in and can be shot
// down by name, so the step machine can be played frame by frame.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/FloorBuilder.h"
#include "battle/GameControoler.h"
#include "core/GetDoropItem.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Random.h"
#include "platform/SceneRendering.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"

namespace lanehop {

// An enemy as the battle flow sees one: counted in while it lives, the wave's end reported by the last.
class StandInEnemy final : public Component {
    LANEHOP_COMPONENT(StandInEnemy)
public:
    bool bossFlg = false;
    void Awake() override { ++GlobalParam::enemyNum; }
    void Kill() {
        if (dead_) return;
        dead_ = true;
        --GlobalParam::enemyNum;
        if (GlobalParam::enemyNum < 1 && GlobalParam::nowStep != STEP::GAMECLEAR)
            GlobalParam::RequestStep(STEP::WAVEEND);
        Destroy(gameObject());
    }
    static void Register(Operations& ops) { ops.Add("Kill", &StandInEnemy::Kill); }

private:
    bool dead_ = false;
};

// The boss's body has the enemy component the builder marks as the boss.
class EnemyScript final : public Component {
    LANEHOP_COMPONENT(EnemyScript)
public:
    bool bossFlg = false;
    void SetBossFlg(bool on) { bossFlg = on; }
    static void Register(Operations& ops) { ops.Add("SetBossFlg", &EnemyScript::SetBossFlg); }
};

class BattleFixture : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        Engine::Reset();
        StoredSettings::Use(MakeMemoryStore());
        GlobalParam::ResetForTests();
        GetDoropItem::ResetForTests();
        GetState::getMaterialDataList.clear();
        Random::InitState(1);
        RenderSettings::Reset();
        Engine& e = Engine::Get();
        e.RegisterScene("Main", [] { Engine::Get().CreateObject("MainRoot"); });
        e.RegisterScene("Game", [this] { BuildScene(); });
    }

    // Stand-in templates "Enemy0" … "Enemy38" and "Boss0" … "Boss15".
    static void RegisterEnemies() {
        Engine& e = Engine::Get();
        for (int id = 0; id < EnemyData::EnemyDatas.rows(); ++id)
            e.RegisterTemplate(FloorBuilder::EnemyTemplate(id),
                               [](GameObject& root) { root.AddComponent<StandInEnemy>(); });
        for (int b = 0; b < kBossCount; ++b)
            e.RegisterTemplate(FloorBuilder::BossTemplate(b), [](GameObject& root) {
                root.AddComponent<StandInEnemy>();
                root.AddComponent<EnemyScript>();
            });
    }

    void BuildScene() {
        Engine& e = Engine::Get();
        auto& hub = e.CreateObject("SettingManerger").AddComponent<SettingManerger>();
        player = &e.CreateObject("Player");
        player->SetTag("Player");
        gameOver = &e.CreateObject("GameOver");
        gameOver->SetActive(false);
        for (auto& b : buttons)
            b = &e.CreateObject("TargetButton");
        auto& c = e.CreateObject("GameControoler").AddComponent<GameControoler>();
        c.setting = hub;
        c.gameOrverObj = *gameOver;
        c.targetButton = {Ref<GameObject>(buttons[0]), Ref<GameObject>(buttons[1])};
        light = &e.CreateObject("Light").AddComponent<Light>();
        fog = &e.CreateObject("Fog").AddComponent<ParticleSystem>();
        c.light = *light;
        c.fog = *fog;
        for (int sky = 0; sky < GameControoler::kSkyCount; ++sky) {
            c.lightColor.push_back(Color{0.1f * float(sky), 0.5f, 0.5f, 1});
            c.fogColor.push_back(Color{0.1f * float(sky), 0.2f, 0.2f, 1});
            c.fogColor.push_back(Color{0.1f * float(sky), 0.3f, 0.3f, 1});
        }
        auto& fb = e.CreateObject("FloorBuilder").AddComponent<FloorBuilder>();
        fb.setting = hub;
        fb.zPos2 = {0, 0};
        hub.gameControoler = c;
        hub.floorBuilder = fb;
        ctrl = &c;
        builder = &fb;
    }

    // Loads the battle scene and runs its first frame (the stage loads, GAMESTANDBY is acknowledged).
    void LoadBattle() {
        Engine::Get().LoadScene("Game");
        Frame();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(kFrame);
    }
    void Seconds(double s) { Frame(int(s / kFrame + 0.5)); }
    // Runs frames until the step is reached; false after the given game seconds.
    bool RunUntil(STEP step, double seconds) {
        for (double t = 0; t <= seconds; t += kFrame) {
            if (GlobalParam::nowStep == step) return true;
            Frame();
        }
        return GlobalParam::nowStep == step;
    }
    static std::vector<StandInEnemy*> Enemies() {
        std::vector<StandInEnemy*> out;
        Engine::Get().FindObjectsOfType(out);
        return out;
    }
    // Shoots down every enemy standing and lets the frame remove them.
    void KillAll() {
        for (StandInEnemy* e : Enemies())
            e->Kill();
        Frame();
    }
    // Presses start and plays the battle to its clear, wave by wave; the enemies found per wave.
    std::vector<int> PlayAllWaves() {
        std::vector<int> perWave;
        GlobalParam::RequestStep(STEP::WAVEREDY);
        for (int guard = 0; guard < 50 && GlobalParam::nowStep != STEP::GAMECLEAR; ++guard) {
            if (!RunUntil(STEP::GAME, 2)) break;
            Frame(10);  // the wave's spawning routine finishes
            perWave.push_back(int(Enemies().size()));
            KillAll();
            RunUntil(STEP::GAMECLEAR, 5.0 / 60.0);
        }
        return perWave;
    }

    GameControoler* ctrl = nullptr;
    FloorBuilder* builder = nullptr;
    GameObject* player = nullptr;
    GameObject* gameOver = nullptr;
    Light* light = nullptr;
    ParticleSystem* fog = nullptr;
    GameObject* buttons[2] = {nullptr, nullptr};
};

}  // namespace lanehop
