// services/Synth.h — the small synthesizer every sound of the game is made with: tones (a waveform
// with a pitch glide, an envelope, filters, vibrato) added into a float buffer, mono or stereo.
// Envelopes, glides and filter sweeps step by multiplication, so a minute of music costs little.
#pragma once
#include <cstdint>
#include <vector>

namespace lanehop::synth {

constexpr int kRate = 48000;

enum class Wave : std::uint8_t { Sine, Triangle, Square, Saw, Pulse, Noise };

struct Tone {
    Wave wave = Wave::Sine;
    float f0 = 440;   // Hz at the start
    float f1 = 0;     // Hz at the end (0: no glide)
    float start = 0;  // seconds into the buffer
    float dur = 0.1f;
    float attack = 0.002f;
    float decay = 0;        // seconds for the level to fall to 1/e after the attack (0: held)
    float release = 0.01f;  // fade at the end of dur
    float gain = 0.3f;
    float vibrato = 0;  // depth in semitones
    float vibRate = 6;
    float tremolo = 0;  // depth 0 … 1
    float tremRate = 8;
    float lp0 = 0;     // one-pole low-pass cutoff at the start, Hz (0: none)
    float lp1 = 0;     // … at the end (0: the same)
    float hp = 0;      // one-pole high-pass cutoff, Hz (0: none)
    float pan = 0;     // −1 left … 1 right (stereo buffers)
    float detune = 0;  // stereo: the right channel this many cents higher (width)
};

struct Rng {
    std::uint32_t s = 0x9e3779b9u;
    explicit Rng(std::uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    std::uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    float Uniform() { return float(Next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
    float Signed() { return Uniform() * 2 - 1; }
    int Below(int n) { return n > 0 ? int(Next() % std::uint32_t(n)) : 0; }
};

// A buffer of frames × channels. wrap: what runs past the end comes in again at the start (loops).
struct Buffer {
    std::vector<float> data;
    int channels = 1;
    bool wrap = false;
    int frames() const { return int(data.size()) / channels; }
};

Buffer MakeBuffer(double seconds, int channels, bool wrap);
Buffer MakeBufferFrames(std::int64_t frames, int channels, bool wrap);

float Midi(float note);  // Hz of a MIDI note number (69 = A4 = 440 Hz)

void AddTone(Buffer& b, const Tone& t, Rng& rng);
// Adds a mono sample at a frame (wrapping or dropping what falls outside), panned, scaled.
void AddSample(Buffer& b, const std::vector<float>& mono, std::int64_t at, float gain, float pan);
// Adds src and its echo into out (same shape): taps without feedback, delayed and quieter, wrapping
// round a loop so it stays seamless.
void MixWithEcho(Buffer& out, const Buffer& src, double delaySeconds, float gain, int taps, bool pingPong);
// Scales the buffer so its largest sample is peak (a silent buffer stays silent).
void Normalize(Buffer& b, float peak);

}  // namespace lanehop::synth
