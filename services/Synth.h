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
// A buffer may hold only a window of a longer piece: frames [first, first + frames()) of a piece
// `length` frames long. Everything is still placed by the piece's frames (wrapping round the piece),
// and what falls outside the window is left out, so a piece made window by window, every window
// fed the same tones, is the piece made whole, sample for sample.
struct Buffer {
    std::vector<float> data;
    int channels = 1;
    bool wrap = false;
    std::int64_t first = 0;
    std::int64_t length = -1;  // of the whole piece; −1: the buffer is the whole piece
    int frames() const { return int(data.size()) / channels; }
    std::int64_t pieceFrames() const { return length >= 0 ? length : frames(); }
    // Whether anything from frame `at` of the piece on for `count` frames lands in the window.
    bool Touches(std::int64_t at, std::int64_t count) const;
};

Buffer MakeBuffer(double seconds, int channels, bool wrap);
Buffer MakeBufferFrames(std::int64_t frames, int channels, bool wrap);
// The window [first, first + frames) of a piece `length` frames long.
Buffer MakeWindow(std::int64_t first, std::int64_t frames, std::int64_t length, int channels, bool wrap);

float Midi(float note);  // Hz of a MIDI note number (69 = A4 = 440 Hz)

void AddTone(Buffer& b, const Tone& t, Rng& rng);
// Adds a mono sample at a frame (wrapping or dropping what falls outside), panned, scaled.
void AddSample(Buffer& b, const std::vector<float>& mono, std::int64_t at, float gain, float pan);
// Adds a tone and its echo: taps without feedback, each `delaySeconds` after the last and `gain`
// times quieter, odd ones from the other side with pingPong; wrapping round a loop so it stays
// seamless. Echoing each tone as it is added needs no buffer of the piece's length for the tones.
void AddToneWithEcho(Buffer& b, const Tone& t, Rng& rng, double delaySeconds, float gain, int taps,
                     bool pingPong);
// Scales the buffer (a whole one) so its largest sample is peak (a silent buffer stays silent).
void Normalize(Buffer& b, float peak);

}  // namespace lanehop::synth
