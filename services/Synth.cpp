#include "services/Synth.h"

#include <algorithm>
#include <cmath>

namespace lanehop::synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A sine by table: the synthesizer's inner loop runs it tens of millions of times. Never destroyed:
// music may still be in the making on the audio worker thread while the program exits.
float Sin01(double turns) {
    static const std::vector<float>& table = *new std::vector<float>([] {
        std::vector<float> t(4097);
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = float(std::sin(kTwoPi * double(i) / 4096.0));
        return t;
    }());
    double x = (turns - std::floor(turns)) * 4096.0;
    auto i = std::size_t(x);
    float f = float(x - double(i));
    return table[i] + (table[i + 1] - table[i]) * f;
}

// Band-limited steps for the saw and the square, so high notes do not whistle.
float Blep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

float Osc(Wave w, float phase, float dt, Rng& rng) {
    switch (w) {
        case Wave::Sine:
            return Sin01(phase);
        case Wave::Triangle:
            return 4 * std::fabs(phase - 0.5f) - 1;
        case Wave::Saw:
            return 2 * phase - 1 - Blep(phase, dt);
        case Wave::Square: {
            float v = phase < 0.5f ? 1.0f : -1.0f;
            float p2 = phase + 0.5f;
            if (p2 >= 1) p2 -= 1;
            return v + Blep(phase, dt) - Blep(p2, dt);
        }
        case Wave::Pulse: {
            float v = phase < 0.25f ? 1.0f : -1.0f;
            float p2 = phase + 0.75f;
            if (p2 >= 1) p2 -= 1;
            return v + Blep(phase, dt) - Blep(p2, dt);
        }
        case Wave::Noise:
            return rng.Signed();
    }
    return 0;
}

float OnePole(float cutoff) {
    return float(1 - std::exp(-kTwoPi * double(cutoff) / kRate));
}

// One channel of a tone, written at frame offset `first` of the buffer's channel ch.
void Render(Buffer& b, const Tone& t, Rng& rng, int ch, float cents, float chGain) {
    const auto n = std::int64_t(std::ceil(double(t.dur) * kRate));
    if (n <= 0 || chGain == 0) return;
    const auto first = std::int64_t(std::llround(double(t.start) * kRate));
    const std::int64_t total = b.frames();
    const float detuneMul = std::pow(2.0f, cents / 1200.0f);
    float f = t.f0 * detuneMul;
    const float fEnd = (t.f1 > 0 ? t.f1 : t.f0) * detuneMul;
    const float fMul = float(std::pow(double(fEnd) / double(f), 1.0 / double(n)));
    const float attackN = std::max(1.0f, t.attack * kRate);
    const float decayMul = t.decay > 0 ? float(std::exp(-1.0 / (double(t.decay) * kRate))) : 1.0f;
    const float releaseN = std::max(1.0f, t.release * kRate);
    float lp = t.lp0 > 0 ? OnePole(t.lp0) : 0;
    const float lpEnd = t.lp0 > 0 ? OnePole(t.lp1 > 0 ? t.lp1 : t.lp0) : 0;
    const float lpMul = t.lp0 > 0 ? float(std::pow(double(lpEnd) / double(lp), 1.0 / double(n))) : 1;
    const float hpA = t.hp > 0 ? OnePole(t.hp) : 0;
    const double vibStep = double(t.vibRate) / kRate;
    const double tremStep = double(t.tremRate) / kRate;
    const float vibDepth = t.vibrato > 0 ? std::pow(2.0f, t.vibrato / 12.0f) - 1 : 0;
    float phase = 0, level = 1, lpState = 0, hpState = 0;
    double vib = 0, trem = 0;
    float* d = b.data.data();
    for (std::int64_t i = 0; i < n; ++i) {
        std::int64_t at = first + i;
        if (at >= total || at < 0) {
            if (!b.wrap || total == 0) {
                if (at >= total) break;
                continue;
            }
            at %= total;
            if (at < 0) at += total;
        }
        float env = level * (float(i) < attackN ? float(i) / attackN : 1.0f);
        float left = float(n - i);
        if (left < releaseN) env *= left / releaseN;
        if (float(i) >= attackN) level *= decayMul;
        float freq = f;
        if (vibDepth > 0) {
            freq *= 1 + vibDepth * Sin01(vib);
            vib += vibStep;
        }
        const float dt = std::min(freq / kRate, 0.5f);
        float x = Osc(t.wave, phase, dt, rng);
        phase += dt;
        if (phase >= 1) phase -= 1;
        if (lp > 0) {
            lpState += lp * (x - lpState);
            x = lpState;
            lp *= lpMul;
        }
        if (hpA > 0) {
            hpState += hpA * (x - hpState);
            x -= hpState;
        }
        if (t.tremolo > 0) {
            x *= 1 - t.tremolo * 0.5f * (1 + Sin01(trem));
            trem += tremStep;
        }
        d[at * b.channels + ch] += x * env * t.gain * chGain;
        f *= fMul;
    }
}

}  // namespace

Buffer MakeBuffer(double seconds, int channels, bool wrap) {
    return MakeBufferFrames(std::llround(seconds * kRate), channels, wrap);
}

Buffer MakeBufferFrames(std::int64_t frames, int channels, bool wrap) {
    Buffer b;
    b.channels = channels == 2 ? 2 : 1;
    b.wrap = wrap;
    b.data.assign(std::size_t(std::max<std::int64_t>(frames, 0)) * std::size_t(b.channels), 0.0f);
    return b;
}

float Midi(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

void AddTone(Buffer& b, const Tone& t, Rng& rng) {
    if (b.channels == 1) {
        Render(b, t, rng, 0, 0, 1);
        return;
    }
    if (t.detune == 0 && t.wave != Wave::Noise) {
        // The same on both sides: made once, then panned.
        Buffer mono = MakeBufferFrames(std::int64_t(std::ceil(double(t.dur) * kRate)), 1, false);
        Tone at0 = t;
        at0.start = 0;
        Render(mono, at0, rng, 0, 0, 1);
        AddSample(b, mono.data, std::llround(double(t.start) * kRate), 1, t.pan);
        return;
    }
    // Equal-power pan; noise gets its own draw per side so it sounds wide.
    float p = std::clamp(t.pan, -1.0f, 1.0f);
    float gl = std::cos((p + 1) * 0.25f * 3.14159265f) * 1.41421356f;
    float gr = std::sin((p + 1) * 0.25f * 3.14159265f) * 1.41421356f;
    Rng copy = rng;
    Render(b, t, rng, 0, 0, gl);
    Render(b, t, t.wave == Wave::Noise ? rng : copy, 1, t.detune, gr);
}

void AddSample(Buffer& b, const std::vector<float>& mono, std::int64_t at, float gain, float pan) {
    const std::int64_t total = b.frames();
    if (total == 0) return;
    float p = std::clamp(pan, -1.0f, 1.0f);
    float g[2] = {gain, gain};
    if (b.channels == 2) {
        g[0] = gain * std::cos((p + 1) * 0.25f * 3.14159265f) * 1.41421356f;
        g[1] = gain * std::sin((p + 1) * 0.25f * 3.14159265f) * 1.41421356f;
    }
    for (std::size_t i = 0; i < mono.size(); ++i) {
        std::int64_t k = at + std::int64_t(i);
        if (k >= total) {
            if (!b.wrap) break;
            k %= total;
        }
        if (k < 0) continue;
        for (int c = 0; c < b.channels; ++c)
            b.data[std::size_t(k * b.channels + c)] += mono[i] * g[c];
    }
}

void MixWithEcho(Buffer& out, const Buffer& src, double delaySeconds, float gain, int taps, bool pingPong) {
    const std::int64_t total = src.frames();
    if (total == 0 || out.channels != src.channels || out.frames() != total) return;
    const auto delay = std::int64_t(std::llround(delaySeconds * kRate));
    // Each sample's echo is summed in a local first, tap by tap, then added: what echoing a copy
    // of the source and mixing it in would give, without the copy (a track's worth of memory).
    for (std::int64_t i = 0; i < total; ++i) {
        for (int c = 0; c < src.channels; ++c) {
            float x = src.data[std::size_t(i * src.channels + c)];
            float g = gain;
            for (int tap = 1; tap <= taps; ++tap, g *= gain) {
                std::int64_t from = i - delay * tap;
                if (from < 0) {
                    if (!src.wrap) continue;
                    from = ((from % total) + total) % total;
                }
                // Ping-pong: odd taps come from the other side.
                int side = pingPong && src.channels == 2 && (tap & 1) ? 1 - c : c;
                x += g * src.data[std::size_t(from * src.channels + side)];
            }
            out.data[std::size_t(i * out.channels + c)] += x;
        }
    }
}

void Normalize(Buffer& b, float peak) {
    float m = 0;
    for (float x : b.data)
        m = std::max(m, std::fabs(x));
    if (m <= 0) return;
    float k = peak / m;
    for (float& x : b.data)
        x *= k;
}

}  // namespace lanehop::synth
