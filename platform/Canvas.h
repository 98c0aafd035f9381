// platform/Canvas.h — the root of a screen of widgets, laid out against the 750 × 1334 portrait
// reference and scaled to the window.
//
// Reference space: the canvas's own units, origin at the bottom-left corner, x right, y up (the
// game's authored positions and its screen positions read this way). With width matched, the
// canvas is always 750 wide and as tall as the window's shape makes it; at the default 750 × 1334
// screen the canvas is exactly the reference. `tap X Y` and every widget rect use this space.
#pragma once
#include "platform/Component.h"
#include "platform/Math.h"

namespace lanehop {

// The window's size in pixels (750 × 1334 headless until the window code sets it).
struct Screen {
    static inline int width = 750;
    static inline int height = 1334;
    // Ignores sizes below one pixel, with a message.
    static void SetSize(int w, int h);
};

class Canvas final : public Component {
    LANEHOP_COMPONENT(Canvas)
public:
    Vector2 referenceResolution{750, 1334};
    float matchWidthOrHeight = 0;  // 0 scale by width, 1 by height, between: blended in log space
    int sortingOrder = 0;          // a higher canvas lies above a lower one

    // Pixels per reference unit.
    float scaleFactor() const { return ScaleFor(referenceResolution, matchWidthOrHeight); }
    // The canvas in reference units.
    Vector2 size() const;
    // A window position in pixels (origin top-left, y down, as the window reports it) to this
    // canvas's reference space.
    Vector2 WindowToCanvas(Vector2 pixels) const;

    static float ScaleFor(Vector2 reference, float match);
    // The canvas that input maps to: the active one with the highest sorting order, else null.
    static Canvas* Main();
    // WindowToCanvas of the main canvas, or of a default 750 × 1334 width-matched one.
    static Vector2 WindowToReference(Vector2 pixels);
    static Vector2 ReferenceSize();

    void Describe(Json& out) const override;
};

}  // namespace lanehop
