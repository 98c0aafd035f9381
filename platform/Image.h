// platform/Image.h — a coloured rectangle or sprite, optionally filled only in part (gauges, timers).
// Sprites are made by the game's own code; the image keeps only the sprite's name for the renderer.
#pragma once
#include <string>

#include "platform/RectTransform.h"

namespace lanehop {

class Image final : public Graphic {
    LANEHOP_COMPONENT(Image)
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    std::string sprite;  // "" is a plain rectangle of the colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;  // 0..1, read through fill()
    void SetTweenFillAmount(float f) override { fillAmount = f; }
    // Where the fill starts: Horizontal 0 left / 1 right; Vertical 0 bottom / 1 top;
    // Radial360 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;

    // The fill amount clamped to 0..1 (a NaN reads as empty); 1 when the image is not Filled.
    float fill() const;
    // The filled part of the rect for Horizontal and Vertical fills (the whole rect otherwise).
    Rect FilledRect() const;

    void Describe(Json& out) const override;
};

}  // namespace lanehop
