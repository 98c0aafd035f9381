// tests/scenes/RealSceneTest.h — a fixture for tests that play the game's own scenes headless: a
// fresh engine and memory store, the platform's services, a new game, every tutorial read.
#pragma once
#include <gtest/gtest.h>

#include "core/CoreOperations.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PlatformServices.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"
#include "scenes/Scenes.h"
#include "tests/scenes/SeenTutorials.h"

namespace lanehop {

class RealSceneTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        InitLog("warn");
        Engine::Reset();
        GlobalParam::ResetForTests();
        StoredSettings::Use(MakeMemoryStore());
        Random::InitState(7);
        InstallPlatformServices();
        RegisterCoreOperations();
        RegisterScenes();
        GetState::GameDataInstance();
        MarkEveryTutorialSeen();
    }
    void TearDown() override { Engine::Reset(); }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(kFrame);
    }
    void Seconds(double s) { Frame(int(s / kFrame + 0.5)); }
};

}  // namespace lanehop
