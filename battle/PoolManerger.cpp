/*
 * Turns a request for an effect, damage number, HP bar or shot into one Place call on the right
 * pool. The public methods differ in the list and index they pick; PoolOf checks that choice, and
 * a request without a pool is logged and gives null, so callers must test the result. Register
 * publishes the same methods by name, with the position split into three floats and the placed
 * object's name as the answer.
 */
#include "battle/PoolManerger.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/Log.h"

namespace lanehop {

GenericPool* PoolManerger::PoolOf(const std::vector<Ref<GenericPool>>& list, int index,
                                  const char* what) const {
    // With two pools in the list, indexes 0 and 1 pass, while 2 is logged and refused; an empty
    // list refuses every index.
    if (index < 0 || std::size_t(index) >= list.size()) {
        LogWarn("PoolManerger: no {} pool {} (there are {})", what, index, list.size());
        return nullptr;
    }
    // An index in range can still lead to a null reference, so this is tested and logged apart
    // from the range.
    GenericPool* p = list[std::size_t(index)].get();
    if (!p) LogWarn("PoolManerger: {} pool {} is gone", what, index);
    return p;
}

GameObject* PoolManerger::InstangeObj0(const Vector3& position, int id) {
    GenericPool* p = PoolOf(hitEff, id, "hit effect");
    return p ? ObjectOf(p->Place(position)) : nullptr;
}

// The type is ignored: this method is fixed to pool 0, and InstangeObj5 is the way to pool 1.
PoolableObject* PoolManerger::InstangeObj1(const Vector3& position, int /*type*/) {
    GenericPool* p = PoolOf(damageText, 0, "damage text");
    return p ? p->Place(position) : nullptr;
}

GameObject* PoolManerger::InstangeObj2(const Vector3& position, const Quaternion&) {
    GenericPool* p = PoolOf(hitEff, 0, "hit effect");
    return p ? ObjectOf(p->Place(position)) : nullptr;
}

GameObject* PoolManerger::InstangeObj3(const Vector3& position, const Quaternion&) {
    GenericPool* p = PoolOf(hpBar, 0, "HP bar");
    GameObject* go = p ? ObjectOf(p->Place(position)) : nullptr;
    LogDebug("InstangeObj3 {}", go ? go->name : std::string("none"));
    return go;
}

GameObject* PoolManerger::InstangeObj4(const Vector3& position, const Quaternion&) {
    GenericPool* p = PoolOf(hpBar, 1, "HP bar");
    return p ? ObjectOf(p->Place(position)) : nullptr;
}

PoolableObject* PoolManerger::InstangeObj5(const Vector3& position) {
    GenericPool* p = PoolOf(damageText, 1, "damage text");
    return p ? p->Place(position) : nullptr;
}

// Draws from the same pool as InstangeObj2, so a change to hitEff[0] reaches both.
GameObject* PoolManerger::InstangeObj6(const Vector3& position, const Quaternion&) {
    GenericPool* p = PoolOf(hitEff, 0, "hit effect");
    return p ? ObjectOf(p->Place(position)) : nullptr;
}

// The type is used directly as the index into ShotObj, so reordering that list changes what
// callers get.
PoolableObject* PoolManerger::ShotObjBuild(const Vector3& position, int type) {
    GenericPool* p = PoolOf(ShotObj, type, "shot");
    PoolableObject* shot = p ? p->Place(position) : nullptr;
    // The trail's particle system starts with its object; there is no particle component to restart yet.
    return shot;
}

namespace {
// By name, the placed object's name comes back (null when nothing was placed).
Json NameOf(GameObject* go) {
    return go ? Json(go->name) : Json(nullptr);
}
}  // namespace

void PoolManerger::Register(Operations& ops) {
    // By name the position comes as three numbers, and the placed object's name comes back.
    auto at = [](std::string name, auto place) {
        // The lambda is captured by value because the operation runs after Register has returned.
        return std::pair<std::string, OpFn>(std::move(name), [place](Component* self, OpCall& call) {
            return detail::InvokeWith<float, float, float>(
                [&](float x, float y, float z) {
                    return NameOf(place(*static_cast<PoolManerger*>(self), Vector3(x, y, z)));
                },
                call, std::make_index_sequence<3>{});
        });
    };
    // Like the helper above, with a whole number after the position that picks the kind.
    auto atKind = [](std::string name, auto place) {
        return std::pair<std::string, OpFn>(std::move(name), [place](Component* self, OpCall& call) {
            return detail::InvokeWith<float, float, float, int>(
                [&](float x, float y, float z, int kind) {
                    return NameOf(place(*static_cast<PoolManerger*>(self), Vector3(x, y, z), kind));
                },
                call, std::make_index_sequence<4>{});
        });
    };
    // Calls by name carry no rotation, so the identity fills a parameter that the methods do not
    // use.
    const Quaternion none = QuaternionIdentity();
    for (auto& [name, fn] : {
             atKind("InstangeObj0", [](PoolManerger&m, Vector3 p, int id) { return m.InstangeObj0(p, id); }),
             atKind("InstangeObj1",
                    [](PoolManerger&m, Vector3 p, int t) { return ObjectOf(m.InstangeObj1(p, t)); }),
             at("InstangeObj2", [none](PoolManerger&m, Vector3 p) { return m.InstangeObj2(p, none); }),
             at("InstangeObj3", [none](PoolManerger&m, Vector3 p) { return m.InstangeObj3(p, none); }),
             at("InstangeObj4", [none](PoolManerger&m, Vector3 p) { return m.InstangeObj4(p, none); }),
             at("InstangeObj5", [](PoolManerger&m, Vector3 p) { return ObjectOf(m.InstangeObj5(p)); }),
             at("InstangeObj6", [none](PoolManerger&m, Vector3 p) { return m.InstangeObj6(p, none); }),
             atKind("ShotObjBuild",
                    [](PoolManerger&m, Vector3 p, int t) { return ObjectOf(m.ShotObjBuild(p, t)); }),
         })
        ops.AddRaw(name, fn);
}

}  // namespace lanehop
