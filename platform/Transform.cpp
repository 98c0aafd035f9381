/*
 * Keeps a tree of local poses and derives world poses from it, caching them until something above
 * changes. Recompute brings the parent up to date and combines its world values with the local
 * ones; Invalidate marks a subtree dirty. A plain transform has zero position, no turn and unit
 * scale, and plainChain_ says that it and its ancestors are all plain, which lets results skip the
 * full arithmetic. The caches rest on two rules: a clean transform has clean ancestors, and a
 * watched one has watched ancestors.
 */
#include "platform/Transform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace lanehop {

namespace {

// What a plain level's rotation and scale followed by its zero offset make of a finite point: the
// same point, a negative zero turned positive (adding a positive zero does exactly that).
Vector3 ThroughPlain(const Vector3& p) {
    return p + Vector3(0.0f);
}

}  // namespace

bool Transform::PlainTurn() const {
    if (plainTurn_ == kUnknown) {
        constexpr std::uint32_t kOne = std::bit_cast<std::uint32_t>(1.0f);
        auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
        const Quaternion& q = localRotation_;
        const Vector3& s = localScale_;
        // Bits are compared because -0 equals 0 as a float: its bits are 0x80000000, so a negative
        // zero makes the level not plain. The answer is kept until plainTurn_ goes back to
        // kUnknown.
        plainTurn_ = (bits(q.x) | bits(q.y) | bits(q.z)) == 0 && bits(q.w) == kOne && bits(s.x) == kOne &&
                             bits(s.y) == kOne && bits(s.z) == kOne
                         ? kYes
                         : kNo;
    }
    return plainTurn_ == kYes;
}

bool Transform::ComputePlain() const {
    auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    const Vector3& p = localPosition_;
    return (bits(p.x) | bits(p.y) | bits(p.z)) == 0 && PlainTurn();
}

// Walks one level per path part and takes the first child with that name: "a/b" looks for b under
// the first a, with no return to a second a. An empty path gives null, not this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* ch : at->children_)
            if (ch->gameObject().name == part) {
                next = ch;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<Transform*>(at);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return int(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    // The index counts the list without this child: in A, B, C, moving A to 2 inserts it after B,
    // C. The size itself is a valid index, and SetAsLastSibling relies on the clamp to reach it.
    index = std::clamp(index, 0, int(s.size()));
    s.insert(s.begin() + index, this);
}
void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}
void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

// A transform counts as a child of itself, which SetParent needs to refuse a transform as its own
// parent.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::DetachChild(Transform* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
    // Read before relinking, because afterwards they would be worked out under the new parent.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    if (parent_) parent_->DetachChild(this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    Invalidate();
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // World scale multiplies per axis, so it is divided back per axis: 2 under a parent scaled
        // 4 becomes 0.5. An axis the parent scales to zero can't be recovered and is set to 0.
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
        SetLocalScale(
            Vector3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0));
    }
    Engine::Get().RefreshActive(owner_);
}

Matrix4 Transform::localToWorldMatrix() const {
    Matrix4 local = glm::translate(Matrix4(1), localPosition) * glm::mat4_cast(localRotation) *
                    glm::scale(Matrix4(1), localScale);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}
Matrix4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

void Transform::Invalidate() {
    // Dirty and unwatched means that no descendant is clean or watched, so there is nothing left
    // to mark.
    if (dirty_ && !watched_) return;
    dirty_ = true;
    Changed();
}

void Transform::Changed() {
    // The stamp rises only if Watch was called since the last change, so a watcher has to call
    // Watch again before it can see the next one.
    if (watched_) ++stamp_;
    watched_ = false;
    for (Transform* ch : children_)
        if (!ch->dirty_ || ch->watched_) ch->Invalidate();
}

// For a change of position alone: where the world position follows without the parent's rotation
// or scale, it is set at once and this transform's own world rotation and scale are left as they
// were. Descendants still go dirty through Changed.
void Transform::Moved() {
    if (!parent_) {
        worldPosition_ = localPosition_;
        plainChain_ = Plain();
    } else if (!parent_->dirty_ && parent_->plainChain_ && Finite(localPosition_)) {
        worldPosition_ = ThroughPlain(localPosition_);
        plainChain_ = Plain();
    } else {
        Invalidate();
        return;
    }
    Changed();
}

void Transform::Watch() const {
    for (const Transform* t = this; t && !t->watched_; t = t->parent_)
        t->watched_ = true;
}

void Transform::Recompute() const {
    if (parent_) {
        parent_->Refresh();
        worldPosition_ = parent_->plainChain_ && Finite(localPosition_)
                             ? ThroughPlain(localPosition_)
                             : parent_->TransformPoint(localPosition_);
        // Under plain parents the products are the identity times the local values, which give
        // those back: a finite rotation without a negative zero, and a finite scale.
        if (parent_->plainChain_ && FiniteWithoutNegativeZero(localRotation_))
            worldRotation_ = localRotation_;
        else
            worldRotation_ = parent_->worldRotation_ * localRotation_;
        if (parent_->plainChain_ && Finite(localScale_))
            worldScale_ = localScale_;
        else
            worldScale_ = parent_->worldScale_ * localScale_;
        plainChain_ = parent_->plainChain_ && Plain();
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        plainChain_ = Plain();
    }
    dirty_ = false;
}

void Transform::SetPosition(const Vector3& p) {
    // Under kept plain parents a finite point without a negative zero is its own local position, and
    // its world position once set (what InverseTransformPoint and then Moved would work out): the
    // bodies hopping about a scene's containers go this way.
    if (parent_ && !dirty_ && !parent_->dirty_ && parent_->plainChain_ && FiniteWithoutNegativeZero(p)) {
        localPosition_ = p;
        worldPosition_ = p;
        // Dropped before Plain() is asked, as the old answer was for the old position.
        plain_ = kUnknown;
        plainChain_ = Plain();
        Changed();
        return;
    }
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

Vector3 Transform::eulerAngles() const {
    return EulerAngles(rotation());
}
void Transform::SetEulerAngles(const Vector3& d) {
    SetRotation(QuaternionEuler(d.x, d.y, d.z));
}
Vector3 Transform::localEulerAngles() const {
    return EulerAngles(localRotation);
}
void Transform::SetLocalEulerAngles(const Vector3& d) {
    SetLocalRotation(QuaternionEuler(d.x, d.y, d.z));
}

void Transform::WorldPose(const Vector3& localPoint, Vector3& point, Quaternion& rot, Vector3& scale) const {
    point = TransformPoint(localPoint);
    rot = rotation();
    scale = lossyScale();
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    Vector3 p = local;
    for (const Transform* t = this; t; t = t->parent_) {
        // Infinities and NaN take the full arithmetic, where a product with zero can spread NaN to
        // other axes.
        if (Finite(p)) {
            // The containers a scene hangs its objects under stand at the origin, unturned and unscaled.
            if (!t->dirty_ && t->plainChain_) return ThroughPlain(p);
            if (t->Plain()) {
                p = ThroughPlain(p);
                continue;
            }
        }
        // Scale, turn, then move: (1, 0, 0) at scale 2, unturned, with position (0, 3, 0) becomes
        // (2, 3, 0).
        p = t->localRotation_ * (t->localScale_ * p) + t->localPosition_;
    }
    return p;
}
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    if (!dirty_ && plainChain_ && FiniteWithoutNegativeZero(world)) return world;
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    if (Plain() && FiniteWithoutNegativeZero(p)) return p;
    return FromParentSpace(p);
}
Vector3 Transform::FromParentSpace(const Vector3& world) const {
    // Undoes a level in reverse: (2, 3, 0) less (0, 3, 0), divided by scale 2, is (1, 0, 0) again.
    // A zero scale gives 0 on that axis instead of dividing by zero.
    Vector3 p = glm::inverse(localRotation) * (world - localPosition);
    return Vector3(localScale.x != 0 ? p.x / localScale.x : 0, localScale.y != 0 ? p.y / localScale.y : 0,
                   localScale.z != 0 ? p.z / localScale.z : 0);
}
Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
    return glm::inverse(rotation()) * world;
}

void Transform::Translate(const Vector3& delta, bool worldSpace) {
    if (worldSpace)
        SetPosition(position() + delta);
    else
        SetPosition(position() + rotation() * delta);
}

void Transform::Rotate(const Vector3& e, bool worldSpace) {
    Quaternion q = QuaternionEuler(e.x, e.y, e.z);
    // On the left q turns about the world axes, on the right about the transform's own.
    if (worldSpace)
        SetRotation(q * rotation());
    else
        SetLocalRotation(localRotation_ * q);
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
    SetRotation(LookRotation(target - position(), up));
}

}  // namespace lanehop
