#include "platform/Engine.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Time.h"

namespace lanehop {

namespace {
Engine* g_engine = nullptr;
}  // namespace

// Room ahead for what a busy battle keeps in these lists, so their growth is not paid in play.
Engine::Engine() {
    invocations_.reserve(256);
    dueScratch_.reserve(256);
    delayedDestroys_.reserve(128);
    toVisit_.reserve(256);
    freeTasks_.reserve(256);
    typeListHit_.reserve(64);
}

Engine& Engine::Get() {
    if (!g_engine) g_engine = new Engine();
    return *g_engine;
}

void Engine::Reset() {
    Engine& e = Get();
    // Tear every object down properly, so components see OnDisable and OnDestroy as in a scene change.
    for (auto& go : e.objects_)
        e.MarkDestroyed(*go);
    e.delayedDestroys_.clear();
    e.RemoveDestroyed();
    for (int more = 0; e.anyDestroyed_ && more < 64; ++more)  // a long chain of teardowns
        e.RemoveDestroyed();
    e.ClearBins();
    e.bins_.clear();
    e.names_.clear();
    e.tags_.clear();
    e.keptNames_ = {};
    e.keptTags_ = {};
    e.reuse_ = true;
    for (auto& t : e.tasks_)
        if (t.live) e.KillTask(t);
    e.tasks_.clear();
    e.freeTasks_.clear();
    e.invocations_.clear();
    e.firstDue_ = std::numeric_limits<double>::infinity();
    e.templates_.clear();
    e.scenes_.clear();
    e.activeScene_.clear();
    e.pendingScene_.clear();
    e.sceneLoadPending_ = false;
    e.services_.clear();
    e.pendingWake_.clear();
    for (PassList& l : e.passes_)
        l.items.clear();
    for (TypeList& l : e.typeLists_)
        l.items.clear();
    e.buildDepth_ = 0;
    e.fixedAccumulator_ = 0;
    e.fixedSteps_ = 0;
    Time::Reset();
}

// ---------------------------------------------------------------- objects

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<GameObject>(std::move(name)));
    GameObject& go = *objects_.back();
    go.order_ = nextObjectOrder_++;
    Index(go);
    go.woken_ = buildDepth_ == 0;
    if (!go.woken_) pendingWake_.push_back(&go);
    if (parent) go.transform().SetParent(parent, false);
    return go;
}

void Engine::EndBuild() {
    if (buildDepth_ <= 0 || --buildDepth_ > 0) return;
    // The list changes hands, so builds made while these wake start a list of their own; its
    // capacity comes back for the next build.
    std::vector<GameObject*> wake = std::move(wakeSpare_);
    wake.clear();
    wake.swap(pendingWake_);
    for (GameObject* go : wake)
        go->woken_ = true;
    for (GameObject* go : wake)
        if (!go->pendingDestroy_) Wake(*go);
    wake.clear();
    if (wake.capacity() > wakeSpare_.capacity()) wakeSpare_ = std::move(wake);
}

void Engine::Wake(GameObject& go) {
    for (size_t i = 0; i < go.components_.size(); ++i)
        Sync(*go.components_[i]);
}

GameObject* Engine::Instantiate(std::string_view templateName, const Vector3& position,
                                const Quaternion& rotation, Transform* parent) {
    auto it = templates_.find(templateName);
    if (it == templates_.end()) {
        LogError("no template named \"{}\"", templateName);
        return nullptr;
    }
    Bin* bin = reuse_ ? BinOf(templateName) : nullptr;
    if (bin && !bin->idle.empty()) return Reuse(*bin, position, rotation, parent);
    BeginBuild();
    const std::size_t firstObject = objects_.size(), firstComponent = components_.size();
    GameObject& go = CreateObject(std::string(templateName), parent);
    it->second(go);
    if (bin) Record(go, *bin, firstObject, firstComponent);
    go.transform().SetPosition(position);
    go.transform().SetRotation(rotation);
    EndBuild();
    return &go;
}

// ---------------------------------------------------------------- reused instances

bool InstanceRecord::Owns(const Object* o) const {
    return std::binary_search(owned.begin(), owned.end(), o);
}

void Engine::ReuseInstances(std::string_view templateName, std::size_t keepAtMost) {
    auto it = bins_.find(templateName);
    if (it == bins_.end()) it = bins_.emplace(std::string(templateName), Bin{}).first;
    it->second.keep = keepAtMost;
    FreeIdle(it->second, keepAtMost);
}

void Engine::FreeIdle(Bin& bin, std::size_t keep) {
    while (bin.idle.size() > keep) {
        for (auto& piece : bin.idle.back()->record_->pieces)
            for (EngineService* s : services_)
                s->ComponentRemoved(*piece.component);
        bin.idle.pop_back();
    }
}

Bin* Engine::BinOf(std::string_view templateName) {
    if (bins_.empty()) return nullptr;
    auto it = bins_.find(templateName);
    return it == bins_.end() || it->second.keep == 0 ? nullptr : &it->second;
}

std::size_t Engine::IdleInstances(std::string_view templateName) const {
    auto it = bins_.find(templateName);
    return it == bins_.end() ? 0 : it->second.idle.size();
}

std::size_t Engine::ReusedInstances(std::string_view templateName) const {
    auto it = bins_.find(templateName);
    return it == bins_.end() ? 0 : it->second.reused;
}

void Engine::PrebuildByCopy(std::string_view templateName, bool on) {
    auto it = bins_.find(templateName);
    if (it == bins_.end()) it = bins_.emplace(std::string(templateName), Bin{}).first;
    it->second.copies = on;
}

Object* InstanceRecord::Renewed(const Object* o) const {
    if (!copiedFrom) return Owns(o) ? const_cast<Object*>(o) : nullptr;
    auto at = std::lower_bound(copiedFrom->begin(), copiedFrom->end(), o);
    return at != copiedFrom->end() && *at == o ? standIns[std::size_t(at - copiedFrom->begin())] : nullptr;
}

// Whether a recorded instance can be made again by copying what was recorded, and how: each
// object's children must be its parts in the order they were made (the copies are parented in that
// order), and no part but the root may be an instance of a template of its own.
bool Engine::Plan(const InstanceRecord& r, CopyPlan& plan) {
    if (r.copiedFrom) return false;
    const std::size_t parts = r.parts.size();
    for (std::size_t k = 0; k < parts; ++k) {
        if (k > 0 && r.parts[k].object->record_) return false;
        std::size_t next = 0;
        for (Transform* ch : r.ChildrenOf(r.parts[k])) {
            while (next < parts && r.parts[next].parent != int(k))
                ++next;
            if (next == parts || &r.parts[next].object->transform() != ch) return false;
            ++next;
        }
    }
    plan.from = &r;
    plan.partOf.clear();
    for (const InstanceRecord::Piece& piece : r.pieces) {
        std::size_t i = 0;
        while (i < parts && r.parts[i].object != &piece.component->gameObject())
            ++i;
        if (i == parts) return false;
        plan.partOf.push_back(std::uint32_t(i));
    }
    std::vector<std::pair<const Object*, std::uint32_t>> order;
    for (std::size_t i = 0; i < parts; ++i)
        order.emplace_back(r.parts[i].object, std::uint32_t(i));
    for (std::size_t i = 0; i < r.pieces.size(); ++i)
        order.emplace_back(r.pieces[i].component, std::uint32_t(parts + i));
    std::sort(order.begin(), order.end());
    auto keys = std::make_shared<std::vector<const Object*>>();
    plan.slots.clear();
    for (auto& [o, slot] : order) {
        keys->push_back(o);
        plan.slots.push_back(slot);
    }
    plan.keys = std::move(keys);
    return true;
}

// An idle instance made as a copy of the recorded one as it was first built, without its recipe:
// the same objects with the same fields, the same components in the same order, each with the
// fields it was built with and its references to the recorded instance's parts turned to its own;
// then made ready as a built-ahead instance is. It never enters the world's lists, as a built-ahead
// instance leaves them before anything can see it; it takes its places in creation order all the same.
void Engine::PrebuildCopy(const CopyPlan& plan, Bin& bin) {
    const InstanceRecord& from = *plan.from;
    BeginBuild();
    auto record = std::make_unique<InstanceRecord>();
    InstanceRecord& r = *record;
    r.bin = &bin;
    r.parts.resize(from.parts.size());
    // The same make-up as the recorded instance: the same runs of children and components.
    r.children.resize(from.children.size());
    r.components.resize(from.components.size());
    // The root goes to the bin, the other parts are held by the record from the start.
    std::unique_ptr<GameObject> root;
    r.held.reserve(from.parts.size() - 1);
    for (std::size_t i = 0; i < from.parts.size(); ++i) {
        const InstanceRecord::Part& src = from.parts[i];
        auto& slot = i == 0 ? root : r.held.emplace_back();
        slot = std::make_unique<GameObject>(src.name);
        GameObject& go = *slot;
        go.components_.reserve(src.componentCount);
        go.transform().children_.reserve(src.childCount);
        go.tag_ = src.tag;
        go.layer = src.layer;
        go.order_ = nextObjectOrder_++;
        go.woken_ = false;
        go.activeSelf_ = src.active;
        if (src.parent >= 0) {
            GameObject& parent = *r.parts[std::size_t(src.parent)].object;
            go.transform().SetParent(&parent.transform(), false);
            go.activeInHierarchy_ = parent.activeInHierarchy_ && src.active;
        } else {
            go.activeInHierarchy_ = src.active;
        }
        go.transform().SetLocalPosition(src.localPosition);
        go.transform().SetLocalRotation(src.localRotation);
        go.transform().SetLocalScale(src.localScale);
        InstanceRecord::Part& part = r.parts[i];
        part.object = &go;
        part.alive = &go;
        part.parent = src.parent;
        part.name = src.name;
        part.tag = src.tag;
        part.layer = src.layer;
        part.active = src.active;
        part.localPosition = src.localPosition;
        part.localRotation = src.localRotation;
        part.localScale = src.localScale;
        part.firstChild = src.firstChild;
        part.childCount = src.childCount;
        part.firstComponent = src.firstComponent;
        part.componentCount = 0;  // counted up as its components come
    }
    r.pieces.resize(from.pieces.size());
    for (std::size_t k = 0; k < from.pieces.size(); ++k) {
        const InstanceRecord::Piece& src = from.pieces[k];
        GameObject& owner = *r.parts[plan.partOf[k]].object;
        std::unique_ptr<Component> c = src.first->CopyFields();
        c->owner_ = &owner;
        c->enabled_ = src.enabled;
        c->order_ = nextOrder_++;
        InstanceRecord::Piece& piece = r.pieces[k];
        piece.component = c.get();
        piece.alive = c.get();
        piece.enabled = src.enabled;
        piece.first = src.first;
        InstanceRecord::Part& part = r.parts[plan.partOf[k]];
        r.components[part.firstComponent + part.componentCount++] = c.get();
        owner.components_.push_back(std::move(c));
    }
    const std::size_t parts = r.parts.size();
    for (std::size_t i = 0; i < parts; ++i)
        std::copy(r.parts[i].object->transform().children_.begin(),
                  r.parts[i].object->transform().children_.end(), r.children.begin() + r.parts[i].firstChild);
    r.copiedFrom = plan.keys;
    r.standIns.reserve(plan.slots.size());
    for (std::uint32_t slot : plan.slots)
        r.standIns.push_back(slot < parts ? static_cast<Object*>(r.parts[slot].object)
                                          : static_cast<Object*>(r.pieces[slot - parts].component));
    r.owned.assign(r.standIns.begin(), r.standIns.end());
    std::sort(r.owned.begin(), r.owned.end());
    // The fields as built, references among the parts turned to this instance's own.
    detail::g_refRenewal = &r;
    for (InstanceRecord::Piece& piece : r.pieces)
        piece.component->RestoreFields(*piece.first);
    detail::g_refRenewal = nullptr;
    for (InstanceRecord::Piece& piece : r.pieces) {
        piece.component->Prepare();
        piece.component->destroyed_ = true;
    }
    for (InstanceRecord::Part& part : r.parts)
        part.object->pendingDestroy_ = true;
    root->record_ = std::move(record);
    bin.idle.push_back(std::move(root));
    EndBuild();
}

void Engine::Prebuild(std::string_view templateName, std::size_t count) {
    Bin* bin = reuse_ ? BinOf(templateName) : nullptr;
    auto it = templates_.find(templateName);
    if (!bin || it == templates_.end()) return;
    count = std::min(count, bin->keep);
    CopyPlan plan;  // from the first built here by its recipe
    while (bin->idle.size() < count) {
        if (plan.from) {
            PrebuildCopy(plan, *bin);
            continue;
        }
        BeginBuild();
        const std::size_t firstObject = objects_.size(), firstComponent = components_.size();
        const std::size_t firstWake = pendingWake_.size(), firstVisit = toVisit_.size();
        GameObject& go = CreateObject(std::string(templateName));
        it->second(go);
        Record(go, *bin, firstObject, firstComponent);
        if (!go.record_ || objects_.size() - firstObject != go.record_->parts.size() ||
            pendingWake_.size() - firstWake != go.record_->parts.size()) {
            // Not reusable after all: it goes unseen, as it came.
            MarkDestroyed(go);
            EndBuild();
            return;
        }
        // Straight to the bin, out of every list, as a destroyed instance would be.
        for (std::size_t i = firstComponent; i < components_.size(); ++i) {
            Component& c = *components_[i];
            c.Prepare();
            for (int p = 0; p < kPassCount; ++p)
                Unlist(c, Pass(p));
            c.destroyed_ = true;
        }
        for (TypeList& l : typeLists_)
            while (!l.items.empty() && go.record_->Owns(l.items.back()))
                l.items.pop_back();
        components_.resize(firstComponent);
        pendingWake_.resize(firstWake);
        InstanceRecord& r = *go.record_;
        for (std::size_t i = firstObject; i < objects_.size(); ++i) {
            // Room in its name's and tag's lists for as many as its bin keeps, so the instances
            // handed out in play do not grow them.
            for (LookupSlot* slot : {objects_[i]->nameSlot_, objects_[i]->tagSlot_})
                if (slot && slot->objects.capacity() < slot->objects.size() + bin->keep)
                    slot->objects.reserve(slot->objects.size() + bin->keep);
            Unindex(*objects_[i]);
            objects_[i]->pendingDestroy_ = true;
            if (i == firstObject)
                bin->idle.push_back(std::move(objects_[i]));
            else
                r.held.push_back(std::move(objects_[i]));
        }
        objects_.resize(firstObject);
        // What its recipe destroyed of it went with it: nothing is left to visit there.
        toVisit_.erase(std::remove_if(toVisit_.begin() + long(firstVisit), toVisit_.end(),
                                      [&](const GameObject* g) { return r.Owns(g); }),
                       toVisit_.end());
        EndBuild();
        if (bin->copies && !Plan(r, plan)) plan.from = nullptr;
    }
}

// Takes down what a new instance is made of, as the recipe left it. An instance whose recipe made
// anything outside its own tree, or a component that cannot be copied, is not recorded: it is
// freed as usual.
void Engine::Record(GameObject& root, Bin& bin, std::size_t firstObject, std::size_t firstComponent) {
    auto refuse = [&](std::string_view why) {
        if (!bin.warned)
            LogWarn("template \"{}\": {}; its instances are built anew each time", root.name,
                    why.find(' ') == std::string_view::npos ? std::string(why) + " cannot be copied"
                                                            : std::string(why));
        bin.warned = true;
    };
    auto record = std::make_unique<InstanceRecord>();
    record->bin = &bin;
    InstanceRecord& r = *record;
    r.parts.resize(objects_.size() - firstObject);
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
        GameObject& go = *objects_[firstObject + i];
        InstanceRecord::Part& part = r.parts[i];
        part.object = &go;
        part.alive = &go;
        if (i == 0) {
            if (&go != &root) return refuse("its recipe made objects before its root");
        } else {
            Transform* p = go.transform().parent();
            for (std::size_t k = 0; k < i && p; ++k)
                if (&r.parts[k].object->transform() == p) part.parent = int(k);
            if (part.parent < 0) return refuse("its recipe made an object outside the instance");
        }
        part.name = go.name;
        part.tag = go.tag;
        part.layer = go.layer;
        part.active = go.activeSelf_;
        part.localPosition = go.transform().localPosition;
        part.localRotation = go.transform().localRotation;
        part.localScale = go.transform().localScale;
        part.firstChild = std::uint32_t(r.children.size());
        part.childCount = std::uint32_t(go.transform().children_.size());
        r.children.insert(r.children.end(), go.transform().children_.begin(), go.transform().children_.end());
        part.firstComponent = std::uint32_t(r.components.size());
        part.componentCount = std::uint32_t(go.components_.size());
        for (auto& c : go.components_)
            r.components.push_back(c.get());
        r.owned.push_back(&go);
    }
    if (r.children.size() != r.parts.size() - 1)
        return refuse("its recipe moved objects into it from outside");
    r.pieces.resize(components_.size() - firstComponent);
    for (std::size_t i = 0; i < r.pieces.size(); ++i) {
        Component& c = *components_[firstComponent + i];
        if (std::find(r.owned.begin(), r.owned.end(), c.owner_) == r.owned.end())
            return refuse("its recipe added a component outside the instance");
        InstanceRecord::Piece& piece = r.pieces[i];
        piece.component = &c;
        piece.alive = &c;
        piece.enabled = c.enabled_;
        piece.first = c.CopyFields();
        if (!piece.first) return refuse(c.TypeName());
    }
    for (auto& piece : r.pieces)
        r.owned.push_back(piece.component);
    std::sort(r.owned.begin(), r.owned.end());
    r.held.reserve(r.parts.size() - 1);
    root.record_ = std::move(record);
}

// Whether a destroyed instance can wait for reuse: its bin has room and it is made of exactly what
// its recipe made. If so its parts are marked to go to the bin and start a new life (references to
// them read null from here on).
bool Engine::GoIdle(GameObject& root) {
    InstanceRecord& r = *root.record_;
    Bin& bin = *r.bin;
    if (!reuse_ || bin.keep == 0 || bin.idle.size() + bin.going >= bin.keep) return false;
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
        const InstanceRecord::Part& part = r.parts[i];
        GameObject* go = part.alive.get();
        if (go != part.object || !Going(*go) || go->idleRoot_ || go->keepOnLoad_) return false;
        if (i > 0 && go->transform().parent() != &r.parts[std::size_t(part.parent)].object->transform())
            return false;
        const auto children = r.ChildrenOf(part);
        const auto& now = go->transform().children_;
        if (!std::equal(now.begin(), now.end(), children.begin(), children.end()) ||
            go->components_.size() != part.componentCount)
            return false;
        const auto components = r.ComponentsOf(part);
        for (std::size_t k = 0; k < components.size(); ++k)
            if (go->components_[k].get() != components[k]) return false;
    }
    for (const InstanceRecord::Piece& piece : r.pieces)
        if (piece.alive.get() != piece.component) return false;
    for (InstanceRecord::Part& part : r.parts) {
        part.object->idleRoot_ = &root;
        part.object->NewLife();
        part.alive = part.object;
    }
    for (InstanceRecord::Piece& piece : r.pieces) {
        piece.component->NewLife();
        piece.alive = piece.component;
    }
    if (Transform* p = root.transform().parent()) p->DetachChild(&root.transform());
    root.transform().parent_ = nullptr;
    root.transform().Invalidate();
    ++bin.going;
    anyIdle_ = true;
    return true;
}

// An idle instance back in the world, as Instantiate would build it: objects and components take
// the next places in creation order, every field goes back to its first state, and they wake when
// the build closes.
GameObject* Engine::Reuse(Bin& bin, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    BeginBuild();
    std::unique_ptr<GameObject> held = std::move(bin.idle.back());
    bin.idle.pop_back();
    GameObject& root = *held;
    InstanceRecord& r = *root.record_;
    objects_.push_back(std::move(held));
    for (auto& part : r.held)
        objects_.push_back(std::move(part));
    for (std::size_t i = objects_.size() - r.parts.size(); i < objects_.size(); ++i)
        objects_[i]->order_ = nextObjectOrder_++;
    r.held.clear();
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
        const InstanceRecord::Part& part = r.parts[i];
        GameObject& go = *part.object;
        go.name_ = part.name;
        go.tag_ = part.tag;
        Index(go);
        go.layer = part.layer;
        go.activeSelf_ = part.active;
        const bool parentActive =
            i == 0 ? true : r.parts[std::size_t(part.parent)].object->activeInHierarchy_;
        go.activeInHierarchy_ = parentActive && part.active;
        go.pendingDestroy_ = go.tornDown_ = false;
        go.keepOnLoad_ = false;
        go.idleRoot_ = nullptr;
        go.transform().SetLocalPosition(part.localPosition);
        go.transform().SetLocalRotation(part.localRotation);
        go.transform().SetLocalScale(part.localScale);
        go.woken_ = false;
        pendingWake_.push_back(&go);
    }
    detail::g_refRenewal = &r;
    for (InstanceRecord::Piece& piece : r.pieces) {
        Component& c = *piece.component;
        c.enabled_ = piece.enabled;
        c.awoken_ = c.started_ = c.onEnableCalled_ = c.destroyed_ = false;
        c.idle_ = 0;
        c.listed_ = 0;
        c.RestoreFields(*piece.first);
        ComponentAdded(c);
    }
    detail::g_refRenewal = nullptr;
    if (parent) root.transform().SetParent(parent, false);
    root.transform().SetPosition(position);
    root.transform().SetRotation(rotation);
    ++bin.reused;
    EndBuild();
    return &root;
}

void Engine::ClearBins() {
    for (auto& [name, bin] : bins_)
        FreeIdle(bin, 0);
}

void Engine::MarkDestroyed(GameObject& go) {
    if (!go.pendingDestroy_) {
        go.pendingDestroy_ = true;
        anyDestroyed_ = freePending_ = true;
        toVisit_.push_back(&go);
    }
    for (Transform* ch : go.transform().children())
        MarkDestroyed(ch->gameObject());
}

void Engine::Destroy(GameObject& go, float delay) {
    if (delay > 0) {
        delayedDestroys_.push_back({Ref<GameObject>(&go), Time::time + delay});
        return;
    }
    if (freeing_) {  // see FreeObjects
        if (!go.pendingDestroy_) destroyedInFree_.push_back({&go, nullptr});
        return;
    }
    MarkDestroyed(go);
}

void Engine::Destroy(Component& c) {
    if (c.destroyed_) return;
    if (freeing_) {
        destroyedInFree_.push_back({nullptr, &c});
        return;
    }
    c.destroyed_ = true;
    anyDestroyed_ = freePending_ = singleDestroyed_ = singleFreePending_ = true;
    if (c.owner_) toVisit_.push_back(c.owner_);
}

// ---------------------------------------------------------------- look-ups by name and tag

namespace {
constexpr std::string_view kUntagged = "Untagged";  // most objects: not worth a list
constexpr std::size_t kSpareSlots = 1024;           // emptied slots kept before a prune
constexpr std::size_t kTypeListRoom = 64;

bool Findable(const GameObject& go) {
    return go.activeInHierarchy() && !go.destroyed();
}
}  // namespace

std::vector<GameObject*>::iterator Engine::PlaceIn(std::vector<GameObject*>& v, const GameObject& go) {
    return std::lower_bound(v.begin(), v.end(), go.order_,
                            [](const GameObject* x, std::uint64_t o) { return x->order_ < o; });
}

LookupSlot* Engine::Enter(Lookup& lookup, std::string_view key, GameObject& go) {
    auto it = lookup.find(key);
    if (it == lookup.end()) {
        it = lookup.emplace(std::string(key), LookupSlot{}).first;
        it->second.objects.reserve(16);  // room for the instances of a template, so reuse allocates nothing
    }
    auto& v = it->second.objects;
    // Nearly always the newest object: the end of the list.
    if (v.empty() || v.back()->order_ < go.order_)
        v.push_back(&go);
    else
        v.insert(PlaceIn(v, go), &go);
    return &it->second;
}

void Engine::Leave(LookupSlot* slot, GameObject& go) {
    if (!slot) return;
    auto& v = slot->objects;
    auto at = PlaceIn(v, go);
    if (at != v.end() && *at == &go) v.erase(at);
}

void Engine::Index(GameObject& go) {
    go.indexed_ = true;
    go.nameSlot_ = Enter(names_, go.name_, go);
    go.tagSlot_ = go.tag_ == kUntagged ? nullptr : Enter(tags_, go.tag_, go);
}

void Engine::Unindex(GameObject& go) {
    if (!go.indexed_) return;
    Leave(go.nameSlot_, go);
    Leave(go.tagSlot_, go);
    go.nameSlot_ = go.tagSlot_ = nullptr;
    go.indexed_ = false;
}

void Engine::Relabel(GameObject& go, bool tag, std::string_view value) {
    LookupSlot*& slot = tag ? go.tagSlot_ : go.nameSlot_;
    std::string& label = tag ? go.tag_ : go.name_;
    Leave(slot, go);
    slot = nullptr;
    label.assign(value);  // value may be a view of another object's name: it is read before that changes
    if (go.indexed_ && !(tag && label == kUntagged)) slot = Enter(tag ? tags_ : names_, label, go);
}

void Engine::PruneLookups() {
    for (Lookup* lookup : {&names_, &tags_})
        if (lookup->size() > objects_.size() + kSpareSlots) {
            std::erase_if(*lookup, [](const auto& entry) { return entry.second.objects.empty(); });
            (lookup == &names_ ? keptNames_ : keptTags_) = {};
        }
}

const LookupSlot* Engine::Slot(const Lookup& lookup, KeptSlots& kept, std::string_view key) {
    KeptSlot& k = kept[(reinterpret_cast<std::uintptr_t>(key.data()) >> 3 ^ key.size()) % kept.size()];
    if (k.key && *k.key == key) return k.slot;
    auto it = lookup.find(key);
    if (it == lookup.end()) return nullptr;
    k = {&it->first, &it->second};
    return k.slot;
}

GameObject* Engine::Find(std::string_view name) const {
    const LookupSlot* slot = Slot(names_, keptNames_, name);
    if (!slot) return nullptr;
    for (GameObject* go : slot->objects)
        if (Findable(*go)) return go;
    return nullptr;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    if (tag == kUntagged) {
        for (auto& go : objects_)
            if (Findable(*go) && go->tag_ == tag) return go.get();
        return nullptr;
    }
    const LookupSlot* slot = Slot(tags_, keptTags_, tag);
    if (!slot) return nullptr;
    for (GameObject* go : slot->objects)
        if (Findable(*go)) return go;
    return nullptr;
}

void Engine::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    if (tag == kUntagged) {
        for (auto& go : objects_)
            if (Findable(*go) && go->tag_ == tag) out.push_back(go.get());
        return;
    }
    const LookupSlot* slot = Slot(tags_, keptTags_, tag);
    if (!slot) return;
    for (GameObject* go : slot->objects)
        if (Findable(*go)) out.push_back(go);
}

Component* Engine::FindComponentByTypeName(std::string_view typeName) const {
    for (Component* c : components_)
        if (!c->destroyed_ && c->isActiveAndEnabled() && c->TypeName() == typeName) return c;
    return nullptr;
}

// ---------------------------------------------------------------- lifecycle

void Engine::ComponentAdded(Component& c) {
    // Its type's operations are listed now, as the scene is built, not at a first call in play; so
    // are their names among those a scheduled call may take.
    const Operations& ops = c.Ops();
    if (namedOps_.insert(&ops).second)
        for (std::string& name : ops.Names())
            if (opNames_.find(name) == opNames_.end()) opNames_.insert(std::move(name));
    c.order_ = nextOrder_++;
    components_.push_back(&c);
    for (TypeList& l : typeLists_)
        if (l.matches && l.matches(&c)) l.items.push_back(&c);
    Sync(c);
}

std::size_t Engine::NewTypeSlot() {
    static std::size_t next = 0;
    return next++;
}

const std::vector<Component*>& Engine::BuildTypeList(std::size_t slot,
                                                     bool (*matches)(const Component*)) const {
    if (slot >= typeLists_.size()) typeLists_.resize(slot + 1);
    TypeList& l = typeLists_[slot];
    l.matches = matches;
    l.items.clear();
    // A list is often first asked for in play; room ahead spares it a few growths as instances come.
    l.items.reserve(kTypeListRoom);
    for (Component* c : components_)
        if (matches(c)) l.items.push_back(c);
    return l.items;
}

namespace {
constexpr std::uint8_t PassBit(int pass) {
    return std::uint8_t(1u << pass);
}
}  // namespace

void Engine::SetEnabledState(Component& c, bool on) {
    c.onEnableCalled_ = on;
    if (!on) {
        for (int p = 0; p < kPassCount; ++p)
            Unlist(c, Pass(p));
        return;
    }
    if (!c.started_) List(c, kStartPass);
    if (!(c.idle_ & Component::kIdleFixed)) List(c, kFixedPass);
    if (!(c.idle_ & Component::kIdleUpdate)) List(c, kUpdatePass);
    if (!(c.idle_ & Component::kIdleLate)) List(c, kLatePass);
}

void Engine::List(Component& c, Pass pass) {
    if (c.listed_ & PassBit(pass)) return;
    auto& items = passes_[pass].items;
    // Nearly always the newest component: the end of the list.
    auto at = items.empty() || items.back()->order_ < c.order_
                  ? items.end()
                  : std::lower_bound(items.begin(), items.end(), c.order_,
                                     [](const Component* x, std::uint64_t o) { return x->order_ < o; });
    items.insert(at, &c);
    c.listed_ |= PassBit(pass);
    ++passes_[pass].version;
}

void Engine::Unlist(Component& c, Pass pass) {
    if (!(c.listed_ & PassBit(pass))) return;
    auto& items = passes_[pass].items;
    auto at = std::lower_bound(items.begin(), items.end(), c.order_,
                               [](const Component* x, std::uint64_t o) { return x->order_ < o; });
    if (at != items.end() && *at == &c) items.erase(at);
    c.listed_ &= std::uint8_t(~PassBit(pass));
    ++passes_[pass].version;
}

// Calls call(c) for each component of the list made before the pass began, in creation order, as
// the list stands when each is reached.
template <typename Fn>
void Engine::Walk(Pass pass, Fn&& call) {
    PassList& list = passes_[pass];
    const std::uint64_t end = nextOrder_;
    std::size_t i = 0;
    while (i < list.items.size()) {
        Component* c = list.items[i];
        const std::uint64_t order = c->order_;
        if (order >= end) break;
        const std::uint64_t version = list.version;
        call(*c);
        if (list.version == version)
            ++i;
        else
            i = std::size_t(
                std::upper_bound(list.items.begin(), list.items.end(), order,
                                 [](std::uint64_t o, const Component* x) { return o < x->order_; }) -
                list.items.begin());
    }
}

void Engine::ComponentEnabledChanged(Component& c) {
    Sync(c);
}

// Brings one component's callbacks in line with its state: Awake once when its object is first active
// in hierarchy, OnEnable/OnDisable as "active and enabled" changes. Routines end with OnDisable.
void Engine::Sync(Component& c) {
    GameObject& go = *c.owner_;
    if (!go.woken_ || c.destroyed_ || go.pendingDestroy_) return;
    if (go.activeInHierarchy_ && !c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    bool want = c.awoken_ && c.enabled_ && go.activeInHierarchy_ && !c.destroyed_ && !go.pendingDestroy_;
    if (want && !c.onEnableCalled_) {
        SetEnabledState(c, true);
        c.OnEnable();
    } else if (!want && c.onEnableCalled_) {
        SetEnabledState(c, false);
        c.OnDisable();
        StopAll(c);
    }
}

void Engine::RefreshActive(GameObject& go) {
    Transform* p = go.transform().parent();
    ApplyActive(go, !p || p->gameObject().activeInHierarchy_);
}

void Engine::ApplyActive(GameObject& go, bool parentActive) {
    bool now = parentActive && go.activeSelf_;
    bool changed = now != go.activeInHierarchy_;
    go.activeInHierarchy_ = now;
    if (changed)
        for (EngineService* s : services_)
            s->ObjectActiveChanged(go);
    // Index loops: callbacks may add components or children while we walk.
    for (size_t i = 0; i < go.components_.size(); ++i)
        Sync(*go.components_[i]);
    auto& kids = go.transform().children_;
    for (size_t i = 0; i < kids.size(); ++i) {
        GameObject& child = kids[i]->gameObject();
        bool childNow = go.activeInHierarchy_ && child.activeSelf_;
        if (childNow != child.activeInHierarchy_ || changed) ApplyActive(child, go.activeInHierarchy_);
    }
}

void Engine::TearDown(GameObject& go) {
    go.tornDown_ = true;
    for (size_t i = 0; i < go.components_.size(); ++i) {
        Component& c = *go.components_[i];
        if (c.onEnableCalled_) {
            SetEnabledState(c, false);
            c.OnDisable();
        }
        StopAll(c);
        CancelAll(c);
        if (c.awoken_) {
            c.awoken_ = false;  // OnDestroy once
            c.OnDestroy();
        }
        c.destroyed_ = true;
    }
    auto& kids = go.transform().children_;
    for (size_t i = 0; i < kids.size(); ++i)
        TearDown(kids[i]->gameObject());
}

void Engine::RemoveDestroyed() {
    for (size_t i = 0; i < delayedDestroys_.size();) {
        auto& d = delayedDestroys_[i];
        GameObject* go = d.target.get();
        if (!go) {
            delayedDestroys_.erase(delayedDestroys_.begin() + long(i));
        } else if (d.due <= Time::time) {
            MarkDestroyed(*go);
            delayedDestroys_.erase(delayedDestroys_.begin() + long(i));
        } else {
            ++i;
        }
    }
    // What the services' notices destroy while a free is under way goes down after it, torn down
    // as anything else; a notice that always destroys more is cut short, its rest left marked.
    for (int free = 0; free < 16; ++free) {
        TearDownMarked();
        FreeObjects();
        if (destroyedInFree_.empty() && !anyDestroyed_) break;
        std::vector<Doomed> doomed;
        doomed.swap(destroyedInFree_);
        for (Doomed& d : doomed)
            if (GameObject* go = d.object.get())
                MarkDestroyed(*go);
            else if (Component* c = d.component.get())
                Destroy(*c);
        // Done with, its room kept for the next (nothing is added outside a free).
        doomed.clear();
        destroyedInFree_.swap(doomed);
    }
}

void Engine::TearDownMarked() {
    // Teardown callbacks may destroy more; go round until nothing new is marked. A chain longer
    // than the rounds is taken on by the next free (what is marked is freed only once torn down).
    for (int round = 0; anyDestroyed_ && round < 16; ++round) {
        anyDestroyed_ = false;
        // The components of surviving objects are looked at only once one was destroyed on its own;
        // one destroyed by a callback of this round is met later in it, as the walk goes on.
        const bool singles = singleDestroyed_;
        singleDestroyed_ = false;
        // Only the objects marked since the last free and the owners of components destroyed on their
        // own have anything to do here: they are met in creation order, as a walk of every object
        // would meet them. One marked by a callback comes later in this round if it is newer than the
        // one at hand, else in the next.
        auto byOrder = [](const GameObject* a, const GameObject* b) { return a->order_ < b->order_; };
        std::sort(toVisit_.begin(), toVisit_.end(), byOrder);
        toVisit_.erase(std::unique(toVisit_.begin(), toVisit_.end()), toVisit_.end());
        std::uint64_t last = 0;
        for (size_t i = 0; i < toVisit_.size(); ++i) {
            GameObject& go = *toVisit_[i];
            if (go.order_ <= last) continue;  // a repeat, or older than the one met: next round
            last = go.order_;
            const std::size_t before = toVisit_.size();
            Transform* p = go.transform().parent();
            bool topOfSubtree = go.pendingDestroy_ && (!p || !p->gameObject().pendingDestroy_);
            if (topOfSubtree && !go.components_.empty() && !go.components_.front()->destroyed_)
                TearDown(go);
            else if (topOfSubtree)
                TearDown(go);  // cheap when already torn down
            // Single components destroyed on surviving objects.
            if (!go.pendingDestroy_ && (singles || singleDestroyed_))
                for (auto& c : go.components_)
                    if (c->destroyed_ && (c->awoken_ || c->onEnableCalled_)) {
                        if (c->onEnableCalled_) {
                            SetEnabledState(*c, false);
                            c->OnDisable();
                        }
                        StopAll(*c);
                        CancelAll(*c);
                        if (c->awoken_) {
                            c->awoken_ = false;
                            c->OnDestroy();
                        }
                    }
            if (toVisit_.size() != before) std::sort(toVisit_.begin() + long(i) + 1, toVisit_.end(), byOrder);
        }
    }
}

void Engine::FreeObjects() {
    if (!freePending_) return;  // nothing was destroyed since the last time
    freePending_ = false;
    // Whatever it held is freed below or has nothing left to do, but for what is marked and still
    // waits for its teardown: that stays for the next free.
    struct Forget {
        std::vector<GameObject*>& v;
        std::vector<GameObject*>& waiting;
        ~Forget() {
            v.swap(waiting);
            waiting.clear();
        }
    } forget{toVisit_, waitingTeardown_};
    const bool singles = singleFreePending_;
    singleFreePending_ = false;
    // Nothing older than the oldest of what was marked, or lost a component, since the last free
    // changes here: each walk below starts there (both lists are in creation order), so the
    // long-lived objects of the scene, made first, are not looked at.
    auto oldestObject = [this] {
        std::uint64_t oldest = std::numeric_limits<std::uint64_t>::max();
        for (const GameObject* go : toVisit_)
            oldest = std::min(oldest, go->order_);
        return objects_.begin() + (std::lower_bound(objects_.begin(), objects_.end(), oldest,
                                                    [](const std::unique_ptr<GameObject>& go,
                                                       std::uint64_t o) { return go->order_ < o; }) -
                                   objects_.begin());
    };
    std::uint64_t oldestPiece = std::numeric_limits<std::uint64_t>::max();
    for (const GameObject* go : toVisit_)
        for (const auto& c : go->components_)
            oldestPiece = std::min(oldestPiece, c->order_);
    const std::size_t firstPiece =
        std::size_t(std::lower_bound(components_.begin(), components_.end(), oldestPiece,
                                     [](const Component* c, std::uint64_t o) { return c->order_ < o; }) -
                    components_.begin());
    // Destroyed instances of reused templates go to their bins: they leave every list below as if
    // freed, but services keep what they hold for them (a collider's place in the world). The walk
    // that finds them also tells whether any object goes at all.
    bool any = false;
    const bool bins = !bins_.empty();
    for (auto it = oldestObject(); it != objects_.end(); ++it)
        if (auto& go = *it; Going(*go)) {
            any = true;
            if (!bins) break;
            if (go->record_ && !go->idleRoot_) GoIdle(*go);
        }
    bool anyComponent = any;  // a destroyed object's components are destroyed with it
    for (std::size_t i = firstPiece; !anyComponent && i < components_.size(); ++i)
        anyComponent = components_[i]->destroyed_;
    if (!anyComponent) return;
    // One walk both tells the services and closes the gaps (what they do on the notice never walks
    // the engine's own lists). What a notice destroys waits for the end of this free: marked now, it
    // would be freed below without its teardown, or leave a component half taken out of the lists.
    freeing_ = true;
    struct Freeing {
        bool& on;
        ~Freeing() { on = false; }
    } freeing{freeing_};
    // The same walk notes which type lists hold one of the freed, so only those are walked below.
    typeListHit_.assign(typeLists_.size(), 0);
    std::size_t kept = firstPiece;
    for (std::size_t i = firstPiece; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (!c->destroyed_) {
            components_[kept++] = c;
            continue;
        }
        for (std::size_t k = 0; k < typeListHit_.size(); ++k)
            if (!typeListHit_[k] && typeLists_[k].matches && typeLists_[k].matches(c)) typeListHit_[k] = 1;
        for (int p = 0; p < kPassCount; ++p)
            Unlist(*c, Pass(p));
        if (!c->owner_->idleRoot_)
            for (EngineService* s : services_)
                s->ComponentRemoved(*c);
    }
    components_.resize(kept);
    auto gone = [](Component* c) { return c->destroyed_; };
    for (std::size_t k = 0; k < typeLists_.size(); ++k)
        if (k >= typeListHit_.size() || typeListHit_[k])
            typeLists_[k].items.erase(
                std::remove_if(typeLists_[k].items.begin(), typeLists_[k].items.end(), gone),
                typeLists_[k].items.end());
    for (auto it = oldestObject(); it != objects_.end(); ++it) {
        if (auto& go = *it; Going(*go)) {
            Unindex(*go);
            Transform* p = go->transform().parent();
            if (p && !Going(p->gameObject())) p->DetachChild(&go->transform());
        } else {
            // Marked, and put under an object going now after that one's teardown: it waits for its
            // own at the top of a tree of its own.
            if (Transform* p = go->pendingDestroy_ ? go->transform().parent() : nullptr;
                p && Going(p->gameObject())) {
                p->DetachChild(&go->transform());
                go->transform().parent_ = nullptr;
                go->transform().Invalidate();
            }
            if (singles) {  // only a component destroyed on its own leaves a surviving object
                auto& cs = go->components_;
                cs.erase(std::remove_if(cs.begin(), cs.end(), [](auto& c) { return c->destroyed_; }),
                         cs.end());
            }
        }
    }
    // Instances going idle leave for their bins and the rest of the destroyed are freed, in one walk
    // that keeps the order of what stays.
    const bool idle = anyIdle_;
    anyIdle_ = false;
    auto keep = oldestObject();
    for (auto it = keep; it != objects_.end(); ++it) {
        std::unique_ptr<GameObject>& go = *it;
        if (idle && go->idleRoot_) {
            GameObject* root = go->idleRoot_;
            if (root == go.get()) {
                Bin& bin = *root->record_->bin;
                --bin.going;
                bin.idle.push_back(std::move(go));
            } else {
                root->record_->held.push_back(std::move(go));
            }
            continue;
        }
        if (Going(*go)) continue;
        if (go->pendingDestroy_) {
            waitingTeardown_.push_back(go.get());
            anyDestroyed_ = freePending_ = true;
        }
        if (keep != it) *keep = std::move(*it);
        ++keep;
    }
    objects_.erase(keep, objects_.end());
    PruneLookups();
}

// ---------------------------------------------------------------- templates and scenes

void Engine::RegisterTemplate(std::string name, TemplateRecipe recipe) {
    // Instances kept from an earlier recipe of that name are not what the new one makes.
    // Nor is the new recipe known to build the same every time.
    if (auto it = bins_.find(name); it != bins_.end()) {
        FreeIdle(it->second, 0);
        it->second.copies = false;
    }
    templates_[std::move(name)] = std::move(recipe);
}
bool Engine::HasTemplate(std::string_view name) const {
    return templates_.find(name) != templates_.end();
}
void Engine::RegisterScene(std::string name, SceneBuilder builder) {
    scenes_[std::move(name)] = std::move(builder);
}
bool Engine::HasScene(std::string_view name) const {
    return scenes_.find(name) != scenes_.end();
}

std::vector<std::string> Engine::SceneNames() const {
    std::vector<std::string> out;
    for (auto& [n, b] : scenes_)
        out.push_back(n);
    return out;
}

void Engine::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        LogError("no scene named \"{}\"; staying in \"{}\"", name, activeScene_);
        return;
    }
    pendingScene_ = std::string(name);
    sceneLoadPending_ = true;
}

void Engine::CarryOutSceneLoad() {
    sceneLoadPending_ = false;
    std::string name = pendingScene_;
    for (auto& go : objects_)
        if (!go->transform().parent() && !go->keepOnLoad_) MarkDestroyed(*go);
    RemoveDestroyed();
    ClearBins();  // what waits for reuse belonged to the scene that went
    activeScene_ = name;
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return;
    SceneBuilder builder = it->second;  // a builder may register scenes; keep our own copy
    BeginBuild();
    builder();
    EndBuild();
}

// ---------------------------------------------------------------- the frame

void Engine::AddService(EngineService* s) {
    if (std::find(services_.begin(), services_.end(), s) == services_.end()) services_.push_back(s);
}
void Engine::RemoveService(EngineService* s) {
    services_.erase(std::remove(services_.begin(), services_.end(), s), services_.end());
}

void Engine::Frame(double realDt) {
    if (!(realDt >= 0)) realDt = 0;  // a NaN or negative frame time is no time at all
    ++Time::frameCount;

    // 1. Input for the whole frame.
    for (EngineService* s : services_)
        s->SampleInput();

    // 2. A requested scene load.
    if (sceneLoadPending_) CarryOutSceneLoad();

    // 3. Fixed steps from the scaled time of this frame.
    float capped = float(std::min(realDt, double(Time::maximumDeltaTime)));
    float scaled = capped * Time::timeScale;
    RunFixedSteps(scaled);

    // 4. Frame time.
    Time::deltaTime = scaled;
    Time::unscaledDeltaTime = float(realDt);
    Time::time += scaled;
    Time::unscaledTime += realDt;

    // 5. Start, then Update. Components added during this pass wait for the next frame.
    const std::uint64_t updateEnd = nextOrder_;
    Walk(kStartPass, [&](Component& c) {  // the walk itself leaves out what is made during it
        if (!c.started_ && c.isActiveAndEnabled()) {
            c.started_ = true;
            Unlist(c, kStartPass);
            c.Start();
        }
    });
    Walk(kUpdatePass, [&](Component& c) {
        if (c.order_ >= updateEnd || !c.started_ || !c.isActiveAndEnabled()) return;
        c.Update();
        if (c.idle_ & Component::kIdleUpdate) Unlist(c, kUpdatePass);
    });

    // 6. Scheduled calls, then routines.
    RunScheduled();
    ResumeRoutines(WaitKind::NextFrame);

    // 7. Animation.
    for (EngineService* s : services_)
        s->Animate(Time::deltaTime);

    // 8. LateUpdate, then tweens.
    Walk(kLatePass, [&](Component& c) {
        if (!c.started_ || !c.isActiveAndEnabled()) return;
        c.LateUpdate();
        if (c.idle_ & Component::kIdleLate) Unlist(c, kLatePass);
    });
    for (EngineService* s : services_)
        s->AfterLateUpdate(Time::deltaTime, Time::unscaledDeltaTime);

    // 9. Render, then end-of-frame waits.
    for (EngineService* s : services_)
        s->Render();
    inEndOfFramePass_ = true;
    ResumeRoutines(WaitKind::EndOfFrame);
    inEndOfFramePass_ = false;

    // 10. Objects destroyed this frame go.
    RemoveDestroyed();
}

void Engine::RunFixedSteps(float scaledDt) {
    const double dt = Time::fixedDeltaTime;
    if (dt <= 0) return;
    fixedAccumulator_ += scaledDt;
    int steps = 0;
    const float frameDelta = Time::deltaTime;
    while (fixedAccumulator_ >= dt - 1e-7 && steps < Time::maxFixedStepsPerFrame) {
        fixedAccumulator_ -= dt;
        ++steps;
        Time::inFixedStep = true;
        Time::deltaTime = float(dt);
        Walk(kFixedPass, [&](Component& c) {
            if (!c.started_ || !c.isActiveAndEnabled()) return;
            c.FixedUpdate();
            if (c.idle_ & Component::kIdleFixed) Unlist(c, kFixedPass);
        });
        for (EngineService* s : services_)
            s->FixedStep(float(dt));
        Time::fixedTime += dt;
        ++fixedSteps_;
        ResumeRoutines(WaitKind::FixedUpdate);
        Time::inFixedStep = false;
    }
    // A backlog past the cap is dropped rather than carried, so a long stall cannot snowball.
    if (steps == Time::maxFixedStepsPerFrame && fixedAccumulator_ >= dt)
        fixedAccumulator_ = std::fmod(fixedAccumulator_, dt);
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
    Time::deltaTime = frameDelta;
}

// ---------------------------------------------------------------- scheduled calls

void Engine::Schedule(Component& c, std::string_view op, float delay) {
    auto name = opNames_.find(op);
    if (name == opNames_.end()) name = opNames_.emplace(op).first;
    invocations_.push_back({&c, &*name, Time::time + std::max(0.0f, delay), invokeSeq_++});
    firstDue_ = std::min(firstDue_, invocations_.back().due);
}

void Engine::Cancel(Component& c, std::string_view op) {
    std::erase_if(invocations_, [&](const Invocation& i) { return i.target == &c && *i.op == op; });
    for (auto& i : dueScratch_)
        if (i.target == &c && *i.op == op) i.target = nullptr;
}

void Engine::CancelAll(Component& c) {
    std::erase_if(invocations_, [&](const Invocation& i) { return i.target == &c; });
    for (auto& i : dueScratch_)
        if (i.target == &c) i.target = nullptr;
}

bool Engine::IsScheduled(const Component& c, std::string_view op) const {
    for (auto& i : invocations_)
        if (i.target == &c && *i.op == op) return true;
    return false;
}

void Engine::RunScheduled() {
    // Most frames nothing is due yet: the calls waiting are not looked through.
    if (!(firstDue_ <= Time::time + 1e-6)) return;
    dueScratch_.clear();
    double first = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < invocations_.size();) {
        if (invocations_[i].due <= Time::time + 1e-6) {
            dueScratch_.push_back(std::move(invocations_[i]));
            invocations_.erase(invocations_.begin() + long(i));
        } else {
            first = std::min(first, invocations_[i].due);
            ++i;
        }
    }
    firstDue_ = first;  // calls scheduled by the calls below lower it again
    if (dueScratch_.empty()) return;
    std::sort(dueScratch_.begin(), dueScratch_.end(), [](const Invocation& a, const Invocation& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    Json result;
    std::string error;
    for (size_t i = 0; i < dueScratch_.size(); ++i) {
        Component* c = dueScratch_[i].target;
        // A call due on an inactive object is dropped, as its object no longer takes part in the game.
        if (!c || c->destroyed_ || !c->owner_->activeInHierarchy_ || c->owner_->pendingDestroy_) continue;
        if (!c->CallOperation(*dueScratch_[i].op, NoArgs(), result, error))
            LogError("scheduled call {}.{}: {}", c->TypeName(), *dueScratch_[i].op, error);
    }
    dueScratch_.clear();
}

// ---------------------------------------------------------------- routines

RoutineHandle Engine::Start(Component& c, Routine r) {
    auto h = r.Release();
    if (!h) return {};
    std::uint32_t index;
    if (!freeTasks_.empty()) {
        index = freeTasks_.back();
        freeTasks_.pop_back();
    } else {
        index = std::uint32_t(tasks_.size());
        tasks_.emplace_back();
        tasks_.back().index = index;
    }
    RoutineTask& t = tasks_[index];
    t.owner = &c;
    ++c.routines_;
    t.root = h;
    t.current = h;
    t.wait = WaitKind::None;
    t.live = true;
    t.running = false;
    t.killRequested = false;
    ++t.generation;
    h.promise().task = &t;
    RoutineHandle handle{index, t.generation};
    if (!c.isActiveAndEnabled()) {
        // As a routine cannot run on an inactive component, it ends before it starts.
        KillTask(t);
        return {};
    }
    ResumeTask(t);
    return handle;
}

RoutineTask* Engine::Task(RoutineHandle h) {
    if (!h || h.index >= tasks_.size()) return nullptr;
    RoutineTask& t = tasks_[h.index];
    return t.live && t.generation == h.generation ? &t : nullptr;
}

void Engine::Stop(RoutineHandle h) {
    if (RoutineTask* t = Task(h)) KillTask(*t);
}

void Engine::StopAll(Component& c) {
    if (c.routines_ == 0) return;
    for (auto& t : tasks_)
        if (t.live && t.owner == &c) KillTask(t);
}

std::size_t Engine::LiveRoutineCount() const {
    std::size_t n = 0;
    for (auto& t : tasks_)
        n += t.live;
    return n;
}

void Engine::KillTask(RoutineTask& t) {
    if (!t.live) return;
    if (t.running) {  // stopped from inside itself: finish the kill once it suspends
        t.killRequested = true;
        return;
    }
    t.live = false;
    auto root = t.root;
    t.root = {};
    t.current = {};
    --t.owner->routines_;
    t.owner = nullptr;
    if (root) root.destroy();
    freeTasks_.push_back(t.index);
}

void Engine::ResumeTask(RoutineTask& t) {
    t.wait = WaitKind::None;
    t.running = true;
    t.current.resume();
    t.running = false;
    if (t.killRequested || (t.root && t.root.done())) {
        t.killRequested = false;
        KillTask(t);
    }
}

void Engine::ResumeRoutines(WaitKind pass) {
    bool* waits = pass == WaitKind::EndOfFrame    ? &waitsEndOfFrame_
                  : pass == WaitKind::FixedUpdate ? &waitsFixed_
                                                  : nullptr;
    if (waits) {
        if (!*waits) return;
        *waits = false;  // set again below by each that still waits, and by each that waits anew
    }
    const size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineTask& t = tasks_[i];
        if (!t.live) continue;
        if (waits && t.wait == pass) *waits = true;
        if (t.running) continue;
        bool due = false;
        switch (t.wait) {
            case WaitKind::NextFrame:
                due = pass == WaitKind::NextFrame && t.minFrame <= Time::frameCount;
                break;
            case WaitKind::Scaled:
                due = pass == WaitKind::NextFrame && t.minFrame <= Time::frameCount &&
                      t.until <= Time::time + 1e-6;
                break;
            case WaitKind::Unscaled:
                due = pass == WaitKind::NextFrame && t.minFrame <= Time::frameCount &&
                      t.until <= Time::unscaledTime + 1e-6;
                break;
            case WaitKind::EndOfFrame:
                due = pass == WaitKind::EndOfFrame && t.minFrame <= Time::frameCount;
                break;
            case WaitKind::FixedUpdate:
                due = pass == WaitKind::FixedUpdate && t.minFixed <= fixedSteps_;
                break;
            case WaitKind::None:
                break;
        }
        if (due) ResumeTask(t);
    }
}

}  // namespace lanehop
