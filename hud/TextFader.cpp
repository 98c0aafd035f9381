/*
 * Reveals a text one letter at a time. Restart takes a snapshot of the text as code points, and
 * Update then moves through it by elapsed time, writing its progress into the limiter and the
 * fader, whose ModifyGlyphs cut and tint the laid-out glyphs. All of them count in the same letter
 * index, so a letter must mean one code point throughout. The component disables itself once the
 * last letter is whole.
 */
#include "hud/TextFader.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace lanehop {

namespace {
// Decodes UTF-8 so that one index step is one character and not one byte.
std::u32string Letters(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many bytes follow, and the mask below strips its length bits.
        // For E3 81 82, two bytes follow, E3 leaves 3, and the loop builds 0x3042.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        // The size check keeps a sequence cut off at the end of the string from being read past
        // it.
        for (int k = 1; k <= extra && i + std::size_t(k) < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + std::size_t(k)]) & 0x3F);
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

// The reverse of Letters: 0x3042 falls in the three-byte range and gives E3 81 82 again.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}
}  // namespace

void CharLimiter::ModifyGlyphs(std::vector<LaidGlyph>& glyphs) const {
    // Needed before the erase: every index from 0 up is >= -1, so "no limit" would remove the
    // whole text.
    if (m_NumberOfLetters == -1) return;
    std::erase_if(glyphs, [this](const LaidGlyph& g) { return g.index >= m_NumberOfLetters; });
}

void CharFader::SetCharAlpha(int index, int a) {
    charIndex = index;
    // Clamped before narrowing, since 300 would otherwise wrap to 44.
    alpha = std::uint8_t(std::clamp(a, 0, 255));
}

void CharFader::ModifyGlyphs(std::vector<LaidGlyph>& glyphs) const {
    if (charIndex == -1) return;
    for (LaidGlyph& g : glyphs)
        if (g.index == charIndex) g.color.a = float(alpha) / 255.0f;
}

// Finds or adds the two helpers on the first enable and reuses them afterwards. The text reference
// must be set before Restart, which reads it.
void TextFader::OnEnable() {
    GameObject& go = gameObject();
    if (!limiter)
        limiter =
            go.GetComponent<CharLimiter>() ? go.GetComponent<CharLimiter>() : &go.AddComponent<CharLimiter>();
    if (!fader)
        fader = go.GetComponent<CharFader>() ? go.GetComponent<CharFader>() : &go.AddComponent<CharFader>();
    limiter->SetEnabled(true);
    fader->SetEnabled(true);
    text = go.GetComponent<Text>();
    if (StartOnEnable) Restart();
}

// With the limiter off, VisibleText reports all the letters.
void TextFader::OnDisable() {
    if (CharLimiter* l = limiter.get()) l->SetEnabled(false);
    if (CharFader* f = fader.get()) f->SetEnabled(false);
}

void TextFader::PerformAnimation() {
    Restart();
}

void TextFader::Restart() {
    currentLetterIndex = 0;
    currentCharFadeTime = 0;
    // A copy: a later change of the text is not followed until the next Restart.
    letters_ = Letters(text ? text->shownText() : std::string());
    if (CharLimiter* l = limiter.get()) l->SetLimit(letters_.empty() ? 0 : 1);
    // The first letter starts fully transparent, so it does not flash up before the first Update.
    if (CharFader* f = fader.get()) f->SetCharAlpha(0, 0);
}

void TextFader::Update() {
    const int length = int(letters_.size());
    // Spaces take no fade time. In "a b" the index jumps from 0 to 2 and the limit becomes 3,
    // which brings the space in along with the b.
    if (IgnoreWhiteSpaces)
        while (currentLetterIndex < length && letters_[std::size_t(currentLetterIndex)] == U' ')
            ++currentLetterIndex;
    if (currentLetterIndex >= length) {
        // Nothing but spaces was left: the reveal is over.
        if (CharLimiter* l = limiter.get()) l->SetLimit(length);
        SetEnabled(false);
        return;
    }
    if (CharLimiter* l = limiter.get()) l->SetLimit(currentLetterIndex + 1);
    currentCharFadeTime += Time::deltaTime;
    // A duration of zero or less counts as finished, which avoids the division and shows one
    // letter per Update. At 0.05 s of 0.1 s, f is 0.5 and the alpha 127.
    float f = CharFadeDuration > 0 ? currentCharFadeTime / CharFadeDuration : 1;
    if (f < 1) {
        if (CharFader* fd = fader.get()) fd->SetCharAlpha(currentLetterIndex, int(f * 255));
        return;
    }
    if (CharFader* fd = fader.get()) fd->SetCharAlpha(currentLetterIndex, 255);
    ++currentLetterIndex;
    // Leftover time is dropped, so at most one letter is completed per Update, however long the
    // frame.
    currentCharFadeTime = 0;
    if (currentLetterIndex >= length) SetEnabled(false);
}

// Follows the limiter while it is active; a negative limit means all letters, and the count never
// exceeds the snapshot.
std::string TextFader::VisibleText() const {
    int n = limiter && limiter->isActiveAndEnabled() ? limiter->m_NumberOfLetters : int(letters_.size());
    if (n < 0) n = int(letters_.size());
    std::string out;
    for (int i = 0; i < std::min(n, int(letters_.size())); ++i)
        AppendUtf8(out, letters_[std::size_t(i)]);
    return out;
}

void TextFader::Register(Operations& ops) {
    ops.Add("PerformAnimation", &TextFader::PerformAnimation);
}

void TextFader::Describe(Json& out) const {
    out["visible"] = VisibleText();
    out["currentLetterIndex"] = currentLetterIndex;
}

}  // namespace lanehop
