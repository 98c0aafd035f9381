/*
 * Builds a sound source with SEControoler once with sound on and once with it off, and checks
 * whether it plays, whether it stays enabled and what volume it ends at.
 */
#include "services/SEControoler.h"

#include <gtest/gtest.h>

#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/StoredSettings.h"

namespace lanehop {
namespace {

TEST(SEControolerTest, SoundsOnceAtTheEffectVolumeUnlessSoundIsOff) {
    struct Case {
        bool audio;
        float seVol;
        bool playing;
        float volume;
    };
    // The source's own 0.8 is scaled by the stored percentage: 0.8 * 50 / 100 = 0.4. With sound
    // off it stays at 0.8.
    for (auto [on, seVol, playing, volume] : {Case{true, 50, true, 0.4f}, {false, 50, false, 0.8f}}) {
        Engine::Reset();
        Audio::Reset();
        StoredSettings::Use(MakeMemoryStore());
        StoredKey(Key::SEVol).SetFloat(seVol);
        GlobalParam::audioFlg = on;
        Engine::Get().BeginBuild();
        GameObject& go = Engine::Get().CreateObject("pop");
        auto& a = go.AddComponent<AudioSource>();
        a.clip = AudioClip::Create("pop", 1, 48000, std::vector<float>(4800, 0.2f));
        a.volume = 0.8f;
        go.AddComponent<SEControoler>();
        Engine::Get().EndBuild();
        // No frame has run yet, so playback must have begun by the time EndBuild returns.
        EXPECT_EQ(a.isPlaying(), playing) << on;
        EXPECT_EQ(a.enabled(), on);
        EXPECT_FLOAT_EQ(a.volume, volume);
    }
    Engine::Reset();
    Audio::Reset();
}

}  // namespace
}  // namespace lanehop
