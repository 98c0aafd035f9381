// platform/Transform.h — position, rotation and scale in a parent-child hierarchy.
// The local values are plain fields; world values are derived on demand.
#pragma once
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace lanehop {

class GameObject;

class Transform {
public:
    Vector3 localPosition{0, 0, 0};
    Quaternion localRotation = QuaternionIdentity();
    Vector3 localScale{1, 1, 1};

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

    // worldPositionStays keeps the world pose; otherwise the local values stay as they are.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    Matrix4 localToWorldMatrix() const;
    Matrix4 worldToLocalMatrix() const;
    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 lossyScale() const;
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

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

// A world pose remembered with the local values up the parents it came from. While every one of them
// stands as it was (to the bit, with the same parents) the pose is the same, and comparing them costs
// far less than the arithmetic for a deep object read many times between its moves.
class KeptPose {
public:
    // Whether t and its parents stand exactly as they did at the last Keep(t).
    bool Holds(const Transform& t) const;
    // Remembers how t and its parents stand now (nothing when they are too deep to keep).
    void Keep(const Transform& t);
    // t.position() and t.rotation(), from the ones kept while it holds.
    Vector3 Position(const Transform& t);
    Quaternion Rotation(const Transform& t);

private:
    struct Link {
        const Transform* transform = nullptr;  // compared, never followed
        Vector3 position{0, 0, 0};
        Quaternion rotation = QuaternionIdentity();
        Vector3 scale{1, 1, 1};
    };
    static constexpr int kLinks = 8;
    Link links_[kLinks];
    int count_ = 0;  // 0: nothing kept
    bool hasPosition_ = false, hasRotation_ = false;
    Vector3 position_{0, 0, 0};
    Quaternion rotation_ = QuaternionIdentity();
};

}  // namespace lanehop
