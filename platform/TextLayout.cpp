/*
 * Turns UTF-8 text into positioned, coloured glyphs. ParseRichText strips matched colour tags into
 * code points and colour runs, FindBreaks marks where lines may or must end, and Wrap cuts the
 * characters into spans at one size; Layout runs these in that order, tries several sizes for best
 * fit, then places the glyphs. RichTextLength and RichTextPrefix walk the same tag list, so their
 * counts agree with the parsed text. The tag list is shared per thread and each layout overwrites
 * the layouter's buffers, so calls on one layouter must not overlap.
 */
#include "platform/TextLayout.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>

#include "platform/Font.h"
#include "platform/Log.h"

namespace lanehop {

namespace {

struct Tag {
    size_t pos = 0, len = 0;
    bool open = false;
    bool matched = false;
    Color color;
};

bool StartsWith(std::string_view s, size_t at, std::string_view prefix) {
    return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

// Finds the colour tags and marks the ones that pair up; the rest are text.
void ScanTags(std::string_view s, std::vector<Tag>& tags) {
    tags.clear();
    for (size_t i = s.find('<'); i != std::string_view::npos; i = s.find('<', i + 1)) {
        if (StartsWith(s, i, "</color>")) {
            tags.push_back(Tag{i, 8, false, false, {}});
        } else if (StartsWith(s, i, "<color=")) {
            size_t close = s.find('>', i + 7);
            if (close == std::string_view::npos) continue;
            std::string_view value = s.substr(i + 7, close - i - 7);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            Color c;
            // A colour that does not parse adds no entry, so its tag stays as text and a later
            // close can't pair with it.
            if (ParseHexColor(value, c)) tags.push_back(Tag{i, close - i + 1, true, false, c});
        }
    }
    static thread_local std::vector<int> stack;
    stack.clear();
    // Each close pairs with the nearest open tag still waiting. With one open tag followed by two
    // closes, the first close empties the stack, so the second stays unmatched and is shown as
    // text.
    for (int t = 0; t < int(tags.size()); ++t) {
        if (tags[t].open) {
            stack.push_back(t);
        } else if (!stack.empty()) {
            tags[stack.back()].matched = true;
            tags[t].matched = true;
            stack.pop_back();
        }
    }
}

// One code point from UTF-8 at i (advanced); a broken sequence reads as U+FFFD.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    // Continuation bytes to expect: 1 for 0xc2 to 0xdf, 2 from 0xe0, 3 for 0xf0 to 0xf7; a stray
    // continuation byte, 0xc0 or 0xc1 gives -1. From 0xf8 up the value is 2, which is why the next
    // line tests that range again.
    int extra = b >= 0xf0 && b < 0xf8 ? 3 : b >= 0xe0 ? 2 : b >= 0xc2 && b < 0xe0 ? 1 : -1;
    if (extra < 0 || (b >= 0xf8)) return 0xfffd;
    char32_t cp = b & (0x3f >> extra);
    for (int k = 0; k < extra; ++k) {
        // i stays on the byte that broke the sequence, so that byte is decoded afresh on the next
        // call.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) return 0xfffd;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
    }
    if (cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000)) return 0xfffd;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

std::vector<Tag>& TagScratch() {
    static thread_local std::vector<Tag> tags;
    return tags;
}

// Line breaks count as spaces, so trimming a line's end also drops its newline.
bool IsSpace(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == '\n' || cp == '\r';
}

}  // namespace

void ParseRichText(std::string_view s, const Color& base, RichText& out) {
    out.plain.clear();
    out.runs.clear();
    std::vector<Tag>& tags = TagScratch();
    ScanTags(s, tags);
    static thread_local std::vector<Color> colors;
    colors.clear();
    colors.push_back(base);
    size_t t = 0;
    for (size_t i = 0; i < s.size();) {
        // An unmatched tag is read as ordinary characters, which moves i past its start; its entry
        // is then stale and skipped.
        while (t < tags.size() && tags[t].pos < i)
            ++t;
        if (t < tags.size() && tags[t].pos == i && tags[t].matched) {
            if (tags[t].open) {
                colors.push_back(tags[t].color);
            } else if (colors.size() > 1) {
                colors.pop_back();
            }
            i += tags[t].len;
            continue;
        }
        char32_t cp = DecodeUtf8(s, i);
        int at = int(out.plain.size());
        out.plain.push_back(cp);
        const Color& c = colors.back();
        if (!out.runs.empty() && out.runs.back().color == c && out.runs.back().end == at)
            out.runs.back().end = at + 1;
        else
            out.runs.push_back(ColorRun{at, at + 1, c});
    }
}

std::string StripRichTextTags(std::string_view s) {
    RichText rich;
    ParseRichText(s, Color{}, rich);
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : rich.plain)
        AppendUtf8(out, cp);
    return out;
}

int RichTextLength(std::string_view s) {
    std::vector<Tag>& tags = TagScratch();
    ScanTags(s, tags);
    int n = 0;
    size_t t = 0;
    for (size_t i = 0; i < s.size();) {
        while (t < tags.size() && tags[t].pos < i)
            ++t;
        if (t < tags.size() && tags[t].pos == i && tags[t].matched) {
            i += tags[t].len;
            continue;
        }
        DecodeUtf8(s, i);
        ++n;
    }
    return n;
}

// With a coloured "ab" followed by a plain "c", n = 1 copies the open tag and "a", and the loop at
// the end adds the close; n = 2 copies the text's own close and stops at "c". For n <= 0 nothing
// is copied.
void RichTextPrefix(std::string_view s, int n, std::string& out) {
    out.clear();
    std::vector<Tag>& tags = TagScratch();
    ScanTags(s, tags);
    int shown = 0, open = 0;
    size_t t = 0;
    for (size_t i = 0; i < s.size();) {
        while (t < tags.size() && tags[t].pos < i)
            ++t;
        if (t < tags.size() && tags[t].pos == i && tags[t].matched) {
            // Tags right after the last shown character still close what they close.
            if (shown >= n && tags[t].open) break;
            open += tags[t].open ? 1 : -1;
            out.append(s.substr(i, tags[t].len));
            i += tags[t].len;
            continue;
        }
        if (shown >= n) break;
        size_t from = i;
        DecodeUtf8(s, i);
        out.append(s.substr(from, i - from));
        ++shown;
    }
    for (; open > 0; --open)
        out += "</color>";
}

// ---------------------------------------------------------------- layout

struct TextLayouter::Icu {
    std::unique_ptr<icu::BreakIterator> lines;
    UText text = UTEXT_INITIALIZER;
    ~Icu() { utext_close(&text); }
};

TextLayouter::TextLayouter() : icu_(std::make_unique<Icu>()) {
    UErrorCode status = U_ZERO_ERROR;
    // Strict Japanese rules: no line starts with "。", "、", "ー" or a small kana.
    icu_->lines.reset(icu::BreakIterator::createLineInstance(icu::Locale("ja@lb=strict"), status));
    if (U_FAILURE(status) || !icu_->lines) {
        icu_->lines.reset();
        LogError("ICU line breaking is not available ({}); lines break at any character",
                 u_errorName(status));
    }
}

TextLayouter::~TextLayouter() = default;

TextLayouter& SharedTextLayouter() {
    static TextLayouter layouter;
    return layouter;
}

void TextLayouter::FindBreaks() {
    const int n = int(rich_.plain.size());
    breakBefore_.assign(size_t(n) + 1, 0);
    utf16_.clear();
    utf16ToChar_.clear();
    for (int c = 0; c < n; ++c) {
        char32_t cp = rich_.plain[c];
        // Above the 16-bit range a character takes a surrogate pair, and both units map to it.
        // U+1F600 less 0x10000 is 0xf600, giving 0xd83d and 0xde00.
        if (cp >= 0x10000) {
            utf16_.push_back(char16_t(0xd800 + ((cp - 0x10000) >> 10)));
            utf16ToChar_.push_back(c);
            utf16_.push_back(char16_t(0xdc00 + ((cp - 0x10000) & 0x3ff)));
        } else {
            utf16_.push_back(char16_t(cp));
        }
        utf16ToChar_.push_back(c);
    }
    utf16ToChar_.push_back(n);
    if (!icu_->lines) {
        for (int c = 1; c < n; ++c)
            breakBefore_[c] = rich_.plain[c - 1] == '\n' ? 2 : 1;
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The UText refers to utf16_'s own buffer, so utf16_ must not change until the iteration is
    // done.
    utext_openUChars(&icu_->text, reinterpret_cast<const UChar*>(utf16_.data()), int64_t(utf16_.size()),
                     &status);
    icu_->lines->setText(&icu_->text, status);
    if (U_FAILURE(status)) return;
    for (int32_t p = icu_->lines->next(); p != icu::BreakIterator::DONE; p = icu_->lines->next()) {
        // The end of the text is not marked, as Wrap closes the last line itself; "a\n" therefore
        // makes one line, not two.
        if (p <= 0 || p >= int32_t(utf16_.size())) continue;
        int status16 = icu_->lines->getRuleStatus();
        breakBefore_[utf16ToChar_[p]] = status16 >= UBRK_LINE_HARD && status16 < UBRK_LINE_HARD_LIMIT ? 2 : 1;
    }
}

float TextLayouter::Wrap(float size, float maxWidth, bool wrap, bool& overflow) {
    spans_.clear();
    overflow = false;
    const int n = int(rich_.plain.size());
    const float eps = 1e-3f;
    float widest = 0;
    auto endLine = [&](int start, int end) {
        spans_.push_back(Span{start, end});
        int trimmed = end;
        // Trailing spaces don't count towards the width, so they can't make a line overflow.
        while (trimmed > start && IsSpace(rich_.plain[trimmed - 1]))
            --trimmed;
        float w = 0;
        for (int k = start; k < trimmed; ++k)
            w += advanceEm_[k] * size;
        widest = std::max(widest, w);
        if (w > maxWidth + eps) overflow = true;
    };
    int start = 0, lastBreak = -1;
    float lineWidth = 0;
    for (int i = 0; i < n; ++i) {
        if (i > start && breakBefore_[i] == 2) {
            endLine(start, i);
            start = i;
            lineWidth = 0;
            lastBreak = -1;
        } else if (i > start && breakBefore_[i] == 1) {
            lastBreak = i;
        }
        const float w = advanceEm_[i] * size;
        // i > start leaves at least one character on each line, so a glyph wider than maxWidth is
        // kept and reported as overflow, with no empty line before it.
        if (wrap && i > start && lineWidth + w > maxWidth + eps && !IsSpace(rich_.plain[i])) {
            // Falls back to cutting before i when the line has no allowed break. With 5-unit
            // characters, maxWidth 22 and "aa bbb", the second b would reach 25; the cut goes to
            // the break at 3, and the first b's 5 units are carried over.
            int at = lastBreak > start ? lastBreak : i;
            endLine(start, at);
            start = at;
            lastBreak = -1;
            lineWidth = 0;
            for (int k = at; k < i; ++k)
                lineWidth += advanceEm_[k] * size;
        }
        lineWidth += w;
    }
    // Runs for empty text too, so there is at least one span and blockHeight never takes 1 from a
    // count of zero.
    endLine(start, n);
    return widest;
}

void TextLayouter::Layout(std::string_view text, const TextSettings& s, TextLayoutResult& out) {
    out.glyphs.clear();
    out.lines.clear();
    if (s.richText) {
        ParseRichText(text, s.color, rich_);
    } else {
        rich_.plain.clear();
        rich_.runs.clear();
        for (size_t i = 0; i < text.size();)
            rich_.plain.push_back(DecodeUtf8(text, i));
        rich_.runs.push_back(ColorRun{0, int(rich_.plain.size()), s.color});
    }
    Font& font = Font::Get();
    const int n = int(rich_.plain.size());
    advanceEm_.resize(size_t(n));
    // In em, so the advances are measured once and scaled by each size tried.
    for (int i = 0; i < n; ++i)
        advanceEm_[i] = rich_.plain[i] == '\n' ? 0 : font.AdvanceEm(rich_.plain[i]);
    FindBreaks();

    const float width = std::max(0.0f, s.width), height = std::max(0.0f, s.height);
    const float spacing = std::isfinite(s.lineSpacing) ? s.lineSpacing : 1.0f;
    auto blockHeight = [&](float size, size_t lines) {
        // The first line takes a full line height, each further one a spaced step: 3 lines of 20
        // at spacing 1.5 take 20 * (1 + 2 * 1.5) = 80.
        return font.LineHeight(size) * (1 + float(lines - 1) * spacing);
    };
    auto fitsAt = [&](int size) {
        bool overflow = false;
        Wrap(float(size), width, s.wrap, overflow);
        return !overflow && blockHeight(float(size), spans_.size()) <= height + 1e-3f;
    };

    int size = std::max(1, s.fontSize);
    if (s.bestFit) {
        int lo = std::max(1, std::min(s.minSize, s.maxSize)),
            hi = std::max(1, std::max(s.minSize, s.maxSize));
        size = lo;  // nothing fits: the smallest allowed
        // Binary search, relying on smaller sizes fitting whenever a larger one does. From 10 to
        // 40, with 18 the largest that fits, it tries 25, 17, 21, 19 and 18.
        while (lo <= hi) {
            int mid = lo + (hi - lo) / 2;
            if (fitsAt(mid)) {
                size = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
    }
    bool overflow = false;
    const float fsize = float(size);
    // The search leaves spans_ from its last trial, which may be a size that failed, so the chosen
    // size is wrapped again.
    const float widest = Wrap(fsize, width, s.wrap, overflow);
    out.fontSize = size;
    out.width = widest;
    out.height = blockHeight(fsize, spans_.size());
    out.fits = !overflow && out.height <= height + 1e-3f;

    const float lineHeight = font.LineHeight(fsize);
    const float step = lineHeight * spacing;
    // Relies on TextAnchor listing left, center, right within upper, middle, lower: MiddleRight is
    // 5, so column 2 and row 1.
    const int column = int(s.alignment) % 3, row = int(s.alignment) / 3;
    // y grows upwards: in a rect 100 high, the top of a 40-high block is at 100, 70 or 40.
    float top = row == 0 ? height : row == 1 ? (height + out.height) / 2 : out.height;
    float baseline = top - font.Ascent(fsize) - (lineHeight - font.Ascent(fsize) - font.Descent(fsize)) / 2;
    size_t run = 0;
    for (size_t l = 0; l < spans_.size(); ++l, baseline -= step) {
        // The first line is kept even when it doesn't fit, so a rect that is too low still shows
        // something.
        if (s.truncate && l > 0 && baseline - font.Descent(fsize) < -1e-3f) break;
        const Span sp = spans_[l];
        int trimmed = sp.end;
        while (trimmed > sp.start && IsSpace(rich_.plain[trimmed - 1]))
            --trimmed;
        float lineWidth = 0;
        for (int k = sp.start; k < trimmed; ++k)
            lineWidth += advanceEm_[k] * fsize;
        float x = column == 0 ? 0 : column == 1 ? (width - lineWidth) / 2 : width - lineWidth;
        LaidLine line{int(out.glyphs.size()), 0, lineWidth, baseline};
        for (int k = sp.start; k < trimmed; ++k) {
            // Not reset between lines, as k only rises; trimmed spaces may hold whole runs, hence
            // the loop.
            while (run + 1 < rich_.runs.size() && rich_.runs[run].end <= k)
                ++run;
            const float adv = advanceEm_[k] * fsize;
            out.glyphs.push_back(
                LaidGlyph{rich_.plain[k], x, baseline, adv, rich_.runs[run].color, int(l), k});
            x += adv;
        }
        line.glyphCount = int(out.glyphs.size()) - line.firstGlyph;
        out.lines.push_back(line);
    }
}

}  // namespace lanehop
