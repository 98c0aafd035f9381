// scenes/UiBuild.h — small helpers for laying widgets out in code against the 750 × 1334 reference,
// shared by every screen the scenes build.
#pragma once
#include <string>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Math.h"
#include "platform/RectTransform.h"
#include "platform/Text.h"
#include "platform/Tween.h"

namespace lanehop::ui {

// "#rrggbb" or "#rrggbbaa"; white for anything else.
inline Color Hex(const char* text) {
    Color c;
    ParseHexColor(text, c);
    return c;
}

// Corners and edges a widget hangs from (anchor = pivot, so the offset is from that edge).
inline constexpr Vector2 kTopLeft{0, 1}, kTop{0.5f, 1}, kTopRight{1, 1};
inline constexpr Vector2 kCentre{0.5f, 0.5f};
inline constexpr Vector2 kBottom{0.5f, 0}, kBottomRight{1, 0};

// Distance from the screen's edges to everything.
inline constexpr float kMargin = 24;

inline GameObject& Widget(GameObject& parent, const std::string& name, Vector2 anchor, Vector2 offset,
                          Vector2 size) {
    GameObject& go = Engine::Get().CreateObject(name, &parent.transform());
    auto& rt = go.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
    rt.anchoredPosition = offset;
    rt.sizeDelta = size;
    return go;
}

// A widget that fills its parent.
inline GameObject& Filling(GameObject& parent, const char* name) {
    GameObject& go = Engine::Get().CreateObject(name, &parent.transform());
    go.AddComponent<RectTransform>().Stretch();
    return go;
}

inline Text& Label(GameObject& go, std::string text, int size, TextAnchor align,
                   Color color = Color{1, 1, 1, 1}) {
    auto& t = go.AddComponent<Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.alignment = align;
    t.color = color;
    t.raycastTarget = false;
    return t;
}

// Long values (counters that can run to many digits) shrink to stay on their one line.
inline Text& ShrinkToFit(Text& t, int minSize) {
    t.resizeTextForBestFit = true;
    t.resizeTextMinSize = minSize;
    t.resizeTextMaxSize = t.fontSize;
    return t;
}

inline Image& Panel(GameObject& go, const char* sprite, Color color, bool blocksTaps = false) {
    auto& img = go.AddComponent<Image>();
    img.sprite = sprite;
    img.color = color;
    img.raycastTarget = blocksTaps;
    return img;
}

inline Tween& Pop(GameObject& go, const char* id, float duration) {
    auto& tw = go.AddComponent<Tween>();
    tw.id = id;
    tw.property = TweenProperty::Scale;
    tw.from = Vector4(0.6f, 0.6f, 1, 0);
    tw.to = Vector4(1, 1, 1, 0);
    tw.duration = duration;
    tw.ease = Ease::OutBack;
    return tw;
}

inline Tween& Fade(GameObject& go, const char* id, float from, float to, float duration) {
    auto& tw = go.AddComponent<Tween>();
    tw.id = id;
    tw.property = TweenProperty::Alpha;
    tw.from = Vector4(from, 0, 0, 0);
    tw.to = Vector4(to, 0, 0, 0);
    tw.duration = duration;
    tw.ease = Ease::Linear;
    return tw;
}

inline Button& TapTarget(GameObject& go, const char* sprite, Color color) {
    Panel(go, sprite, color, true);
    return go.AddComponent<Button>();
}

}  // namespace lanehop::ui
