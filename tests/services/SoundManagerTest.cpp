#include "services/SoundManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"
#include "services/SoundBank.h"

namespace lanehop {
namespace {

constexpr int kRate = Audio::kSampleRate;

// The runner's battle manager as the music manager sees it: a speed by name.
class GameManager final : public Component {
    LANEHOP_COMPONENT(GameManager)
public:
    float speed = 1;
    float GameSpeed() const { return speed; }
    static void Register(Operations& ops) { ops.Add("GameSpeed", &GameManager::GameSpeed); }
};

// Another battle's runner under the same name, laid out differently, with its speed kept elsewhere.
namespace later {
class GameManager final : public Component {
    LANEHOP_COMPONENT(GameManager)
public:
    double padding[4] = {-9, -9, -9, -9};
    float pace = 1;
    float GameSpeed() const { return pace; }
    static void Register(Operations& ops) { ops.Add("GameSpeed", &GameManager::GameSpeed); }
};
}  // namespace later

// A runner that takes no questions about its speed.
namespace mute {
class GameManager final : public Component {
    LANEHOP_COMPONENT(GameManager)
};
}  // namespace mute

// Holds the worker on a clip until the test lets it go, so the test sees the frames that pass
// while the music is being made. Opened at the end of a test whatever happens.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void Open() {
        {
            std::lock_guard g(m);
            open = true;
        }
        cv.notify_all();
    }
    void Wait() {
        std::unique_lock g(m);
        cv.wait_for(g, std::chrono::seconds(30), [this] { return open; });
    }
};

ClipRef GatedClip(const std::shared_ptr<Gate>& gate, double seconds) {
    const int frames = int(seconds * kRate);
    return AudioClip::CreateDeferred("gated", 2, kRate, frames, [gate, frames](std::vector<float>& s) {
        gate->Wait();
        s.assign(std::size_t(frames) * 2, 0.25f);
    });
}

bool WaitLoaded(const ClipRef& c) {
    for (int i = 0; i < 30000 && !c->loaded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return c->loaded();
}

void RenderSeconds(double s) {
    std::vector<float> out(2 * 480);
    for (int n = int(s * kRate + 0.5); n > 0; n -= 480)
        Audio::Render(out.data(), std::min(n, 480));
}

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Audio::Reset();
        StoredSettings::Use(MakeMemoryStore());
        GlobalParam::bossBattleID = -1;
        GlobalParam::difficultNum = 0;
        GlobalParam::areaID = 0;
    }
    void TearDown() override {
        Engine::Reset();
        Audio::Reset();
    }
    SoundManager& Make() {
        auto& m = Engine::Get().CreateObject("SoundManager").AddComponent<SoundManager>();
        Frame();
        return m;
    }
    // Heard, with a clip of its own in place of the battle track (made in no time, or held).
    SoundManager& MakeHeard(ClipRef clip) {
        SoundManager& m = Make();
        m.musicHeard = true;
        m.track->clip = std::move(clip);
        return m;
    }
    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(1.0 / 60);
    }
};

TEST_F(SoundManagerTest, NobodyListeningMakesNoMusic) {
    // No device and no person playing (a test, headless): the track is chosen but never made.
    SoundBank::Clear();
    SoundManager& m = Make();
    EXPECT_FALSE(m.musicHeard);
    EXPECT_EQ(m.currentSong, SoundManager::AreaTrack());
    ASSERT_TRUE(m.track->clip);
    m.PlayMusicFromBeat(3);
    Frame(30);
    EXPECT_FALSE(m.track->clip->loaded());
    EXPECT_FALSE(m.track->clip->loading());
    EXPECT_FALSE(m.MusicPending());
    EXPECT_EQ(Audio::VoiceCount(), 0);
    EXPECT_EQ(m.TrackTime(), -1);
}

TEST_F(SoundManagerTest, TrackMadeMeanwhileJoinsWhereGameTimeHasGot) {
    struct Case {
        const char* what;
        int beat;
        float speed;
        double clipSeconds;
        bool joins;
    };
    for (const Case& c :
         {Case{"made in time", 5, 1, 10, true}, Case{"at the battle's speed", 5, 1.4f, 10, true},
          Case{"the pass ends first", 1, 1, 0.3, false}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        Engine::Get().CreateObject("GameManager").AddComponent<GameManager>().speed = c.speed;
        auto gate = std::make_shared<Gate>();
        struct Opener {
            std::shared_ptr<Gate> g;
            ~Opener() { g->Open(); }
        } opener{gate};
        SoundManager& m = MakeHeard(GatedClip(gate, c.clipSeconds));
        const double from = (c.beat - 1) * SoundBank::Track(m.currentSong).BeatSeconds();
        m.PlayMusicFromBeat(c.beat);
        EXPECT_TRUE(m.MusicPending());
        EXPECT_NEAR(m.MusicTime(), from, 1e-9);
        Frame(30);  // half a second of frames while the worker is held: none waits for it
        EXPECT_FALSE(m.track->clip->loaded());
        EXPECT_EQ(Audio::VoiceCount(), 0);
        const double byGameTime = from + 0.5 * c.speed;
        if (c.joins) {
            EXPECT_NEAR(m.MusicTime(), byGameTime, 1e-4);
        } else {
            EXPECT_EQ(m.MusicTime(), -1) << "the pass is over";
        }
        gate->Open();
        ASSERT_TRUE(WaitLoaded(m.track->clip));
        Frame();
        EXPECT_FALSE(m.MusicPending());
        EXPECT_EQ(m.track->isPlaying(), c.joins);
        if (!c.joins) continue;
        // Where the frame's game time had got to, and on from there with the mixer.
        const double joined = byGameTime + c.speed / 60.0;
        EXPECT_NEAR(m.MusicTime(), joined, 1e-4);
        float pitch = 0;
        ASSERT_TRUE(Audio::Mixer().GetFloat("Music Pitch", pitch));
        EXPECT_FLOAT_EQ(pitch, c.speed);
        RenderSeconds(0.1);
        EXPECT_NEAR(m.MusicTime(), joined + 0.1 * c.speed, 1e-4);
        EXPECT_NEAR(m.TrackTime(), m.MusicTime(), 1e-9);
    }
}

TEST_F(SoundManagerTest, TrackMadeAsItPlaysJoinsAFarBeatOnceItsPieceIsThere) {
    // Its first pieces are made at once; the one a far beat lies in waits on the worker, and game
    // time keeps the music's place until it is there.
    auto gate = std::make_shared<Gate>();
    struct Opener {
        std::shared_ptr<Gate> g;
        ~Opener() { g->Open(); }
    } opener{gate};
    const int piece = kRate;  // a second
    ClipRef clip = AudioClip::CreateStreamed16(
        "track", 2, kRate, 20 * piece, piece,
        [gate, piece](std::int64_t first, std::int64_t count, std::vector<std::int16_t>& d) {
            if (first >= 2 * piece) gate->Wait();
            d.assign(std::size_t(count) * 2, 1000);
        });
    ASSERT_TRUE(clip->LoadAudioData());
    SoundManager& m = MakeHeard(clip);
    const double beat = SoundBank::Track(m.currentSong).BeatSeconds();
    const int far = int(std::ceil(12.0 / beat)) + 1;  // 12 s in or a little more
    const double from = (far - 1) * beat;

    m.PlayMusicFromBeat(far);
    EXPECT_TRUE(m.MusicPending());
    Frame(30);
    EXPECT_EQ(Audio::VoiceCount(), 0) << "no silence is played in its place";
    EXPECT_NEAR(m.MusicTime(), from + 0.5, 1e-4);
    gate->Open();
    for (int i = 0; i < 30000 && !clip->ReadyAt(m.MusicTime() + 1.0 / 60); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frame();
    EXPECT_FALSE(m.MusicPending());
    EXPECT_TRUE(m.track->isPlaying());
    RenderSeconds(0.1);
    EXPECT_NEAR(m.TrackTime(), from + 0.5 + 1.0 / 60 + 0.1, 1e-3);

    // From the start again: its first piece is always there, so it plays at once.
    m.PlayMusicFromBeat(1);
    EXPECT_FALSE(m.MusicPending());
    EXPECT_TRUE(m.track->isPlaying());
}

TEST_F(SoundManagerTest, MusicKeepsToGameTimeAndHoldsItsPlace) {
    SoundManager& m =
        MakeHeard(AudioClip::Create("long", 2, kRate, std::vector<float>(20 * kRate * 2, 0.1f)));
    m.PlayMusicFromBeat(1);
    EXPECT_FALSE(m.MusicPending()) << "a clip already made plays at once";
    Frame();
    RenderSeconds(0.1);
    EXPECT_NEAR(m.MusicTime(), 0.1, 1e-4);

    // The game stands still (the window lost focus, an event camera): the music pauses in place.
    Time::timeScale = 0;
    Frame();
    EXPECT_FALSE(m.track->isPlaying());
    RenderSeconds(0.2);
    EXPECT_NEAR(m.MusicTime(), 0.1, 1e-4);
    EXPECT_EQ(m.TrackTime(), -1);
    Time::timeScale = 1;
    Frame();
    EXPECT_TRUE(m.track->isPlaying());
    RenderSeconds(0.1);
    EXPECT_NEAR(m.MusicTime(), 0.2, 1e-4);

    // Slow motion slows it.
    Time::timeScale = 0.5f;
    Frame();
    RenderSeconds(0.2);
    EXPECT_NEAR(m.MusicTime(), 0.3, 1e-4);

    // Her fall stops it; time coming back does not start it again.
    Time::timeScale = 1;
    m.StopTrack();
    Time::timeScale = 0;
    Frame();
    Time::timeScale = 1;
    Frame();
    EXPECT_FALSE(m.track->isPlaying());
    EXPECT_EQ(m.MusicTime(), -1);
}

TEST_F(SoundManagerTest, MusicPitchFollowsWhicheverRunnerIsThere) {
    Make();
    Engine& e = Engine::Get();
    GameObject* runner = nullptr;
    auto replace = [&](auto make) {
        if (runner) e.Destroy(*runner);
        Frame();  // gone at the end of the frame
        runner = &e.CreateObject("GameManager");
        make(*runner);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        float pitch;
    };
    const Step steps[] = {
        {"no runner", [] {}, 1},
        {"a runner", [&] { replace([](GameObject& g) { g.AddComponent<GameManager>().speed = 1.4f; }); },
         1.4f},
        {"its speed changes", [&] { runner->GetComponent<GameManager>()->speed = 0.6f; }, 0.6f},
        {"another battle's runner",
         [&] { replace([](GameObject& g) { g.AddComponent<later::GameManager>().pace = 2.5f; }); }, 2.5f},
        {"one that cannot tell", [&] { replace([](GameObject& g) { g.AddComponent<mute::GameManager>(); }); },
         1},
        {"none again",
         [&] {
             e.Destroy(*runner);
             runner = nullptr;
         },
         1},
        {"the first kind back",
         [&] { replace([](GameObject& g) { g.AddComponent<GameManager>().speed = 1.2f; }); }, 1.2f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        Frame(2);
        float pitch = 0;
        ASSERT_TRUE(Audio::Mixer().GetFloat("Music Pitch", pitch));
        EXPECT_FLOAT_EQ(pitch, s.pitch);
    }
}

TEST_F(SoundManagerTest, FollowsThePlayersSwitchAndVolumes) {
    struct Case {
        bool on;
        float bgm, se;  // stored percentages
    };
    for (const Case& c : {Case{true, 100, 100}, Case{true, 30, 70}, Case{false, 100, 100}}) {
        SetUp();
        GlobalParam::audioFlg = c.on;
        StoredKey(Key::BGMVol).SetFloat(c.bgm);
        StoredKey(Key::SEVol).SetFloat(c.se);
        SoundManager& m = Make();
        EXPECT_EQ(m.track->mute, !c.on) << c.on;
        EXPECT_EQ(m.SFX->mute, !c.on) << c.on;
        EXPECT_FLOAT_EQ(m.track->volume, c.bgm / 100);
        EXPECT_FLOAT_EQ(m.SFX->volume, c.se / 100);
        // Switched during the battle.
        GlobalParam::audioFlg = !c.on;
        Frame();
        EXPECT_EQ(m.track->mute, c.on);
    }
}

TEST_F(SoundManagerTest, SoundsSwitchesTheMusicGroup) {
    SoundManager& m = Make();
    struct Case {
        bool on;
        float db;
    };
    for (auto [on, db] : {Case{false, -80}, {true, 0}}) {
        m.Sounds(on);
        float v = 1;
        ASSERT_TRUE(Audio::Mixer().GetFloat("Music Volume", v));
        EXPECT_EQ(v, db) << on;
    }
}

TEST_F(SoundManagerTest, BeatTicksCycleThroughFour) {
    SoundManager& m = Make();
    for (int i = 0; i < 5; ++i)
        m.BitSound();
    EXPECT_EQ(m.bitCount, 1);
    EXPECT_EQ(Audio::VoiceCount(), 5);
}

TEST_F(SoundManagerTest, TrackOutsideTheTableFallsBackToTheFirst) {
    SoundManager& m = Make();
    m.SetSong(42);
    EXPECT_EQ(m.currentSong, 0);
    EXPECT_EQ(m.track->clip, SoundBank::BattleMusic(0));
    Json r;
    std::string error;
    EXPECT_TRUE(m.CallOperation("PlayMusicFromBeat", Json::array({1}), r, error)) << error;
}

}  // namespace
}  // namespace lanehop
