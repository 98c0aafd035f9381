/*
 * Turns the voices in the shared State into blocks of stereo sound: each voice's clip is
 * resampled, scaled by its source's and group's gain and added to the block, and the sum goes
 * through one limiter. MixLocked does this for real output, while AdvanceLocked takes the same
 * path without a buffer, so that positions, loops and ends move on alike. Both refresh a voice's
 * parameters from its source just before using it, and move the rendered clock only after the last
 * voice, so all voices measure their start times against the same block. Voices that end are just
 * flagged here; SweepLocked removes them later.
 */
#include "platform/AudioMix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lanehop::audiomix {

namespace {

// Amplitude, not power: 20 dB is a factor of 10 and −6 dB about one half. The formula would still
// give 0.0001 at −80, hence the cut to true silence.
float DbToGain(float db) {
    if (db <= -80.0f) return 0;
    return std::pow(10.0f, db / 20.0f);
}

// Where the limiter starts to lean on the signal, and how fast it lets go (about 120 ms).
constexpr float kKnee = 0.8f;
constexpr float kCeiling = 0.98f;
// The factor for one frame: after 5760 frames without a new peak the envelope has fallen to 1/e,
// about 37 %.
const float kLimiterRelease = std::exp(-1.0f / (0.12f * Audio::kSampleRate));

// Above the knee the level is bent smoothly towards 1 and never reaches it.
float LimitedLevel(float env) {
    if (env <= kKnee) return env;
    // The curve leaves the knee with slope 1, so the gain has no kink there. A level of 1.0 comes
    // out at about 0.945.
    return kKnee + (kCeiling - kKnee) * std::tanh((env - kKnee) / (kCeiling - kKnee));
}

// The envelope jumps to a new peak at once and falls slowly, and it is carried from block to
// block. Both channels get the same gain, so the stereo balance holds.
void Limit(State& s, float* out, int frames) {
    float env = s.limiterEnv;
    for (int i = 0; i < frames; ++i) {
        float& l = out[2 * i];
        float& r = out[2 * i + 1];
        // An infinite sample would keep env infinite in every later block, and the gain at 0 with
        // it.
        if (!std::isfinite(l)) l = 0;
        if (!std::isfinite(r)) r = 0;
        float peak = std::max(std::fabs(l), std::fabs(r));
        env = peak > env ? peak : env * kLimiterRelease;
        if (env > kKnee) {
            float g = LimitedLevel(env) / env;
            l = std::clamp(l * g, -kCeiling, kCeiling);
            r = std::clamp(r * g, -kCeiling, kCeiling);
        }
    }
    s.limiterEnv = env;
}

// A clip's samples as float, frame by frame: float ones as they are, 16-bit ones scaled, a streamed
// clip's from the piece holding the frame (silence where that piece is not held).
struct FloatSamples {
    const float* d;
    int ch;
    float operator()(std::int64_t frame, int c) const { return d[frame * ch + c]; }
};
struct Pcm16Samples {
    const std::int16_t* d;
    int ch;
    float operator()(std::int64_t frame, int c) const {
        return float(d[frame * ch + c]) * AudioClip::kPcm16Scale;
    }
};
struct PieceSamples {
    const AudioClip* clip;
    int ch;
    std::int64_t pieceFrames;
    float operator()(std::int64_t frame, int c) const {
        // Looked up for each sample, as a block or even one interpolated pair can straddle two
        // pieces. With pieces of 1000 frames, frame 2500 is frame 500 of piece 2.
        const std::int16_t* p = clip->PieceLocked(frame / pieceFrames);
        return p ? float(p[(frame % pieceFrames) * ch + c]) * AudioClip::kPcm16Scale : 0.0f;
    }
};

// Adds count frames of the clip's samples into o from pos on, stepping by step and ramping the gain
// from g0 by dg a frame; returns where it got to.
template <typename Samples>
double Resample(const Samples& at, int ch, std::int64_t n, bool loop, double pos, double step, float g0,
                float dg, float* o, int count, Voice& v) {
    for (int i = 0; i < count; ++i) {
        auto idx = std::int64_t(pos);
        if (idx >= n) {
            if (!loop) {
                v.finished = true;
                break;
            }
            // Whole lengths are taken off and the fraction stays, so the loop keeps time: in a
            // clip of 1000 frames, 1000.4 becomes 0.4.
            pos -= double(n) * std::floor(pos / double(n));
            idx = std::int64_t(pos);
            ++v.loops;
        }
        const float frac = float(pos - double(idx));
        // The last frame blends into the first when looping, so the seam does not click; otherwise
        // it is held.
        std::int64_t next = idx + 1 < n ? idx + 1 : (loop ? 0 : idx);
        // Counting from i + 1 makes the last frame of a full run land on the target gain, where
        // the next block's ramp begins.
        const float g = g0 + dg * float(i + 1);
        if (ch == 1) {
            float a = at(idx, 0);
            float x = frac == 0 ? a : a + (at(next, 0) - a) * frac;
            o[2 * i] += g * x;
            o[2 * i + 1] += g * x;
        } else {
            float al = at(idx, 0), ar = at(idx, 1);
            float xl = frac == 0 ? al : al + (at(next, 0) - al) * frac;
            float xr = frac == 0 ? ar : ar + (at(next, 1) - ar) * frac;
            o[2 * i] += g * xl;
            o[2 * i + 1] += g * xr;
        }
        pos += step;
    }
    return pos;
}

void MixVoice(State& s, Voice& v, float* out, int frames, float groupGain[2]) {
    const AudioClip* clip = v.clip.get();
    // A clip that is not loaded ends its voice instead of waiting, so it must be loaded before the
    // voice is first mixed.
    if (!clip || !clip->loaded() || clip->samples() <= 0) {
        v.finished = true;
        return;
    }
    const SourceParams& p = v.params;
    const bool music = p.group == AudioGroup::Music;
    // Clip frames per output frame: a 44100 Hz clip at pitch 1 moves 0.91875 a frame. At pitch 0
    // the voice holds its place and does not end.
    const double step = double(std::clamp(p.pitch, 0.0f, 4.0f)) * clip->frequency() / Audio::kSampleRate *
                        (music ? s.musicPitch : 1);
    // Stopping clears main, so a looping clip that is fading out no longer wraps.
    const bool loop = v.main && p.loop;
    const std::int64_t n = clip->samples();

    int begin = 0;
    if (!v.started) {
        if (v.startAt >= 0) {
            // With 48000 frames rendered and a block of 512, a start at 48100 begins 100 frames
            // into the block. A start at 47000 with skipAhead begins 1000 × step frames into the
            // clip.
            if (v.startAt >= s.rendered + frames) return;  // not yet
            if (v.startAt > s.rendered) {
                begin = int(v.startAt - s.rendered);
            } else if (v.skipAhead && v.startAt < s.rendered) {
                v.pos += double(s.rendered - v.startAt) * step;
            }
        }
        v.started = true;
    }
    if (v.pos >= double(n)) {
        if (!loop) {
            v.finished = true;
            return;
        }
        v.pos = std::fmod(v.pos, double(n));
    }

    float target = p.mute ? 0 : std::clamp(p.volume, 0.0f, 1.0f) * v.scale * groupGain[music ? 0 : 1];
    // The first block starts at full target gain: ramping up from 0 would soften the clip's
    // attack. Later changes, mute included, are spread over a block.
    if (!v.gainSet) {
        v.gain = target;
        v.gainSet = true;
    }
    int count = frames - begin;
    // The fade replaces the volume target and stays a straight line across blocks. With 144 frames
    // left and a block of 100, the gain ends at 44/144 of its value; the next block takes the last
    // 44 frames to 0.
    if (v.release >= 0) {
        count = std::min(count, v.release);
        target = v.release > 0 ? v.gain * float(v.release - count) / float(v.release) : 0;
    }
    if (!out) {
        // Time passes without a sound made: the same positions, ends and loops, none of the work.
        double pos = v.pos + double(count) * step;
        if (pos >= double(n)) {
            if (loop) {
                // One step may cover several passes: position 2500 in a clip of 1000 frames adds 2
                // loops and leaves 500.
                v.loops += int(pos / double(n));
                pos = std::fmod(pos, double(n));
            } else {
                v.finished = true;
            }
        }
        v.pos = pos;
        v.gain = target;
        if (v.release >= 0 && (v.release -= count) <= 0) v.finished = true;
        return;
    }
    const float g0 = v.gain;
    const float dg = count > 0 ? (target - g0) / float(count) : 0;
    double pos = v.pos;
    float* o = out + 2 * begin;
    const int ch = clip->channels();
    // Asked before the format, since a streamed clip is 16-bit too but keeps its samples in
    // pieces.
    if (clip->streamed()) {
        pos = Resample(PieceSamples{clip, ch, clip->pieceFrames()}, ch, n, loop, pos, step, g0, dg, o, count,
                       v);
    } else if (clip->format() == AudioClip::Format::Int16) {
        pos = Resample(Pcm16Samples{clip->data16().data(), ch}, ch, n, loop, pos, step, g0, dg, o, count, v);
    } else {
        pos = Resample(FloatSamples{clip->data().data(), ch}, ch, n, loop, pos, step, g0, dg, o, count, v);
    }
    v.pos = pos;
    v.gain = target;
    // Resample notices the end only when it tries to read beyond it. A clip that ends exactly with
    // the block is caught here, not one block later.
    if (!loop && pos >= double(n)) v.finished = true;
    if (v.release >= 0) {
        v.release -= count;
        if (v.release <= 0) v.finished = true;
    }
}

}  // namespace

State& Get() {
    static State s;
    return s;
}

void AdvanceLocked(State& s, int frames) {
    float groupGain[2] = {DbToGain(s.musicDb), DbToGain(s.sfxDb)};
    for (Voice& v : s.voices) {
        if (v.finished || v.paused) continue;
        auto it = s.sources.find(v.source);
        if (it != s.sources.end()) v.params = it->second;
        MixVoice(s, v, nullptr, frames, groupGain);
    }
    s.rendered += frames;
}

void MixLocked(State& s, float* out, int frames) {
    std::memset(out, 0, sizeof(float) * 2 * std::size_t(frames));
    float groupGain[2] = {DbToGain(s.musicDb), DbToGain(s.sfxDb)};
    // Without a listener the voices still move on, and their gains ramp to 0 over the block.
    if (!s.audible) groupGain[0] = groupGain[1] = 0;
    for (Voice& v : s.voices) {
        if (v.finished || v.paused) continue;
        auto it = s.sources.find(v.source);
        if (it != s.sources.end()) v.params = it->second;
        MixVoice(s, v, out, frames, groupGain);
    }
    Limit(s, out, frames);
    s.rendered += frames;
}

void SweepLocked(State& s) {
    std::erase_if(s.voices, [](const Voice& v) { return v.finished; });
}

// Clearing main frees the source for a new clip while the old one fades. Pause is lifted because
// the mixing loops skip paused voices, so the fade would never run. A voice already fading keeps
// its count, so a second stop does not lengthen it.
void StopSourceLocked(State& s, std::uint32_t source, bool mainOnly) {
    for (Voice& v : s.voices) {
        if (v.source != source || v.finished || (mainOnly && !v.main)) continue;
        v.main = false;
        v.paused = false;
        if (!v.started) {
            v.finished = true;  // never heard: nothing to fade
        } else if (v.release < 0) {
            v.release = kReleaseFrames;
        }
    }
}

}  // namespace lanehop::audiomix
