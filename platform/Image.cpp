/*
 * Works out the filled share of an image and the part of its rectangle which that share covers.
 */
#include "platform/Image.h"

#include <cmath>

#include "platform/GameObject.h"

namespace lanehop {

float Image::fill() const {
    if (type != Type::Filled) return 1;
    return std::isnan(fillAmount) ? 0.0f : Clamp01(fillAmount);
}

Rect Image::FilledRect() const {
    Rect r = rect();
    const float f = fill();
    if (type != Type::Filled) return r;
    if (fillMethod == FillMethod::Horizontal) {
        float w = r.width * f;
        // Filling from the right keeps the right edge: width 200 at 0.25 moves x by 150 and leaves
        // 50.
        if (fillOrigin == 1) r.x += r.width - w;
        r.width = w;
    } else if (fillMethod == FillMethod::Vertical) {
        float h = r.height * f;
        if (fillOrigin == 1) r.y += r.height - h;
        r.height = h;
    }
    // Radial360 arrives here with the rect uncut.
    return r;
}

void Image::Describe(Json& out) const {
    out["rect"] = RectToJson(rect());
    out["fillAmount"] = std::round(fill() * 1000.0f) / 1000.0f;
    if (!sprite.empty()) out["sprite"] = sprite;
}

}  // namespace lanehop
