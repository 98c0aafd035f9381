#include "platform/TextTyper.h"

#include <array>
#include <cctype>

namespace lanehop {

namespace {

constexpr std::array<std::string_view, 4> kTagNames{"color", "b", "i", "size"};
constexpr int kMaxDepth = 32;

// Length of one UTF-8 code point starting at s[i]; a byte that does not start a well-formed sequence
// counts as one letter on its own, so a broken text still types without splitting a good sequence.
size_t CodePointLength(std::string_view s, size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

struct Tag {
    size_t length = 0;  // 0: not a tag, the '<' is a letter
    bool closing = false;
    int name = -1;  // index in kTagNames
};

bool NameIs(std::string_view text, std::string_view name) {
    if (text.size() != name.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != name[i]) return false;
    return true;
}

// A rich-text tag at s[i] ('<'): "<name>", "<name=value>" or "</name>" of a known name.
Tag ReadTag(std::string_view s, size_t i) {
    Tag tag;
    size_t end = s.find('>', i + 1);
    if (end == std::string_view::npos) return tag;
    std::string_view inner = s.substr(i + 1, end - i - 1);
    if (inner.find('<') != std::string_view::npos) return tag;
    bool closing = !inner.empty() && inner[0] == '/';
    if (closing) inner.remove_prefix(1);
    size_t eq = inner.find('=');
    std::string_view name = inner.substr(0, eq);
    if (closing && eq != std::string_view::npos) return tag;
    if (!closing && eq != std::string_view::npos && eq + 1 >= inner.size()) return tag;  // "<color=>"
    for (size_t k = 0; k < kTagNames.size(); ++k)
        if (NameIs(name, kTagNames[k])) {
            tag.length = end - i + 1;
            tag.closing = closing;
            tag.name = int(k);
            return tag;
        }
    return tag;
}

}  // namespace

int TypingLetterCount(std::string_view s) {
    int letters = 0;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '<') {
            Tag t = ReadTag(s, i);
            if (t.length) {
                i += t.length;
                continue;
            }
        }
        i += CodePointLength(s, i);
        ++letters;
    }
    return letters;
}

void TypingPrefix(std::string_view s, int letters, std::string& out) {
    out.clear();
    if (letters <= 0) return;
    std::array<int, kMaxDepth> open{};  // names of the open tags, innermost last
    int depth = 0;
    int shown = 0;
    for (size_t i = 0; i < s.size() && shown < letters;) {
        if (s[i] == '<') {
            Tag t = ReadTag(s, i);
            if (t.length) {
                if (!t.closing) {
                    if (depth < kMaxDepth) {
                        open[depth++] = t.name;
                        out.append(s.substr(i, t.length));
                    }
                } else if (depth > 0 && open[depth - 1] == t.name) {
                    --depth;
                    out.append(s.substr(i, t.length));
                }
                // A closing tag that does not match the innermost open one is dropped: copying it
                // would leave the prefix ill formed.
                i += t.length;
                continue;
            }
        }
        size_t n = CodePointLength(s, i);
        out.append(s.substr(i, n));
        i += n;
        ++shown;
    }
    // Tags opened but not yet closed, closed innermost first; tags right after the last letter that
    // the text closes itself are closed here the same way.
    while (depth > 0) {
        out += "</";
        out += kTagNames[size_t(open[--depth])];
        out += '>';
    }
}

}  // namespace lanehop
