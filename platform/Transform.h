// platform/Transform.h — position, rotation and scale in a parent-child hierarchy.
// The local values are set through setters, so the world values can be kept until something up the
// parents changes.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace lanehop {

class GameObject;

class Transform {
private:
    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_ = QuaternionIdentity();
    Vector3 localScale_{1, 1, 1};

public:
    // Read only; the setters below keep the world values in step.
    const Vector3& localPosition = localPosition_;
    const Quaternion& localRotation = localRotation_;
    const Vector3& localScale = localScale_;

    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int i) const { return i >= 0 && i < childCount() ? children_[i] : nullptr; }
    // Direct child by name, or a path "a/b/c" of children.
    Transform* Find(std::string_view path) const;
    Transform* root();
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    bool IsChildOf(const Transform& other) const;  // true for itself, as well

    void SetLocalPosition(const Vector3& p) {
        localPosition_ = p;
        plain_ = kUnknown;
        if (dirty_)
            Invalidate();
        else
            Moved();
    }
    void SetLocalRotation(const Quaternion& q) {
        localRotation_ = q;
        plain_ = plainTurn_ = kUnknown;
        Invalidate();
    }
    void SetLocalScale(const Vector3& s) {
        localScale_ = s;
        plain_ = plainTurn_ = kUnknown;
        Invalidate();
    }
    // Goes up whenever the world pose of this transform may have changed (its own local values, a
    // parent's, or its parents themselves): an equal stamp means the very same pose.
    std::uint64_t poseStamp() const {
        if (!watched_) Watch();
        return stamp_;
    }

    // worldPositionStays keeps the world pose; otherwise the local values stay as they are.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    Matrix4 localToWorldMatrix() const;
    Matrix4 worldToLocalMatrix() const;
    Vector3 position() const {
        Refresh();
        return worldPosition_;
    }
    void SetPosition(const Vector3& p);
    Quaternion rotation() const {
        Refresh();
        return worldRotation_;
    }
    void SetRotation(const Quaternion& q);
    Vector3 lossyScale() const {
        Refresh();
        return worldScale_;
    }
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& degrees);
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& degrees);

    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }

    // TransformPoint(localPoint), rotation() and lossyScale() in one walk up the parents, with the
    // same arithmetic (so the same results to the bit).
    void WorldPose(const Vector3& localPoint, Vector3& point, Quaternion& rotation, Vector3& scale) const;

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const;

    void Translate(const Vector3& delta, bool worldSpace = false);
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    void LookAt(const Vector3& worldTarget, const Vector3& up = Vector3(0, 1, 0));

private:
    friend class Engine;
    void DetachChild(Transform* child);
    // Marks the world values of this transform and everything under it as out of date, and moves
    // the stamps that were read since they last moved. A transform whose world values are kept has
    // its parents' kept as well, and one whose stamp was read has its parents' read as well; so one
    // out of date and unread has all of its children so already, and the marking stops there.
    void Invalidate();
    // What a change does besides marking this level out of date: the stamp moves if it was read,
    // and everything below is marked.
    void Changed();
    // Invalidate() after a change of the local position alone, for a transform whose world values
    // are kept: when the world position follows from the local one without the parents' arithmetic
    // (no parent, or plain ones), it is worked out at once and the rotation and scale stay kept.
    void Moved();
    // Notes that the stamp of this transform, and so of its parents, has been read.
    void Watch() const;
    // Works the world values out again when they are out of date, with the arithmetic of the plain
    // recursion: position the parents' TransformPoint of the local position, rotation and scale the
    // parent's times the local ones.
    void Refresh() const {
        if (dirty_) Recompute();
    }
    void Recompute() const;
    // Whether the local values are the identity bit for bit (zero position, unit rotation and
    // scale). Such a level leaves a finite point as it is, but for a negative zero coming out
    // positive, so a walk through it need not do the arithmetic.
    bool Plain() const {
        if (plain_ == kUnknown) plain_ = ComputePlain() ? kYes : kNo;
        return plain_ == kYes;
    }
    bool ComputePlain() const;
    // The rotation and scale part of Plain(), kept apart so a move need not look at them again.
    bool PlainTurn() const;
    // InverseTransformPoint of this level alone.
    Vector3 FromParentSpace(const Vector3& p) const;

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable bool dirty_ = true;
    mutable Vector3 worldPosition_{0, 0, 0};
    mutable Quaternion worldRotation_ = QuaternionIdentity();
    mutable Vector3 worldScale_{1, 1, 1};
    mutable bool watched_ = false;
    enum : std::int8_t { kUnknown = -1, kNo = 0, kYes = 1 };
    mutable std::int8_t plain_ = kYes;
    mutable std::int8_t plainTurn_ = kYes;
    // Kept with the world values: this level and every one above it is plain.
    mutable bool plainChain_ = true;
    std::uint64_t stamp_ = 0;
};

}  // namespace lanehop
