/*
 * Runs SoundController inside the engine and judges it by its fields, the mixer's voice count and
 * the samples the mixer renders. Stored settings have to be in place before the controller is
 * built, because it takes its switch and volumes from them as it wakes. Two clocks move
 * separately: engine frames drive fades and the pause between equal effects, while rendering moves
 * the audio on. The engine, mixer, settings store and GlobalParam are shared by the whole process,
 * so the fixture sets up a known state before each test.
 */
#include "services/SoundController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/StoredSettings.h"

namespace lanehop {
namespace {

// Advances the mixer by this many frames and returns interleaved stereo, two floats a frame. It
// goes in blocks of at most 512: 1000 frames are rendered as 512 and then 488.
std::vector<float> Render(int frames) {
    std::vector<float> out(std::size_t(frames) * 2);
    for (int at = 0; at < frames; at += 512)
        Audio::Render(out.data() + 2 * at, std::min(512, frames - at));
    return out;
}

// Sum of squared samples, so it is exactly 0 only when every sample is 0. That is why silence can
// be tested with plain equality.
double Energy(const std::vector<float>& v) {
    double e = 0;
    for (float x : v)
        e += double(x) * x;
    return e;
}

class SoundControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Audio::Reset();
        StoredSettings::Use(MakeMemoryStore());
        StoredKey(Key::GameDataInstanceFlg).SetInt(1);
        StoredKey(Key::BGMVol).SetFloat(100);
        StoredKey(Key::SEVol).SetFloat(100);
        // Starts false, so a test that finds it true knows the controller set it.
        GlobalParam::audioFlg = false;
    }
    void TearDown() override {
        Engine::Reset();
        Audio::Reset();
    }
    // Built as a scene builds it: fields first, then it wakes.
    SoundController& Make() {
        Engine::Get().BeginBuild();
        GameObject& go = Engine::Get().CreateObject("SoundController");
        auto& sc = go.AddComponent<SoundController>();
        Engine::Get().EndBuild();
        Engine::Get().Frame(1.0 / 60);
        return sc;
    }
    // Moves game time only; the mixer stands still until Render is called.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(1.0 / 60);
    }
};

TEST_F(SoundControllerTest, SameEffectTwiceInOneFrameSoundsOnce) {
    StoredKey(Key::SEVol).SetFloat(50);  // two effects together stay below the limiter
    SoundController& sc = Make();
    sc.SoundPlay(3);
    const double once = Energy(Render(48000));
    // Ten frames, 0.167 s, outlast the pause that blocks a repeat, and the mixer reset drops the
    // old voice so the next count starts from none.
    Frames(10);
    Audio::Reset();
    sc.SoundPlay(3);
    sc.SoundPlay(3);
    EXPECT_EQ(Audio::VoiceCount(), 1);
    // Exact equality holds because the same clip at the same volume is rendered from a fresh
    // mixer. A doubled effect would add energy.
    EXPECT_DOUBLE_EQ(Energy(Render(48000)), once);
    Frames(10);
    Audio::Reset();
    sc.SoundPlay(3);
    // The block is for the same effect number only; another effect in the same frame gets its own
    // voice.
    sc.SoundPlay(2);
    EXPECT_EQ(Audio::VoiceCount(), 2);
    const double both = Energy(Render(48000));
    Frames(10);
    Audio::Reset();
    sc.SoundPlay(2);
    const double two = Energy(Render(48000));
    EXPECT_GT(two, 1.0);
    // Energies of two mixed sounds add up except for a cross term between them, which the 10
    // percent allows for. The checks against 1.0 keep two silent effects from passing.
    EXPECT_NEAR(both, once + two, 0.1 * (once + two)) << "both are heard";
    EXPECT_GT(once, 1.0);
}

TEST_F(SoundControllerTest, SameEffectPlaysAgainAfterTheShortPause) {
    SoundController& sc = Make();
    sc.SoundPlay(3);
    EXPECT_EQ(sc.lastPlayAudiNum, 3);
    Frames(4);  // 0.067 s
    EXPECT_EQ(sc.lastPlayAudiNum, -1);
    sc.SoundPlay(3);
    // Nothing was rendered between the two calls, so the first voice is still there to be counted.
    EXPECT_EQ(Audio::VoiceCount(), 2);
}

TEST_F(SoundControllerTest, SoundOffIsSilentEverywhere) {
    StoredKey(Key::Sound).SetString("Off");
    SoundController& sc = Make();
    EXPECT_FALSE(GlobalParam::audioFlg);
    EXPECT_FALSE(sc.lisner->enabled());
    EXPECT_TRUE(sc.BGMObj->mute);
    sc.SoundPlay(0);
    sc.BGMPlay(0);
    EXPECT_EQ(Energy(Render(24000)), 0.0);
    // Turns sound on and stores the choice. The music is heard without a second BGMPlay.
    sc.SoundSwich();
    EXPECT_TRUE(GlobalParam::audioFlg);
    EXPECT_EQ(StoredKey(Key::Sound).GetString(), "On");
    EXPECT_GT(Energy(Render(24000)), 0.0) << "the music comes back";
}

TEST_F(SoundControllerTest, MasterSwitchFromStoredText) {
    struct Case {
        const char* stored;  // nullptr: absent
        bool on;
        const char* after;
    };
    // Only an absent value is written back, as "On". Text other than "On" means off and stays as
    // stored, so "yes" is silent and remains "yes".
    for (auto [stored, on, after] :
         {Case{nullptr, true, "On"}, {"On", true, "On"}, {"Off", false, "Off"}, {"yes", false, "yes"}}) {
        Engine::Reset();
        StoredSettings::Use(MakeMemoryStore());
        if (stored) StoredKey(Key::Sound).SetString(stored);
        Engine::Get().BeginBuild();
        GameObject& go = Engine::Get().CreateObject("home");
        auto& sc = go.AddComponent<SoundController>();
        // Assigned before EndBuild because the controller picks the button's sprite as it wakes;
        // no frame is run here.
        sc.soundButton = &go.AddComponent<Image>();
        Engine::Get().EndBuild();
        EXPECT_EQ(GlobalParam::audioFlg, on) << (stored ? stored : "absent");
        EXPECT_EQ(StoredKey(Key::Sound).GetString(), after);
        EXPECT_EQ(sc.soundButton->sprite, sc.buttonSprite[on ? 0 : 1]);
    }
}

TEST_F(SoundControllerTest, FadeReachesZeroAndStops) {
    SoundController& sc = Make();
    sc.BGMPlay(0);
    Render(4800);
    sc.CallBGMStop();
    // Half a second into a one-second fade from volume 1 leaves about 0.5. The 40 frames that
    // follow bring it to 1.17 s, past the end.
    Frames(30);
    EXPECT_TRUE(sc.bgmStopFlg);
    EXPECT_GT(sc.BGMObj->volume, 0.3f);
    Frames(40);  // a second at fadeSpeed 1
    EXPECT_FALSE(sc.bgmStopFlg);
    EXPECT_EQ(sc.BGMObj->volume, 0.0f);
    Render(2048);  // the last gain slide
    EXPECT_EQ(Energy(Render(9600)), 0.0);
}

TEST_F(SoundControllerTest, MusicChangeFadesThenSwitches) {
    SoundController& sc = Make();
    sc.BGMPlay(0);
    sc.CallBGMChange(0);
    EXPECT_FALSE(sc.bgmChangeFlg) << "a change to the music already playing does nothing";
    sc.CallBGMChange(1);
    EXPECT_TRUE(sc.bgmChangeFlg);
    // bgmType takes the new number at once, while the clip changes only after the fade. The volume
    // then returns to defaltVolum.
    EXPECT_EQ(sc.bgmType, 1);
    Frames(70);
    EXPECT_FALSE(sc.bgmChangeFlg);
    EXPECT_EQ(sc.BGMObj->clip, sc.BGM[1]);
    EXPECT_FLOAT_EQ(sc.BGMObj->volume, sc.defaltVolum);
    EXPECT_TRUE(sc.BGMObj->isPlaying());
}

TEST_F(SoundControllerTest, FinalStoryKeepsTheMusicLow) {
    struct Case {
        int boss;
        int seen31;
        float volume;
    };
    // A stored 80 percent normally gives 0.8. Battles 15 and 16 give 0.4 instead, but only while
    // flag 31 is 0.
    for (auto [boss, seen, volume] : {Case{15, 0, 0.4f}, {16, 0, 0.4f}, {15, 1, 0.8f}, {14, 0, 0.8f}}) {
        Engine::Reset();
        StoredSettings::Use(MakeMemoryStore());
        StoredKey(Key::GameDataInstanceFlg).SetInt(1);
        StoredKey(Key::BGMVol).SetFloat(80);
        StoredKey(Key::BossBattle).SetInt(boss);
        StoredKey(Key::TrainingTyutorealFlg, 31).SetInt(seen);
        SoundController& sc = Make();
        EXPECT_FLOAT_EQ(sc.BGMObj->volume, volume) << "boss " << boss << " seen " << seen;
    }
}

TEST_F(SoundControllerTest, BadStoredVolumesAreClamped) {
    struct Case {
        StoredValue bgm;
        float volume;
    };
    // Numbers are percentages held to 0 to 100, and an integer counts as a number. Text and NaN
    // give full volume; NaN needs its own care, since it fails every comparison a plain clamp
    // makes.
    for (const auto& [bgm, volume] : {Case{250.0f, 1},
                                      {-5.0f, 0},
                                      {50.0f, 0.5f},
                                      {std::int32_t(30), 0.3f},
                                      {std::string("loud"), 1},
                                      {NAN, 1}}) {
        // Written straight to the store, so a value of the wrong type can sit under the key.
        StoredSettings::Store().Set(StoredKey(Key::BGMVol).name(), bgm);
        EXPECT_FLOAT_EQ(SoundController::StoredVolume(Key::BGMVol), volume);
    }
}

TEST_F(SoundControllerTest, NewGameStartsAtFullVolume) {
    // Replaces the store filled by SetUp with an empty one, so the 100s read below were written by
    // the controller.
    StoredSettings::Use(MakeMemoryStore());
    SoundController& sc = Make();
    EXPECT_EQ(StoredKey(Key::BGMVol).GetFloat(), 100.0f);
    EXPECT_EQ(StoredKey(Key::SEVol).GetFloat(), 100.0f);
    EXPECT_FLOAT_EQ(sc.audio->volume, 1.0f);
}

TEST_F(SoundControllerTest, EffectOutsideTheTableIsIgnored) {
    SoundController& sc = Make();
    for (int id : {-1, 52, 1000}) {
        sc.SoundPlay(id);
        EXPECT_EQ(Audio::VoiceCount(), 0) << id;
        // A refused effect must not be remembered as the last one played.
        EXPECT_EQ(sc.lastPlayAudiNum, -1) << id;
    }
    Json result;
    std::string error;
    // The call by name with JSON arguments has to reach the same method, seen by its one voice.
    EXPECT_TRUE(sc.CallOperation("SoundPlay", Json::array({5}), result, error)) << error;
    EXPECT_EQ(Audio::VoiceCount(), 1);
}

TEST_F(SoundControllerTest, BGMPlayJoinsIntroAndLoop) {
    SoundController& sc = Make();
    sc.BGMPlay(0);
    ASSERT_TRUE(sc.BGM[0]->intro);
    const int introFrames = sc.BGM[0]->intro->samples();
    // Stops 100 frames short of the intro's end. The next 200 finish it and run 100 into the loop,
    // so the loop's time shows a join with no gap or overlap.
    Render(introFrames - 100);
    EXPECT_TRUE(sc.introAudio->isPlaying());
    EXPECT_TRUE(sc.BGMObj->isPlaying()) << "scheduled counts as playing";
    Render(200);
    EXPECT_FALSE(sc.introAudio->isPlaying());
    EXPECT_NEAR(sc.BGMObj->time(), 100.0 / Audio::kSampleRate, 1e-9);
}

TEST_F(SoundControllerTest, ShotSourcesTakeTheWeaponsSounds) {
    GlobalParam::weaponItemID = 2;     // shot sound 12
    GlobalParam::subWeaponItemID = 4;  // shot sound 21
    Engine::Get().BeginBuild();
    GameObject& go = Engine::Get().CreateObject("battle");
    auto& sc = go.AddComponent<SoundController>();
    sc.shotAudio = {&go.AddComponent<AudioSource>(), &go.AddComponent<AudioSource>()};
    // The source's own volume is kept as a factor and multiplied by the effect volume.
    sc.shotAudio[0]->volume = 0.5f;
    Engine::Get().EndBuild();
    Engine::Get().Frame(1.0 / 60);
    EXPECT_EQ(sc.shotAudio[0]->clip, sc.audioSoce[12]);
    EXPECT_EQ(sc.shotAudio[1]->clip, sc.audioSoce[21]);
    EXPECT_FLOAT_EQ(sc.shotAudio[0]->volume, 0.5f * sc.defaltSEVolum);
    struct Case {
        int audioNum;
        bool main, sub;
    };
    // Both 12, the main weapon's sound number, and 0 start the main source; 1 starts the sub
    // source and -1 neither.
    for (auto [num, main, sub] :
         {Case{12, true, false}, {1, false, true}, {0, true, false}, {-1, false, false}}) {
        // Both are stopped first, so isPlaying tells of this call alone.
        sc.shotAudio[0]->Stop();
        sc.shotAudio[1]->Stop();
        sc.ShotSoundPlay(num);
        EXPECT_EQ(sc.shotAudio[0]->isPlaying(), main) << num;
        EXPECT_EQ(sc.shotAudio[1]->isPlaying(), sub) << num;
    }
}

}  // namespace
}  // namespace lanehop
