#include "platform/Transform.h"

#include <algorithm>
#include <cstring>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace lanehop {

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
    index = std::clamp(index, 0, int(s.size()));
    s.insert(s.begin() + index, this);
}
void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}
void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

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
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    if (parent_) parent_->DetachChild(this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
        localScale =
            Vector3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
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

Vector3 Transform::position() const {
    if (!parent_) return localPosition;
    return parent_->TransformPoint(localPosition);
}
void Transform::SetPosition(const Vector3& p) {
    localPosition = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation : localRotation;
}
void Transform::SetRotation(const Quaternion& q) {
    localRotation = parent_ ? glm::inverse(parent_->rotation()) * q : q;
}

Vector3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale : localScale;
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
    localRotation = QuaternionEuler(d.x, d.y, d.z);
}

void Transform::WorldPose(const Vector3& localPoint, Vector3& point, Quaternion& rot, Vector3& scale) const {
    constexpr int kDeepest = 32;
    const Transform* chain[kDeepest];
    int n = 0;
    Vector3 p = localPoint;
    for (const Transform* t = this; t; t = t->parent_) {
        p = t->localRotation * (t->localScale * p) + t->localPosition;
        if (n < kDeepest) chain[n] = t;
        ++n;
    }
    point = p;
    if (n > kDeepest) {  // deeper than any scene we build: the plain way
        rot = rotation();
        scale = lossyScale();
        return;
    }
    // Rotation and scale are composed from the root down, as rotation() and lossyScale() do.
    rot = chain[n - 1]->localRotation;
    scale = chain[n - 1]->localScale;
    for (int i = n - 2; i >= 0; --i) {
        rot = rot * chain[i]->localRotation;
        scale = scale * chain[i]->localScale;
    }
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    Vector3 p = localRotation * (localScale * local) + localPosition;
    return parent_ ? parent_->TransformPoint(p) : p;
}
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    p = glm::inverse(localRotation) * (p - localPosition);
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
    if (worldSpace)
        SetRotation(q * rotation());
    else
        localRotation = localRotation * q;
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
    SetRotation(LookRotation(target - position(), up));
}

namespace {
template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

bool KeptPose::Holds(const Transform& t) const {
    if (count_ == 0) return false;
    const Transform* at = &t;
    for (int i = 0; i < count_; ++i, at = at->parent()) {
        const Link& l = links_[i];
        if (at != l.transform || !SameBits(at->localPosition, l.position) ||
            !SameBits(at->localRotation, l.rotation) || !SameBits(at->localScale, l.scale))
            return false;
    }
    return at == nullptr;
}

void KeptPose::Keep(const Transform& t) {
    count_ = 0;
    hasPosition_ = hasRotation_ = false;
    int n = 0;
    for (const Transform* at = &t; at; at = at->parent()) {
        if (n == kLinks) return;
        links_[n++] = {at, at->localPosition, at->localRotation, at->localScale};
    }
    count_ = n;
}

Vector3 KeptPose::Position(const Transform& t) {
    if (!Holds(t)) Keep(t);
    if (!hasPosition_) position_ = t.position();
    hasPosition_ = true;
    return position_;
}

Quaternion KeptPose::Rotation(const Transform& t) {
    if (!Holds(t)) Keep(t);
    if (!hasRotation_) rotation_ = t.rotation();
    hasRotation_ = true;
    return rotation_;
}

}  // namespace lanehop
