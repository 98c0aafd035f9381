#include "platform/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Log.h"

namespace lanehop {

namespace {

constexpr const char* kFontRoot = "/usr/share/fonts";

bool IsFontFile(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

// Names of Japanese-capable families, best first, for fonts found by scanning.
int JapaneseRank(const std::string& file) {
    static const char* kNames[] = {"ipaexg", "NotoSansCJK", "NotoSansJP", "ipag", "japanese", "CJK"};
    for (int i = 0; i < int(std::size(kNames)); ++i)
        if (file.find(kNames[i]) != std::string::npos) return i;
    return int(std::size(kNames));
}

std::vector<std::string> ScanFonts(const char* root) {
    std::vector<std::string> found;
    std::error_code ec;
    auto opts = std::filesystem::directory_options::skip_permission_denied;
    for (auto it = std::filesystem::recursive_directory_iterator(root, opts, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code fileEc;
        if (it->is_regular_file(fileEc) && IsFontFile(it->path())) found.push_back(it->path().string());
    }
    // Japanese fonts first, then by path, so the choice is the same on every run.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        int ra = JapaneseRank(std::filesystem::path(a).filename().string());
        int rb = JapaneseRank(std::filesystem::path(b).filename().string());
        return ra != rb ? ra < rb : a < b;
    });
    return found;
}

}  // namespace

float FallbackAdvanceEm(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp == 0x200b) return 0;
    if (cp < 0x7f) return 0.5f;
    UChar32 c = UChar32(cp);
    int8_t type = u_charType(c);
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR) return 0;
    int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 1.0f : 0.5f;
}

Font& Font::Get() {
    static Font font;
    return font;
}

Font::~Font() {
    UseBuiltInMetrics();
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

std::vector<std::string> Font::KnownPaths() {
    return {
        "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJKjp-Regular.otf",
        "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
    };
}

void Font::Install() {
    Font& f = Get();
    if (f.installed_) return;
    f.installed_ = true;

    std::vector<std::string> candidates;
    std::string searched;
    auto note = [&](const std::string& s) { searched += (searched.empty() ? "" : ", ") + s; };
    if (const char* env = std::getenv("LANEHOP_FONT"); env && *env) {
        candidates.push_back(env);
        note(std::string("$LANEHOP_FONT=") + env);
    }
    for (const std::string& p : KnownPaths()) {
        candidates.push_back(p);
        note(p);
    }
    const size_t preferred = candidates.size();
    std::error_code ec;
    for (size_t i = 0; i < preferred; ++i)
        if (std::filesystem::is_regular_file(candidates[i], ec) && f.Open(candidates[i])) return;

    note(std::string(kFontRoot) + " (scanned)");
    for (const std::string& p : ScanFonts(kFontRoot))
        if (f.Open(p)) {
            LogWarn("Japanese UI font not found (searched {}); using {}", searched, p);
            return;
        }
    LogWarn("no font found (searched {}); text uses built-in metrics", searched);
}

bool Font::Open(const std::string& path) {
    if (!library_) {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            LogError("FreeType could not start; text uses built-in metrics");
            return false;
        }
        library_ = lib;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face) != 0 || !face) {
        LogWarn("font {} could not be read", path);
        return false;
    }
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        LogWarn("font {} is not a scalable font", path);
        FT_Done_Face(face);
        return false;
    }
    UseBuiltInMetrics();
    face_ = face;
    path_ = path;
    unitsPerEm_ = float(face->units_per_EM);
    ascentEm_ = float(face->ascender) / unitsPerEm_;
    descentEm_ = float(-face->descender) / unitsPerEm_;
    lineHeightEm_ = float(face->height) / unitsPerEm_;
    if (!(lineHeightEm_ > 0.5f && lineHeightEm_ < 3.0f)) lineHeightEm_ = ascentEm_ + descentEm_;
    if (!(lineHeightEm_ > 0.5f && lineHeightEm_ < 3.0f)) lineHeightEm_ = 1.0f;
    LogDebug("UI font {}", path);
    return true;
}

void Font::UseBuiltInMetrics() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    face_ = nullptr;
    path_.clear();
    ascentEm_ = 0.88f;
    descentEm_ = 0.12f;
    lineHeightEm_ = 1.0f;
    ClearCache();
}

void Font::ClearCache() {
    ascii_.fill(-1);
    wide_.clear();
}

float Font::AdvanceEm(char32_t cp) {
    if (cp < 128) {
        float& slot = ascii_[cp];
        if (slot < 0) slot = LookUp(cp);
        return slot;
    }
    auto it = wide_.find(cp);
    if (it != wide_.end()) return it->second;
    float em = LookUp(cp);
    wide_.emplace(cp, em);
    return em;
}

float Font::LookUp(char32_t cp) {
    float fallback = FallbackAdvanceEm(cp);
    if (!face_ || fallback == 0) return fallback;
    ++glyphLookups_;
    auto face = static_cast<FT_Face>(face_);
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(cp));
    if (index == 0) return fallback;  // not in this face
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance) != 0) return fallback;
    return float(advance) / unitsPerEm_;
}

}  // namespace lanehop
