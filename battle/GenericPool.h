// battle/GenericPool.h — recycling of the things a battle spawns many times a second (effects,
// damage numbers, HP bars, shots): a queue of idle copies of one template, handed out and taken back
// instead of being created and destroyed.
#pragma once
#include <cstddef>
#include <string>

#include "platform/Component.h"
#include "platform/Fifo.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lanehop {

class GenericPool;
class Rigidbody;
class Text;
class SohtObjScript;

// Base of every pooled component. A subclass with its own Register must call PoolableObject::Register.
class PoolableObject : public Component {
public:
    Ref<GenericPool> Pool;  // the pool that made it; returning it queues it there
    Ref<Rigidbody> rb;
    Ref<Text> text;
    Ref<SohtObjScript> sohtObjScript;

    // Called each time the object is placed.
    virtual void Init() = 0;

    void ReturnToPool();
    // Kept for callers that destroy what they spawned: the object goes back to its pool instead.
    void Destroy(GameObject* ignored);

    static void Register(Operations& ops);

private:
    friend class GenericPool;
    bool queued_ = false;  // idle in its pool's queue
};

// A pooled object that goes back by itself after dellTime seconds (≤ 0: only when returned).
class PoolAtache : public PoolableObject {
    LANEHOP_COMPONENT(PoolAtache)
public:
    float dellTime = 0;

    void Init() override;
    void CallReturn();
    void CancelInvoge();

    static void Register(Operations& ops);
};

class GenericPool final : public Component {
    LANEHOP_COMPONENT(GenericPool)
public:
    static constexpr std::size_t PoolSize = 50;
    // Copies the engine builds ahead at the start, when it keeps the template's instances: the
    // pool then makes none during play.
    static constexpr std::size_t WarmCopies = 48;

    std::string PooledObject;       // template of the pooled copies; its root carries a PoolableObject
    Ref<GameObject> poolObjGloope;  // parent of new copies (the pool's own object when empty)

    // An idle copy, activated, moved to position and initialised; a new copy when none is idle.
    // Null (logged once) when the template is missing or has no PoolableObject.
    PoolableObject* Place(const Vector3& position);
    template <typename T>
    T* Place(const Vector2& position) {
        PoolableObject* p = Place(Vector3(position.x, position.y, 0));
        return p ? p->gameObject().GetComponent<T>() : nullptr;
    }
    void Return(PoolableObject& obj);

    std::size_t IdleCount() const { return queue_.size(); }
    std::size_t CreatedCount() const { return created_; }

    void Awake() override;
    void Start() override;
    void Describe(Json& out) const override;

private:
    PoolableObject* Create(const Vector3& position);

    Fifo<Ref<PoolableObject>> queue_;  // idle copies, oldest first
    std::size_t created_ = 0;
    bool warned_ = false;
};

}  // namespace lanehop
