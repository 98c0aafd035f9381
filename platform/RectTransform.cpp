/*
 * Turns anchors, pivot, offset and size into rectangles on the canvas, and runs the same maths
 * backwards to put a widget over a point. Compute does the layout: it recurses up the parent rects
 * to the canvas, then works back down, handing each rect and scale to the next level. Nothing is
 * cached here, so a query follows the fields as they stand.
 */
#include "platform/RectTransform.h"

#include <cmath>

#include "platform/Canvas.h"
#include "platform/GameObject.h"

namespace lanehop {

namespace {

float Round2(float v) {
    return std::round(v * 100.0f) / 100.0f;
}

// The canvas rect an object with no parent rect lays out in.
Rect CanvasRectAbove(const GameObject& go) {
    Canvas* c = go.GetComponentInParent<Canvas>();
    Vector2 sz = c ? c->size() : Canvas::ReferenceSize();
    return Rect{0, 0, sz.x, sz.y};
}

}  // namespace

Json RectToJson(const Rect& r) {
    return Json{{"x", Round2(r.x)}, {"y", Round2(r.y)}, {"w", Round2(r.width)}, {"h", Round2(r.height)}};
}

RectTransform* RectTransform::parentRect() const {
    // Parents without a RectTransform are passed over, so their localScale plays no part in the
    // layout.
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* rt = t->gameObject().GetComponent<RectTransform>()) return rt;
    return nullptr;
}

Rect RectTransform::Compute(Vector2& childScale, Vector2* pivotAt, bool zeroOffset, Vector2* parentScale,
                            const CanvasAbove* above) const {
    // The canvas object's rect is the whole canvas.
    const bool isCanvas = above ? above->canvas && &above->canvas->gameObject() == &gameObject()
                                : gameObject().GetComponent<Canvas>() != nullptr;
    // A canvas ignores its own anchors and localScale and restarts the inherited scale at 1;
    // parentScale still reports what the rect above it, if there is one, hands down.
    if (isCanvas) {
        childScale = Vector2(1, 1);
        Rect r = above ? Rect{0, 0, above->size.x, above->size.y} : CanvasRectAbove(gameObject());
        if (pivotAt) *pivotAt = Vector2(r.x + r.width * pivot.x, r.y + r.height * pivot.y);
        RectTransform* p = parentScale ? parentRect() : nullptr;
        if (p) p->Compute(*parentScale, nullptr, false);
        return r;
    }
    Rect parent;
    Vector2 scale(1, 1);
    if (RectTransform* p = parentRect())
        parent = p->Compute(scale, nullptr, false);
    else
        parent = above ? Rect{0, 0, above->size.x, above->size.y} : CanvasRectAbove(gameObject());
    if (parentScale) *parentScale = scale;

    const Vector3 ls = transform().localScale;
    const Vector2 offset = zeroOffset ? Vector2(0, 0) : anchoredPosition;
    Rect r;
    Vector2 at;
    // Lays out one axis. The anchor span is not multiplied by scale because the parent's size
    // already includes it; ls comes in after pos, so the rect grows about its pivot. With a parent
    // 0..750, anchors and pivot 0.5, sizeDelta 100, offset 10, scale 1 and ls 2, pos is 385, size
    // 200 and outMin 285.
    auto axis = [&](int k, float pmin, float psize, float& outMin, float& outSize) {
        float lo = pmin + anchorMin[k] * psize, hi = pmin + anchorMax[k] * psize;
        float size = (hi - lo) + sizeDelta[k] * scale[k];
        float pos = lo + (hi - lo) * pivot[k] + offset[k] * scale[k];
        size *= ls[k];
        at[k] = pos;
        outSize = size;
        outMin = pos - pivot[k] * size;
    };
    axis(0, parent.x, parent.width, r.x, r.width);
    axis(1, parent.y, parent.height, r.y, r.height);
    childScale = Vector2(scale.x * ls.x, scale.y * ls.y);
    if (pivotAt) *pivotAt = at;
    return r;
}

Rect RectTransform::rect() const {
    Vector2 scale;
    return Compute(scale, nullptr, false);
}

void RectTransform::Stretch() {
    anchorMin = Vector2(0, 0);
    anchorMax = Vector2(1, 1);
    anchoredPosition = Vector2(0, 0);
    sizeDelta = Vector2(0, 0);
}

void RectTransform::Describe(Json& out) const {
    out["rect"] = RectToJson(rect());
}

Rect RectOf(const GameObject& go) {
    if (auto* rt = go.GetComponent<RectTransform>()) return rt->rect();
    return CanvasRectAbove(go);
}

RectTransform* Graphic::rectTransform() const {
    return gameObject().GetComponent<RectTransform>();
}

Rect Graphic::rect() const {
    return RectOf(gameObject());
}

bool PlaceAtWorldPoint(RectTransform& rt, const Vector3& world,
                       const std::function<Vector3(const Vector3&)>& project, Vector2 offset) {
    if (!project) return false;
    return PlaceAtViewportPoint(rt, project(world), offset);
}

bool PlaceAtViewportPoint(RectTransform& rt, const Vector3& v, Vector2 offset) {
    // Written as !(v.z > 0) so that a NaN depth is refused too.
    if (!(v.z > 0) || !std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    RectTransform::CanvasAbove above;
    above.canvas = rt.gameObject().GetComponentInParent<Canvas>();
    above.size = above.canvas ? above.canvas->size() : Canvas::ReferenceSize();
    const Vector2 sz = above.size;
    Vector2 target(v.x * sz.x + offset.x, v.y * sz.y + offset.y);
    // Where the pivot would sit with no offset, and the scale the offset is measured in (the one the
    // parent rect hands down).
    Vector2 childScale, at, scale(1, 1);
    rt.Compute(childScale, &at, true, &scale, &above);
    // Solves pos = at + offset * scale for the offset: target 395, at 375 and scale 2 give 10. A
    // scale of zero is replaced by 1 to avoid dividing by zero.
    rt.anchoredPosition = Vector2((target.x - at.x) / (scale.x != 0 ? scale.x : 1),
                                  (target.y - at.y) / (scale.y != 0 ? scale.y : 1));
    return true;
}

void Graphic::SetTweenAnchoredPosition(const Vector2& p) {
    // Without a RectTransform the tween's step has no effect.
    if (RectTransform* rt = rectTransform()) rt->anchoredPosition = p;
}

}  // namespace lanehop
