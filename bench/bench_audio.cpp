// bench_audio — the mixer's cost with 32 sources, what making the sounds costs at start-up, the
// device's output latency, and how far a battle track's audio clock drifts from its tempo.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/Audio.h"
#include "platform/AudioMix.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "services/SoundBank.h"

using namespace lanehop;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void MixerCost() {
    Engine::Reset();
    Audio::Reset();
    ClipRef music = SoundBank::BattleMusic(0);
    music->LoadAudioData();
    for (int i = 0; i < 32; ++i) {
        auto& a = Engine::Get().CreateObject("src").AddComponent<AudioSource>();
        a.clip = i == 0 ? music : SoundBank::Effect(i % SoundBank::kEffectCount);
        a.outputAudioMixerGroup = i == 0 ? AudioGroup::Music : AudioGroup::SFX;
        a.loop = true;
        a.pitch = i % 3 == 0 ? 1.0f : 0.8f + 0.03f * float(i);  // most resample
        a.Play();
    }
    const int block = Audio::kBufferFrames;
    const int seconds = 20;
    std::vector<float> out(2 * std::size_t(block));
    double worstBlock = 0;
    auto t0 = Clock::now();
    for (int done = 0; done < seconds * Audio::kSampleRate; done += block) {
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
    std::printf("  CPU per second of audio: %.2f %% (%.2f ms)\n", ms / seconds / 10, ms / seconds);
    std::printf("  lock held per block: mean %.3f ms  max %.3f ms (block lasts %.2f ms)\n",
                ms / (seconds * Audio::kSampleRate / block), worstBlock, 1000.0 * block / Audio::kSampleRate);
    Engine::Reset();
    Audio::Reset();
}

void Synthesis() {
    SoundBank::Clear();
    auto t0 = Clock::now();
    for (int i = 0; i < SoundBank::kEffectCount; ++i)
        SoundBank::Effect(i);
    auto t1 = Clock::now();
    double effects = 0;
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
    for (int i : {0, 10}) {
        auto a = Clock::now();
        ClipRef c = SoundBank::BattleMusic(i);
        c->LoadAudioData();
        std::printf("  battle track %d (%d BPM, %.1f s): %.1f ms\n", i, SoundBank::Track(i).BPM, c->length(),
                    Ms(a, Clock::now()));
    }
}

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
            if (now < last) passes += 1;
            last = now;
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
    MixerCost();
    Latency();
    BeatDrift();
    return 0;
}
