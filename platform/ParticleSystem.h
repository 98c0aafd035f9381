// platform/ParticleSystem.h — a particle effect as data: emission (bursts and a steady rate), each
// particle's lifetime, speed, size and colour, simulated headless each frame. A renderer draws
// particles() later; nothing here draws.
#pragma once
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace lanehop {

// A value over a particle's life (0 at birth, 1 at death): straight lines between keys.
struct Curve {
    std::vector<std::pair<float, float>> keys;  // (time, value), times in 0..1, ascending
    static Curve Constant(float v) { return Curve{{{0.0f, v}}}; }
    static Curve Linear(float from, float to) { return Curve{{{0.0f, from}, {1.0f, to}}}; }
    float Evaluate(float t) const;  // 1 when there are no keys
};

// A colour over a particle's life, as Curve.
struct Gradient {
    std::vector<std::pair<float, Color>> keys;
    static Gradient Constant(Color c) { return Gradient{{{0.0f, c}}}; }
    static Gradient Linear(Color from, Color to) { return Gradient{{{0.0f, from}, {1.0f, to}}}; }
    Color Evaluate(float t) const;  // white when there are no keys
};

struct Particle {
    Vector3 position{0, 0, 0};  // world space
    Vector3 velocity{0, 0, 0};
    float age = 0;
    float lifetime = 1;
    float startSize = 1;
    Color startColor;
    float size = 1;  // now: startSize × sizeOverLifetime
    Color color;     // now: startColor × colorOverLifetime
};

class ParticleSystem final : public Component {
    LANEHOP_COMPONENT(ParticleSystem)
public:
    struct Burst {
        float time = 0;  // seconds into each cycle
        int count = 0;
    };

    float duration = 1;  // one emission cycle, seconds
    bool loop = false;
    bool playOnAwake = true;
    bool useUnscaledTime = false;
    float startLifetime = 1;  // seconds; a range when startLifetimeMax > startLifetime
    float startLifetimeMax = 0;
    float startSpeed = 5;  // units per second, along the emission direction
    float startSpeedMax = 0;
    float startSize = 1;
    float startSizeMax = 0;
    Color startColor;
    float gravityModifier = 0;  // share of the physics gravity
    int maxParticles = 1000;
    float rateOverTime = 0;  // particles per second while emitting
    std::vector<Burst> bursts;
    float shapeRadius = 0;   // particles are born within this sphere around the object
    float coneAngle = 180;   // degrees around the object's forward; 180 = every direction
    Curve sizeOverLifetime;  // multiplies startSize; empty = 1
    Gradient colorOverLifetime;
    // The particles alive go along with the object as it travels (not as it turns): mist that keeps
    // ahead of a moving rig, rather than staying where it was made.
    bool travelWithObject = false;

    void Play();                    // from the start of a cycle; a playing system goes on as it is
    void Stop(bool clear = false);  // stops emitting; particles alive live out unless cleared
    void Clear();
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    // It has particles, or will make more.
    bool IsAlive() const { return isEmitting() || count_ > 0; }
    int particleCount() const { return int(count_); }
    // The particles as they are now, made up here from what a step keeps, with size and colour from
    // the curves as they stand: steps that nobody reads between cost neither.
    const std::vector<Particle>& particles() const;
    float time() const { return time_; }  // seconds into the current cycle

    // One step of dt seconds; the installed service calls it every frame.
    void Simulate(float dt);

    void OnEnable() override;
    void OnDisable() override;
    void Prepare() override;  // the storage its first play takes
    void Describe(Json& out) const override;

    // Adds the per-frame simulation to the engine's frame (idempotent).
    static void Install();

private:
    int Room() const;  // how many its emission keeps alive at most
    float Pick(float lo, float hi) const;
    void Spawn(int count);
    void Reserve(std::size_t n);
    void Drop(std::size_t i);                           // the last one alive takes the place of particle i
    void Age(float dt, Vector3 fall, Vector3 carried);  // by value: the arrays it writes are no alias
    // The living, a field to an array, so a step moves four side by side: position, velocity, age
    // and life; what only a reader needs (start size and colour) apart.
    enum Lane { kX, kY, kZ, kVx, kVy, kVz, kAge, kLife, kLanes };
    std::vector<float> lanes_[kLanes];
    struct Look {
        float startSize;
        Color startColor;
    };
    std::vector<Look> looks_;
    std::size_t count_ = 0;
    mutable std::vector<Particle> particles_;  // as a reader sees them
    mutable bool shown_ = true;                // particles_ is up to date
    std::vector<char> burstDone_;
    float time_ = 0;
    float rateCarry_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    bool autoPlayPending_ = false;
    bool placed_ = false;  // lastOrigin_ holds where the object was at the last step
    Vector3 lastOrigin_{0, 0, 0};
    int slot_ = -1;
};

}  // namespace lanehop
