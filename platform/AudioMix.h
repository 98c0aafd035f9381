// platform/AudioMix.h — the mixer's state, shared by the main thread and the device's thread. Every
// access holds `lock`; the device's thread holds it for one block of mixing, nothing longer.
#pragma once
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/Audio.h"

namespace lanehop::audiomix {

struct SourceParams {
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool mute = false;
    AudioGroup group = AudioGroup::SFX;
};

struct Voice {
    std::uint32_t source = 0;
    bool main = false;  // the source's own clip (not a one-shot)
    ClipRef clip;
    SourceParams params;        // the source's, as last seen (kept when the source is gone)
    double pos = 0;             // frames into the clip
    std::int64_t startAt = -1;  // mixer frame to start at; −1: the next block
    bool started = false;
    bool skipAhead = false;  // a schedule already past starts that far into the clip
    float scale = 1;
    float gain = 0;
    bool gainSet = false;
    bool paused = false;
    bool finished = false;
    int release = -1;  // frames left of the fade after Stop; −1 while not stopping
    int loops = 0;
};

struct State {
    std::mutex lock;
    std::vector<Voice> voices;
    std::unordered_map<std::uint32_t, SourceParams> sources;
    std::int64_t rendered = 0;  // frames mixed since the start
    float musicDb = 0;
    float musicPitch = 1;
    float sfxDb = 0;
    bool audible = true;
    float limiterEnv = 0;
    // When the device's thread last mixed, to tell where between two blocks the speaker is.
    std::uint64_t blockCounter = 0;
    int blockFrames = 0;
    int latencyFrames = 0;
};

State& Get();
// Mixes frames of stereo into out (overwriting it); lock held by the caller.
void MixLocked(State& s, float* out, int frames);
// Moves the clock and every voice on by frames without making their sound (no device to hear it).
void AdvanceLocked(State& s, int frames);
// Drops voices that have finished (on the main thread, so clips are never freed on the device's).
void SweepLocked(State& s);
void StopSourceLocked(State& s, std::uint32_t source, bool mainOnly);
// The frame's hand-over (takes the lock): the sources' fields, finished voices dropped, the pieces
// of streamed clips followed, then the clock and the voices moved on by frames (negative: not).
void SyncAndAdvance(int frames);
constexpr int kReleaseFrames = 144;  // 3 ms: a stop never clicks

}  // namespace lanehop::audiomix
