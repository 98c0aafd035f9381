/*
 * Turns a label's public fields into a laid-out text and caches it. layout() gathers the fields
 * and the rect into a TextSettings, compares them and the text with those of the last run, and
 * calls the shared layouter only on a difference. shownFontSize(), and so Describe(), goes through
 * the same cache, so a const read can be what triggers a layout.
 */
#include "platform/Text.h"

#include "platform/GameObject.h"

namespace lanehop {

namespace {
// A field added to TextSettings must be compared here too, or changing it alone would leave the
// old layout in use.
bool Same(const TextSettings& a, const TextSettings& b) {
    return a.width == b.width && a.height == b.height && a.fontSize == b.fontSize && a.bestFit == b.bestFit &&
           a.minSize == b.minSize && a.maxSize == b.maxSize && a.alignment == b.alignment &&
           a.lineSpacing == b.lineSpacing && a.wrap == b.wrap && a.truncate == b.truncate &&
           a.richText == b.richText && a.color == b.color;
}
}  // namespace

TextSettings Text::Settings() const {
    TextSettings s;
    Rect r = rect();
    s.width = r.width;
    s.height = r.height;
    s.fontSize = fontSize;
    s.bestFit = resizeTextForBestFit;
    s.minSize = resizeTextMinSize;
    s.maxSize = resizeTextMaxSize;
    s.alignment = alignment;
    s.lineSpacing = lineSpacing;
    s.wrap = horizontalOverflow == HorizontalOverflow::Wrap;
    s.truncate = verticalOverflow == VerticalOverflow::Truncate;
    s.richText = supportRichText;
    s.color = color;
    return s;
}

const TextLayoutResult& Text::layout() const {
    TextSettings s = Settings();
    if (laid_ && laidText_ == text && Same(s, laidSettings_)) return layout_;
    SharedTextLayouter().Layout(text, s, layout_);
    laidText_ = text;  // keeps its buffer: no allocation once the longest text has been seen
    laidSettings_ = s;
    laid_ = true;
    ++layoutCount_;
    return layout_;
}

std::string Text::shownText() const {
    return supportRichText ? StripRichTextTags(text) : text;
}

void Text::Register(Operations& ops) {
    ops.Add("SetText", &Text::SetText);
}

void Text::Describe(Json& out) const {
    out["rect"] = RectToJson(rect());
    out["text"] = shownText();
    out["fontSize"] = shownFontSize();
}

}  // namespace lanehop
