// platform/RectTransform.h — a widget's rectangle: anchors in its parent's rect, a pivot, an
// offset and a size; and Graphic, the base of everything drawn on a canvas (image, text).
//
// Rects are in canvas reference space (see Canvas.h): x, y the bottom-left corner. The object's
// Transform localScale scales the rect about its pivot (and its children with it), so scale
// tweens on widgets work; position and rotation come from the fields here, not the Transform.
#pragma once
#include <functional>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Tween.h"

namespace lanehop {

class Canvas;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    Vector2 center() const { return Vector2(x + width / 2, y + height / 2); }
    bool operator==(const Rect&) const = default;
};

Json RectToJson(const Rect& r);  // {"x","y","w","h"}, rounded to 0.01

class RectTransform final : public Component {
    LANEHOP_COMPONENT(RectTransform)
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
    bool clipsChildren = false;  // children are hit (and drawn) only inside this rect (scroll lists)

    // The rect in reference space, following the parent rects up to the canvas (whose rect is the
    // whole canvas). An object with no parent rect lays out in the main canvas.
    Rect rect() const;
    // Stretches to fill the parent: anchors 0..1, no offset.
    void Stretch();

    // The nearest rect above this one (the object's own parent chain), or null.
    RectTransform* parentRect() const;
    void Describe(Json& out) const override;

private:
    friend bool PlaceAtViewportPoint(RectTransform&, const Vector3&, Vector2);
    // The canvas found up from this object (itself included), and its size.
    struct CanvasAbove {
        const Canvas* canvas = nullptr;
        Vector2 size{0, 0};
    };
    // This rect and the scale its children inherit; pivotAt is where the pivot lands, parentScale the
    // scale the parent rect passes down. above, when known, spares looking the canvas up again.
    Rect Compute(Vector2& childScale, Vector2* pivotAt, bool zeroOffset, Vector2* parentScale = nullptr,
                 const CanvasAbove* above = nullptr) const;
};

// The rect of any object: its RectTransform, else the canvas it hangs under (or the main canvas).
Rect RectOf(const GameObject& go);

// Something drawn on a canvas.
class Graphic : public Component, public TweenTarget {
public:
    Color color;
    bool raycastTarget = true;  // a tap stops here (and goes to the widget it belongs to)

    RectTransform* rectTransform() const;
    Rect rect() const;

    // What colour and alpha tweens drive.
    void SetTweenColor(const Color& c) override { color = c; }
    Color TweenColor() const override { return color; }
    void SetTweenAlpha(float a) override { color.a = a; }
    void SetTweenAnchoredPosition(const Vector2& p) override;
};

// Places a widget over a world point, for HP bars and damage numbers: project maps a world point
// to the camera's viewport (x, y in 0..1 from the bottom-left; z the distance in front of the
// camera). Returns false, leaving the widget as it was, when the point is behind the camera.
bool PlaceAtWorldPoint(RectTransform& rt, const Vector3& world,
                       const std::function<Vector3(const Vector3&)>& project, Vector2 offset = Vector2(0, 0));
// The same, for a point already projected to the viewport.
bool PlaceAtViewportPoint(RectTransform& rt, const Vector3& viewport, Vector2 offset = Vector2(0, 0));

}  // namespace lanehop
