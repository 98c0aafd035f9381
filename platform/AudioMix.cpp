#include "platform/AudioMix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lanehop::audiomix {

namespace {

float DbToGain(float db) {
    if (db <= -80.0f) return 0;
    return std::pow(10.0f, db / 20.0f);
}

// Where the limiter starts to lean on the signal, and how fast it lets go (about 120 ms).
constexpr float kKnee = 0.8f;
constexpr float kCeiling = 0.98f;
const float kLimiterRelease = std::exp(-1.0f / (0.12f * Audio::kSampleRate));

// Above the knee the level is bent smoothly towards 1 and never reaches it.
float LimitedLevel(float env) {
    if (env <= kKnee) return env;
    return kKnee + (kCeiling - kKnee) * std::tanh((env - kKnee) / (kCeiling - kKnee));
}

void Limit(State& s, float* out, int frames) {
    float env = s.limiterEnv;
    for (int i = 0; i < frames; ++i) {
        float& l = out[2 * i];
        float& r = out[2 * i + 1];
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

// Adds count frames of the clip's samples d (×unit makes them float) into o from pos on, stepping
// by step and ramping the gain from g0 by dg a frame; returns where it got to. For float samples
// unit is 1, and the sums are what they always were.
template <typename T>
double Resample(const T* d, int ch, std::int64_t n, bool loop, float unit, double pos, double step, float g0,
                float dg, float* o, int count, Voice& v) {
    auto at = [&](std::int64_t i) { return float(d[i]) * unit; };
    for (int i = 0; i < count; ++i) {
        auto idx = std::int64_t(pos);
        if (idx >= n) {
            if (!loop) {
                v.finished = true;
                break;
            }
            pos -= double(n) * std::floor(pos / double(n));
            idx = std::int64_t(pos);
            ++v.loops;
        }
        const float frac = float(pos - double(idx));
        std::int64_t next = idx + 1 < n ? idx + 1 : (loop ? 0 : idx);
        const float g = g0 + dg * float(i + 1);
        if (ch == 1) {
            float a = at(idx);
            float x = frac == 0 ? a : a + (at(next) - a) * frac;
            o[2 * i] += g * x;
            o[2 * i + 1] += g * x;
        } else {
            float al = at(2 * idx), ar = at(2 * idx + 1);
            float xl = frac == 0 ? al : al + (at(2 * next) - al) * frac;
            float xr = frac == 0 ? ar : ar + (at(2 * next + 1) - ar) * frac;
            o[2 * i] += g * xl;
            o[2 * i + 1] += g * xr;
        }
        pos += step;
    }
    return pos;
}

void MixVoice(State& s, Voice& v, float* out, int frames, float groupGain[2]) {
    const AudioClip* clip = v.clip.get();
    if (!clip || !clip->loaded() || clip->samples() <= 0) {
        v.finished = true;
        return;
    }
    const SourceParams& p = v.params;
    const bool music = p.group == AudioGroup::Music;
    const double step = double(std::clamp(p.pitch, 0.0f, 4.0f)) * clip->frequency() / Audio::kSampleRate *
                        (music ? s.musicPitch : 1);
    const bool loop = v.main && p.loop;
    const std::int64_t n = clip->samples();

    int begin = 0;
    if (!v.started) {
        if (v.startAt >= 0) {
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
    if (!v.gainSet) {
        v.gain = target;
        v.gainSet = true;
    }
    int count = frames - begin;
    if (v.release >= 0) {
        count = std::min(count, v.release);
        target = v.release > 0 ? v.gain * float(v.release - count) / float(v.release) : 0;
    }
    if (!out) {
        // Time passes without a sound made: the same positions, ends and loops, none of the work.
        double pos = v.pos + double(count) * step;
        if (pos >= double(n)) {
            if (loop) {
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
    if (clip->format() == AudioClip::Format::Int16) {
        pos = Resample(clip->data16().data(), clip->channels(), n, loop, AudioClip::kPcm16Scale, pos, step,
                       g0, dg, o, count, v);
    } else {
        pos = Resample(clip->data().data(), clip->channels(), n, loop, 1.0f, pos, step, g0, dg, o, count, v);
    }
    v.pos = pos;
    v.gain = target;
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
