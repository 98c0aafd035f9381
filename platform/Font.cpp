/*
 * Finds a scalable font, reads its line metrics and answers how wide a character is, in em.
 * Install tries the fixed candidates and then a scan, handing each path to Open until one
 * succeeds. Open gives FreeType a stream that reads the file on demand, and replaces the current
 * face only after the new one has opened and passed its checks. AdvanceEm serves widths from two
 * caches and goes to LookUp on a miss; LookUp asks the face and falls back to the built-in widths.
 * The caches hold values of the current face only, so a change of face empties them.
 */
#include "platform/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Log.h"

namespace lanehop {

namespace {

constexpr const char* kFontRoot = "/usr/share/fonts";

// The extension is lowercased first, so FONT.TTF passes as well as font.ttf.
bool IsFontFile(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

// Names of Japanese-capable families, best first, for fonts found by scanning.
int JapaneseRank(const std::string& file) {
    // The first entry that matches wins, so order matters: NotoSansCJK-Regular.ttc ranks 1
    // although it also contains the last entry, CJK. The match is case-sensitive, and a file
    // matching nothing gets 6, behind all the named ones.
    static const char* kNames[] = {"ipaexg", "NotoSansCJK", "NotoSansJP", "ipag", "japanese", "CJK"};
    for (int i = 0; i < int(std::size(kNames)); ++i)
        if (file.find(kNames[i]) != std::string::npos) return i;
    return int(std::size(kNames));
}

std::vector<std::string> ScanFonts(const char* root) {
    std::vector<std::string> found;
    std::error_code ec;
    auto opts = std::filesystem::directory_options::skip_permission_denied;
    // The error_code forms keep the walk from throwing. A missing root or a failed step ends the
    // walk, and what was found until then is still sorted and returned.
    for (auto it = std::filesystem::recursive_directory_iterator(root, opts, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code fileEc;
        if (it->is_regular_file(fileEc) && IsFontFile(it->path())) found.push_back(it->path().string());
    }
    // Japanese fonts first, then by path, so the choice is the same on every run.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        // The rank looks at the file name alone, so a directory with a matching name does not lift
        // the fonts inside it.
        int ra = JapaneseRank(std::filesystem::path(a).filename().string());
        int rb = JapaneseRank(std::filesystem::path(b).filename().string());
        return ra != rb ? ra < rb : a < b;
    });
    return found;
}

// The font file read a piece at a time as FreeType asks, not mapped: mapped, every page of it ever
// looked at stayed in the game's memory (1.5 MB of a 6 MB font by the end of a battle); read, only
// the few tables FreeType keeps are held, and a glyph's outline only while it is drawn.
struct FontFile {
    FT_StreamRec stream{};
    int fd = -1;
};

// FreeType's read callback. It passes an absolute offset each time and pread leaves the
// descriptor's own position alone, so no position has to be kept between calls.
unsigned long ReadFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                           unsigned long count) {
    if (count == 0) return offset > stream->size ? 1 : 0;  // a seek: not 0 is an error
    const int fd = static_cast<FontFile*>(stream->descriptor.pointer)->fd;
    unsigned long done = 0;
    while (done < count) {
        ssize_t n = pread(fd, buffer + done, count - done, off_t(offset + done));
        // A signal may interrupt the read before any byte arrives; that is no failure, so the same
        // piece is asked for again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // FreeType takes a short read as an error
        done += (unsigned long)n;
    }
    return done;
}

// FreeType closes the stream with the face, and also when the face cannot be opened.
void CloseFontFile(FT_Stream stream) {
    auto* file = static_cast<FontFile*>(stream->descriptor.pointer);
    if (file->fd >= 0) close(file->fd);
    delete file;
}

// Returns a stream whose FontFile lives on the heap, because FreeType keeps the pointer for as
// long as the face is open. After FT_Open_Face takes the stream, CloseFontFile frees it.
// Directories and empty files are refused here.
FT_Stream OpenFontFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        return nullptr;
    }
    auto* file = new FontFile;
    file->fd = fd;
    file->stream.size = (unsigned long)st.st_size;
    file->stream.descriptor.pointer = file;
    file->stream.read = ReadFontFile;
    file->stream.close = CloseFontFile;
    return &file->stream;
}

}  // namespace

float FallbackAdvanceEm(char32_t cp) {
    // Control characters and the zero width space take no room. The tests up to 0x7f settle ASCII
    // without asking ICU.
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp == 0x200b) return 0;
    if (cp < 0x7f) return 0.5f;
    UChar32 c = UChar32(cp);
    int8_t type = u_charType(c);
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR) return 0;
    int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    // For example, U+3042 (hiragana a) is wide and gets 1, while halfwidth katakana gets 0.5.
    // Characters of ambiguous width also get 0.5.
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 1.0f : 0.5f;
}

Font& Font::Get() {
    static Font font;
    return font;
}

Font::~Font() {
    // The face belongs to the library, so it is closed before the library is shut down.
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
    // Set before the search, so a search that finds nothing is not repeated by later calls.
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
    // The file test comes first so that a candidate that is merely absent is skipped quietly; Open
    // logs a warning for each file it cannot read.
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
    // The library is started at the first Open and kept for later ones, also when the font itself
    // is then refused.
    if (!library_) {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            LogError("FreeType could not start; text uses built-in metrics");
            return false;
        }
        library_ = lib;
    }
    FT_Face face = nullptr;
    FT_Stream stream = OpenFontFile(path);
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    if (!stream || FT_Open_Face(static_cast<FT_Library>(library_), &args, 0, &face) != 0 || !face) {
        LogWarn("font {} could not be read", path);
        return false;
    }
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        LogWarn("font {} is not a scalable font", path);
        FT_Done_Face(face);
        return false;
    }
    // This closes the old face and resets path, metrics and caches, so it must run before the new
    // values are stored; after them it would close the new face.
    UseBuiltInMetrics();
    face_ = face;
    ++faceCount_;
    path_ = path;
    unitsPerEm_ = float(face->units_per_EM);
    ascentEm_ = float(face->ascender) / unitsPerEm_;
    // FreeType gives the descender as negative below the baseline. With 1000 units per em, an
    // ascender of 880 and a descender of -120 become 0.88 and 0.12.
    descentEm_ = float(-face->descender) / unitsPerEm_;
    lineHeightEm_ = float(face->height) / unitsPerEm_;
    // A line height outside 0.5 to 3 em is taken as unusable. Ascent plus descent is tried next,
    // and 1 em if that is out of range too.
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
    // -1 marks a slot as not looked up; 0 cannot, since it is the real width of control
    // characters.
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
    // A character whose built-in width is 0 stays at 0 whatever the face says, and does not count
    // as a glyph look-up.
    if (!face_ || fallback == 0) return fallback;
    ++glyphLookups_;
    auto face = static_cast<FT_Face>(face_);
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(cp));
    if (index == 0) return fallback;  // not in this face
    FT_Fixed advance = 0;
    // Unscaled advances come in font units, so no pixel size has to be set on the face: 500 units
    // in a 1000-unit em give 0.5.
    if (FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance) != 0) return fallback;
    return float(advance) / unitsPerEm_;
}

}  // namespace lanehop
