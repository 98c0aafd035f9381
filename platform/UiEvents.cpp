/*
 * Turns sampled touches into presses, drags and clicks on widgets, and runs the operations named
 * in a widget's call list. Dispatch raycasts the canvases when a finger goes down, climbs from the
 * hit to one handler for clicks and one for drags, and keeps both in a slot for that finger. Later
 * touches of the finger go to those two, whatever lies under it by then; only the test for a click
 * raycasts again. Install has to run first, and Input has to be sampled before this service.
 */
#include "platform/UiEvents.h"

#include <algorithm>
#include <array>
#include <deque>

#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/RectTransform.h"
#include "platform/ScrollList.h"

namespace lanehop {

void CallUiEntries(std::vector<UiCall>& calls, const Json& value, std::string_view kind,
                   const GameObject& source, std::string_view event) {
    // One argument array for each depth of calls under way (an entry may press another button),
    // reused: a press with a number or nothing to pass costs no allocation.
    static std::deque<Json> kept;
    static std::size_t depth = 0;
    // A deque, because growing it at the back leaves references to its elements valid: the args of
    // an outer call survive a nested call that adds an array. The outermost call uses kept[0], a
    // press made inside it kept[1].
    if (kept.size() <= depth) kept.emplace_back(Json::array());
    Json& args = kept[depth];
    // Lowers depth on every way out, an exception included, so the next call picks the right array
    // again.
    struct Nesting {
        std::size_t& depth;
        ~Nesting() { --depth; }
    } nesting{++depth};
    for (UiCall& c : calls) {
        args.clear();
        if (c.passValue)
            args.push_back(value);
        else if (!c.argument.is_null())
            args.push_back(c.argument);
        std::string error;
        bool ok = false;
        if (GameObject* target = c.target.get()) {
            ok = target->SendMessage(c.operation, args, error);
        } else if (size_t dot = c.operation.find('.'); dot != std::string::npos && dot > 0) {
            // Split at the first dot: "Holder.Operation" has its dot at 6, so "Holder" is looked
            // up, then "Operation" in it. A name that starts with a dot ends in the error below.
            const Operations* ops = StaticOperations::Find(std::string_view(c.operation).substr(0, dot));
            const OpFn* fn = ops ? ops->Find(std::string_view(c.operation).substr(dot + 1)) : nullptr;
            if (fn) {
                // A static operation runs on no component, hence the null, and its result is
                // dropped.
                Json result;
                OpCall call{args, result, error};
                ok = (*fn)(nullptr, call);
            } else {
                error = "no static operation \"" + c.operation + "\"";
            }
        } else {
            error = "\"" + c.operation + "\" has no target object (gone, or never set)";
        }
        if (!ok && !c.reported) {
            LogWarn("{} \"{}\"{}{}: {}; this entry does nothing", kind, source.name, event.empty() ? "" : " ",
                    event, error);
            // Stays set even if the entry works later, so one that fails now and then is still
            // logged once.
            c.reported = true;
        }
    }
}

namespace {

// Walks the tree from the top down in drawing terms: the last child first, each child's subtree
// before the object itself. An inactive object hides its whole subtree. A clipping object skips
// its children when the point is outside its rect, but its own components are still tested.
Component* HitIn(const Transform& t, Vector2 p) {
    const GameObject& go = t.gameObject();
    if (!go.activeSelf() || go.destroyed()) return nullptr;
    const RectTransform* rt = go.GetComponent<RectTransform>();
    if (!(rt && rt->clipsChildren) || rt->rect().Contains(p)) {
        const auto& kids = t.children();
        for (size_t i = kids.size(); i-- > 0;)
            if (Component* hit = HitIn(*kids[i], p)) return hit;
    }
    const auto& comps = go.components();
    for (size_t i = comps.size(); i-- > 0;) {
        Component* c = comps[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (auto* g = GameObject::As<Graphic>(c)) {
            if (g->raycastTarget && g->rect().Contains(p)) return g;
        } else if (auto* list = GameObject::As<ScrollList>(c)) {
            // A list takes drags anywhere in its viewport, with or without a background.
            if (RectOf(go).Contains(p)) return list;
        }
    }
    return nullptr;
}

class UiEventService final : public EngineService {
public:
    // What one finger holds. The two refs may name the same widget, and either may become empty
    // while the finger is down, so handlers are fetched through H at each use.
    struct Press {
        int id = 0;
        bool used = false;
        bool dragging = false;
        Ref<Component> press, drag;
        Vector2 pressPos{0, 0}, lastPos{0, 0};
    };
    std::array<Press, 10> slots;

    void SampleInput() override {
        for (int i = 0; i < Input::touchCount(); ++i)
            Dispatch(Input::GetTouch(i));
    }

private:
    static PointerHandler* H(const Ref<Component>& r) { return dynamic_cast<PointerHandler*>(r.get()); }
    static Ref<Component> AsRef(PointerHandler* h) { return Ref<Component>(dynamic_cast<Component*>(h)); }

    Press* Find(int id) {
        for (Press& s : slots)
            if (s.used && s.id == id) return &s;
        return nullptr;
    }

    void Dispatch(const Touch& t) {
        PointerEvent e{t.fingerId, t.position, t.deltaPosition, t.startPosition, t.tapCount};
        if (t.phase == TouchPhase::Began) {
            Press* s = Find(t.fingerId);
            // A finger already known takes over its old slot, so one id never holds two.
            if (!s)
                for (Press& free : slots)
                    if (!free.used) {
                        s = &free;
                        break;
                    }
            if (!s) return;  // more fingers than any widget cares about
            Component* hit = UiEvents::Raycast(t.position);
            *s = Press{t.fingerId,
                       true,
                       false,
                       AsRef(UiEvents::HandlerFor(hit, false)),
                       AsRef(UiEvents::HandlerFor(hit, true)),
                       t.position,
                       t.position};
            e.delta = Vector2(0, 0);
            if (PointerHandler* h = H(s->press)) h->OnPointerDown(e);
            // A button inside a scroll list gives two handlers and both hear the press; a slider
            // that takes both roles must hear it once.
            if (PointerHandler* h = H(s->drag); h && s->drag != s->press.get()) h->OnPointerDown(e);
            return;
        }
        Press* s = Find(t.fingerId);
        if (!s) return;
        e.pressPosition = s->pressPos;
        // Measured from the last position seen here, so it matches what this finger's handlers
        // were told before.
        e.delta = t.position - s->lastPos;
        const bool moved = e.delta != Vector2(0, 0);
        s->lastPos = t.position;
        // With a threshold of 10, a press at (100, 100) that moves to (106, 108) has gone exactly
        // 10 and starts the drag. The same event then also reaches OnDrag below.
        if (moved && !s->dragging && H(s->drag) &&
            glm::distance(t.position, s->pressPos) >= UiEvents::dragThreshold) {
            s->dragging = true;
            H(s->drag)->OnBeginDrag(e);
            // A drag is not a tap: the pressed button lets go without a click.
            if (PointerHandler* p = H(s->press); p && s->press != s->drag.get()) {
                p->OnPointerUp(e);
                s->press = nullptr;
            }
        }
        if (moved && s->dragging)
            if (PointerHandler* d = H(s->drag)) d->OnDrag(e);
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return;

        // The slot is freed before the closing handlers run, so nothing they do finds this finger
        // still held.
        Press done = *s;
        *s = Press{};
        if (done.dragging) {
            if (PointerHandler* d = H(done.drag)) d->OnEndDrag(e);
            return;
        }
        // A click needs a real release, not a cancel, and a release point that still leads to the
        // pressed widget. Sliding off a button and letting go only sends it OnPointerUp.
        if (PointerHandler* p = H(done.press)) {
            p->OnPointerUp(e);
            if (t.phase == TouchPhase::Ended &&
                UiEvents::HandlerFor(UiEvents::Raycast(t.position), false) == p)
                p->OnPointerClick(e);
        }
        if (PointerHandler* d = H(done.drag); d && done.drag != done.press.get()) d->OnPointerUp(e);
    }
};

UiEventService& Service() {
    static UiEventService service;
    return service;
}

}  // namespace

void UiEvents::Install() {
    Input::Install();
    auto& services = Engine::Get().services();
    // Repeated calls add nothing. When the service has to be added again, the slots are cleared so
    // no press from before lives on.
    if (std::find(services.begin(), services.end(), &Service()) != services.end()) return;
    Service().slots = {};
    Engine::Get().AddService(&Service());
}

Component* UiEvents::Raycast(Vector2 p) {
    static std::vector<Canvas*> roots;
    roots.clear();
    for (auto& go : Engine::Get().objects()) {
        if (!go->activeInHierarchy() || go->destroyed()) continue;
        Canvas* c = go->GetComponent<Canvas>();
        if (!c || !c->isActiveAndEnabled()) continue;
        const Transform* parent = go->transform().parent();
        if (parent && parent->gameObject().GetComponentInParent<Canvas>())
            continue;  // nested: reached from above
        roots.push_back(c);
    }
    // Highest sorting order first; between equals, the one made later lies above. A stable insertion
    // sort: a handful of canvases, and std::stable_sort would take a buffer from the heap each tap.
    for (size_t i = 1; i < roots.size(); ++i)
        for (size_t k = i; k > 0 && roots[k - 1]->sortingOrder < roots[k]->sortingOrder; --k)
            std::swap(roots[k - 1], roots[k]);
    // Canvases A, B and C with orders 0, 5 and 0 are sorted to B, A, C. Each run of equal orders
    // is then walked backwards, so B is tried first, then C, then A.
    for (size_t i = 0; i < roots.size();) {
        size_t j = i;
        while (j < roots.size() && roots[j]->sortingOrder == roots[i]->sortingOrder)
            ++j;
        for (size_t k = j; k-- > i;)
            if (Component* hit = HitIn(roots[k]->transform(), p)) return hit;
        i = j;
    }
    return nullptr;
}

// Climbs from the hit object to the root and takes the first enabled component that accepts the
// role. A disabled widget is passed over, so its press can go to one further up.
PointerHandler* UiEvents::HandlerFor(Component* hit, bool drags) {
    if (!hit) return nullptr;
    for (const Transform* t = &hit->transform(); t; t = t->parent()) {
        for (auto& c : t->gameObject().components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* h = dynamic_cast<PointerHandler*>(c.get());
                h && (drags ? h->TakesDrags() : h->TakesClicks()))
                return h;
        }
    }
    return nullptr;
}

}  // namespace lanehop
