// platform/Rig.h — a procedural rig: named joints (child transforms of a model) that animation states
// drive through keyed curves of local rotation and position. The game ships no rigged models; the
// avatar builder names the joints it makes ("hips", "spine", "head", "armR" …).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class GameObject;

struct CurveKey {
    float time = 0;          // seconds into the state
    Vector3 value{0, 0, 0};  // local position, or local rotation as Euler degrees
};

enum class CurveChannel { LocalRotation, LocalPosition };
enum class CurveInterpolation { Linear, Smooth };

// One joint's keyed motion within a state. Keys are kept sorted by time.
struct JointCurve {
    std::string joint;
    CurveChannel channel = CurveChannel::LocalRotation;
    CurveInterpolation interpolation = CurveInterpolation::Linear;
    std::vector<CurveKey> keys;
};

// The value of a curve at time t: held before the first key and after the last.
Vector3 SampleVector(const JointCurve& curve, float t);
// Rotation curves are blended as rotations (shortest way between keys), not as angles.
Quaternion SampleRotation(const JointCurve& curve, float t);

class Rig final : public Component {
    LANEHOP_COMPONENT(Rig)
public:
    // Joints that turn toward an animator's look-at target (empty: none).
    std::string headJoint = "head";
    std::string bodyJoint = "spine";

    // Names a joint; a second joint of one name replaces the first.
    void AddJoint(std::string name, GameObject& joint);
    // Index of a joint, -1 when there is none of that name (or it is gone).
    int FindJoint(std::string_view name) const;
    Transform* Joint(int index) const;
    Transform* Joint(std::string_view name) const { return Joint(FindJoint(name)); }
    int JointCount() const { return int(joints_.size()); }
    // Grows when joints change, so cached indices know to look again.
    int version() const { return version_; }

    // Poses the joint a curve names at time t; false when the rig has no such joint.
    bool ApplyCurve(const JointCurve& curve, float t, int jointIndex);

    void Describe(Json& out) const override;

private:
    struct Named {
        std::string name;
        Ref<GameObject> object;
    };
    std::vector<Named> joints_;
    int version_ = 0;
};

}  // namespace lanehop
