// platform/TextLayout.h — rich text and line layout, with no drawing: where each character goes
// and in which colour. The Text widget and the text tween use it; a renderer reads the result.
//
// Coordinates are reference units inside the text's rect: x from its left edge, y up from its
// bottom edge, each glyph at its pen position on the baseline.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace lanehop {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct ColorRun {
    int start = 0, end = 0;  // character (code point) indices into the plain text, end exclusive
    Color color;
};

// Text with its tags taken out. Only well-formed, matched `<color=#rrggbb>` / `<color=#rrggbbaa>`
// … `</color>` pairs are tags; anything else (a bad colour, a tag never closed, a stray close)
// stays in the text as written, as the player would otherwise lose it silently.
struct RichText {
    std::u32string plain;
    std::vector<ColorRun> runs;  // cover the whole plain text, in order
};
void ParseRichText(std::string_view utf8, const Color& base, RichText& out);
std::string StripRichTextTags(std::string_view utf8);  // the text as shown, UTF-8
// Characters shown (tags not counted); and the rich text cut after n of them, its open colour tags
// closed, so a typing effect can show a prefix without breaking the colours.
int RichTextLength(std::string_view utf8);
void RichTextPrefix(std::string_view utf8, int n, std::string& out);

struct TextSettings {
    float width = 100, height = 30;  // the rect
    int fontSize = 14;
    bool bestFit = false;  // the largest size in [minSize, maxSize] that fits, in place of fontSize
    int minSize = 10, maxSize = 40;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1;
    bool wrap = true;      // false: lines only end at "\n"
    bool truncate = true;  // drop lines that fall below the rect
    bool richText = true;
    Color color;
};

struct LaidGlyph {
    char32_t cp = 0;
    float x = 0, y = 0;  // pen position on the baseline
    float advance = 0;
    Color color;
    int line = 0;
    int index = 0;  // character index in the plain text
};

struct LaidLine {
    int firstGlyph = 0, glyphCount = 0;
    float width = 0;     // without trailing spaces
    float baseline = 0;  // y
};

struct TextLayoutResult {
    std::vector<LaidGlyph> glyphs;  // visible characters only (no line breaks, no spaces at wraps)
    std::vector<LaidLine> lines;
    int fontSize = 0;             // the size used (the best fit's choice)
    float width = 0, height = 0;  // of the laid block
    bool fits = true;             // the block lies inside the rect
};

// Keeps its buffers and its ICU line iterator between layouts, so steady layout does not allocate.
class TextLayouter {
public:
    TextLayouter();
    ~TextLayouter();
    void Layout(std::string_view text, const TextSettings& settings, TextLayoutResult& out);

private:
    struct Span {
        int start, end;  // characters [start, end) of one line
    };
    void FindBreaks();
    // Lines at a size; returns the widest line and whether some line is wider than allowed.
    float Wrap(float size, float maxWidth, bool wrap, bool& overflow);

    struct Icu;
    std::unique_ptr<Icu> icu_;
    RichText rich_;
    std::u16string utf16_;
    std::vector<int> utf16ToChar_;
    std::vector<unsigned char> breakBefore_;  // 0 none, 1 allowed, 2 required
    std::vector<float> advanceEm_;
    std::vector<Span> spans_;
};

TextLayouter& SharedTextLayouter();

}  // namespace lanehop
