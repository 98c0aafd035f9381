// The SDL side of the audio: the device, its callback, losing it, and the frame's service that
// hands the sources' fields over (and, with no device, keeps the mixer's clock running).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/Audio.h"
#include "platform/AudioMix.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace lanehop {

namespace {

// lost is atomic because SDL can call the event watch on a thread other than the one running the
// frame's service. The watch only raises the flag; the service does the closing.
struct DeviceState {
    SDL_AudioDeviceID id = 0;
    AudioDeviceInfo info;
    std::atomic<bool> lost{false};
    bool watching = false;
};

DeviceState& Dev() {
    static DeviceState d;
    return d;
}

// len counts bytes of interleaved float stereo, 8 to a frame, so 4096 bytes are 512 frames. The
// time and size of the block are noted under the same lock as the mixing, so PlaybackTime sees
// voice positions and a block time that belong together.
void SDLCALL Callback(void*, Uint8* stream, int len) {
    auto& s = audiomix::Get();
    int frames = len / int(2 * sizeof(float));
    std::lock_guard g(s.lock);
    audiomix::MixLocked(s, reinterpret_cast<float*>(stream), frames);
    s.blockCounter = SDL_GetPerformanceCounter();
    s.blockFrames = frames;
}

// For a removed output device, which holds the id of the opened device, so the removal of some
// other output is ignored. SDL ignores what an event watch returns.
int SDLCALL Watch(void*, SDL_Event* e) {
    DeviceState& d = Dev();
    if (e->type == SDL_AUDIODEVICEREMOVED && !e->adevice.iscapture && d.id != 0 && e->adevice.which == d.id)
        d.lost.store(true);
    return 0;
}

// Each failure path gives back the audio subsystem if it was taken, so a second try with another
// driver starts afresh. On success the device is still paused: no callback runs until OpenDevice
// unpauses it.
bool TryOpen(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = Audio::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = Audio::kBufferFrames;
    want.callback = Callback;
    SDL_AudioSpec have{};
    // Only the buffer size may differ from what was asked. SDL converts rate, format and channels
    // itself, so the callback can count on float stereo at kSampleRate.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    DeviceState& d = Dev();
    d.id = id;
    d.lost.store(false);
    const char* driver = SDL_GetCurrentAudioDriver();
    d.info.open = true;
    d.info.driver = driver ? driver : "";
    d.info.sampleRate = have.freq;
    d.info.bufferFrames = have.samples;
    d.info.latency = double(have.samples) / Audio::kSampleRate;
    d.info.silent = d.info.driver == "dummy" || d.info.driver == "disk";
    return true;
}

void CloseNow() {
    DeviceState& d = Dev();
    if (d.id == 0) return;
    // Closing waits for a running callback, and the callback takes the mixer's lock. The lock must
    // therefore be taken after this call; holding it here could deadlock.
    SDL_CloseAudioDevice(d.id);
    d.id = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    d.info = AudioDeviceInfo{};
    auto& s = audiomix::Get();
    std::lock_guard g(s.lock);
    s.latencyFrames = 0;
    s.blockFrames = 0;
}

// Once per frame, after LateUpdate: the fields set during the frame reach the mixer together.
class AudioService final : public EngineService {
public:
    void AfterLateUpdate(float, float unscaledDt) override {
        DeviceState& d = Dev();
        // Closing clears d.id, so the same frame falls through to the branch without a device and
        // the clock goes on from there.
        if (d.id != 0 && (d.lost.load() || SDL_GetAudioDeviceStatus(d.id) == SDL_AUDIO_STOPPED)) {
            LogWarn("the audio device went away: the game plays on silently");
            CloseNow();
            d.info.silent = true;
        }
        if (d.id != 0) {
            Audio::Sync();
            return;
        }
        // No device: time runs on for the clock and the sources as if a device were playing.
        int n = -1;
        // A zero or non-finite step leaves n at −1: the fields are still handed over but the clock
        // stands still. A NaN added to owed_ would stay there for good.
        if (unscaledDt > 0 && std::isfinite(unscaledDt)) {
            // The fraction of a frame is carried over. At 144 updates a second each one owes about
            // 333.33 frames: 333 are advanced and the rest is kept, so the clock does not drift
            // behind real time.
            owed_ += double(unscaledDt) * Audio::kSampleRate;
            n = int(owed_);
            owed_ -= n;
        }
        audiomix::SyncAndAdvance(n);
    }

private:
    double owed_ = 0;
};

AudioService& Service() {
    static AudioService s;
    return s;
}

}  // namespace

bool Audio::OpenDevice() {
    DeviceState& d = Dev();
    if (d.id != 0) return true;
    // The watch is added once and outlives the device. The events subsystem is held separately, so
    // giving up audio in CloseNow does not end it.
    if (!d.watching && SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) {
        SDL_AddEventWatch(Watch, nullptr);
        d.watching = true;
    }
    std::string error;
    bool ok = TryOpen(error);
    if (!ok) {
        LogWarn("no audio device ({}): trying SDL's dummy driver, the game runs silent", error);
        // The override priority beats a driver named in the environment. The hint is reset after
        // the try, so a later OpenDevice looks for a real device again.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        ok = TryOpen(error);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!ok) {
            LogWarn("no audio at all ({}): the game runs silent", error);
            return false;
        }
    } else if (d.info.silent) {
        LogWarn("audio driver \"{}\" plays nothing: the game runs silent", d.info.driver);
    }
    {
        // Set before the device is unpaused, so the first block already counts with the right
        // latency.
        auto& s = audiomix::Get();
        std::lock_guard g(s.lock);
        s.latencyFrames = d.info.bufferFrames;
    }
    LogDebug("audio: {} at {} Hz, {} frames a buffer ({:.1f} ms)", d.info.driver, d.info.sampleRate,
             d.info.bufferFrames, d.info.latency * 1000);
    SDL_PauseAudioDevice(d.id, 0);
    return true;
}

void Audio::CloseDevice() {
    CloseNow();
}

AudioDeviceInfo Audio::Device() {
    return Dev().info;
}

void Audio::Install() {
    Engine::Get().AddService(&Service());
}

double Audio::PlaybackTime(const AudioSource& source, bool whilePaused) {
    auto& s = audiomix::Get();
    std::lock_guard g(s.lock);
    const audiomix::Voice* v = nullptr;
    // A stopped voice loses main, so one that is fading out is not mistaken for the source's
    // current clip. If several match, the last added counts.
    for (const auto& x : s.voices)
        if (x.source == source.mixerId() && x.main && !x.finished && x.release < 0) v = &x;
    if (!v || !v->clip || (v->paused && !whilePaused)) return -1;
    const AudioClip& c = *v->clip;
    // Not started yet: where it will start; paused: where it holds (the speaker has played it out).
    if (!v->started || v->paused) return v->pos / c.frequency();
    // Clip frames per mixer frame. This must stay the same formula as in MixVoice, or the place
    // reported drifts from the one heard.
    double step = double(std::clamp(v->params.pitch, 0.0f, 4.0f)) * c.frequency() / kSampleRate *
                  (v->params.group == AudioGroup::Music ? s.musicPitch : 1);
    // The speaker is one buffer behind the mixer, less what it has played of the last block since.
    double behind = s.latencyFrames;
    if (s.blockFrames > 0) {
        double since =
            double(SDL_GetPerformanceCounter() - s.blockCounter) / double(SDL_GetPerformanceFrequency());
        behind -= std::min(since * kSampleRate, double(s.blockFrames));
    }
    // behind is in mixer frames and step turns it into clip frames. With a 512-frame buffer mixed
    // 4 ms ago, 192 frames have been played, so the speaker is 320 frames behind v->pos.
    double pos = v->pos - std::max(behind, 0.0) * step;
    // Just after a loop the speaker is still in the end of the previous pass: at frame 100 and 320
    // behind, the place is 220 frames before the clip's end. Before the first loop there is
    // nothing earlier, so it is the start.
    if (pos < 0) pos = v->loops > 0 && v->params.loop ? pos + c.samples() : 0;
    return pos / c.frequency();
}

}  // namespace lanehop
