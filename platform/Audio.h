// platform/Audio.h — sound: clips made in memory, sources and the listener as components, one mixer
// of our own (float, a "Music" and an "SFX" group, a soft limiter) and the SDL device it feeds.
//
// The game's code stays on the main thread: it sets fields on sources and calls Play/Stop; the
// frame's audio service hands the fields to the mixer, which renders on the device's thread under a
// lock held only for one block. Without a device (headless, or none found) the service renders and
// throws away as much sound as real time passed, so clocks, isPlaying and schedules behave the same.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"

namespace lanehop {

// Samples interleaved when stereo: float, or 16-bit for long clips such as music, where it halves
// what a clip holds (the mixer turns them back to float as it plays). A deferred clip makes its
// samples the first time it is played (LoadAudioData), so a game can hold every clip it might play
// and pay only for those it does. A long clip can be made on the audio worker thread instead
// (LoadInBackground), so no frame waits.
//
// A streamed clip (16-bit) is made a piece at a time as it plays and holds only its first pieces
// (where a play starts) and, for each voice playing it, the piece it is in and the next: the worker
// makes a piece before it is reached. A piece not there yet is heard as silence, the clip's place
// moving on all the same; ReadyAt tells whether the piece at a place is there.
class AudioClip : public std::enable_shared_from_this<AudioClip> {
public:
    using Generator = std::function<void(std::vector<float>& samples)>;  // fills frames × channels
    using Generator16 = std::function<void(std::vector<std::int16_t>& samples)>;
    // Fills frames [first, first + count) × channels.
    using PieceGenerator =
        std::function<void(std::int64_t first, std::int64_t count, std::vector<std::int16_t>& samples)>;
    enum class Format : std::uint8_t { Float, Int16 };

    static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency,
                                             std::vector<float> samples);
    static std::shared_ptr<AudioClip> CreateDeferred(std::string name, int channels, int frequency,
                                                     int frames, Generator generator);
    static std::shared_ptr<AudioClip> CreateDeferred16(std::string name, int channels, int frequency,
                                                       int frames, Generator16 generator);
    // The generator must give the same samples for a piece each time it is asked.
    static std::shared_ptr<AudioClip> CreateStreamed16(std::string name, int channels, int frequency,
                                                       int frames, int pieceFrames, PieceGenerator generator);
    ~AudioClip();

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    int samples() const { return frames_; }  // frames, whatever the channel count
    double length() const { return double(frames_) / frequency_; }

    // True when the samples are there (a generator that filled too few is padded; of a streamed
    // clip, its first pieces). Made on the calling thread, or, while the worker is making them, once
    // it is done.
    bool LoadAudioData();
    // Has the worker thread make the samples, one clip after another in the order asked; returns at
    // once. A clip nobody holds any more when its turn comes is not made.
    void LoadInBackground();
    bool loaded() const { return loaded_.load(std::memory_order_acquire); }
    // Asked for in the background and not made yet.
    bool loading() const { return queued_.load(std::memory_order_acquire) && !loaded(); }
    Format format() const { return format_; }
    // Only once loaded() is true: the float samples (empty for a 16-bit clip) or the 16-bit ones.
    const std::vector<float>& data() const { return data_; }
    const std::vector<std::int16_t>& data16() const { return data16_; }
    // One sample as float, whatever the clip holds; 0 outside it, before it is loaded, or in a
    // piece not held.
    float Sample(int frame, int channel) const;
    // What the samples held take.
    std::size_t bytes() const;

    bool streamed() const { return pieceFrames_ > 0; }
    int pieceFrames() const { return pieceFrames_; }
    // Whether the sound at that place is there to be heard (loaded, and for a streamed clip, its
    // piece held).
    bool ReadyAt(double seconds) const;
    // Has the worker make what ReadyAt needs there (and for a streamed clip, the piece after).
    void PrepareAt(double seconds);
    // A streamed clip's frames [first, first + count) made anew on the calling thread and kept
    // nowhere (tests, tools); empty for any other clip.
    std::vector<std::int16_t> MakeFrames16(std::int64_t first, std::int64_t count) const;
    // Only with the mixer's lock held: piece k of a streamed clip, or null when it is not held.
    const std::int16_t* PieceLocked(std::int64_t k) const;

    // A float sample as 16 bits (clamped to ±1, rounded) and back.
    static std::int16_t ToPcm16(float x);
    static constexpr float kPcm16Scale = 1.0f / 32767.0f;

    // The part a piece of music plays once before this clip loops (none for most clips).
    std::shared_ptr<AudioClip> intro;

private:
    std::string name_;
    int channels_ = 1;
    int frequency_ = 48000;
    int frames_ = 0;
    Format format_ = Format::Float;
    Generator generator_;
    Generator16 generator16_;
    std::vector<float> data_;
    std::vector<std::int16_t> data16_;
    // A streamed clip's pieces and whether each is asked of the worker: under the mixer's lock.
    friend struct AudioPieces;
    int pieceFrames_ = 0;
    PieceGenerator pieceGenerator_;  // kept: a piece is made again each time it comes round
    std::vector<std::shared_ptr<const std::vector<std::int16_t>>> pieces_;
    std::vector<std::uint8_t> pieceAsked_;
    void MakePiece(int k);
    std::size_t HeldBytesUnlocked() const;
    std::mutex making_;  // held while the samples are made, by whichever thread makes them
    std::atomic<bool> loaded_{false};
    std::atomic<bool> queued_{false};
};

using ClipRef = std::shared_ptr<AudioClip>;

enum class AudioGroup : std::uint8_t { Music, SFX };

class AudioSource final : public Component {
    LANEHOP_COMPONENT(AudioSource)
public:
    AudioSource();
    ~AudioSource() override;

    ClipRef clip;
    float volume = 1;  // 0 … 1
    float pitch = 1;   // playback speed (the clip is resampled)
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;
    AudioGroup outputAudioMixerGroup = AudioGroup::SFX;

    // Restarts the clip from its start at the next block the device renders.
    void Play();
    // Starts at dspTime (Audio::dspTime's clock), to the sample; a time already past starts at once,
    // that far into the clip, so two schedules made together stay joined.
    void PlayScheduled(double dspTime);
    // Plays a clip over whatever this source plays; follows the source's volume, mute and pitch.
    void PlayOneShot(const ClipRef& c, float volumeScale = 1);
    void Stop();  // this source's clip and its one-shots, with a few milliseconds' fade
    void Pause();
    void UnPause();
    // True from Play (or PlayScheduled) until Stop, Pause or the end of a clip that does not loop.
    bool isPlaying() const;
    double time() const;  // seconds into the clip
    void SetTime(double seconds);

    void OnEnable() override;
    void OnDisable() override;
    void Describe(Json& out) const override;
    static void Register(Operations& ops);

    std::uint32_t mixerId() const { return id_; }

private:
    std::uint32_t id_;
};

// Sound is heard while an enabled listener exists (or none was ever put in the scene).
class AudioListener final : public Component {
    LANEHOP_COMPONENT(AudioListener)
public:
    AudioListener();
    ~AudioListener() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool counted_ = false;
};

// The mixer's exposed parameters, by name: "Music Volume" (dB, −80 … 20; −80 is silence), "Music
// Pitch" (0.1 … 4, the speed of everything in the Music group), "SFX Volume" (dB).
class AudioMixer {
public:
    // False (with a message) for an unknown name; a value out of range is clamped, a NaN ignored.
    bool SetFloat(std::string_view name, float value);
    bool GetFloat(std::string_view name, float& value) const;
};

struct AudioDeviceInfo {
    bool open = false;
    std::string driver;  // "" when no device is open
    int sampleRate = 48000;
    int bufferFrames = 0;  // of the device's buffer
    double latency = 0;    // seconds of one buffer: what lies between the mixer and the speaker
    bool silent = true;    // no device, the dummy driver, or a device that went away
};

class Audio {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kBufferFrames = 512;  // 10.7 ms

    // Opens the default device, else SDL's "dummy" driver (silent, with one message); false only when
    // even that fails, and then the game runs on with no device, silently.
    static bool OpenDevice();
    static void CloseDevice();
    static AudioDeviceInfo Device();

    // Adds the frame's audio service (idempotent; call again after Engine::Reset()).
    static void Install();
    // Stops every voice and sets the clock and the mixer back to their start (tests, a new run).
    static void Reset();

    static AudioMixer& Mixer();

    // Seconds of sound rendered so far: the clock PlayScheduled counts on.
    static double dspTime();
    // Where in its clip the sound of source is that the player hears now (the device's latency taken
    // off), in seconds; −1 while the source plays nothing. whilePaused: a paused clip gives the place
    // it holds instead of −1 (a clock that must not lose its place to a pause).
    static double PlaybackTime(const AudioSource& source, bool whilePaused = false);

    // True while a person plays in real time (the window's own loop). Only then may the game follow
    // the device's clock or make music nobody else would hear; headless and scripted runs leave it
    // false and stay a pure function of their input.
    static void SetRealTime(bool on);
    static bool RealTime();

    // Renders frames of stereo into out (2 × frames floats) without a device: the sources' fields
    // are taken up first. Tests and benchmarks; with a device open it renders nothing and returns 0.
    static int Render(float* out, int frames);
    // Hands the sources' fields to the mixer (the service does it once per frame).
    static void Sync();
    // Voices sounding or waiting for their time (tests, dumps).
    static int VoiceCount();
    // Bytes of samples held by every clip made and not yet freed (benchmarks).
    static std::size_t ClipBytes();
};

}  // namespace lanehop
