// hud/TextFader.h — reveals a text letter by letter, each letter fading in. Two helpers on the same
// object shape the text's drawn glyphs: CharLimiter draws only the first letters, CharFader sets
// the alpha of one letter. The renderer applies both to the glyphs it draws for that text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/TextLayout.h"

namespace lanehop {

class Text;

class CharLimiter final : public Component {
    LANEHOP_COMPONENT(CharLimiter)
public:
    int m_NumberOfLetters = -1;  // -1: no limit

    void SetLimit(int letters) { m_NumberOfLetters = letters; }
    // Keeps the glyphs of letters 0 … m_NumberOfLetters − 1.
    void ModifyGlyphs(std::vector<LaidGlyph>& glyphs) const;
};

class CharFader final : public Component {
    LANEHOP_COMPONENT(CharFader)
public:
    int charIndex = -1;  // -1: none
    std::uint8_t alpha = 255;

    void SetCharAlpha(int index, int a);
    // The glyph of letter charIndex gets the alpha; the rest are left alone.
    void ModifyGlyphs(std::vector<LaidGlyph>& glyphs) const;
};

class TextFader final : public Component {
    LANEHOP_COMPONENT(TextFader)
public:
    bool IgnoreWhiteSpaces = true;
    bool StartOnEnable = true;
    float CharFadeDuration = 0.1f;  // seconds per letter
    Ref<CharLimiter> limiter;
    Ref<CharFader> fader;
    Ref<Text> text;
    int currentLetterIndex = 0;
    float currentCharFadeTime = 0;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void PerformAnimation();
    // The letters shown so far (whole or fading), as the player reads them.
    std::string VisibleText() const;

    static void Register(Operations& ops);
    void Describe(Json& out) const override;

private:
    void Restart();
    std::u32string letters_;
};

}  // namespace lanehop
