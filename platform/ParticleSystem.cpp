#include "platform/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Time.h"

namespace lanehop {

namespace {

template <typename V, typename Mix>
V EvaluateKeys(const std::vector<std::pair<float, V>>& keys, float t, V none, Mix mix) {
    if (keys.empty()) return none;
    if (!(t > keys.front().first)) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].first) {
            float span = keys[i].first - keys[i - 1].first;
            float u = span > 0 ? (t - keys[i - 1].first) / span : 1;
            return mix(keys[i - 1].second, keys[i].second, u);
        }
    return keys.back().second;
}

Color operator*(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

std::vector<ParticleSystem*>& Systems() {
    static auto* v = new std::vector<ParticleSystem*>();
    return *v;
}

class ParticleService final : public EngineService {
public:
    // After animation, so effects started by animation events move in the same frame.
    void Animate(float dt) override {
        auto& all = Systems();
        for (size_t i = 0; i < all.size(); ++i) {
            ParticleSystem* p = all[i];
            p->Simulate(p->useUnscaledTime ? Time::unscaledDeltaTime : dt);
        }
    }
};

ParticleService g_service;

}  // namespace

float Curve::Evaluate(float t) const {
    return EvaluateKeys(keys, t, 1.0f, [](float a, float b, float u) { return a + (b - a) * u; });
}

Color Gradient::Evaluate(float t) const {
    return EvaluateKeys(keys, t, Color{}, [](const Color& a, const Color& b, float u) {
        return Color{a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u,
                     a.a + (b.a - a.a) * u};
    });
}

void ParticleSystem::Install() {
    Engine::Get().AddService(&g_service);
}

void ParticleSystem::OnEnable() {
    if (slot_ < 0) {
        slot_ = int(Systems().size());
        Systems().push_back(this);
    }
    // Played at the next step, so fields set right after the component was added still count; a
    // pooled effect shown again plays again.
    autoPlayPending_ = true;
    placed_ = false;  // where it was moved while away does not carry its particles
}

void ParticleSystem::OnDisable() {
    auto& all = Systems();
    if (slot_ >= 0) {
        all[slot_] = all.back();
        all[slot_]->slot_ = slot_;
        all.pop_back();
        slot_ = -1;
    }
}

// Room for as many as the emission can keep alive at once (a steady rate over the longest life,
// every burst of a cycle), not for the cap: most systems hold a few dozen, and the cap is 1000.
int ParticleSystem::Room() const {
    const float life = std::max(startLifetime, startLifetimeMax);
    const float cycles = loop ? std::ceil(life / std::max(duration, 0.01f)) + 1 : 1;
    float alive = rateOverTime * life + 1;
    for (const Burst& b : bursts)
        alive += float(std::max(b.count, 0)) * cycles;
    return std::min({maxParticles, 100000, int(std::min(alive, 1e6f))});
}

void ParticleSystem::Prepare() {
    burstDone_.reserve(bursts.size());
    if (const int room = Room(); room > 0) particles_.reserve(std::size_t(room));
}

void ParticleSystem::Play() {
    autoPlayPending_ = false;
    if (playing_ && emitting_) return;
    playing_ = emitting_ = true;
    time_ = 0;
    rateCarry_ = 0;
    burstDone_.assign(bursts.size(), 0);
    if (const int room = Room(); room > 0) particles_.reserve(std::size_t(room));
}

void ParticleSystem::Stop(bool clear) {
    autoPlayPending_ = false;
    emitting_ = false;
    if (clear) Clear();
    if (particles_.empty()) playing_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
}

void ParticleSystem::Emit(int count) {
    if (count > 0) Spawn(count);
}

float ParticleSystem::Pick(float lo, float hi) const {
    return hi > lo ? Random::Range(lo, hi) : lo;
}

void ParticleSystem::Spawn(int count) {
    int room = std::max(0, maxParticles - int(particles_.size()));
    count = std::min(count, room);
    Transform& t = transform();
    Vector3 origin = t.position();
    Quaternion rot = t.rotation();
    float cosMax = std::cos(glm::radians(std::clamp(coneAngle, 0.0f, 180.0f)));
    for (int i = 0; i < count; ++i) {
        // A direction spread evenly over the cone around forward (z).
        float cz = Random::Range(cosMax, 1.0f);
        float phi = Random::Range(0.0f, 6.2831853f);
        float s = std::sqrt(std::max(0.0f, 1 - cz * cz));
        Vector3 dir = rot * Vector3(s * std::cos(phi), s * std::sin(phi), cz);
        Particle p;
        p.position = origin;
        if (shapeRadius > 0) p.position += dir * (shapeRadius * std::cbrt(Random::value()));
        p.velocity = dir * Pick(startSpeed, startSpeedMax);
        p.lifetime = std::max(1e-4f, Pick(startLifetime, startLifetimeMax));
        p.startSize = Pick(startSize, startSizeMax);
        p.startColor = startColor;
        particles_.push_back(p);
    }
    if (count > 0) shaded_ = false;
}

const std::vector<Particle>& ParticleSystem::particles() const {
    if (shaded_) return particles_;
    shaded_ = true;
    // A curve of one key or none is one value over the whole life: looked up once, not per particle.
    const bool sizeFixed = sizeOverLifetime.keys.size() <= 1;
    const bool colorFixed = colorOverLifetime.keys.size() <= 1;
    const float fixedSize = sizeFixed ? sizeOverLifetime.Evaluate(0) : 1;
    const Color fixedColor = colorFixed ? colorOverLifetime.Evaluate(0) : Color{};
    for (Particle& p : particles_) {
        const float life = p.age / p.lifetime;
        p.size = p.startSize * (sizeFixed ? fixedSize : sizeOverLifetime.Evaluate(life));
        p.color = p.startColor * (colorFixed ? fixedColor : colorOverLifetime.Evaluate(life));
    }
    return particles_;
}

namespace {
typedef float V4 __attribute__((vector_size(16)));
static_assert(offsetof(Particle, velocity) == offsetof(Particle, position) + sizeof(Vector3) &&
                  offsetof(Particle, age) == offsetof(Particle, velocity) + sizeof(Vector3) &&
                  sizeof(Vector3) == 3 * sizeof(float),
              "a step reads velocity and age as four floats side by side");
}  // namespace

void ParticleSystem::Simulate(float dt) {
    if (autoPlayPending_) {
        autoPlayPending_ = false;
        if (playOnAwake) Play();
    }
    if (!(dt > 0) || !std::isfinite(dt)) return;
    Vector3 carried(0, 0, 0);
    if (travelWithObject) {
        Vector3 origin = transform().position();
        if (placed_) carried = origin - lastOrigin_;
        lastOrigin_ = origin;
        placed_ = true;
    }
    // Age and move what is alive first, so particles born in this step start at age 0.
    Vector3 g = Physics::gravity * gravityModifier;
    if (!particles_.empty()) shaded_ = false;
    // The pull of one step is the same for every particle: worked out once, with the same arithmetic.
    // The dead are swapped with the last of the living, which is aged in their place. Velocity and
    // age sit side by side, so one four-wide add ages a particle and pulls it, and the move is
    // three lanes of one more: each lane the very sum the plain arithmetic makes (no fused
    // multiply-add on this target), in the same order.
    const Vector3 fall = g * dt;
    const V4 pull{fall.x, fall.y, fall.z, dt};
    const V4 along{carried.x, carried.y, carried.z, 0};
    Particle* const ps = particles_.data();
    std::size_t n = particles_.size();
    for (std::size_t i = 0; i < n;) {
        Particle& p = ps[i];
        V4 va;
        std::memcpy(&va, &p.velocity, sizeof va);  // velocity, age
        va += pull;
        if (va[3] >= p.lifetime) {
            p = ps[--n];
            continue;
        }
        std::memcpy(&p.velocity, &va, sizeof va);
        const V4 step = va * dt + along;
        V4 at;  // the position, and the velocity's x after it, which is left as it is
        std::memcpy(&at, &p.position, sizeof at);
        at += step;
        std::memcpy(&p.position, &at, sizeof(Vector3));
        ++i;
    }
    particles_.resize(n);
    if (playing_ && emitting_) {
        if (burstDone_.size() != bursts.size()) burstDone_.assign(bursts.size(), 0);
        float cycle = std::isfinite(duration) && duration > 0 ? std::max(duration, 0.01f) : 1;
        float end = time_ + dt;
        for (;;) {
            float until = std::min(end, cycle);
            for (size_t b = 0; b < bursts.size(); ++b)
                if (!burstDone_[b] && bursts[b].time <= until) {
                    burstDone_[b] = 1;
                    Spawn(bursts[b].count);
                }
            if (rateOverTime > 0) {
                rateCarry_ += rateOverTime * (until - time_);
                int n = int(rateCarry_);
                rateCarry_ -= float(n);
                Spawn(n);
            }
            time_ = until;
            if (end < cycle) break;
            if (!loop) {
                emitting_ = false;
                break;
            }
            // The next cycle: bursts fire again.
            end -= cycle;
            time_ = 0;
            std::fill(burstDone_.begin(), burstDone_.end(), 0);
            if (end <= 0) break;
        }
    }
    if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Describe(Json& out) const {
    out["isPlaying"] = playing_;
    out["particleCount"] = particleCount();
}

}  // namespace lanehop
