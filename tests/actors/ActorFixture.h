// tests/actors/ActorFixture.h — a battle ground with no other layer: physics, animation, a scene hub,
// the heroine at the start of the lane, and enemies and shots built the way the templates build them.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "actors/EnemyScript.h"
#include "actors/PlayerScript.h"
#include "actors/ShealdScript.h"
#include "actors/SohtObjScript.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Rigidbody.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"

namespace lanehop {

class ActorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Physics::ResetSettings();
        Physics::Install();
        Animator::Install();
        StoredSettings::Use(MakeMemoryStore());
        GlobalParam::ResetForTests();
        Random::InitState(7);
        GlobalParam::nowStep = STEP::GAME;
        GlobalParam::nextStep = STEP::NONE;
        GlobalParam::ATK = 100;
        GlobalParam::attackSpeed = 0.2f;
        GlobalParam::reloadTime = 1;
        GlobalParam::bulletNum = 10;
        GlobalParam::attackDistance = 40;
        GlobalParam::skillParam[3] = 150;
        GlobalParam::skillParam[5] = 30;
        GlobalParam::HP = GlobalParam::MaxHP = 1000;

        GameObject& hub = Engine::Get().CreateObject("Setting");
        setting = &hub.AddComponent<SettingManerger>();
        GameObject& her = Engine::Get().CreateObject("Heroine");
        her.SetTag("Player");
        her.layer = 8;
        player = &her.AddComponent<PlayerScript>();
        setting->playerControoler = player;
    }
    void TearDown() override {
        Engine::Reset();
        Physics::ResetSettings();
    }

    // An enemy of a table row at a position, as the enemy templates build one; `edit` runs on the
    // template before the enemy wakes.
    EnemyScript* MakeEnemy(int enemyID, Vector3 at, const std::function<void(EnemyScript&)>& edit = {}) {
        std::string name = "TestEnemy" + std::to_string(serial_++);
        Engine::Get().RegisterTemplate(name, [enemyID, edit](GameObject& root) {
            root.SetTag("Enemy");
            root.layer = 9;
            auto& rb = root.AddComponent<Rigidbody>();
            rb.useGravity = false;
            auto& col = root.AddComponent<SphereCollider>();
            col.isTrigger = true;
            col.radius = 0.8f;
            auto& e = root.AddComponent<EnemyScript>();
            e.enemyID = enemyID;
            e.col = &col;
            if (edit) edit(e);
        });
        GameObject* go = Instantiate(name, at, QuaternionEuler(0, 180, 0));
        auto* e = go->GetComponent<EnemyScript>();
        e->setting = setting;
        return e;
    }

    // A heroine's bullet flying along `dir`.
    SohtObjScript* MakeShot(Vector3 at, Vector3 dir, float speed = 30, std::int64_t atk = 100) {
        GameObject& go = Engine::Get().CreateObject("Shot");
        go.SetTag("PlayerAttack");
        go.layer = 10;
        go.transform().SetPosition(at);
        go.transform().SetRotation(LookRotation(dir));
        auto& rb = go.AddComponent<Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
        auto& col = go.AddComponent<SphereCollider>();
        col.isTrigger = true;
        col.radius = 0.35f;
        auto& s = go.AddComponent<SohtObjScript>();
        s.speed = speed;
        s.playerShotFlg = true;
        s.ATK = atk;
        s.destroyTime = 5;
        s.setting = setting;
        return &s;
    }

    // Frames of one fixed step each; returns the scaled time that passed in fixed steps.
    float Run(float seconds) {
        long before = Engine::Get().fixedStepsDone();
        int frames = int(seconds / 0.02f + 0.5f);
        for (int i = 0; i < frames; ++i)
            Engine::Get().Frame(0.02);
        return float(Engine::Get().fixedStepsDone() - before) * Time::fixedDeltaTime;
    }

    SettingManerger* setting = nullptr;
    PlayerScript* player = nullptr;
    int serial_ = 0;
};

}  // namespace lanehop
