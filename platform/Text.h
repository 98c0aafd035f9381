// platform/Text.h — a text label: rich-text colours, size or best fit, alignment, wrapping.
// The layout (every glyph's place and colour) is worked out again only when something that
// changes it changes, so a label that stands still costs nothing per frame.
#pragma once
#include <string>

#include "platform/RectTransform.h"
#include "platform/TextLayout.h"

namespace lanehop {

class Text final : public Graphic {
    LANEHOP_COMPONENT(Text)
public:
    enum class HorizontalOverflow { Wrap, Overflow };
    enum class VerticalOverflow { Truncate, Overflow };

    std::string text;
    int fontSize = 14;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1;
    bool supportRichText = true;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;

    // The laid-out text for the current fields and rect.
    const TextLayoutResult& layout() const;
    // The text as the player reads it (tags taken out).
    std::string shownText() const;
    // The size used: fontSize, or the best fit's choice.
    int shownFontSize() const { return layout().fontSize; }
    long layoutCount() const { return layoutCount_; }  // times laid out (tests check the cache)

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

private:
    void SetText(std::string t) { text = std::move(t); }
    void SetTweenText(std::string_view richText) override { text.assign(richText); }
    TextSettings Settings() const;

    mutable TextLayoutResult layout_;
    mutable std::string laidText_;
    mutable TextSettings laidSettings_;
    mutable bool laid_ = false;
    mutable long layoutCount_ = 0;
};

}  // namespace lanehop
