// tests/scenes/HudFixture.h — a battle scene with the real HUD layout, the controller, the wave
// builder and the damage-number pools, with stand-in enemies that report their hits and deaths to
// the HUD by name as the real ones do. Taps go through the real input path.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/FloorBuilder.h"
#include "battle/GameControoler.h"
#include "battle/GenericPool.h"
#include "battle/PoolManerger.h"
#include "core/GetDoropItem.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "core/tables/Tables.h"
#include "hud/GameView.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/ParticleSystem.h"
#include "platform/Random.h"
#include "platform/RectTransform.h"
#include "platform/SceneRendering.h"
#include "platform/StoredSettings.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UiEvents.h"
#include "scenes/HudLayout.h"
#include "tests/scenes/SeenTutorials.h"

namespace lanehop {

// An enemy as the HUD sees one: each hit shows its damage and counts a combo step; the last death
// of a wave ends it.
class HudStandInEnemy final : public Component {
    LANEHOP_COMPONENT(HudStandInEnemy)
public:
    void Awake() override { ++GlobalParam::enemyNum; }
    void Hit(std::int64_t damage, int kind) {
        SettingManerger* s = SettingManerger::Find();
        Object* view = s ? s->gameView.object() : nullptr;
        Vector3 p = transform().position();
        CallOperationOn(view, "ShowDamageText", Json::array({damage, p.x, p.y, p.z, kind}));
        CallOperationOn(view, "ShowCombo", Json::array({0}));
    }
    void Kill(std::int64_t damage) {
        if (dead_) return;
        Hit(damage, 0);
        dead_ = true;
        --GlobalParam::enemyNum;
        ++GlobalParam::enemyKiillNum;
        if (GlobalParam::enemyNum < 1 && GlobalParam::nowStep != STEP::GAMECLEAR)
            GlobalParam::RequestStep(STEP::WAVEEND);
        Destroy(gameObject());
    }

private:
    bool dead_ = false;
};

class HudFixture : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        Engine::Reset();
        Screen::SetSize(750, 1334);
        StoredSettings::Use(MakeMemoryStore());
        GlobalParam::ResetForTests();
        GetDoropItem::ResetForTests();
        GetState::getMaterialDataList.clear();
        Random::InitState(1);
        RenderSettings::Reset();
        Tween::Install();
        UiEvents::Install();
        // The player's font, so texts are measured as they are shown (the tests also ran in one
        // process, where whichever test came first decided it).
        Font::Install();
        Engine& e = Engine::Get();
        e.RegisterScene("Main", [] { Engine::Get().CreateObject("MainRoot"); });
        e.RegisterScene("Game", [this] { BuildScene(); });
        for (int id = 0; id < EnemyData::EnemyDatas.rows(); ++id)
            e.RegisterTemplate(FloorBuilder::EnemyTemplate(id),
                               [](GameObject& root) { root.AddComponent<HudStandInEnemy>(); });
        // Every tutorial seen, so none pauses these battles unless a test asks for it.
        MarkEveryTutorialSeen();
    }
    void TearDown() override { Screen::SetSize(750, 1334); }

    void BuildScene() {
        Engine& e = Engine::Get();
        GameObject& root = e.CreateObject("GameRoot");
        auto& hub = e.CreateObject("SettingManerger", &root.transform()).AddComponent<SettingManerger>();
        hub.difficultText = {"EASY", "NORMAL", "HARD", "INFERNO"};
        GameObject& pools = e.CreateObject("PoolManerger", &root.transform());
        auto& pm = pools.AddComponent<PoolManerger>();
        pm.setting = hub;
        for (int k = 0; k < 2; ++k) {
            GameObject& p = e.CreateObject("Pool_DamageText" + std::to_string(k), &pools.transform());
            auto& pool = p.AddComponent<GenericPool>();
            pool.PooledObject = "DamageText" + std::to_string(k);
            pm.damageText.push_back(pool);
        }
        auto& c = e.CreateObject("GameControoler", &root.transform()).AddComponent<GameControoler>();
        c.setting = hub;
        auto& fb = e.CreateObject("FloorBuilder", &root.transform()).AddComponent<FloorBuilder>();
        fb.setting = hub;
        fb.zPos2 = {0, 0};
        hub.gameControoler = c;
        hub.floorBuilder = fb;
        hub.Pool = pm;
        BuildBattleHud(root, hub);
        this->hub = &hub;
    }

    void LoadBattle() {
        Engine::Get().LoadScene("Game");
        Frame();
        view = SettingManerger::Find()->gameView.get();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(kFrame);
    }
    void Seconds(double s) { Frame(int(s / kFrame + 0.5)); }
    bool RunUntil(STEP step, double seconds) {
        for (double t = 0; t <= seconds; t += kFrame) {
            if (GlobalParam::nowStep == step) return true;
            Frame();
        }
        return GlobalParam::nowStep == step;
    }
    // A tap as the console makes it: down for a frame, then up.
    void Tap(Vector2 p) {
        Input::PointerDown(0, p);
        Frame();
        Input::PointerUp(0, p);
        Frame();
    }

    // --- what `dump scene` shows: active objects by name, their rect and shown text
    static GameObject* Shown(const std::string& name) {
        for (auto& go : Engine::Get().objects())
            if (go->name == name && go->activeInHierarchy() && !go->destroyed()) return go.get();
        return nullptr;
    }
    static std::string ShownText(const std::string& name) {
        GameObject* go = Shown(name);
        Text* t = go ? go->GetComponent<Text>() : nullptr;
        return t ? t->shownText() : std::string("<not shown>");
    }
    // Shown texts of the active damage numbers, in creation order.
    static std::vector<std::string> DamageNumbers() {
        std::vector<std::string> out;
        for (auto& go : Engine::Get().objects())
            if (go->name.rfind("DamageText", 0) == 0 && go->activeInHierarchy() && !go->destroyed())
                if (Text* t = go->GetComponent<Text>()) out.push_back(t->shownText());
        return out;
    }
    static std::vector<HudStandInEnemy*> Enemies() {
        std::vector<HudStandInEnemy*> out;
        Engine::Get().FindObjectsOfType(out);
        return out;
    }

    SettingManerger* hub = nullptr;
    GameView* view = nullptr;
};

}  // namespace lanehop
