// bench_audio — the mixer's cost with 32 sources, what making the sounds costs at start-up and per
// battle track (made, and found made), the longest battle frame while a track is being made on the
// worker, the device's output latency, and how far a battle track's audio clock drifts from its tempo.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "actors/LevelGenerator.h"
#include "bench/AllocationCounter.h"
#include "core/CoreOperations.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/Audio.h"
#include "platform/AudioMix.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PlatformServices.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"
#include "scenes/FloatUnitTemplates.h"
#include "scenes/GameScene.h"
#include "scenes/Scenes.h"
#include "services/SoundBank.h"
#include "services/SoundManager.h"

using namespace lanehop;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Mixes 20 s of audio in a plain loop, as fast as it will go and with no device asked for, so the
// time taken is the cost of mixing and not of waiting.
void MixerCost() {
    Engine::Reset();
    Audio::Reset();
    ClipRef music = SoundBank::BattleMusic(0);
    // Loaded before the clock starts, to keep this work on the music out of the mixing figures.
    music->LoadAudioData();
    for (int i = 0; i < 32; ++i) {
        auto& a = Engine::Get().CreateObject("src").AddComponent<AudioSource>();
        a.clip = i == 0 ? music : SoundBank::Effect(i % SoundBank::kEffectCount);
        a.outputAudioMixerGroup = i == 0 ? AudioGroup::Music : AudioGroup::SFX;
        a.loop = true;
        // Multiples of three stay at 1.0; the others each get their own pitch, from 0.83 for
        // source 1 to 1.73 for source 31.
        a.pitch = i % 3 == 0 ? 1.0f : 0.8f + 0.03f * float(i);  // most resample
        a.Play();
    }
    const int block = Audio::kBufferFrames;
    const int seconds = 20;
    std::vector<float> out(2 * std::size_t(block));
    double worstBlock = 0;
    auto t0 = Clock::now();
    for (int done = 0; done < seconds * Audio::kSampleRate; done += block) {
        // Started before the lock is taken, so worstBlock holds any wait for the lock as well as
        // the mixing.
        auto b0 = Clock::now();
        auto& s = audiomix::Get();
        {
            std::lock_guard g(s.lock);
            audiomix::MixLocked(s, out.data(), block);
        }
        worstBlock = std::max(worstBlock, Ms(b0, Clock::now()));
    }
    double ms = Ms(t0, Clock::now());
    std::printf("mixer sources=32 (1 stereo music, 31 effects looped, 20 resampled) block=%d frames\n",
                block);
    // Dividing by ten turns milliseconds per second into percent: 200 ms for the 20 s is 10 ms per
    // second, or 1 %.
    std::printf("  CPU per second of audio: %.2f %% (%.2f ms)\n", ms / seconds / 10, ms / seconds);
    std::printf("  lock held per block: mean %.3f ms  max %.3f ms (block lasts %.2f ms)\n",
                ms / (seconds * Audio::kSampleRate / block), worstBlock, 1000.0 * block / Audio::kSampleRate);
    Engine::Reset();
    Audio::Reset();
}

void Synthesis() {
    // Emptied first, so that the handles timed next are made and not merely found.
    SoundBank::Clear();
    auto t0 = Clock::now();
    for (int i = 0; i < SoundBank::kEffectCount; ++i)
        SoundBank::Effect(i);
    auto t1 = Clock::now();
    double effects = 0;
    // A second pass over the effects, so that the cost of their samples is measured apart from
    // that of the handles above.
    for (int i = 0; i < SoundBank::kEffectCount; ++i) {
        auto a = Clock::now();
        SoundBank::Effect(i)->LoadAudioData();
        effects += Ms(a, Clock::now());
    }
    std::printf("start-up synthesis (made lazily: handles at scene start, samples at first play)\n");
    std::printf("  handles for all %d effects: %.3f ms\n", SoundBank::kEffectCount, Ms(t0, t1));
    std::printf("  all %d effects made: %.1f ms\n", SoundBank::kEffectCount, effects);
    for (int type = 0; type < SoundBank::kBGMCount; ++type) {
        auto a = Clock::now();
        ClipRef c = SoundBank::BGM(type);
        c->LoadAudioData();
        c->intro->LoadAudioData();
        std::printf("  music %d (%.1f s loop + %.1f s intro): %.1f ms\n", type, c->length(),
                    c->intro->length(), Ms(a, Clock::now()));
    }
    std::printf(
        "battle tracks, made as they play: its first pieces made (cold), then asked for again (warm);\n"
        "  a whole pass played offline, its pieces made on the way; the most the track held meanwhile\n"
        "  (whole it would be the size in brackets), and the most heap held above what was held before\n");
    for (int i = 0; i < SoundBank::BattleTrackCount(); ++i) {
        SoundBank::Clear();  // the last track is let go first, as a new battle does
        const long long before = g_heldBytes.load();
        // The allocation counter only raises this mark, so it is put back to the present level for
        // each track; otherwise the peak of an earlier, larger track would hide this one's.
        g_mostBytes = before;
        auto a = Clock::now();
        ClipRef c = SoundBank::BattleMusic(i);
        c->LoadAudioData();
        auto b = Clock::now();
        // The same track asked for again while c still holds it, which gives the warm figure.
        SoundBank::BattleMusic(i)->LoadAudioData();
        auto warm = Clock::now();
        Engine::Reset();
        Audio::Reset();
        auto& source = Engine::Get().CreateObject("track").AddComponent<AudioSource>();
        source.clip = c;
        source.loop = true;
        source.outputAudioMixerGroup = AudioGroup::Music;
        source.Play();
        std::vector<float> out(2 * 4800);
        std::size_t held = 0;
        auto p0 = Clock::now();
        // The last step may run past the end of the track, and the source is set to loop for that.
        // The held size is read after each step because it is the highest value on the way that
        // counts, not the final one.
        for (int done = 0; done < c->samples(); done += 4800) {
            Audio::Render(out.data(), 4800);
            held = std::max(held, c->bytes());
        }
        auto p1 = Clock::now();
        Engine::Reset();
        Audio::Reset();
        // The peak covers all memory taken through operator new since the level was noted, so the
        // source object and the output buffer are in it besides the track.
        const double mostMb = double(g_mostBytes.load() - before) / 1048576;
        std::printf(
            "  track %2d (%d BPM, %.1f s [%.1f MB]): cold %.1f ms  warm %.4f ms  pass %.0f ms  held %.1f MB"
            "  heap +%.1f MB\n",
            i, SoundBank::Track(i).BPM, c->length(), double(c->samples()) * 4 / 1048576, Ms(a, b),
            Ms(b, warm), Ms(p0, p1), double(held) / 1048576, mostMb);
    }
}

// A battle started with its music heard while the track is not made yet: the frames before it is
// there against the frames after (wall time of Engine::Frame, headless, nothing drawn).
void FramesWhileATrackIsMade() {
    InitLog("error");
    Engine::Reset();
    Audio::Reset();
    GlobalParam::ResetForTests();
    StoredSettings::Use(MakeMemoryStore());
    Random::InitState(1);
    InstallPlatformServices();
    RegisterCoreOperations();
    RegisterScenes();
    GetState::GameDataInstance();
    for (int t = 0; t < 38; ++t)
        StoredKey(Key::TrainingTyutorealFlg, t).SetInt(1);
    // Synthesis ran earlier in this process and made battle tracks; they are let go here so that
    // the battle has to make its music while the frames are timed.
    SoundBank::Clear();
    Engine::Get().LoadScene("Game");
    // Waits for the standby step for at most 600 frames, ten game seconds, so that the benchmark
    // cannot hang here.
    for (int i = 0; i < 600 && GlobalParam::nowStep != GlobalParam::STEP::GAMESTANDBY; ++i)
        Engine::Get().Frame(1.0 / 60);
    SoundManager* music = SoundManager::Instance();
    if (!music) {
        std::printf("frames while a track is made: no music manager in the battle scene\n");
        return;
    }
    music->musicHeard = true;  // as in a window played on a device
    GlobalParam::RequestStep(GlobalParam::STEP::WAVEREDY);
    double worstMaking = 0, worstAfter = 0, sumMaking = 0, sumAfter = 0;
    int making = 0, after = 0;
    auto t0 = Clock::now();
    double ready = -1;
    // Paced at 60 frames a second as a window is, for at most half a minute.
    for (int frame = 0; frame < 1800 && after < 120; ++frame) {
        // Read before the frame runs, so the frame during which the track becomes ready still
        // counts as one of the making frames.
        bool pending = music->MusicPending() || (music->track->clip && music->track->clip->loading());
        auto a = Clock::now();
        Engine::Get().Frame(1.0 / 60);
        double ms = Ms(a, Clock::now());
        // The sleep follows the measurement, so it is not in the figures, and it is counted from
        // the start of the frame: after a 4 ms frame it lasts about 12.7 ms. It also gives the
        // worker real time to make the track.
        std::this_thread::sleep_until(a + std::chrono::microseconds(16667));
        if (frame == 0) continue;  // the start itself
        if (pending) {
            worstMaking = std::max(worstMaking, ms), sumMaking += ms, ++making;
        } else {
            // Set once, for the first frame that began with nothing pending. It is taken after
            // that frame and its sleep, so it can lie up to about two frames, 33 ms, behind the
            // true moment.
            if (ready < 0) ready = Ms(t0, Clock::now());
            worstAfter = std::max(worstAfter, ms), sumAfter += ms, ++after;
        }
    }
    std::printf("battle frames while track %d is made on the worker (headless, paced at 60 Hz)\n",
                music->currentSong);
    std::printf("  playable after %.0f ms; %d frames ran meanwhile: mean %.2f ms, longest %.2f ms\n", ready,
                making, making ? sumMaking / making : 0.0, worstMaking);
    std::printf("  the %d frames after: mean %.2f ms, longest %.2f ms\n", after,
                after ? sumAfter / after : 0.0, worstAfter);
    std::printf("  music playing: %s\n", music->track->isPlaying() ? "yes" : "no");
    Engine::Reset();
    Audio::Reset();
}

// When no device opens, the nominal length of the buffer is printed instead; CloseDevice is
// reached only after a successful open.
void Latency() {
    bool ok = Audio::OpenDevice();
    AudioDeviceInfo d = Audio::Device();
    std::printf("output device\n");
    if (!ok) {
        std::printf("  none (not even the dummy driver); nominal buffer %d frames = %.1f ms\n",
                    Audio::kBufferFrames, 1000.0 * Audio::kBufferFrames / Audio::kSampleRate);
        return;
    }
    std::printf("  driver %s%s, %d Hz, buffer %d frames\n", d.driver.c_str(), d.silent ? " (silent)" : "",
                d.sampleRate, d.bufferFrames);
    std::printf("  output latency of the buffer: %.1f ms%s\n", d.latency * 1000,
                d.silent ? " (nominal: the dummy driver has no speaker)" : "");
    Audio::CloseDevice();
}

void BeatDrift() {
    Engine::Reset();
    Audio::Reset();
    for (int index : {0, 6, 10}) {
        Audio::Reset();
        const BattleTrack& t = SoundBank::Track(index);
        auto& a = Engine::Get().CreateObject("track").AddComponent<AudioSource>();
        a.clip = SoundBank::BattleMusic(index);
        a.outputAudioMixerGroup = AudioGroup::Music;
        a.loop = true;
        a.Play();
        const int block = Audio::kBufferFrames;
        std::vector<float> out(2 * std::size_t(block));
        double worst = 0, last = 0, unwrapped = 0, passes = 0;
        const std::int64_t total = std::int64_t(180) * Audio::kSampleRate;
        for (std::int64_t done = 0; done < total; done += block) {
            Audio::Render(out.data(), block);
            double now = Audio::PlaybackTime(a);
            // The clock goes back to the start with each loop, so a fall means one more pass. For
            // a 60 s track, 59.99 followed by 0.01 makes passes 1 and unwrapped 60.01. This needs
            // a track longer than one block.
            if (now < last) passes += 1;
            last = now;
            // The length comes from the track's entry and not from the clip, so a clip 1 ms longer
            // than its entry would show as a drift that grows by 1 ms with each pass.
            unwrapped = passes * t.length() + now;
            // The beat the clock says against the beat the tempo says, in milliseconds of music.
            double elapsed = double(done + block) / Audio::kSampleRate;
            worst = std::max(worst, std::fabs(unwrapped - elapsed) * 1000);
        }
        std::printf("beat drift track=%d %d BPM, %d bars, looped over 180 s (%.0f passes)\n", index, t.BPM,
                    t.bars, passes);
        std::printf("  audio clock against the tempo: max %.4f ms\n", worst);
        Engine::Reset();
    }
    Audio::Reset();
}

}  // namespace

int main() {
    Synthesis();
    FramesWhileATrackIsMade();
    MixerCost();
    Latency();
    BeatDrift();
    return 0;
}
