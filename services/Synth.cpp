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
    // Noise draws from rng on every frame, landing in the window or not: only a tone that draws
    // nothing may be passed over, or the windows after would hear other noise.
    if (t.wave != Wave::Noise && !b.Touches(first, n)) return;
    const std::int64_t total = b.pieceFrames(), window = b.frames();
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
        if (const std::int64_t w = at - b.first; w >= 0 && w < window)
            d[w * b.channels + ch] += x * env * t.gain * chGain;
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

Buffer MakeWindow(std::int64_t first, std::int64_t frames, std::int64_t length, int channels, bool wrap) {
    length = std::max<std::int64_t>(length, 0);
    first = std::clamp<std::int64_t>(first, 0, length);
    Buffer b = MakeBufferFrames(std::min(frames, length - first), channels, wrap);
    b.first = first;
    b.length = length;
    return b;
}

bool Buffer::Touches(std::int64_t at, std::int64_t count) const {
    const std::int64_t total = pieceFrames(), lo = first, hi = first + frames();
    if (count <= 0 || lo >= hi || total <= 0) return false;
    auto meets = [&](std::int64_t a, std::int64_t b) { return std::max(a, lo) < std::min(b, hi); };
    if (!wrap) return meets(std::max<std::int64_t>(at, 0), std::min(at + count, total));
    if (count >= total) return true;
    const std::int64_t a = ((at % total) + total) % total;
    return meets(a, std::min(a + count, total)) || (a + count > total && meets(0, a + count - total));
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
        if (!b.Touches(std::llround(double(t.start) * kRate), std::int64_t(std::ceil(double(t.dur) * kRate))))
            return;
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

namespace {

// Adds frames of src (one channel, or as many as b has) at frame `at` of b's piece, scaled per
// channel, wrapping round the piece or dropping what falls past its end; swap: a stereo source's
// sides change places.
void AddFrames(Buffer& b, const float* src, std::int64_t count, int srcChannels, std::int64_t at,
               const float gain[2], bool swap) {
    if (!b.Touches(at, count)) return;
    const std::int64_t total = b.pieceFrames(), lo = b.first, hi = b.first + b.frames();
    const int ch = b.channels;
    int from[2] = {0, 0};
    if (srcChannels == 2) from[0] = swap ? 1 : 0, from[1] = swap ? 0 : 1;
    // Run by run: each run lands in the piece without wrapping; of it, what falls in the window.
    // Frames placed before the piece's start are dropped, never wrapped.
    for (std::int64_t i = std::max<std::int64_t>(0, -at); i < count;) {
        std::int64_t k = at + i;
        if (k >= total) {
            if (!b.wrap) break;
            k %= total;
        }
        const std::int64_t run = std::min(count - i, total - k);
        const std::int64_t x0 = std::max(k, lo), x1 = std::min(k + run, hi);
        float* d = b.data.data() + (x0 - lo) * ch;
        const float* s = src + (i + x0 - k) * srcChannels;
        for (std::int64_t n = 0; n < x1 - x0; ++n)
            for (int c = 0; c < ch; ++c)
                d[n * ch + c] += s[n * srcChannels + from[c]] * gain[c];
        i += run;
    }
}

}  // namespace

void AddSample(Buffer& b, const std::vector<float>& mono, std::int64_t at, float gain, float pan) {
    float p = std::clamp(pan, -1.0f, 1.0f);
    float g[2] = {gain, gain};
    if (b.channels == 2) {
        g[0] = gain * std::cos((p + 1) * 0.25f * 3.14159265f) * 1.41421356f;
        g[1] = gain * std::sin((p + 1) * 0.25f * 3.14159265f) * 1.41421356f;
    }
    AddFrames(b, mono.data(), std::int64_t(mono.size()), 1, at, g, false);
}

void AddToneWithEcho(Buffer& b, const Tone& t, Rng& rng, double delaySeconds, float gain, int taps,
                     bool pingPong) {
    const auto n = std::int64_t(std::ceil(double(t.dur) * kRate));
    if (n <= 0) return;
    const auto at = std::int64_t(std::llround(double(t.start) * kRate));
    const auto delay = std::max<std::int64_t>(std::llround(delaySeconds * kRate), 0);
    taps = std::max(taps, 0);
    if (t.wave != Wave::Noise && !b.Touches(at, n + delay * taps)) return;
    Buffer tone = MakeBufferFrames(n, b.channels, false);
    Tone at0 = t;
    at0.start = 0;
    AddTone(tone, at0, rng);
    float g = 1;
    for (int tap = 0; tap <= taps; ++tap) {
        const float both[2] = {g, g};
        // Ping-pong: odd taps come from the other side.
        AddFrames(b, tone.data.data(), n, tone.channels, at + delay * tap, both,
                  pingPong && b.channels == 2 && (tap & 1));
        g = tap == 0 ? gain : g * gain;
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
