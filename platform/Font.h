// platform/Font.h — the Japanese UI font: found by search path, its glyph advances and line metrics.
//
// Sizes are in canvas reference units (a 32 size is 32 units of the 750 × 1334 reference). With no
// font file at all the game still runs: built-in metrics give 0.5 em to narrow characters and
// 1 em to wide (CJK) ones, so headless layout is the same on every machine without a font.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lanehop {

// Built-in advance in em: 0 for controls and combining marks, 1 for East Asian wide or fullwidth
// characters, 0.5 for the rest.
float FallbackAdvanceEm(char32_t cp);

class Font {
public:
    // Finds and opens the game's font once: $LANEHOP_FONT, then the known Japanese font paths, then
    // any font under /usr/share/fonts (with one message naming what was searched), else built-in
    // metrics. Idempotent.
    static void Install();
    static Font& Get();

    // Opens a font file; false with a message (and the current face kept) when it cannot be read.
    bool Open(const std::string& path);
    // Drops the face: built-in metrics from now on.
    void UseBuiltInMetrics();
    bool hasFace() const { return face_ != nullptr; }
    // The face (FT_Face) the renderer draws glyphs from, so the file is opened once; null with
    // built-in metrics. Each face opened has a number of its own: another one means other glyphs.
    void* face() const { return face_; }
    long faceNumber() const { return faceCount_; }
    const std::string& path() const { return path_; }

    // Horizontal advance of one character at a size. A character the face lacks gets the built-in
    // advance. Advances are unhinted, so one cached value per character serves every size.
    float Advance(char32_t cp, float size) { return AdvanceEm(cp) * size; }
    float AdvanceEm(char32_t cp);
    float Ascent(float size) const { return ascentEm_ * size; }
    float Descent(float size) const { return descentEm_ * size; }  // positive, below the baseline
    float LineHeight(float size) const { return lineHeightEm_ * size; }

    void ClearCache();
    // FreeType glyph look-ups done so far (tests and benchmarks check the cache with it).
    long glyphLookups() const { return glyphLookups_; }

    // The files tried before scanning /usr/share/fonts, in order.
    static std::vector<std::string> KnownPaths();

    ~Font();

private:
    Font() { ascii_.fill(-1); }  // nothing looked up yet, whether or not a face is ever loaded
    float LookUp(char32_t cp);

    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
    std::string path_;
    float unitsPerEm_ = 1000;
    float ascentEm_ = 0.88f, descentEm_ = 0.12f, lineHeightEm_ = 1.0f;
    bool installed_ = false;
    long glyphLookups_ = 0;
    long faceCount_ = 0;
    std::array<float, 128> ascii_;  // < 0: not looked up yet
    std::unordered_map<char32_t, float> wide_;
};

}  // namespace lanehop
