// tests/core/CoreFixture.h — a fresh process for each test: empty memory store, initial
// GlobalParam, no drop lists, a fixed seed.
#pragma once
#include <gtest/gtest.h>

#include "core/GetDoropItem.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "platform/DateTime.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"

namespace lanehop {

// Base for tests that need the core state but no scene. A derived fixture that overrides SetUp has
// to call this one first, or state from the test before it stays.
class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        StoredSettings::Use(MakeMemoryStore());
        GlobalParam::ResetForTests();
        GetDoropItem::ResetForTests();
        GetState::getMaterialDataList.clear();
        GetState::haveMaterialDataList.clear();
        GetState::haveParkDataList.clear();
        DateTime::ClearNowForTests();
        // Seeding makes the random draws repeatable, so tests that count outcomes give the same
        // result on every run.
        Random::InitState(1);
    }
    // A test may have fixed the clock, and that must not reach a later test that does not use this
    // fixture.
    void TearDown() override { DateTime::ClearNowForTests(); }

    static std::map<std::string, StoredValue> Snapshot() { return StoredSettings::Store().All(); }
    static void PutItem(int slot, std::string_view text) { StoredKey(Key::ItemData, slot).SetString(text); }
    static void PutPark(int slot, std::string_view text) { StoredKey(Key::ParkData, slot).SetString(text); }
};

}  // namespace lanehop
