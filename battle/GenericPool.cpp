/*
 * Hands out copies of one template and takes them back for reuse. Place takes the oldest idle copy
 * or creates one, and Init runs each time; ReturnToPool, called directly or by PoolAtache's timer,
 * leads to Return, which hides and queues the copy. The queued_ flag, shared by pool and object,
 * keeps a copy from being queued twice.
 */
#include "battle/GenericPool.h"

#include "platform/Engine.h"
#include "platform/Log.h"

namespace lanehop {

// ---------------------------------------------------------------- PoolableObject

void PoolableObject::ReturnToPool() {
    if (GenericPool* p = Pool.get()) {
        p->Return(*this);
        return;
    }
    // Its pool went with the scene: nothing can take it back, so it simply stops taking part.
    gameObject().SetActive(false);
}

void PoolableObject::Destroy(GameObject*) {
    ReturnToPool();
}

void PoolableObject::Register(Operations& ops) {
    ops.Add("ReturnToPool", &PoolableObject::ReturnToPool);
}

// ---------------------------------------------------------------- PoolAtache

void PoolAtache::Init() {
    // Runs on every placement, so each use gets its own full delay. With dellTime 0 no timer is
    // started.
    if (dellTime > 0) Invoke("CallReturn", dellTime);
}

void PoolAtache::CallReturn() {
    ReturnToPool();
}

void PoolAtache::CancelInvoge() {
    // Must use the same name that Init passed to Invoke, or the timed return would still happen.
    CancelInvoke("CallReturn");
}

void PoolAtache::Register(Operations& ops) {
    PoolableObject::Register(ops);
    ops.Add("CallReturn", &PoolAtache::CallReturn);
    ops.Add("CancelInvoge", &PoolAtache::CancelInvoge);
}

// ---------------------------------------------------------------- GenericPool

void GenericPool::Awake() {
    if (!poolObjGloope) poolObjGloope = &gameObject();
}

void GenericPool::Start() {
    queue_.reserve(PoolSize);
    if (!PooledObject.empty()) Engine::Get().Prebuild(PooledObject, WarmCopies);
}

PoolableObject* GenericPool::Place(const Vector3& position) {
    while (!queue_.empty()) {
        PoolableObject* obj = queue_.front().get();
        queue_.pop_front();
        // An entry that no longer has a live object is dropped and the loop tries the next; Create
        // runs only when the queue is used up.
        if (!obj || obj->gameObject().destroyed()) continue;  // destroyed by someone else: forget it
        // Cleared before Init, so a copy that returns itself from there is queued again instead of
        // being ignored.
        obj->queued_ = false;
        obj->gameObject().SetActive(true);
        obj->transform().SetPosition(position);
        obj->Init();
        return obj;
    }
    return Create(position);
}

PoolableObject* GenericPool::Create(const Vector3& position) {
    Engine& e = Engine::Get();
    if (PooledObject.empty() || !e.HasTemplate(PooledObject)) {
        if (!warned_) LogWarn("pool {}: no template \"{}\", nothing placed", gameObject().name, PooledObject);
        // One flag serves both failures below and above, so a pool logs at most one of them, once.
        warned_ = true;
        return nullptr;
    }
    GameObject* go = e.Instantiate(PooledObject, position, QuaternionIdentity());
    if (!go) return nullptr;
    auto* obj = go->GetComponent<PoolableObject>();
    if (!obj) {
        if (!warned_) LogError("pool {}: template \"{}\" is not poolable", gameObject().name, PooledObject);
        warned_ = true;
        // The copy already exists at this point; without this it would stay in the scene with no
        // pool to take it back.
        e.Destroy(*go);
        return nullptr;
    }
    ++created_;
    obj->Pool = this;
    obj->Init();
    if (GameObject* parent = poolObjGloope.get()) go->transform().SetParent(&parent->transform(), true);
    return obj;
}

void GenericPool::Return(PoolableObject& obj) {
    if (obj.queued_) return;  // returned twice: queueing it again would hand it out twice
    // Set before the object is hidden, so a further return set off by the deactivation is turned
    // away by the test above.
    obj.queued_ = true;
    obj.gameObject().SetActive(false);
    queue_.push_back(Ref<PoolableObject>(&obj));
}

void GenericPool::Describe(Json& out) const {
    out["template"] = PooledObject;
    out["idle"] = queue_.size();
    out["created"] = created_;
}

}  // namespace lanehop
