/*
 * Turns keyed curves into joint poses: a curve is sampled at a time, and the result is written to
 * the local rotation or position of one joint's transform. Both samplers rely on Locate for the
 * key index and blend, and return zero or identity for an empty curve. Joints are never erased
 * from the list, so an index keeps its meaning, while a joint whose object is gone reads as
 * missing.
 */
#include "platform/Rig.h"

#include <algorithm>

#include "platform/GameObject.h"

namespace lanehop {

namespace {

// Index of the key at or before t and the blend toward the next one.
void Locate(const JointCurve& c, float t, size_t& i, float& blend) {
    // Needs at least one key; both samplers return before calling this when the curve is empty.
    const auto& k = c.keys;
    if (t <= k.front().time) {
        i = 0;
        blend = 0;
        return;
    }
    if (t >= k.back().time) {
        i = k.size() - 1;
        blend = 0;
        return;
    }
    // The binary search relies on sorted keys. With keys at 0, 1 and 3 and t = 2, next is the key
    // at 3, i is 1 and blend is 0.5.
    auto next =
        std::upper_bound(k.begin(), k.end(), t, [](float v, const CurveKey& key) { return v < key.time; });
    i = size_t(next - k.begin()) - 1;
    float span = k[i + 1].time - k[i].time;
    blend = span > 0 ? (t - k[i].time) / span : 0;
    // Eases in and out with zero slope at both keys: 0.25 becomes about 0.156, while 0.5 stays
    // 0.5.
    if (c.interpolation == CurveInterpolation::Smooth) blend = blend * blend * (3 - 2 * blend);
}

}  // namespace

Vector3 SampleVector(const JointCurve& curve, float t) {
    if (curve.keys.empty()) return Vector3(0);
    size_t i;
    float b;
    Locate(curve, t, i, b);
    // A zero blend can mean the last key, where i + 1 would be out of range.
    if (b == 0) return curve.keys[i].value;
    return curve.keys[i].value + (curve.keys[i + 1].value - curve.keys[i].value) * b;
}

Quaternion SampleRotation(const JointCurve& curve, float t) {
    if (curve.keys.empty()) return QuaternionIdentity();
    size_t i;
    float b;
    Locate(curve, t, i, b);
    const Vector3& a = curve.keys[i].value;
    Quaternion qa = QuaternionEuler(a.x, a.y, a.z);
    if (b == 0) return qa;
    const Vector3& c = curve.keys[i + 1].value;
    return glm::slerp(qa, QuaternionEuler(c.x, c.y, c.z), b);
}

void Rig::AddJoint(std::string name, GameObject& joint) {
    // Raised for a replacement too, although the joint then keeps its index.
    ++version_;
    for (auto& j : joints_)
        if (j.name == name) {
            j.object = Ref<GameObject>(&joint);
            return;
        }
    joints_.push_back({std::move(name), Ref<GameObject>(&joint)});
}

int Rig::FindJoint(std::string_view name) const {
    for (size_t i = 0; i < joints_.size(); ++i)
        if (joints_[i].name == name) return joints_[i].object ? int(i) : -1;
    return -1;
}

Transform* Rig::Joint(int index) const {
    if (index < 0 || index >= int(joints_.size())) return nullptr;
    GameObject* go = joints_[size_t(index)].object.get();
    return go ? &go->transform() : nullptr;
}

bool Rig::ApplyCurve(const JointCurve& curve, float t, int jointIndex) {
    Transform* tr = Joint(jointIndex);
    // An empty curve leaves the current pose alone instead of resetting it to zero or identity.
    if (!tr || curve.keys.empty()) return false;
    if (curve.channel == CurveChannel::LocalRotation)
        tr->SetLocalRotation(SampleRotation(curve, t));
    else
        tr->SetLocalPosition(SampleVector(curve, t));
    return true;
}

void Rig::Describe(Json& out) const {
    Json names = Json::array();
    for (auto& j : joints_)
        if (j.object) names.push_back(j.name);
    out["joints"] = std::move(names);
}

}  // namespace lanehop
