// platform/Engine.h — the world of objects and the frame that runs it.
//
// One frame, in this order (Frame below is the one place it is written down in code):
//  1 input  2 scene load  3 fixed steps (FixedUpdate, physics, fixed waits)  4 frame time
//  5 Start, Update  6 scheduled calls, routines  7 animation  8 LateUpdate, tweens
//  9 render, end-of-frame waits  10 destroyed objects removed
#pragma once
#include <array>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace lanehop {

// A part of the engine that takes its turn in the frame (physics, animation, tweens, input,
// renderer). Services are called in the order they were added.
class EngineService {
public:
    virtual ~EngineService() = default;
    virtual void SampleInput() {}                                        // step 1
    virtual void FixedStep(float /*dt*/) {}                              // step 3, after FixedUpdate
    virtual void Animate(float /*dt*/) {}                                // step 7
    virtual void AfterLateUpdate(float /*dt*/, float /*unscaledDt*/) {}  // step 8
    virtual void Render() {}                                             // step 9
    virtual void ComponentRemoved(Component& /*c*/) {}                   // a component is about to be freed
    virtual void ObjectActiveChanged(GameObject& /*go*/) {}              // activeInHierarchy changed
};

struct RoutineTask {
    Component* owner = nullptr;
    std::coroutine_handle<Routine::promise_type> root;
    std::coroutine_handle<> current;  // innermost routine, resumed next
    WaitKind wait = WaitKind::None;
    double until = 0;
    long minFrame = 0;
    long minFixed = 0;
    std::uint32_t generation = 0;
    std::uint32_t index = 0;
    bool live = false;
    bool running = false;
    bool killRequested = false;
};

using SceneBuilder = std::function<void()>;
using TemplateRecipe = std::function<void(GameObject& root)>;

// What the engine keeps of an instance of a template whose instances it reuses: its objects and
// components in the order they were made and the state each had when built, so that a destroyed
// instance can be put back exactly as a new one would come out of the recipe.
struct Bin;

struct InstanceRecord final : detail::RefRenewal {
    struct Part {
        GameObject* object = nullptr;
        Ref<GameObject> alive;  // reads null when the object was freed on its own
        int parent = -1;        // index of the parent part; -1 for the root
        std::string name, tag;
        int layer = 0;
        bool active = true;
        Vector3 localPosition{0, 0, 0};
        Quaternion localRotation = QuaternionIdentity();
        Vector3 localScale{1, 1, 1};
        // Its children and components, as runs of the record's lists of them.
        std::uint32_t firstChild = 0, childCount = 0;
        std::uint32_t firstComponent = 0, componentCount = 0;
    };
    struct Piece {
        Component* component = nullptr;
        Ref<Component> alive;
        std::shared_ptr<const Component> first;  // its fields as built (shared by copies)
        bool enabled = true;
    };
    Bin* bin = nullptr;
    std::vector<Part> parts;                        // the root first, in creation order
    std::vector<Transform*> children;               // of every part, part after part
    std::vector<Component*> components;             // of every part, part after part
    std::vector<Piece> pieces;                      // in creation order
    std::vector<const Object*> owned;               // every part and piece, sorted
    std::vector<std::unique_ptr<GameObject>> held;  // the parts but the root, while idle
    // An instance made as a copy of another shares its first fields, whose references lead to that
    // other's parts: these (sorted), and for each the part of this one that stands in for it.
    std::shared_ptr<const std::vector<const Object*>> copiedFrom;
    std::vector<Object*> standIns;

    std::span<Transform* const> ChildrenOf(const Part& p) const {
        return {children.data() + p.firstChild, p.childCount};
    }
    std::span<Component* const> ComponentsOf(const Part& p) const {
        return {components.data() + p.firstComponent, p.componentCount};
    }
    bool Owns(const Object* o) const;
    Object* Renewed(const Object* o) const override;
};

// The idle instances of one template, waiting to be handed out again.
struct Bin {
    std::size_t keep = 0;  // at most this many wait
    std::vector<std::unique_ptr<GameObject>> idle;
    std::size_t going = 0;   // on their way to idle in the free under way
    std::size_t reused = 0;  // instances handed out again so far
    bool warned = false;
    bool copies = false;  // its recipe builds the same every time: prebuilt ones may be copied
};

// The objects in the world that have one name (or one tag), in creation order, active or not.
struct LookupSlot {
    std::vector<GameObject*> objects;
};

class Engine {
public:
    static Engine& Get();
    // Destroys every object and clears time, schedules, scenes' state and services (tests).
    static void Reset();

    // --- objects
    // A new root object (or child of parent), active. Its components wake as they are added,
    // unless a build is open (Instantiate, scene load), in which case they wake when it closes.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    GameObject* Instantiate(std::string_view templateName, const Vector3& position,
                            const Quaternion& rotation, Transform* parent = nullptr);
    void Destroy(GameObject& go, float delay = 0);
    void Destroy(Component& c);
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();

    // Active objects only, the first in creation order; from an index kept as objects come, go and
    // change name or tag, so a look-up costs what the objects of that name or tag cost.
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    // In creation order. The components of each type asked for are kept in a list of their own.
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : ComponentsOfType<T>())
            if (!c->destroyed_ && (includeInactive || c->isActiveAndEnabled())) return As<T>(c);
        return nullptr;
    }
    template <typename T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (Component* c : ComponentsOfType<T>())
            if (!c->destroyed_ && (includeInactive || c->isActiveAndEnabled())) out.push_back(As<T>(c));
    }
    // First enabled component of an active object whose type name is typeName.
    Component* FindComponentByTypeName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    std::size_t ObjectCount() const { return objects_.size(); }

    // --- templates and scenes
    void RegisterTemplate(std::string name, TemplateRecipe recipe);
    // Instances of this template are kept when destroyed (up to keepAtMost idle ones) and handed
    // out again by Instantiate, put back to the state the recipe gives: the same objects and
    // components in the same order, every field as built, new lives (old references read null),
    // the same place in creation order as a new instance. Saves rebuilding things made many times
    // a second. An instance changed in its make-up (a part added, removed or moved away) is freed.
    void ReuseInstances(std::string_view templateName, std::size_t keepAtMost);
    // Builds idle instances of a reused template ahead of need (at a scene's start, say), until
    // count wait or its bin is full. They never wake: nothing of the game sees them.
    void Prebuild(std::string_view templateName, std::size_t count);
    // Says that the recipe of a reused template builds the very same instance every time (it draws
    // no random numbers and reads nothing that changes): Prebuild then runs it once and makes the
    // rest as copies of that first instance, which costs a fraction of running it.
    void PrebuildByCopy(std::string_view templateName, bool on = true);
    // Off: every instance is freed and built anew (to compare, and for tests).
    void SetReuse(bool on) { reuse_ = on; }
    bool reuse() const { return reuse_; }
    std::size_t IdleInstances(std::string_view templateName) const;
    std::size_t ReusedInstances(std::string_view templateName) const;
    bool HasTemplate(std::string_view name) const;
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    void LoadScene(std::string_view name);  // carried out at step 2 of the next frame
    const std::string& activeScene() const { return activeScene_; }
    std::vector<std::string> SceneNames() const;

    // --- the frame
    void Frame(double realDt);
    void AddService(EngineService* s);
    void RemoveService(EngineService* s);
    const std::vector<EngineService*>& services() const { return services_; }

    // --- scheduling (used by Component)
    void Schedule(Component& c, std::string_view op, float delay);
    void Cancel(Component& c, std::string_view op);
    void CancelAll(Component& c);
    bool IsScheduled(const Component& c, std::string_view op) const;
    RoutineHandle Start(Component& c, Routine r);
    void Stop(RoutineHandle h);
    void StopAll(Component& c);
    RoutineTask* Task(RoutineHandle h);
    std::size_t LiveRoutineCount() const;

    // Lifecycle plumbing used by GameObject and Component.
    void Relabel(GameObject& go, bool tag, std::string_view value);
    void Unindex(GameObject& go);
    void ComponentAdded(Component& c);
    void RefreshActive(GameObject& go);
    void ComponentEnabledChanged(Component& c);

private:
    Engine();
    void RemoveDestroyed();
    void TearDownMarked();
    void DestroyNow(GameObject& go);
    void MarkDestroyed(GameObject& go);
    void Wake(GameObject& go);
    void ApplyActive(GameObject& go, bool parentActive);
    void CarryOutSceneLoad();
    void RunFixedSteps(float scaledDt);
    void RunScheduled();
    void ResumeRoutines(WaitKind kind);
    void ResumeTask(RoutineTask& t);
    void KillTask(RoutineTask& t);
    void Sync(Component& c);
    void TearDown(GameObject& go);

    // The components of one type (and its subtypes), in creation order, built when first asked for
    // and kept up to date as components come and go.
    struct TypeList {
        bool (*matches)(const Component*) = nullptr;
        std::vector<Component*> items;
    };
    static std::size_t NewTypeSlot();
    template <typename T>
    static std::size_t TypeSlot() {
        static const std::size_t slot = NewTypeSlot();
        return slot;
    }
    template <typename T>
    const std::vector<Component*>& ComponentsOfType() const {
        const std::size_t slot = TypeSlot<T>();
        if (slot < typeLists_.size() && typeLists_[slot].matches) return typeLists_[slot].items;
        // Every component added is put to every list's test: the remembered answer per exact type,
        // not a walk of the class tree each time.
        return BuildTypeList(
            slot, [](const Component* c) { return GameObject::As<T>(const_cast<Component*>(c)) != nullptr; });
    }
    const std::vector<Component*>& BuildTypeList(std::size_t slot, bool (*matches)(const Component*)) const;
    template <typename T>
    static T* As(Component* c) {
        if constexpr (std::is_base_of_v<Component, T>)
            return static_cast<T*>(c);
        else
            return dynamic_cast<T*>(c);  // an interface a component also has
    }
    void FreeObjects();
    void Index(GameObject& go);  // it enters the world, its place in creation order given
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Lookup = std::unordered_map<std::string, LookupSlot, StringHash, std::equal_to<>>;
    // The slot of key in lookup, or null. The last few slots found are kept by where the key asked
    // with lives: callers ask with the same few literals every frame, and a kept slot costs a
    // compare of the key instead of hashing it.
    struct KeptSlot {
        const std::string* key = nullptr;  // the lookup's own copy, as long as its slot stays
        const LookupSlot* slot = nullptr;
    };
    using KeptSlots = std::array<KeptSlot, 16>;
    static const LookupSlot* Slot(const Lookup& lookup, KeptSlots& kept, std::string_view key);
    static LookupSlot* Enter(Lookup& lookup, std::string_view key, GameObject& go);
    static void Leave(LookupSlot* slot, GameObject& go);
    // Where go stands, or would stand, in a slot's list kept in creation order.
    static std::vector<GameObject*>::iterator PlaceIn(std::vector<GameObject*>& v, const GameObject& go);
    void PruneLookups();
    void Record(GameObject& root, Bin& bin, std::size_t firstObject, std::size_t firstComponent);
    // How to make copies of a recorded instance (see PrebuildCopy).
    struct CopyPlan {
        const InstanceRecord* from = nullptr;
        std::shared_ptr<const std::vector<const Object*>> keys;  // its parts and pieces, sorted
        std::vector<std::uint32_t> slots;   // for each key, its index among the parts, then the pieces
        std::vector<std::uint32_t> partOf;  // for each piece, the part it is on
    };
    static bool Plan(const InstanceRecord& r, CopyPlan& plan);
    void PrebuildCopy(const CopyPlan& plan, Bin& bin);
    GameObject* Reuse(Bin& bin, const Vector3& position, const Quaternion& rotation, Transform* parent);
    bool GoIdle(GameObject& root);
    void ClearBins();
    void FreeIdle(Bin& bin, std::size_t keep);  // frees idle instances beyond keep
    Bin* BinOf(std::string_view templateName);

    // The passes walk only enabled components, in creation order: one list per pass, each holding
    // the enabled components that still need that pass (not yet started, or a callback not known
    // to do nothing). Callbacks may enable and disable others while a pass walks.
    enum Pass { kStartPass, kFixedPass, kUpdatePass, kLatePass, kPassCount };
    struct PassList {
        std::vector<Component*> items;  // by Component::order_
        std::uint64_t version = 0;      // changes with every insertion and removal
    };
    void SetEnabledState(Component& c, bool on);  // onEnableCalled_, and the pass lists with it
    void List(Component& c, Pass pass);
    void Unlist(Component& c, Pass pass);
    template <typename Fn>
    void Walk(Pass pass, Fn&& call);

public:
    // Read by routine waits.
    long fixedStepsDone() const { return fixedSteps_; }
    bool inEndOfFramePass() const { return inEndOfFramePass_; }
    // A routine waits for kind: the pass that resumes that kind has something to look for.
    void NoteWait(WaitKind kind) {
        if (kind == WaitKind::EndOfFrame) waitsEndOfFrame_ = true;
        if (kind == WaitKind::FixedUpdate) waitsFixed_ = true;
    }

private:
    long fixedSteps_ = 0;
    bool inEndOfFramePass_ = false;
    // The end-of-frame and fixed-step passes over the routines are walked only while one may wait.
    bool waitsEndOfFrame_ = false;
    bool waitsFixed_ = false;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::uint64_t nextObjectOrder_ = 1;
    Lookup names_, tags_;  // slots are kept when emptied, as names come back; pruned past a spare
    mutable KeptSlots keptNames_{}, keptTags_{};  // emptied when slots are pruned
    std::vector<Component*> components_;          // every live component, in creation order
    std::uint64_t nextOrder_ = 1;
    PassList passes_[kPassCount];
    mutable std::vector<TypeList> typeLists_;  // by TypeSlot
    std::vector<GameObject*> pendingWake_;
    std::vector<GameObject*> wakeSpare_;  // capacity handed back and forth with pendingWake_
    int buildDepth_ = 0;
    bool anyDestroyed_ = false;
    bool freePending_ = false;        // objects or components wait to be freed
    bool singleDestroyed_ = false;    // a component was destroyed apart from its object
    bool singleFreePending_ = false;  // so, since the last free: surviving objects lose components
    // Since the last free: the objects marked destroyed, and those that lost a component on its own.
    std::vector<GameObject*> toVisit_;
    std::vector<char> typeListHit_;  // by TypeSlot: the free under way takes something out of it
    bool freeing_ = false;           // the services are told of what goes: destroys wait (FreeObjects)
    struct Doomed {
        Ref<GameObject> object;
        Ref<Component> component;
    };
    std::vector<Doomed> destroyedInFree_;
    std::vector<GameObject*> waitingTeardown_;  // marked, not yet torn down: kept by the free under way
    // What the free under way takes out of the world: marked, and torn down.
    static bool Going(const GameObject& go) { return go.pendingDestroy_ && go.tornDown_; }
    struct DelayedDestroy {
        Ref<GameObject> target;
        double due;
    };
    std::vector<DelayedDestroy> delayedDestroys_;

    struct Invocation {
        Component* target;
        const std::string* op;  // one of opNames_
        double due;
        std::uint64_t seq;
    };
    std::vector<Invocation> invocations_;
    double firstDue_ = std::numeric_limits<double>::infinity();  // none due before; may be early
    std::vector<Invocation> dueScratch_;
    std::uint64_t invokeSeq_ = 0;
    // Every name ever scheduled, kept: a name past a string's own small storage is copied once, not
    // at every call.
    std::set<std::string, std::less<>> opNames_;
    std::set<const Operations*> namedOps_;  // the tables whose names opNames_ already holds

    std::deque<RoutineTask> tasks_;
    std::vector<std::uint32_t> freeTasks_;
    std::vector<std::uint32_t> taskScratch_;

    std::map<std::string, TemplateRecipe, std::less<>> templates_;
    std::map<std::string, Bin, std::less<>> bins_;
    bool reuse_ = true;
    bool anyIdle_ = false;  // a destroyed instance goes to its bin in this free
    std::map<std::string, SceneBuilder, std::less<>> scenes_;
    std::string activeScene_;
    std::string pendingScene_;
    bool sceneLoadPending_ = false;

    std::vector<EngineService*> services_;
    double fixedAccumulator_ = 0;
};

// Short forms for game code.
inline GameObject* Instantiate(std::string_view templ, const Vector3& pos, const Quaternion& rot,
                               Transform* parent = nullptr) {
    return Engine::Get().Instantiate(templ, pos, rot, parent);
}
inline void Destroy(GameObject& go, float delay = 0) {
    Engine::Get().Destroy(go, delay);
}
template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
    return Engine::Get().FindObjectOfType<T>(includeInactive);
}

}  // namespace lanehop
