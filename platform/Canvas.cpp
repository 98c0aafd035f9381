/*
 * Converts window pixels to canvas units through one scale, which ScaleFor computes from the
 * current Screen size. Sizes and points are divided by that scale, and y is flipped because the
 * window counts down from the top. The static calls use the canvas that Main picks, or a
 * width-matched default when there is none.
 */
#include "platform/Canvas.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace lanehop {

namespace {
const Vector2 kReference{750, 1334};
}

void Screen::SetSize(int w, int h) {
    // Keeps both sizes positive, since ScaleFor takes their logarithms.
    if (w < 1 || h < 1) {
        LogWarn("screen size {}x{} ignored; keeping {}x{}", w, h, width, height);
        return;
    }
    width = w;
    height = h;
}

float Canvas::ScaleFor(Vector2 reference, float match) {
    // Widgets over world points ask for this every frame, each time a logarithm and a power: the
    // same bits of the screen's size, the reference and the match give the same scale.
    using Bits = std::array<std::uint32_t, 5>;
    static Bits keptBits{};
    static float kept = 0;
    // Built from the raw arguments, before bad ones are replaced, and compared as bits, so even a
    // NaN match finds its kept scale.
    const Bits bits = {std::uint32_t(Screen::width), std::uint32_t(Screen::height),
                       std::bit_cast<std::uint32_t>(reference.x), std::bit_cast<std::uint32_t>(reference.y),
                       std::bit_cast<std::uint32_t>(match)};
    if (kept != 0 && bits == keptBits) return kept;
    keptBits = bits;
    if (!(reference.x > 0 && reference.y > 0)) reference = kReference;
    if (!std::isfinite(match)) match = 0;
    match = Clamp01(match);
    float logW = std::log2(float(Screen::width) / reference.x);
    float logH = std::log2(float(Screen::height) / reference.y);
    // A 1500 × 1334 screen against 750 × 1334 gives logs 1 and 0: match 0 yields 2, match 0.5
    // about 1.41.
    kept = std::exp2(logW + (logH - logW) * match);
    return kept;
}

Vector2 Canvas::size() const {
    float s = scaleFactor();
    return Vector2(float(Screen::width) / s, float(Screen::height) / s);
}

Vector2 Canvas::WindowToCanvas(Vector2 px) const {
    float s = scaleFactor();
    return Vector2(px.x / s, (float(Screen::height) - px.y) / s);
}

Canvas* Canvas::Main() {
    Canvas* best = nullptr;
    for (auto& go : Engine::Get().objects()) {
        if (!go->activeInHierarchy() || go->destroyed()) continue;
        auto* c = go->GetComponent<Canvas>();
        // With equal sorting orders the first one in the engine's object list stays.
        if (c && c->isActiveAndEnabled() && (!best || c->sortingOrder > best->sortingOrder)) best = c;
    }
    return best;
}

Vector2 Canvas::WindowToReference(Vector2 px) {
    if (Canvas* c = Main()) return c->WindowToCanvas(px);
    float s = ScaleFor(kReference, 0);
    return Vector2(px.x / s, (float(Screen::height) - px.y) / s);
}

Vector2 Canvas::ReferenceSize() {
    if (Canvas* c = Main()) return c->size();
    float s = ScaleFor(kReference, 0);
    return Vector2(float(Screen::width) / s, float(Screen::height) / s);
}

void Canvas::Describe(Json& out) const {
    Vector2 sz = size();
    out["size"] = {sz.x, sz.y};
    out["scale"] = scaleFactor();
    out["sortingOrder"] = sortingOrder;
}

}  // namespace lanehop
