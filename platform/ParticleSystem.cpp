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

void ParticleSystem::Reserve(std::size_t n) {
    for (auto& lane : lanes_)
        lane.reserve(n);
    looks_.reserve(n);
}

void ParticleSystem::Prepare() {
    burstDone_.reserve(bursts.size());
    if (const int room = Room(); room > 0) Reserve(std::size_t(room));
}

void ParticleSystem::Play() {
    autoPlayPending_ = false;
    if (playing_ && emitting_) return;
    playing_ = emitting_ = true;
    time_ = 0;
    rateCarry_ = 0;
    burstDone_.assign(bursts.size(), 0);
    if (const int room = Room(); room > 0) Reserve(std::size_t(room));
}

void ParticleSystem::Stop(bool clear) {
    autoPlayPending_ = false;
    emitting_ = false;
    if (clear) Clear();
    if (count_ == 0) playing_ = false;
}

void ParticleSystem::Clear() {
    for (auto& lane : lanes_)
        lane.clear();
    looks_.clear();
    count_ = 0;
    shown_ = false;
}

void ParticleSystem::Emit(int count) {
    if (count > 0) Spawn(count);
}

float ParticleSystem::Pick(float lo, float hi) const {
    return hi > lo ? Random::Range(lo, hi) : lo;
}

void ParticleSystem::Spawn(int count) {
    int room = std::max(0, maxParticles - int(count_));
    count = std::min(count, room);
    Transform& t = transform();
    Vector3 origin = t.position();
    Quaternion rot = t.rotation();
    if (count <= 0) return;
    float cosMax = std::cos(glm::radians(std::clamp(coneAngle, 0.0f, 180.0f)));
    // Room for all of them at once, each then written in its place.
    const std::size_t first = count_;
    count_ += std::size_t(count);
    for (auto& lane : lanes_)
        lane.resize(count_);
    looks_.resize(count_);
    for (int i = 0; i < count; ++i) {
        // A direction spread evenly over the cone around forward (z).
        float cz = Random::Range(cosMax, 1.0f);
        float phi = Random::Range(0.0f, 6.2831853f);
        float s = std::sqrt(std::max(0.0f, 1 - cz * cz));
        Vector3 dir = rot * Vector3(s * std::cos(phi), s * std::sin(phi), cz);
        Vector3 position = origin;
        if (shapeRadius > 0) position += dir * (shapeRadius * std::cbrt(Random::value()));
        const Vector3 velocity = dir * Pick(startSpeed, startSpeedMax);
        const float lifetime = std::max(1e-4f, Pick(startLifetime, startLifetimeMax));
        const float size = Pick(startSize, startSizeMax);
        const std::size_t k = first + std::size_t(i);
        lanes_[kX][k] = position.x;
        lanes_[kY][k] = position.y;
        lanes_[kZ][k] = position.z;
        lanes_[kVx][k] = velocity.x;
        lanes_[kVy][k] = velocity.y;
        lanes_[kVz][k] = velocity.z;
        lanes_[kAge][k] = 0;
        lanes_[kLife][k] = lifetime;
        looks_[k] = {size, startColor};
    }
    shown_ = false;
}

const std::vector<Particle>& ParticleSystem::particles() const {
    if (shown_) return particles_;
    shown_ = true;
    // A curve of one key or none is one value over the whole life: looked up once, not per particle.
    const bool sizeFixed = sizeOverLifetime.keys.size() <= 1;
    const bool colorFixed = colorOverLifetime.keys.size() <= 1;
    const float fixedSize = sizeFixed ? sizeOverLifetime.Evaluate(0) : 1;
    const Color fixedColor = colorFixed ? colorOverLifetime.Evaluate(0) : Color{};
    // As many as the step keeps room for, once: a drawn effect does not take the heap every frame.
    if (particles_.capacity() < lanes_[kX].capacity()) particles_.reserve(lanes_[kX].capacity());
    particles_.resize(count_);
    for (std::size_t i = 0; i < count_; ++i) {
        Particle& p = particles_[i];
        p.position = Vector3(lanes_[kX][i], lanes_[kY][i], lanes_[kZ][i]);
        p.velocity = Vector3(lanes_[kVx][i], lanes_[kVy][i], lanes_[kVz][i]);
        p.age = lanes_[kAge][i];
        p.lifetime = lanes_[kLife][i];
        p.startSize = looks_[i].startSize;
        p.startColor = looks_[i].startColor;
        const float life = p.age / p.lifetime;
        p.size = p.startSize * (sizeFixed ? fixedSize : sizeOverLifetime.Evaluate(life));
        p.color = p.startColor * (colorFixed ? fixedColor : colorOverLifetime.Evaluate(life));
    }
    return particles_;
}

namespace {
typedef float V4 __attribute__((vector_size(16)));
typedef int I4 __attribute__((vector_size(16)));

V4 Load(const float* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
V4 Same(float v) {
    return V4{v, v, v, v};  // not 0 + v, which makes -0 into +0
}
// Whether any of four lanes is set, by folding them together.
bool AnyOf(I4 m) {
    m |= __builtin_shufflevector(m, m, 2, 3, 0, 1);
    m |= __builtin_shufflevector(m, m, 1, 0, 3, 2);
    return m[0] != 0;
}
void Store(float* p, const V4& v) {
    std::memcpy(p, &v, sizeof v);
}
}  // namespace

void ParticleSystem::Drop(std::size_t i) {
    const std::size_t last = --count_;
    for (auto& lane : lanes_) {
        lane[i] = lane[last];
        lane.pop_back();
    }
    looks_[i] = looks_[last];
    looks_.pop_back();
}

// Ages and moves the living by one step, particle by particle in order: one past its life is
// dropped, the last one alive taking its place and aged in it. Four side by side make the very
// sums one alone makes (no fused multiply-add on this target), lane by lane; four of which one
// dies are taken one by one, as are the last few.
void ParticleSystem::Age(float dt, Vector3 fall, Vector3 carried) {
    float* const x = lanes_[kX].data();
    float* const y = lanes_[kY].data();
    float* const z = lanes_[kZ].data();
    float* const vx = lanes_[kVx].data();
    float* const vy = lanes_[kVy].data();
    float* const vz = lanes_[kVz].data();
    float* const age = lanes_[kAge].data();
    const float* const life = lanes_[kLife].data();
    const V4 dt4 = Same(dt);
    const V4 fx = Same(fall.x), fy = Same(fall.y), fz = Same(fall.z);
    const V4 cx = Same(carried.x), cy = Same(carried.y), cz = Same(carried.z);
    std::size_t n = count_, i = 0;
    for (;;) {
        for (; i + 4 <= n; i += 4) {
            const V4 a = Load(age + i) + dt4;
            if (AnyOf(a >= Load(life + i))) break;
            Store(age + i, a);
            const V4 nvx = Load(vx + i) + fx, nvy = Load(vy + i) + fy, nvz = Load(vz + i) + fz;
            Store(vx + i, nvx);
            Store(vy + i, nvy);
            Store(vz + i, nvz);
            Store(x + i, Load(x + i) + (nvx * dt4 + cx));
            Store(y + i, Load(y + i) + (nvy * dt4 + cy));
            Store(z + i, Load(z + i) + (nvz * dt4 + cz));
        }
        if (i >= n) break;
        // One alone, as the four above make it.
        const float a = age[i] + dt;
        if (a >= life[i]) {
            Drop(i);  // the arrays only shrink: where they are stays
            n = count_;
            continue;
        }
        age[i] = a;
        vx[i] += fall.x;
        vy[i] += fall.y;
        vz[i] += fall.z;
        x[i] += vx[i] * dt + carried.x;
        y[i] += vy[i] * dt + carried.y;
        z[i] += vz[i] * dt + carried.z;
        ++i;
    }
}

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
    // Nothing alive and nothing to make: no more to do than to note where the object is.
    if (!playing_ && count_ == 0) return;
    // Age and move what is alive first, so particles born in this step start at age 0. The pull of
    // one step is the same for every particle: worked out once, with the same arithmetic.
    if (count_ > 0) {
        shown_ = false;
        Age(dt, Physics::gravity * gravityModifier * dt, carried);
    }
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
    if (!emitting_ && count_ == 0) playing_ = false;
}

void ParticleSystem::Describe(Json& out) const {
    out["isPlaying"] = playing_;
    out["particleCount"] = particleCount();
}

}  // namespace lanehop
