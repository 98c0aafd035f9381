// The physics world on Bullet's collision layer. Candidate pairs come from our own sort and sweep
// over each collider's box in Bullet's quantised units (so exactly the pairs Bullet's sweep-and-prune
// would keep, without re-sorting its three edge lists for every moving collider); Bullet answers the
// exact questions: contact tests, convex sweeps, ray tests. Motion is our own: bodies are integrated
// here and written back to their transforms; there is no collision response.
#include "platform/Physics.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"

namespace lanehop {

namespace {

constexpr int kMaxColliders = 8191;     // colliders taking part at once
constexpr float kWorldExtent = 100000;  // quantisation range of the boxes; beyond it pairs are coarser
constexpr int kSweepAxis = 2;           // the lanes run along z: boxes spread most that way
constexpr float kContactSlop = 1e-4f;   // surfaces this close count as touching
constexpr float kMaxRayLength = 1e6f;   // an "infinite" ray

btVector3 Bt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
Vector3 Glm(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
btTransform Bt(const Quaternion& q, const Vector3& p) {
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), Bt(p));
}

// Four floats worked side by side, each lane by the very operation the scalar code makes, for the
// boxes the step remakes for every moving collider.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = std::int32_t __attribute__((vector_size(16)));

Lanes LanesOf(const btVector3& v) {
    Lanes l;
    std::memcpy(&l, v.m_floats, sizeof l);
    return l;
}

// A btVector3 made of the first three lanes, its fourth zero as Bullet's three-value constructor
// leaves it.
void StoreXyz(btVector3& v, Lanes l) {
    const LaneMask xyz = {-1, -1, -1, 0};
    l = reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(l) & xyz);
    std::memcpy(v.m_floats, &l, sizeof l);
}

// Bullet's setMin and setMax, the four lanes at once: each takes the other's value where that is
// lower (higher), and keeps its own otherwise (a NaN on either side included).
Lanes Pick(LaneMask take, Lanes theirs, Lanes own) {
    return reinterpret_cast<Lanes>((take & reinterpret_cast<LaneMask>(theirs)) |
                                   (~take & reinterpret_cast<LaneMask>(own)));
}
void SetMinLanes(btVector3& v, const btVector3& other) {
    const Lanes own = LanesOf(v), theirs = LanesOf(other);
    const Lanes l = Pick(theirs < own, theirs, own);
    std::memcpy(v.m_floats, &l, sizeof l);
}
void SetMaxLanes(btVector3& v, const btVector3& other) {
    const Lanes own = LanesOf(v), theirs = LanesOf(other);
    const Lanes l = Pick(own < theirs, theirs, own);
    std::memcpy(v.m_floats, &l, sizeof l);
}

// What btVector3's == gives of both pairs: all four lanes of each equal as numbers.
bool SameVectors(const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& d) {
    const LaneMask eq = (LanesOf(a) == LanesOf(b)) & (LanesOf(c) == LanesOf(d));
    std::uint64_t half[2];
    std::memcpy(half, &eq, sizeof half);
    return (half[0] & half[1]) == ~std::uint64_t(0);
}

bool SameShape(const ColliderShape& a, const ColliderShape& b) {
    return a.kind == b.kind && a.halfExtents == b.halfExtents && a.radius == b.radius &&
           a.height == b.height && a.direction == b.direction;
}

btConvexShape* MakeShape(const ColliderShape& s) {
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            auto* box = new btBoxShape(Bt(s.halfExtents));
            // Bullet rounds box corners by the margin; keep it small next to the box so overlaps stay exact.
            float smallest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
            box->setMargin(std::min(0.004f, smallest * 0.1f));
            return box;
        }
        case ColliderShape::Kind::Sphere:
            return new btSphereShape(s.radius);
        case ColliderShape::Kind::Capsule: {
            float cylinder = std::max(0.0f, s.height - 2 * s.radius);
            if (s.direction == 0) return new btCapsuleShapeX(s.radius, cylinder);
            if (s.direction == 2) return new btCapsuleShapeZ(s.radius, cylinder);
            return new btCapsuleShape(s.radius, cylinder);
        }
    }
    return new btSphereShape(s.radius);
}

float SmallestHalf(const ColliderShape& s) {
    if (s.kind == ColliderShape::Kind::Box)
        return std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
    return s.radius;
}

using LayerMatrix = std::array<std::uint32_t, Physics::kLayerCount>;  // bit b of [a]: a and b do not meet

struct Settings {
    LayerMatrix ignore{};
    std::array<std::string, Physics::kLayerCount> names{};
    void Reset() {
        ignore.fill(0);
        names.fill(std::string());
        names[0] = "Default";
        names[1] = "TransparentFX";
        names[2] = "Ignore Raycast";
        names[4] = "Water";
        names[5] = "UI";
    }
    Settings() { Reset(); }
};

Settings& settings() {
    static Settings* s = new Settings();
    return *s;
}

bool ValidLayer(int layer) {
    return layer >= 0 && layer < Physics::kLayerCount;
}

// Bullet's 32-bit sweep-and-prune holding no colliders: it lends the world its place and the
// quantisation of boxes, with the factors it works out itself and its own formula, done here inline.
class Quantiser final : public bt32BitAxisSweep3 {
public:
    Quantiser()
        : bt32BitAxisSweep3(btVector3(-kWorldExtent, -kWorldExtent, -kWorldExtent),
                            btVector3(kWorldExtent, kWorldExtent, kWorldExtent), 1, nullptr, true),
          sentinel_(float(m_handleSentinel)),
          top_(m_handleSentinel & m_bpHandleMask) {
        // Should another Bullet quantise otherwise, the plain copy is used, or else its own (slower)
        // function.
        if (!AgreesWithBullet()) {
            wide_ = false;
            if (!AgreesWithBullet()) {
                LogWarn("physics: Bullet quantises boxes unlike the inline copy; using Bullet's own");
                exact_ = false;
            }
        }
    }

    // The edges of the range and a spread of points inside it, each on every axis.
    bool AgreesWithBullet() const {
        const float e = kWorldExtent, tiny = 1e-30f;
        std::vector<float> xs = {0.0f,  -0.0f, 1.0f, -1.0f,      0.3f,        -7.25f, 123.456f, tiny,
                                 -tiny, e,     -e,   e * 0.999f, -e * 0.999f, e * 2,  -e * 2,   3e38f};
        std::uint32_t seed = 12345;
        for (int i = 0; i < 64; ++i) {
            seed = seed * 1664525u + 1013904223u;
            xs.push_back((float(seed >> 8) / float(1 << 24) - 0.5f) * 2.2f * e / float(1 << (i % 16)));
        }
        for (float x : xs) {
            for (std::uint32_t isMax : {0u, 1u}) {
                std::uint32_t mine[3], theirs[3];
                const btVector3 p(x, -x * 0.5f, x * 2);
                Quantise(mine, p, isMax);
                quantize(theirs, p, int(isMax));
                if (std::memcmp(mine, theirs, sizeof mine) != 0) return false;
            }
        }
        return true;
    }
    bool SideBySide() const { return exact_ && wide_; }

    // quantize(out, point, isMax), to the bit.
    void Quantise(std::uint32_t* out, const btVector3& point, std::uint32_t isMax) const {
        if (!exact_) {
            quantize(out, point, int(isMax));
            return;
        }
#if defined(__SSE2__)
        if (wide_) {
            QuantiseWide(out, point, isMax);
            return;
        }
#endif
        const btVector3 v = (point - m_worldAabbMin) * m_quantize;
        out[0] = One(v.x(), isMax);
        out[1] = One(v.y(), isMax);
        out[2] = One(v.z(), isMax);
    }

private:
#if defined(__SSE2__)
    // The three axes side by side: the same subtraction, product, comparisons and truncation in
    // each lane. A truncation to a signed 32-bit lane is exact below the sentinel, which wide_
    // keeps within 2^31; the fourth lane is left unread.
    void QuantiseWide(std::uint32_t* out, const btVector3& point, std::uint32_t isMax) const {
        const __m128 v =
            _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(point.m_floats), _mm_loadu_ps(m_worldAabbMin.m_floats)),
                       _mm_loadu_ps(m_quantize.m_floats));
        const __m128i low = _mm_castps_si128(_mm_cmple_ps(v, _mm_setzero_ps()));
        const __m128i high = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(sentinel_)));
        const __m128i units =
            _mm_and_si128(_mm_cvttps_epi32(v), _mm_set1_epi32(static_cast<int>(m_bpHandleMask)));
        __m128i q = _mm_or_si128(_mm_andnot_si128(high, units),
                                 _mm_and_si128(high, _mm_set1_epi32(static_cast<int>(top_))));
        q = _mm_or_si128(_mm_andnot_si128(low, q), _mm_set1_epi32(static_cast<int>(isMax)));
        alignas(16) std::uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), q);
        out[0] = lanes[0];
        out[1] = lanes[1];
        out[2] = lanes[2];
    }
#endif

    std::uint32_t One(float v, std::uint32_t isMax) const {
        return v <= 0 ? isMax : v >= sentinel_ ? top_ | isMax : (std::uint32_t(v) & m_bpHandleMask) | isMax;
    }

    float sentinel_;  // the comparison Bullet makes converts the sentinel to a float
    std::uint32_t top_;
    bool exact_ = true;
    bool wide_ = sentinel_ <= 2147483648.0f;
};

// ---------------------------------------------------------------- direct contact answers
//
// The contact test asks GJK for the distance between two shapes' cores (Bullet's shapes without
// their margins: a point for a sphere, a segment for a capsule, a smaller box for a box) and
// compares it with the sum of the margins and the slop. For these cores the distance, or bounds on
// it, are quick to work out directly. Away from that threshold the answer is then plain; within a
// band around it, far wider than GJK's own error, GJK is asked as before, so the answer is always
// the one it gives.

enum class Verdict : std::uint8_t { Apart, Touching, Unsure };

constexpr btScalar kBandShare = 1e-3f;  // of the shapes' sizes and their distance
constexpr btScalar kBandPlace = 2e-5f;  // of the coordinates: rounding grows with them
constexpr btScalar kBandLeast = 1e-4f;
// GJK's distance is that of two points of the shapes, so never short of the true one (but for
// rounding); it stops early, though, once a new support point lies within 0.01 of a recent one,
// and may then overstate the distance by about that much. Touching is claimed only beyond it.
constexpr btScalar kGjkOverstates = 0.03f;

struct Core {
    enum class Kind : std::uint8_t { Segment, Box, Other };
    Kind kind = Kind::Other;
    btVector3 a{0, 0, 0}, b{0, 0, 0};  // a segment's ends (one point for a sphere)
    btMatrix3x3 basis;                 // a box's axes
    btVector3 half{0, 0, 0};           // a box's half size
    btScalar margin = 0;
    btScalar size = 0;  // roughly how big the core is, for the band
};

Core CoreOf(const btConvexShape& s, const btTransform& t) {
    Core c;
    c.margin = s.getMargin();
    c.a = c.b = t.getOrigin();
    switch (s.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            c.kind = Core::Kind::Segment;
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(s);
            const btScalar h = capsule.getHalfHeight();
            const btVector3 axis = t.getBasis().getColumn(capsule.getUpAxis()) * h;
            c.kind = Core::Kind::Segment;
            c.a -= axis;
            c.b += axis;
            c.size = h;
            break;
        }
        case BOX_SHAPE_PROXYTYPE: {
            c.half = static_cast<const btBoxShape&>(s).getHalfExtentsWithoutMargin();
            // A box smaller than its margin has a core GJK reads otherwise.
            if (!(c.half.x() >= 0 && c.half.y() >= 0 && c.half.z() >= 0)) break;
            c.kind = Core::Kind::Box;
            c.basis = t.getBasis();
            c.size = c.half.x() + c.half.y() + c.half.z();
            break;
        }
        default:
            break;
    }
    return c;
}

// The distance of segments [p0, p1] and [q0, q1] (either may be a point), by their closest points.
btScalar SegmentDistance(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1) {
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    if (a <= SIMD_EPSILON && e <= SIMD_EPSILON) return r.length();
    if (a <= SIMD_EPSILON) {
        t = btClamped(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= SIMD_EPSILON) {
            s = btClamped(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            s = denom > 0 ? btClamped((b * f - c * e) / denom, btScalar(0), btScalar(1)) : btScalar(0);
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = btClamped(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = btClamped((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return ((p0 + d1 * s) - (q0 + d2 * t)).length();
}

// The distance of the box [-half, half] from the box [lo, hi] in the same frame, from the gaps
// along each axis.
btScalar BoxGap(const btVector3& half, const btVector3& lo, const btVector3& hi) {
    btScalar sum = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar gap = std::max({btScalar(0), lo[i] - half[i], -half[i] - hi[i]});
        sum += gap * gap;
    }
    return btSqrt(sum);
}

// Bounds on the distance of a segment from a box. The box around the segment, in the box's frame,
// gives the lower one; the segment's ends and its point nearest the box's centre the upper one.
// Both are exact for a point, and for a segment along one of the box's axes.
void SegmentBoxDistance(const Core& seg, const Core& box, const btVector3& boxOrigin, btScalar& lower,
                        btScalar& upper) {
    const btVector3 a = (seg.a - boxOrigin) * box.basis, b = (seg.b - boxOrigin) * box.basis;
    btVector3 lo = a, hi = a;
    lo.setMin(b);
    hi.setMax(b);
    lower = BoxGap(box.half, lo, hi);
    upper = std::min(BoxGap(box.half, a, a), BoxGap(box.half, b, b));
    const btVector3 d = b - a;
    const btScalar len2 = d.length2();
    if (len2 > SIMD_EPSILON) {
        const btVector3 mid = a + d * btClamped(-a.dot(d) / len2, btScalar(0), btScalar(1));
        upper = std::min(upper, BoxGap(box.half, mid, mid));
    }
}

// Bounds on the distance of two boxes: the box around each one in the other's frame gives a lower
// bound; they meet for certain when either one's centre lies in the other. Exact for boxes whose
// axes line up to the bit.
void BoxBoxDistance(const Core& p, const btVector3& pOrigin, const Core& q, const btVector3& qOrigin,
                    btScalar& lower, btScalar& upper) {
    const btMatrix3x3 turn = p.basis.transposeTimes(q.basis);  // q's axes in p's frame
    bool aligned = true;
    btVector3 qHalf(0, 0, 0), pHalf(0, 0, 0);  // each box's reach along the other's axes
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const btScalar m = btFabs(turn[i][j]);
            if (m != 0 && m != 1) aligned = false;
            qHalf[i] += m * q.half[j];
            pHalf[j] += m * p.half[i];
        }
    }
    const btVector3 qInP = (qOrigin - pOrigin) * p.basis, pInQ = (pOrigin - qOrigin) * q.basis;
    lower = std::max(BoxGap(p.half, qInP - qHalf, qInP + qHalf), BoxGap(q.half, pInQ - pHalf, pInQ + pHalf));
    if (aligned)
        upper = lower;
    else if (BoxGap(p.half, qInP, qInP) == 0 || BoxGap(q.half, pInQ, pInQ) == 0)
        upper = 0;
    else
        upper = BT_LARGE_FLOAT;
}

// How far either side of the threshold an answer is left to Bullet.
btScalar Band(const Core& a, const Core& b, const btVector3& oa, const btVector3& ob) {
    const btScalar place = std::max(
        {btFabs(oa.x()), btFabs(oa.y()), btFabs(oa.z()), btFabs(ob.x()), btFabs(ob.y()), btFabs(ob.z())});
    return kBandLeast + kBandPlace * place +
           kBandShare * (a.size + b.size + a.margin + b.margin + (ob - oa).length());
}

// Touching or apart for certain, or unsure; the shapes as the contact test takes them.
Verdict DirectVerdict(const btConvexShape& sa, const btTransform& ta, const btConvexShape& sb,
                      const btTransform& tb) {
    const Core a = CoreOf(sa, ta), b = CoreOf(sb, tb);
    if (a.kind == Core::Kind::Other || b.kind == Core::Kind::Other) return Verdict::Unsure;
    btScalar lower, upper;
    if (a.kind == Core::Kind::Segment && b.kind == Core::Kind::Segment) {
        lower = upper = SegmentDistance(a.a, a.b, b.a, b.b);
    } else if (a.kind == Core::Kind::Box && b.kind == Core::Kind::Box) {
        BoxBoxDistance(a, ta.getOrigin(), b, tb.getOrigin(), lower, upper);
    } else if (a.kind == Core::Kind::Box) {
        SegmentBoxDistance(b, a, ta.getOrigin(), lower, upper);
    } else {
        SegmentBoxDistance(a, b, tb.getOrigin(), lower, upper);
    }
    const btScalar threshold = sa.getMargin() + sb.getMargin() + kContactSlop;
    const btScalar band = Band(a, b, ta.getOrigin(), tb.getOrigin());
    if (lower > threshold + band) return Verdict::Apart;
    if (upper < threshold - band - kGjkOverstates) return Verdict::Touching;
    return Verdict::Unsure;
}

// Whether a sphere moved in a straight line, unturned, stays clearly clear of a shape all the way:
// the path of its centre, a segment, keeps further from the other core than the margins, the band
// and what Bullet's sweep allows itself. False when unsure, or for other moving shapes.
bool SweepClearlyMisses(const btConvexShape& mover, const btTransform& from, const btTransform& to,
                        const btConvexShape& other, const btTransform& at) {
    if (mover.getShapeType() != SPHERE_SHAPE_PROXYTYPE) return false;
    const Core o = CoreOf(other, at);
    if (o.kind == Core::Kind::Other) return false;
    Core path;
    path.kind = Core::Kind::Segment;
    path.a = from.getOrigin();
    path.b = to.getOrigin();
    path.margin = mover.getMargin();
    path.size = (path.b - path.a).length();
    btScalar lower, upper;
    if (o.kind == Core::Kind::Segment)
        lower = SegmentDistance(path.a, path.b, o.a, o.b);
    else
        SegmentBoxDistance(path, o, at.getOrigin(), lower, upper);
    const btScalar threshold = mover.getMargin() + other.getMargin() + kContactSlop;
    return lower > threshold + Band(path, o, path.a, at.getOrigin()) + Band(path, o, path.b, at.getOrigin()) +
                       kGjkOverstates;
}

}  // namespace

// What the world keeps for one collider: its Bullet object and shape, and what the step needs.
struct ColliderRecord {
    Collider* collider = nullptr;
    const GameObject* owner = nullptr;  // the collider's object
    btCollisionObject object;
    btConvexShape* shape = nullptr;
    ColliderShape dims;
    Rigidbody* body = nullptr;
    Transform* parentSeen = nullptr;
    std::uint32_t bodyGeneration = 0;
    std::uint32_t filterGeneration = 0;
    int layer = 0;
    bool trigger = false;
    bool valid = true;  // pose and size are numbers
    bool warned = false;
    bool active = false;
    bool fresh = true;  // took no part in a step yet
    bool sweeping = false;
    int activeIndex = -1;
    int sweepIndex = -1;  // where its entry stands in the sweep list
    Quaternion rotation = QuaternionIdentity();
    Vector3 position{0, 0, 0};  // world centre as last synced
    // World centre at the start of this step; from the end of a step's search, where the next begins.
    Vector3 start{0, 0, 0};
    float smallestHalf = 0;
    btVector3 boxLo{0, 0, 0}, boxHi{0, 0, 0};  // world box at the end of this step, before sweeping
    // Half the world box: it depends on the shape and the rotation only, so moving keeps it.
    btVector3 extent{0, 0, 0};
    bool extentKnown = false;
    // Counts changes of the pose or shape; the step's boxes were made at syncedStamp.
    std::uint64_t poseStamp = 0, syncedStamp = ~0ull;
    btVector3 quantisedLo{NAN, NAN, NAN}, quantisedHi{NAN, NAN, NAN};  // the box of its sweep entry

    // Which collider class this is, so its size fields are compared without a virtual call.
    enum class Kind : std::uint8_t { Other, Box, Sphere, Capsule };
    Kind kind = Kind::Other;
    struct SizeFields {
        Vector3 size{0, 0, 0};
        float radius = 0, height = 0;
        int direction = 0;
    };

    // What the pose was made from: the transform's pose stamp (while it stands, nothing up the
    // chain has changed), the centre and size fields, and the world scale and rotation.
    std::uint64_t seenStamp = ~0ull;
    Vector3 seenCenter{0, 0, 0};
    SizeFields seenFields;
    bool poseKnown = false;  // the pose stands for what was seen
    bool keptScaleFinite = false;
    Vector3 keptScale{1, 1, 1};
    Quaternion keptRotation = QuaternionIdentity();
};

// A collider's place in the search for pairs: its box in quantised units (swept when sweeping; low
// ends even, high ends odd, so two boxes never share an end) and what a pair needs of it, side by
// side, so the search reads the list without visiting the records.
struct SweepEntry {
    static constexpr std::uint32_t kTrigger = 1, kBody = 2;
    std::array<std::uint32_t, 3> lo{}, hi{};
    std::uint32_t flags = 0;                  // kTrigger, kBody
    bool valid = false;                       // its pose and size are numbers
    std::uint32_t layerBit = 0, ignores = 0;  // its layer's bit, and the layers its layer ignores
    const void* body = nullptr;               // its rigid body, or null
    const void* owner = nullptr;              // its object
    ColliderRecord* record = nullptr;
};

class PhysicsWorld {
public:
    static PhysicsWorld& Get() {
        static PhysicsWorld* w = new PhysicsWorld();  // never freed: components may outlive static teardown
        return *w;
    }

    PhysicsWorld() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {
        sweep_.reserve(256);
        queryShape_.setMargin(0);
        queryObject_.setCollisionShape(&queryShape_);
    }

    // ------------------------------------------------------------ registration

    void Enable(Collider& c) {
        ColliderRecord* r = c.record_;
        if (!r) r = Acquire(c);
        if (r->active) return;
        if (int(active_.size()) >= kMaxColliders) {
            LogError("physics: more than {} colliders; \"{}\" takes no part", kMaxColliders,
                     c.gameObject().name);
            return;
        }
        r->active = true;
        r->fresh = true;
        r->activeIndex = int(active_.size());
        active_.push_back(r);
        ++fresh_;
        // Sorted into place in the next step, once its box is known: its entry starts empty, so the
        // next step makes the boxes afresh.
        r->syncedStamp = ~0ull;
        r->quantisedLo = r->quantisedHi = btVector3(NAN, NAN, NAN);
        r->sweepIndex = int(sweep_.size());
        sweep_.push_back(SweepEntry{});
        sweep_.back().record = r;
        RefreshBody(*r);
        Pose(*r);
        ReadSignature(*r);
    }

    void Disable(Collider& c) {
        ColliderRecord* r = c.record_;
        if (!r || !r->active) return;
        sweep_.erase(sweep_.begin() + r->sweepIndex);
        for (size_t i = size_t(r->sweepIndex); i < sweep_.size(); ++i)
            sweep_[i].record->sweepIndex = int(i);
        r->sweepIndex = -1;
        r->active = false;
        active_[r->activeIndex] = active_.back();
        active_[r->activeIndex]->activeIndex = r->activeIndex;
        active_.pop_back();
        r->activeIndex = -1;
        // A collider that comes back while still overlapping enters again.
        std::erase_if(previous_, [&](const Pair& p) { return p.a == &c || p.b == &c; });
    }

    // A record and a shape for a collider built ahead, so its first enabling allocates nothing.
    void Prepare(Collider& c) {
        ColliderRecord* r = c.record_ ? c.record_ : Acquire(c);
        Pose(*r);
    }

    void Gone(Collider& c) {
        ColliderRecord* r = c.record_;
        if (!r) return;
        Disable(c);
        r->collider = nullptr;
        r->owner = nullptr;
        r->body = nullptr;
        r->object.setUserPointer(nullptr);
        c.record_ = nullptr;
        free_.push_back(r);
    }

    void BodyEnabled(Rigidbody& b) {
        if (b.slot_ < 0) {
            b.slot_ = int(bodies_.size());
            bodies_.push_back(&b);
        }
        ++bodyGeneration_;
    }

    void BodyDisabled(Rigidbody& b) {
        if (b.slot_ >= 0) {
            bodies_[b.slot_] = bodies_.back();
            bodies_[b.slot_]->slot_ = b.slot_;
            bodies_.pop_back();
            b.slot_ = -1;
        }
        ++bodyGeneration_;
    }

    void BodyGone(Rigidbody& b) {
        BodyDisabled(b);
        for (ColliderRecord& r : records_) {
            if (r.body == &b) {
                r.body = nullptr;
                r.filterGeneration = ~filterGeneration_;  // its sweep entry forgets the body too
            }
        }
    }

    bool PoseOf(const Collider& c, Vector3& center, Quaternion& rotation) {
        ColliderRecord* r = c.record_;
        if (!r || !r->active) return false;
        Pose(*r);
        if (!r->valid) return false;
        center = r->position;
        rotation = r->rotation;
        return true;
    }

    bool CollidersTouch(const Collider& a, const Collider& b) {
        ColliderRecord* ra = a.record_;
        ColliderRecord* rb = b.record_;
        if (!ra || !rb || !ra->active || !rb->active || ra == rb) return false;
        Pose(*ra);
        Pose(*rb);
        if (!ra->valid || !rb->valid) return false;
        return Touching(ra->object, ra->object.getWorldTransform(), rb->object,
                        rb->object.getWorldTransform());
    }

    void FilterChanged() { ++filterGeneration_; }
    bool QuantisesSideBySide() const { return broadphase_.SideBySide(); }
    int ActiveCount() const { return int(active_.size()); }

    // ------------------------------------------------------------ the step

    void Step(float dt) {
        if (stepping_) return;
        stepping_ = true;
        // The others start where the last step left them.
        if (fresh_ > 0) {
            for (ColliderRecord* r : active_) {
                if (r->fresh) {
                    Pose(*r);
                    r->start = r->position;
                }
            }
        }
        for (size_t i = 0; i < bodies_.size(); ++i)
            bodies_[i]->Integrate(dt, Physics::gravity);
        for (ColliderRecord* r : active_)
            SyncForStep(*r);

        now_.clear();
        touched_.clear();
        SortSweep();
        const LayerMatrix& ignore = settings().ignore;
        const size_t count = sweep_.size();
        for (size_t i = 0; i < count; ++i) {
            const SweepEntry& e = sweep_[i];
            ColliderRecord* first = e.record;
            if (e.valid) {
                const std::uint32_t end = e.hi[kSweepAxis];
                for (size_t j = i + 1; j < count && sweep_[j].lo[kSweepAxis] < end; ++j) {
                    const SweepEntry& f = sweep_[j];
                    if (!QuantisedMeet(e, f) || !MayPair(e, f)) continue;
                    FindPair(first, f.record, ignore);
                }
            }
            // Later entries never look back at this one: it may hold the next step's start already.
            first->start = first->position;
            first->fresh = false;
        }
        fresh_ = 0;
        // The pairs are reported in creation order, whatever order they were found in.
        std::sort(now_.begin(), now_.end());
        std::sort(touched_.begin(), touched_.end());
        began_.clear();
        std::set_difference(touched_.begin(), touched_.end(), previous_.begin(), previous_.end(),
                            std::back_inserter(began_));
        previous_.swap(now_);
        stepping_ = false;

        // Callbacks may enable, disable or destroy anything; a collider switched off by an earlier
        // report takes part in no later one.
        for (size_t i = 0; i < began_.size(); ++i) {
            const Pair& p = began_[i];
            if (!TakesPart(*p.a) || !TakesPart(*p.b)) continue;
            Report(*p.a, *p.b);
            Report(*p.b, *p.a);
        }
    }

    // ------------------------------------------------------------ queries

    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                 int mask, QueryTriggerInteraction triggers) {
        if (!Finite(origin) || !Finite(direction) || !(maxDistance > 0)) return false;
        float len = glm::length(direction);
        if (!(len > 1e-12f)) return false;
        Vector3 dir = direction / len;
        float best = std::min(maxDistance, kMaxRayLength);
        // Boxes the ray enters, nearest first, so the exact casts stop at the first hit that no box beats.
        rayCandidates_.clear();
        for (ColliderRecord* r : active_) {
            if (!QueryWants(*r, mask, triggers)) continue;
            Pose(*r);
            if (!r->valid) continue;
            btVector3 lo, hi;
            BoxAt(*r, r->object.getWorldTransform().getOrigin(), lo, hi);
            float t0, t1;
            if (RayBox(origin, dir, Glm(lo), Glm(hi), best, t0, t1)) rayCandidates_.push_back({t0, t1, r});
        }
        std::sort(rayCandidates_.begin(), rayCandidates_.end(),
                  [](const RayCandidate& a, const RayCandidate& b) { return a.t0 < b.t0; });
        bool any = false;
        for (const RayCandidate& c : rayCandidates_) {
            if (c.t0 > best) break;
            ColliderRecord* r = c.record;
            if (r->collider->ContainsPoint(origin)) continue;
            // Cast only the stretch inside the box: a long ray would cost the hit its precision.
            float pad = 0.01f + 1e-4f * c.t1;
            float from = std::max(0.0f, c.t0 - pad), to = std::min(best, c.t1 + pad);
            if (!(to > from)) continue;
            Vector3 a = origin + dir * from, b = origin + dir * to;
            btCollisionWorld::ClosestRayResultCallback cb(Bt(a), Bt(b));
            cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            btTransform ta(btQuaternion::getIdentity(), Bt(a)), tb(btQuaternion::getIdentity(), Bt(b));
            btCollisionWorld::rayTestSingle(ta, tb, &r->object, r->shape, r->object.getWorldTransform(), cb);
            if (!cb.hasHit()) continue;
            float d = from + cb.m_closestHitFraction * (to - from);
            if (d > best) continue;
            best = d;
            any = true;
            hit.point = origin + dir * d;
            hit.normal = glm::normalize(Glm(cb.m_hitNormalWorld));
            hit.distance = d;
            hit.collider = r->collider;
        }
        return any;
    }

    int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out, int mask,
                      QueryTriggerInteraction triggers) {
        out.clear();
        if (!Finite(center) || !std::isfinite(radius) || radius < 0) {
            LogWarn("OverlapSphere: centre or radius {} is not usable; nothing found", radius);
            return 0;
        }
        queryShape_.setUnscaledRadius(std::max(radius, 1e-6f));
        queryShape_.setMargin(queryShape_.getRadius());
        queryObject_.setWorldTransform(Bt(QuaternionIdentity(), center));
        Bounds sphere{center, Vector3(radius)};
        for (ColliderRecord* r : active_) {
            if (!QueryWants(*r, mask, triggers)) continue;
            Pose(*r);
            if (!r->valid) continue;
            btVector3 lo, hi;
            BoxAt(*r, r->object.getWorldTransform().getOrigin(), lo, hi);
            Bounds box{Glm(lo + hi) * 0.5f, Glm(hi - lo) * 0.5f};
            if (!box.Intersects(sphere)) continue;
            if (Touching(queryObject_, r->object)) out.push_back(r->collider);
        }
        return int(out.size());
    }

private:
    struct Pair {
        std::uint64_t sa, sb;
        Collider* a;
        Collider* b;
        bool operator<(const Pair& o) const { return sa != o.sa ? sa < o.sa : sb < o.sb; }
    };

    struct TouchCallback final : btCollisionWorld::ContactResultCallback {
        bool touching = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (cp.getDistance() <= kContactSlop) touching = true;
            return 0;
        }
    };

    struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
        bool hit = false;
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
            hit = true;
            return r.m_hitFraction;
        }
    };

    // Whether two boxes that meet make a pair for the step, and whether it touches or met on the way.
    void FindPair(ColliderRecord* a, ColliderRecord* b, const LayerMatrix& ignore) {
        if (!PairWanted(*a, *b, ignore)) return;
        if (a->collider->serial() > b->collider->serial()) std::swap(a, b);
        // Boxes padded by the slop: shapes closer than it touch though their boxes stand apart, and a
        // pair left out here would be met again on the way at every step and entered anew.
        bool touching = BoxesMeet(*a, *b, btVector3(0, 0, 0), kContactSlop) && Touching(a->object, b->object);
        bool met = touching || ((a->sweeping || b->sweeping) && MetOnTheWay(*a, *b));
        Pair p{a->collider->serial(), b->collider->serial(), a->collider, b->collider};
        if (touching) now_.push_back(p);
        if (met) touched_.push_back(p);
    }

    // What PairWanted asks, from the sweep entries alone, for both sides valid.
    static bool MayPair(const SweepEntry& a, const SweepEntry& b) {
        constexpr std::uint32_t kEither = SweepEntry::kTrigger | SweepEntry::kBody;
        return a.valid && b.valid && ((a.flags | b.flags) & kEither) == kEither &&
               !(a.body && a.body == b.body) && a.owner != b.owner && !(a.ignores & b.layerBit);
    }

    // The contract: a trigger on one side, a rigid body on one side, layers that meet.
    // Both records take part in the step (active, with a valid pose).
    static bool PairWanted(const ColliderRecord& a, const ColliderRecord& b, const LayerMatrix& ignore) {
        if (!a.trigger && !b.trigger) return false;
        if (!a.body && !b.body) return false;
        if (a.body && a.body == b.body) return false;  // parts of one body never meet
        if (a.owner == b.owner) return false;
        return !(ignore[std::size_t(a.layer)] & (1u << b.layer));
    }

    static bool QueryWants(const ColliderRecord& r, int mask, QueryTriggerInteraction triggers) {
        if (!r.collider) return false;
        int layer = r.collider->gameObject().layer;
        if (!ValidLayer(layer) || !(std::uint32_t(mask) & (1u << layer))) return false;
        if (r.collider->isTrigger) {
            if (triggers == QueryTriggerInteraction::Ignore) return false;
            if (triggers == QueryTriggerInteraction::UseGlobal && !Physics::queriesHitTriggers) return false;
        }
        return true;
    }

    static bool TakesPart(const Collider& c) {
        return c.record_ && c.record_->active && c.isActiveAndEnabled() && !c.gameObject().destroyed();
    }

    static void Report(Collider& self, Collider& other) {
        GameObject& go = self.gameObject();
        SendEnter(go, other);
        // A body's own object hears about its child colliders' contacts as well.
        Rigidbody* body = self.record_ ? self.record_->body : nullptr;
        if (body && &body->gameObject() != &go) SendEnter(body->gameObject(), other);
    }

    static void SendEnter(GameObject& go, Collider& other) {
        auto& cs = go.components();
        for (size_t i = 0; i < cs.size(); ++i) {
            Component* c = cs[i].get();
            if (c->isActiveAndEnabled()) c->OnTriggerEnter(other);
        }
    }

    ColliderRecord* Acquire(Collider& c) {
        ColliderRecord* r;
        if (!free_.empty()) {
            r = free_.back();
            free_.pop_back();
        } else {
            r = &records_.emplace_back();
        }
        r->collider = &c;
        r->owner = &c.gameObject();
        r->object.setUserPointer(r);
        r->warned = false;
        r->body = nullptr;
        r->seenStamp = ~0ull;
        r->poseKnown = false;
        r->parentSeen = nullptr;
        r->kind = KindOf(c);
        r->extentKnown = false;
        r->syncedStamp = ~0ull;
        c.record_ = r;
        return r;
    }

    void RefreshBody(ColliderRecord& r) {
        r.body = r.collider->attachedRigidbody();
        r.parentSeen = r.collider->transform().parent();
        r.bodyGeneration = bodyGeneration_;
    }

    void ReadSignature(ColliderRecord& r) {
        int layer = r.collider->gameObject().layer;
        if (!ValidLayer(layer)) {
            if (!r.warned)
                LogWarn("collider on \"{}\": layer {} is not 0..31; treated as layer 0",
                        r.collider->gameObject().name, layer);
            r.warned = true;
            layer = 0;
        }
        r.layer = layer;
        r.trigger = r.collider->isTrigger;
        r.filterGeneration = filterGeneration_;
        // The body and the layer matrix come here too when they change: the body through a new
        // filter generation, the matrix through FilterChanged.
        SweepEntry& e = sweep_[std::size_t(r.sweepIndex)];
        e.flags = (r.trigger ? SweepEntry::kTrigger : 0u) | (r.body ? SweepEntry::kBody : 0u);
        e.layerBit = 1u << layer;
        e.ignores = settings().ignore[std::size_t(layer)];
        e.body = r.body;
        e.owner = r.owner;
    }

    static ColliderRecord::Kind KindOf(const Collider& c) {
        if (dynamic_cast<const BoxCollider*>(&c)) return ColliderRecord::Kind::Box;
        if (dynamic_cast<const SphereCollider*>(&c)) return ColliderRecord::Kind::Sphere;
        if (dynamic_cast<const CapsuleCollider*>(&c)) return ColliderRecord::Kind::Capsule;
        return ColliderRecord::Kind::Other;
    }

    // The fields a collider's volume is made from, besides the scale.
    static ColliderRecord::SizeFields FieldsOf(ColliderRecord::Kind kind, const Collider& c) {
        ColliderRecord::SizeFields f;
        switch (kind) {
            case ColliderRecord::Kind::Box:
                f.size = static_cast<const BoxCollider&>(c).size;
                break;
            case ColliderRecord::Kind::Sphere:
                f.radius = static_cast<const SphereCollider&>(c).radius;
                break;
            case ColliderRecord::Kind::Capsule: {
                const auto& k = static_cast<const CapsuleCollider&>(c);
                f.radius = k.radius;
                f.height = k.height;
                f.direction = k.direction;
                break;
            }
            case ColliderRecord::Kind::Other:
                break;
        }
        return f;
    }

    // Whether the size fields stand as they were when the pose was made; a collider of another kind
    // is always made afresh. The kept fields were made by FieldsOf for this very kind, the others
    // left zero, so the kind's own fields are all there is to compare.
    static bool SameFields(const ColliderRecord& r, const Collider& c) {
        const ColliderRecord::SizeFields& seen = r.seenFields;
        switch (r.kind) {
            case ColliderRecord::Kind::Box:
                return SameBits(static_cast<const BoxCollider&>(c).size, seen.size);
            case ColliderRecord::Kind::Sphere:
                return SameBits(static_cast<const SphereCollider&>(c).radius, seen.radius);
            case ColliderRecord::Kind::Capsule: {
                const auto& k = static_cast<const CapsuleCollider&>(c);
                return SameBits(k.radius, seen.radius) && SameBits(k.height, seen.height) &&
                       k.direction == seen.direction;
            }
            case ColliderRecord::Kind::Other:
                break;
        }
        return false;
    }

    // World pose and size from the transform; rebuilds the Bullet shape when the size changed.
    void Pose(ColliderRecord& r) {
        Collider& c = *r.collider;
        const Transform& t = r.owner->transform();
        const std::uint64_t stamp = t.poseStamp();
        // Most colliders stand still between hops, and most that move only move.
        if (r.shape && r.valid && r.poseKnown) {
            if (stamp == r.seenStamp && SameBits(c.center, r.seenCenter) && SameFields(r, c)) return;
            if (FollowTransform(r, c, t)) {
                r.seenStamp = stamp;
                return;
            }
        }
        PoseAfresh(r, c, stamp);
    }

    // The pose worked out from the transforms as they stand, and what the next one can go by.
    [[gnu::noinline]] void PoseAfresh(ColliderRecord& r, const Collider& c, std::uint64_t stamp) {
        const Transform& t = c.transform();
        r.seenStamp = stamp;
        r.poseKnown = false;
        Vector3 pos, scale;
        Quaternion rot;
        t.WorldPose(c.center, pos, rot, scale);
        ColliderShape dims = c.WorldShape(scale);  // always usable sizes
        if (!r.shape || !SameShape(dims, r.dims)) {
            btConvexShape* old = r.shape;
            r.shape = MakeShape(dims);
            r.dims = dims;
            r.smallestHalf = SmallestHalf(dims);
            r.object.setCollisionShape(r.shape);
            r.extentKnown = false;
            delete old;
        }
        r.valid = Finite(pos) && Finite(rot);
        if (!r.valid) {
            if (!r.warned)
                LogWarn("collider on \"{}\": its position is not a number; it takes no part until it is",
                        c.gameObject().name);
            r.warned = true;
            return;
        }
        Quaternion q = glm::normalize(rot);
        if (!SameBits(q, r.rotation)) r.extentKnown = false;
        r.rotation = q;
        r.position = pos;
        ++r.poseStamp;
        r.object.setWorldTransform(Bt(r.rotation, pos));
        r.seenCenter = c.center;
        r.seenFields = FieldsOf(r.kind, c);
        r.keptScale = scale;
        r.keptScaleFinite = Finite(scale);
        r.keptRotation = rot;
        r.poseKnown = true;
    }

    static bool Centred(const Collider& c) { return c.center == Vector3(0); }

    // The pose again from the world values the transform keeps, when the size stands as it was: the
    // arithmetic of WorldPose, the shape kept and the rotation normalised only when it changed.
    // False when it must be worked out afresh (a size or scale changed, or not a number).
    bool FollowTransform(ColliderRecord& r, const Collider& c, const Transform& t) {
        if (!r.keptScaleFinite || !SameFields(r, c)) return false;
        const Vector3 scale = t.lossyScale();
        if (!SameBits(scale, r.keptScale)) return false;
        // A zero centre turned and scaled is a zero vector, and the object's own level adds its
        // position to it, which gives that position back (a finite one without a negative zero): the
        // world point is then the object's world position, to the bit.
        const Vector3 pos = Centred(c) && FiniteWithoutNegativeZero(t.localPosition)
                                ? t.position()
                                : t.TransformPoint(c.center);
        if (!Finite(pos)) return false;
        const Quaternion rot = t.rotation();
        bool newBasis = false;
        if (!SameBits(rot, r.keptRotation)) {
            if (!Finite(rot)) return false;
            Quaternion q = glm::normalize(rot);
            r.keptRotation = rot;
            if (!SameBits(q, r.rotation)) {
                r.rotation = q;
                r.extentKnown = false;
                newBasis = true;
            }
        }
        r.seenCenter = c.center;
        if (!newBasis && SameBits(pos, r.position)) return true;
        r.position = pos;
        ++r.poseStamp;
        if (newBasis)
            r.object.setWorldTransform(Bt(r.rotation, pos));
        else
            r.object.getWorldTransform().setOrigin(Bt(pos));
        return true;
    }

    // The world box of the collider's shape, turned as it stands, centred on origin: what Bullet's
    // getAabb gives, from half its size worked out once per shape and rotation.
    void BoxAt(ColliderRecord& r, const btVector3& origin, btVector3& lo, btVector3& hi) {
        if (!r.extentKnown) {
            btVector3 lo0, hi0;
            r.shape->getAabb(btTransform(r.object.getWorldTransform().getBasis(), btVector3(0, 0, 0)), lo0,
                             hi0);
            r.extent = hi0;
            r.extentKnown = true;
        }
        const Lanes o = LanesOf(origin), e = LanesOf(r.extent);
        StoreXyz(lo, o - e);
        StoreXyz(hi, o + e);
    }

    void SyncForStep(ColliderRecord& r) {
        if (r.bodyGeneration != bodyGeneration_ || r.owner->transform().parent() != r.parentSeen) {
            Rigidbody* before = r.body;
            RefreshBody(r);
            if (before != r.body) r.filterGeneration = ~filterGeneration_;  // read again below
        }
        bool wasValid = r.valid;
        Pose(r);
        int layer = r.owner->layer;
        if (!ValidLayer(layer)) layer = 0;
        if (r.filterGeneration != filterGeneration_ || wasValid != r.valid ||
            r.trigger != r.collider->isTrigger || layer != r.layer)
            ReadSignature(r);
        SweepEntry& entry = sweep_[std::size_t(r.sweepIndex)];
        entry.valid = r.valid;
        if (!r.valid) {
            r.sweeping = false;
            r.syncedStamp = ~0ull;
            return;
        }
        // Standing where the last step left it, with the boxes made from this very pose.
        if (r.syncedStamp == r.poseStamp && !r.sweeping && SameBits(r.position, r.start)) return;
        float travel = glm::length(r.position - r.start);
        r.sweeping = r.body && travel > r.smallestHalf && travel <= Physics::maxSweepDistance;
        btVector3 lo, hi;
        BoxAt(r, r.object.getWorldTransform().getOrigin(), lo, hi);
        r.boxLo = lo;
        r.boxHi = hi;
        if (r.sweeping) {
            btVector3 lo0, hi0;
            BoxAt(r, Bt(r.start), lo0, hi0);
            SetMinLanes(lo, lo0);
            SetMaxLanes(hi, hi0);
        }
        r.syncedStamp = r.poseStamp;
        if (SameVectors(lo, r.quantisedLo, hi, r.quantisedHi)) return;  // a collider standing still
        broadphase_.Quantise(entry.lo.data(), lo, 0);
        broadphase_.Quantise(entry.hi.data(), hi, 1);
        r.quantisedLo = lo;
        r.quantisedHi = hi;
    }

    // The sweep list back in order of the boxes' low ends; colliders move little between steps, so
    // an insertion sort has little to do.
    void SortSweep() {
        for (size_t i = 1; i < sweep_.size(); ++i) {
            const std::uint32_t key = sweep_[i].lo[kSweepAxis];
            if (sweep_[i - 1].lo[kSweepAxis] <= key) continue;
            const SweepEntry moving = sweep_[i];
            size_t j = i;
            for (; j > 0 && sweep_[j - 1].lo[kSweepAxis] > key; --j) {
                sweep_[j] = sweep_[j - 1];
                sweep_[j].record->sweepIndex = int(j);
            }
            sweep_[j] = moving;
            moving.record->sweepIndex = int(j);
        }
    }

    // Whether two quantised boxes overlap on the other two axes (the sweep saw to kSweepAxis).
    static bool QuantisedMeet(const SweepEntry& a, const SweepEntry& b) {
        constexpr std::size_t u = (kSweepAxis + 1) % 3, v = (kSweepAxis + 2) % 3;
        return a.hi[u] >= b.lo[u] && b.hi[u] >= a.lo[u] && a.hi[v] >= b.lo[v] && b.hi[v] >= a.lo[v];
    }

    bool Touching(btCollisionObject& a, btCollisionObject& b) {
        return Touching(a, a.getWorldTransform(), b, b.getWorldTransform());
    }

    // Answered directly when the shapes allow it and lie clearly apart or clearly touching; GJK
    // otherwise.
    bool Touching(btCollisionObject& a, const btTransform& ta, btCollisionObject& b, const btTransform& tb) {
        auto* sa = static_cast<const btConvexShape*>(a.getCollisionShape());
        auto* sb = static_cast<const btConvexShape*>(b.getCollisionShape());
        if (Physics::directContactAnswers) {
            const Verdict v = DirectVerdict(*sa, ta, *sb, tb);
            if (v != Verdict::Unsure) return v == Verdict::Touching;
        }
        return TouchingByGjk(a, ta, b, tb);
    }

    // One GJK distance query: a yes or no needs no penetration depth, which costs far more.
    bool TouchingByGjk(btCollisionObject& a, const btTransform& ta, btCollisionObject& b,
                       const btTransform& tb) {
        auto* sa = static_cast<const btConvexShape*>(a.getCollisionShape());
        auto* sb = static_cast<const btConvexShape*>(b.getCollisionShape());
        btVector3 guess = tb.getOrigin() - ta.getOrigin();
        if (guess.fuzzyZero()) guess = btVector3(1, 0, 0);
        btGjkEpaSolver2::sResults res;
        if (btGjkEpaSolver2::Distance(sa, ta, sb, tb, guess, res))
            return res.distance <= sa->getMargin() + sb->getMargin() + kContactSlop;
        if (res.status == btGjkEpaSolver2::sResults::Penetrating) return true;
        // GJK gave up (shapes just touching, as a rule): ask the full contact test.
        btTransform keepA = a.getWorldTransform(), keepB = b.getWorldTransform();
        a.setWorldTransform(ta);
        b.setWorldTransform(tb);
        TouchCallback cb;
        world_.contactPairTest(&a, &b, cb);
        a.setWorldTransform(keepA);
        b.setWorldTransform(keepB);
        return cb.touching;
    }

    // Whether a fast pair met during the step: held at its start, or along the way. Motion is taken
    // relative to the other side, as straight lines.
    bool MetOnTheWay(ColliderRecord& a, ColliderRecord& b) {
        ColliderRecord& mover = a.sweeping ? a : b;
        ColliderRecord& other = a.sweeping ? b : a;
        Vector3 from = mover.start + (other.position - other.start);
        btTransform end = mover.object.getWorldTransform();
        btTransform begin = Bt(mover.rotation, from);
        if (BoxesMeet(mover, other, Bt(from - mover.position)) &&
            Touching(mover.object, begin, other.object, other.object.getWorldTransform()))
            return true;
        if (Physics::directContactAnswers &&
            SweepClearlyMisses(*mover.shape, begin, end, *other.shape, other.object.getWorldTransform()))
            return false;
        SweepCallback cb;
        btCollisionWorld::objectQuerySingle(mover.shape, begin, end, &other.object, other.shape,
                                            other.object.getWorldTransform(), cb, 0);
        return cb.hit;
    }

    // Whether a's box, moved by shift and grown by pad, meets b's box: the cheap test before the exact one.
    static bool BoxesMeet(const ColliderRecord& a, const ColliderRecord& b, const btVector3& shift,
                          btScalar pad = 0) {
        btVector3 lo = a.boxLo + shift - btVector3(pad, pad, pad),
                  hi = a.boxHi + shift + btVector3(pad, pad, pad);
        return lo.x() <= b.boxHi.x() && hi.x() >= b.boxLo.x() && lo.y() <= b.boxHi.y() &&
               hi.y() >= b.boxLo.y() && lo.z() <= b.boxHi.z() && hi.z() >= b.boxLo.z();
    }

    // Slab test of a ray against a box; the entry and exit distances within [0, maxDistance].
    static bool RayBox(const Vector3& o, const Vector3& d, const Vector3& lo, const Vector3& hi,
                       float maxDistance, float& t0, float& t1) {
        t0 = 0;
        t1 = maxDistance;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < 1e-12f) {
                if (o[i] < lo[i] || o[i] > hi[i]) return false;
                continue;
            }
            float inv = 1.0f / d[i];
            float a = (lo[i] - o[i]) * inv, b = (hi[i] - o[i]) * inv;
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            if (t0 > t1) return false;
        }
        return true;
    }

    // Bullet's pools are made (and touched) whole at the start and kept for the process's life (1024
    // of each is about 1 MB). Only the full contact test, when GJK gives up, takes from them: one
    // algorithm and its manifold at a time, handed back at once. Past the pool Bullet takes from
    // the heap, with the same results.
    static btDefaultCollisionConstructionInfo SmallPools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 8;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 8;
        return info;
    }

    btDefaultCollisionConfiguration config_{SmallPools()};
    btCollisionDispatcher dispatcher_;
    Quantiser broadphase_;
    btCollisionWorld world_;
    btSphereShape queryShape_{1};
    btCollisionObject queryObject_;

    std::deque<ColliderRecord> records_;  // stable addresses: Bullet holds pointers into them
    std::vector<ColliderRecord*> free_;
    std::vector<ColliderRecord*> active_;
    std::vector<SweepEntry> sweep_;  // the active records by the low ends of their boxes on kSweepAxis
    std::vector<Rigidbody*> bodies_;
    std::vector<Pair> previous_, now_, touched_, began_;
    struct RayCandidate {
        float t0, t1;
        ColliderRecord* record;
    };
    std::vector<RayCandidate> rayCandidates_;
    std::uint32_t bodyGeneration_ = 1;
    std::uint32_t filterGeneration_ = 1;
    int fresh_ = 0;  // records enabled since the last step's search (some may be off again)
    bool stepping_ = false;
};

namespace {

class PhysicsService final : public EngineService {
public:
    void FixedStep(float dt) override { PhysicsWorld::Get().Step(dt); }
    // Colliders and bodies also let go of the world when they are freed; this is the early notice.
    void ComponentRemoved(Component& c) override {
        if (auto* col = dynamic_cast<Collider*>(&c))
            PhysicsWorld::Get().Gone(*col);
        else if (auto* rb = dynamic_cast<Rigidbody*>(&c))
            PhysicsWorld::Get().BodyGone(*rb);
    }
};

PhysicsService g_service;

}  // namespace

// ---------------------------------------------------------------- Physics

void Physics::Install() {
    PhysicsWorld::Get();
    Engine::Get().AddService(&g_service);
}

void Physics::ResetSettings() {
    settings().Reset();
    gravity = Vector3(0, -9.81f, 0);
    queriesHitTriggers = true;
    maxSweepDistance = 8;
    directContactAnswers = true;
    PhysicsWorld::Get().FilterChanged();
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        LogError("IgnoreLayerCollision: layers {} and {} must be 0..31", a, b);
        return;
    }
    auto& m = settings().ignore;
    if (ignore) {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    } else {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    }
    PhysicsWorld::Get().FilterChanged();
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return settings().ignore[a] & (1u << b);
}

void Physics::SetLayerName(int layer, std::string_view name) {
    if (!ValidLayer(layer)) {
        LogError("SetLayerName: layer {} must be 0..31", layer);
        return;
    }
    settings().names[layer] = std::string(name);
}

int Physics::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    auto& n = settings().names;
    for (int i = 0; i < kLayerCount; ++i)
        if (n[i] == name) return i;
    return -1;
}

std::string_view Physics::LayerToName(int layer) {
    // The kept name itself: a conditional with "" on the other side would view a temporary copy.
    if (!ValidLayer(layer)) return {};
    return settings().names[layer];
}

int Physics::GetMask(std::initializer_list<std::string_view> names) {
    std::uint32_t mask = 0;
    for (std::string_view n : names) {
        int layer = NameToLayer(n);
        if (layer < 0)
            LogWarn("GetMask: no layer named \"{}\"", n);
        else
            mask |= 1u << layer;
    }
    return int(mask);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    return PhysicsWorld::Get().Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit ignored;
    return Raycast(origin, direction, ignored, maxDistance, layerMask, triggers);
}

int Physics::OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out, int layerMask,
                           QueryTriggerInteraction triggers) {
    return PhysicsWorld::Get().OverlapSphere(center, radius, out, layerMask, triggers);
}

void Physics::Simulate(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    PhysicsWorld::Get().Step(dt);
}

int Physics::ActiveColliderCount() {
    return PhysicsWorld::Get().ActiveCount();
}

bool Physics::CollidersTouch(const Collider& a, const Collider& b) {
    return PhysicsWorld::Get().CollidersTouch(a, b);
}

bool Physics::QuantisesSideBySide() {
    return PhysicsWorld::Get().QuantisesSideBySide();
}

bool Physics::ColliderPose(const Collider& c, Vector3& center, Quaternion& rotation) {
    return PhysicsWorld::Get().PoseOf(c, center, rotation);
}

void Physics::ColliderEnabled(Collider& c) {
    PhysicsWorld::Get().Enable(c);
}
void Physics::ColliderDisabled(Collider& c) {
    PhysicsWorld::Get().Disable(c);
}
void Physics::ColliderGone(Collider& c) {
    PhysicsWorld::Get().Gone(c);
}
void Physics::ColliderPrepared(Collider& c) {
    PhysicsWorld::Get().Prepare(c);
}
void Physics::BodyEnabled(Rigidbody& b) {
    PhysicsWorld::Get().BodyEnabled(b);
}
void Physics::BodyDisabled(Rigidbody& b) {
    PhysicsWorld::Get().BodyDisabled(b);
}
void Physics::BodyGone(Rigidbody& b) {
    PhysicsWorld::Get().BodyGone(b);
}

}  // namespace lanehop
