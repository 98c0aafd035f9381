/*
 * Shows a long list through a small pool of cells. Reload turns the data source's count and sizes
 * into running offsets; Refresh searches those for the rows in view, makes spares of the cells
 * that left, then places and fills the ones coming in. Drags, set positions and the motion in
 * LateUpdate go through SetPositionRaw, which refreshes. A drag may take position_ past either
 * end; LateUpdate springs it back after release.
 */
#include "platform/ScrollList.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/RectTransform.h"
#include "platform/Time.h"

namespace lanehop {

namespace {

constexpr int kMaxCells = 1 << 20;  // a count beyond this is a broken data source

// How far content follows a pull past an end: less and less the further it goes.
float Rubber(float over, float view) {
    if (!(view > 0)) return 0;
    // With a view of 100, a pull of 100 past the end moves the content about 35; however long the
    // pull, the shift only tends towards one view.
    return (1 - 1 / (over * 0.55f / view + 1)) * view;
}

// A critically damped spring. The polynomial in e stands in for exp(x), so a long frame still
// settles instead of blowing up. The caller keeps velocity between frames.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime, x = omega * dt;
    float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // The step would land on the far side of the target, so it stops there instead of swinging.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

}  // namespace

void ScrollList::Awake() {
    if (auto* rt = gameObject().GetComponent<RectTransform>()) rt->clipsChildren = true;
    EnsureContent();
}

void ScrollList::EnsureContent() {
    if (content_) return;
    GameObject& c = Engine::Get().CreateObject("Content", &transform());
    c.AddComponent<RectTransform>().Stretch();
    content_ = Ref<GameObject>(&c);
}

Transform* ScrollList::content() const {
    return content_ ? &content_->transform() : nullptr;
}

void ScrollList::SetDataSource(ScrollListDataSource* s) {
    source_ = s;
    // A source that is also an Object is watched through its life token. The life number is kept
    // as well, so source() drops it when the token has moved on to another life.
    auto* obj = dynamic_cast<Object*>(s);
    sourceLife_ = obj ? obj->life() : nullptr;
    sourceOf_ = obj ? obj->life()->life : 0;
    Reload();
}

ScrollListDataSource* ScrollList::source() const {
    // A source without a token cannot be checked and is returned as it is.
    if (sourceLife_ && (!sourceLife_->alive || sourceLife_->life != sourceOf_)) return nullptr;
    return source_;
}

float ScrollList::ViewSize() const {
    Rect r = RectOf(gameObject());
    return axis == Axis::Vertical ? r.height : r.width;
}

float ScrollList::maxScrollPosition() const {
    return std::max(0.0f, contentSize_ - ViewSize());
}

void ScrollList::Reload() {
    EnsureContent();
    ScrollListDataSource* src = source();
    int n = src ? src->CellCount() : 0;
    if (n < 0 || n > kMaxCells) {
        LogWarn("scroll list \"{}\": cell count {} is out of range; showing none", gameObject().name, n);
        n = 0;
    }
    count_ = n;
    offsets_.resize(size_t(n) + 1);
    const float gap = std::isfinite(spacing) ? std::max(0.0f, spacing) : 0.0f;
    float at = 0;
    bool badSize = false;
    for (int i = 0; i < n; ++i) {
        // Two rows of 120 with spacing 10 start at 0 and 130 and end at 250: no gap follows the
        // last row.
        offsets_[i] = at;
        float size = src->CellSize(i);
        // Written as a negation so that NaN is caught too. Positive sizes keep the offsets in
        // ascending order, which the binary searches in Refresh need.
        if (!(size >= 1) || !std::isfinite(size)) {
            badSize = true;
            size = 1;
        }
        at += size + (i + 1 < n ? gap : 0);
    }
    offsets_[n] = at;
    if (badSize)
        LogWarn("scroll list \"{}\": cells smaller than 1 unit shown 1 unit tall", gameObject().name);
    contentSize_ = at;
    // Rows that stay in view keep their cells, so without this mark Refresh would leave the old
    // data in them.
    for (Cell& c : cells_)
        c.stale = true;
    // The list may have become shorter than the place it was scrolled to.
    position_ = std::clamp(position_, 0.0f, maxScrollPosition());
    lastPosition_ = position_;
    Refresh();
}

void ScrollList::SetScrollPosition(float p) {
    velocity_ = 0;
    if (!std::isfinite(p)) p = 0;
    SetPositionRaw(std::clamp(p, 0.0f, maxScrollPosition()));
    // Keeps LateUpdate from taking this jump for drag speed.
    lastPosition_ = position_;
}

void ScrollList::ScrollToCell(int index) {
    if (count_ == 0) return;
    SetScrollPosition(offsets_[size_t(std::clamp(index, 0, count_ - 1))]);
}

void ScrollList::SetPositionRaw(float p) {
    position_ = p;
    Refresh();
}

GameObject* ScrollList::CellFor(int index) const {
    for (const Cell& c : cells_)
        if (c.index == index && c.go) return c.go.get();
    return nullptr;
}

// Tries the source, then the template, then a bare object. The cell joins the pool as a spare. The
// push_back can move cells_, so pointers to its elements must be taken again after this call.
GameObject* ScrollList::MakeCell() {
    EnsureContent();
    Transform* parent = content();
    GameObject* go = nullptr;
    if (ScrollListDataSource* src = source()) go = src->CreateCell(*parent);
    if (!go && !cellTemplate.empty())
        go = Instantiate(cellTemplate, Vector3(0, 0, 0), QuaternionIdentity(), parent);
    if (!go) go = &Engine::Get().CreateObject("Cell", parent);
    if (go->transform().parent() != parent) go->transform().SetParent(parent, false);
    if (!go->GetComponent<RectTransform>()) go->AddComponent<RectTransform>();
    cells_.push_back(Cell{Ref<GameObject>(go), -1, false});
    return go;
}

void ScrollList::Place(GameObject& cell, int i) {
    auto* rt = cell.GetComponent<RectTransform>();
    if (!rt) return;
    // The offsets hold the gap as it was at the last Reload and it is taken off here, so a change
    // of spacing needs a Reload.
    const float gap = i + 1 < count_ ? std::max(0.0f, std::isfinite(spacing) ? spacing : 0.0f) : 0.0f;
    const float size = offsets_[size_t(i) + 1] - offsets_[size_t(i)] - gap;
    const float from = offsets_[size_t(i)] - position_;
    if (axis == Axis::Vertical) {
        rt->anchorMin = Vector2(0, 1);
        rt->anchorMax = Vector2(1, 1);
        rt->pivot = Vector2(0.5f, 1);
        // y grows upwards from the top edge, so rows further down get a negative position.
        rt->anchoredPosition = Vector2(0, -from);
        rt->sizeDelta = Vector2(0, size);
    } else {
        rt->anchorMin = Vector2(0, 0);
        rt->anchorMax = Vector2(0, 1);
        rt->pivot = Vector2(0, 0.5f);
        rt->anchoredPosition = Vector2(from, 0);
        rt->sizeDelta = Vector2(size, 0);
    }
}

void ScrollList::Refresh() {
    std::erase_if(cells_, [](const Cell& c) { return !c.go; });  // cells someone else destroyed
    const float view = ViewSize();
    if (count_ == 0) {
        first_ = 0;
        last_ = -1;
    } else {
        // The end entry is left out of the search. With rows of 120, no spacing, position 130 and
        // a view of 200, first_ is 1 (starts at 120) and last_ is 2 (starts at 240, before 330).
        auto begin = offsets_.begin(), end = offsets_.begin() + count_;
        first_ = std::max(0, int(std::upper_bound(begin, end, position_) - begin) - 1);
        last_ = std::min(count_ - 1, int(std::lower_bound(begin, end, position_ + view) - begin) - 1);
        // A view without size still shows one row.
        last_ = std::max(last_, first_);
    }
    // Cells are released before new rows look for one, so those leaving serve those coming in.
    for (Cell& c : cells_)
        if (c.index >= 0 && (c.index < first_ || c.index > last_ || c.index >= count_)) {
            c.index = -1;
            c.go->SetActive(false);
        }
    ScrollListDataSource* src = source();
    for (int i = first_; i <= last_; ++i) {
        Cell* shown = nullptr;
        for (Cell& c : cells_)
            if (c.index == i) shown = &c;
        if (!shown) {
            for (Cell& c : cells_)
                if (c.index < 0) {
                    shown = &c;
                    break;
                }
            if (!shown) {
                MakeCell();
                shown = &cells_.back();
            }
            shown->index = i;
            shown->stale = true;
        }
        GameObject& go = *shown->go;
        Place(go, i);
        if (!go.activeSelf()) go.SetActive(true);
        // A cell that only moved is placed again but not filled again.
        if (shown->stale && src) src->FillCell(go, i);
        shown->stale = false;
        if (!shown->go) shown->index = -1;  // the fill destroyed its own cell
    }
    // A few spares, made now, so that scrolling on does not have to make cells.
    int spares = 0;
    for (const Cell& c : cells_)
        spares += c.index < 0;
    for (; count_ > 0 && spares < spareCells; ++spares) {
        GameObject* go = MakeCell();
        go->SetActive(false);
    }
}

float ScrollList::AlongPointer(Vector2 p) const {
    // Pulling up, or left in a horizontal list, scrolls on.
    return axis == Axis::Vertical ? p.y : -p.x;
}

void ScrollList::OnBeginDrag(const PointerEvent& e) {
    dragging_ = true;
    velocity_ = 0;
    dragStartPosition_ = position_;
    dragStartPointer_ = AlongPointer(e.position);
}

void ScrollList::OnDrag(const PointerEvent& e) {
    if (!dragging_) return;
    // Measured from the start of the drag, not added up per event, so the rubber effect is not
    // applied on top of itself.
    float raw = dragStartPosition_ + (AlongPointer(e.position) - dragStartPointer_);
    const float max = maxScrollPosition(), view = ViewSize();
    if (raw < 0)
        raw = -Rubber(-raw, view);
    else if (raw > max)
        raw = max + Rubber(raw - max, view);
    SetPositionRaw(raw);
}

void ScrollList::LateUpdate() {
    const float dt = Time::unscaledDeltaTime;
    if (!(dt > 0)) return;
    if (dragging_) {
        // Blends in the latest speed, a fifth of the way at dt 0.02, so one uneven frame does not
        // decide the throw.
        if (inertia) velocity_ = Lerp(velocity_, (position_ - lastPosition_) / dt, dt * 10);
    } else {
        const float max = maxScrollPosition();
        float p = position_;
        if (p < 0 || p > max) {
            const float target = std::clamp(p, 0.0f, max);
            p = SmoothDamp(p, target, velocity_, elasticity, dt);
            if (std::abs(p - target) < 0.1f) {
                p = target;
                velocity_ = 0;
            }
        } else if (inertia && velocity_ != 0) {
            // The power of dt makes the slowing independent of frame rate: at 0.135, 13.5% of the
            // speed is left after one second.
            velocity_ *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
            if (std::abs(velocity_) < 1) velocity_ = 0;
            p += velocity_ * dt;
        } else {
            velocity_ = 0;
        }
        if (p != position_) SetPositionRaw(p);
    }
    lastPosition_ = position_;
}

void ScrollList::Describe(Json& out) const {
    out["rect"] = RectToJson(RectOf(gameObject()));
    out["cellCount"] = count_;
    out["scrollPosition"] = std::round(position_ * 100.0f) / 100.0f;
    out["visible"] = {first_, last_};
}

}  // namespace lanehop
