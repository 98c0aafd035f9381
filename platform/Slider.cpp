/*
 * Holds a number within a range and moves it by code or pointer. Each value set passes through
 * Clean, and value() cleans again on reading, so a later change of the limits takes effect at
 * once. Limits may be given in reverse.
 */
#include "platform/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/RectTransform.h"

namespace lanehop {

float Slider::Clean(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (!std::isfinite(lo) || !std::isfinite(hi)) return 0;
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    // Rounding can leave a fractional range: in 0.5..3.5, 3.5 rounds to 4 and is brought back to
    // 3.
    if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
    return v;
}

float Slider::value() const {
    return Clean(value_);
}

float Slider::normalizedValue() const {
    float span = maxValue - minValue;
    return span == 0 || !std::isfinite(span) ? 0.0f : Clamp01((value() - minValue) / span);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clean(v);
}

void Slider::SetValue(float v) {
    float before = value();
    value_ = Clean(v);
    // Compares cleaned values, so pushing further against an end calls nothing. The new value is
    // already stored when the calls run.
    if (value_ != before) CallUiEntries(onValueChanged, value_, "slider", gameObject(), "on value changed");
}

Slider& Slider::AddCall(GameObject* target, std::string operation) {
    onValueChanged.push_back(UiCall{Ref<GameObject>(target), std::move(operation), nullptr, true});
    return *this;
}

void Slider::FollowPointer(Vector2 p) {
    if (!interactable) return;
    Rect r = RectOf(gameObject());
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    float span = horizontal ? r.width : r.height;
    if (!(span > 0)) return;
    float t = Clamp01(horizontal ? (p.x - r.x) / span : (p.y - r.y) / span);
    // A quarter of the way from the left gives 0.75 for RightToLeft.
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::Register(Operations& ops) {
    ops.Add("SetValue", &Slider::SetValue);
}

void Slider::Describe(Json& out) const {
    out["rect"] = RectToJson(RectOf(gameObject()));
    out["value"] = value();
}

}  // namespace lanehop
