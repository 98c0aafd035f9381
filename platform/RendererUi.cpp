// The canvas pass of the renderer: images, texts from a glyph atlas, sliders, the house advert.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/Adverts.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Font.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/RectTransform.h"
#include "platform/RendererImpl.h"
#include "platform/Slider.h"
#include "platform/Text.h"
#include "platform/TextLayout.h"

namespace lanehop {

namespace {

// These travel in a vertex attribute, so they are floats. The shaders compare against the same
// numbers: the full one rounds to an int, the plain one takes anything above 2.5 for a vignette,
// the glyph one anything above 3 for an outline. Renumbering here means changing those tests too.
constexpr float kSolid = 0, kGlyph = 1, kDisc = 2, kVignette = 3, kTexture = 4, kOutline = 5, kIcon = 6;

// Shared by all the canvas programs. Positions come in canvas units with y upwards and map 0 …
// uCanvas to -1 … 1: on a canvas 750 wide, x = 375 lands on 0, the middle.
const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aParams;
uniform vec2 uCanvas;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
flat out vec4 vParams;
out float vMode;  // the same for every corner, for the programs that need nothing else flat
void main() {
    vUv = aUv;
    vLocal = aLocal;
    vColor = aColor;
    vParams = aParams;
    vMode = aParams.x;
    gl_Position = vec4(aPos / uCanvas * 2.0 - 1.0, 0.0, 1.0);
}
)";

// mode: 0 plain, 1 glyph coverage, 2 disc, 3 vignette (clear middle, coloured edges), 4 texture,
// 5 glyph outline, 6 item icon (its number in params.z: a gem of its own hue on a dark tile). fill >= 0: a
// radial fill from origin.
const char* kUiFs = R"(#version 330 core
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
flat in vec4 vParams;
uniform sampler2D uTex;
out vec4 outColor;
void main() {
    int mode = int(vParams.x + 0.5);
    vec3 rgb = vColor.rgb;
    float a = 1.0;
    if (mode == 1) {
        a = texture(uTex, vUv).r;
    } else if (mode == 5) {
        a = texture(uTex, vUv).g;
    } else if (mode == 2) {
        float r = length(vLocal * 2.0 - 1.0);
        float aa = max(fwidth(r), 1e-4);
        a = 1.0 - smoothstep(1.0 - aa, 1.0, r);
    } else if (mode == 3) {
        a = smoothstep(0.55, 1.4, length(vLocal * 2.0 - 1.0));
    } else if (mode == 6) {
        vec2 d = vLocal * 2.0 - 1.0;
        vec3 hue = 0.55 + 0.45 * cos(6.2831853 * (fract(vParams.z * 0.137) + vec3(0.0, 0.33, 0.67)));
        float gem = 1.0 - smoothstep(0.56, 0.64, abs(d.x) + abs(d.y) * 0.8);
        float shine = 1.0 - smoothstep(0.0, 0.3, length(d - vec2(-0.16, 0.22)));
        vec3 tile = mix(vec3(0.16, 0.18, 0.28), vec3(0.1, 0.11, 0.18), d.y * 0.5 + 0.5);
        rgb *= mix(tile, hue * (0.75 + 0.25 * d.y) + shine * 0.45, gem);
        a = 1.0 - smoothstep(0.9, 1.0, max(abs(d.x), abs(d.y)));
    } else if (mode == 4) {
        vec4 t = texture(uTex, vUv);
        rgb *= t.rgb;
        a = t.a;
    }
    if (vParams.y >= 0.0) {
        vec2 d = vLocal - 0.5;
        int o = int(vParams.z + 0.5);
        vec2 dir = o == 0 ? vec2(0, -1) : o == 1 ? vec2(1, 0) : o == 2 ? vec2(0, 1) : vec2(-1, 0);
        float t = atan(d.x * dir.y - d.y * dir.x, dot(d, dir));
        if (vParams.w < 0.5) t = -t;
        if (t < 0.0) t += 6.2831853;
        if (t / 6.2831853 > vParams.y) discard;
    }
    outColor = vec4(rgb, vColor.a * a);
}
)";

// Plain and vignette quads, most of the canvas's pixels, take a shader of their own: on a software
// rasteriser every pixel of the full one pays for all its branches. It and the glyphs' read their
// mode from a blended input, whole at every corner (see Blended below).
const char* kUiPlainFs = R"(#version 330 core
in vec2 vLocal;
in vec4 vColor;
in float vMode;
out vec4 outColor;
void main() {
    float a = 1.0;
    if (vMode > 2.5) a = smoothstep(0.55, 1.4, length(vLocal * 2.0 - 1.0));
    outColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Plain quads with no vignette: their colour as it is.
const char* kUiSolidFs = R"(#version 330 core
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

// Glyphs and their outlines, the most of the rest: one texture read, its channel picked by the mode.
const char* kUiGlyphFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uTex;
out vec4 outColor;
void main() {
    vec2 t = texture(uTex, vUv).rg;
    outColor = vec4(vColor.rgb, vColor.a * (vMode > 3.0 ? t.g : t.r));
}
)";

// Perceived brightness, used to decide whether a text gets the dark outline (above 0.45). White
// gives 1 and is outlined; the advert's dark blue (0.1, 0.1, 0.2) gives about 0.11 and is not.
float Luma(const Color& c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Rects that do not overlap give a size of 0, not a negative one: x spans 0 … 10 and 20 … 30 give
// x = 20, width 0. A scissor made from it then lets nothing through.
Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The few sprite looks made here, told by name: item icons (with their number), discs and vignettes;
// the rest are plain.
float SpriteMode(const std::string& s, float& number) {
    // Lower-cased in a copy, so the matches below ignore case. The unsigned char matters: tolower
    // is undefined for negative values, which the bytes of non-ASCII names can be.
    std::string l(s);
    std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (l.rfind("itemicon", 0) == 0 || l.find("kyouka") != std::string::npos) {
        // The index of the first trailing digit, or the length when the name ends otherwise, which
        // gives number 0. At most six digits are read, so stoi cannot overflow: "itemicon012"
        // gives 12, and a tail of 1234567 gives 123456.
        std::size_t digits = l.find_last_not_of("0123456789") + 1;
        number = digits < l.size() ? float(std::stoi(l.substr(digits, 6))) : 0;
        if (l.find("kyouka") != std::string::npos) number += 50;  // upgrade tools: hues of their own
        return kIcon;
    }
    // Tested before the discs, so a name holding both words is a vignette.
    if (l.find("vignette") != std::string::npos) return kVignette;
    if (l.find("circle") != std::string::npos || l.find("disc") != std::string::npos ||
        l.find("dot") != std::string::npos)
        return kDisc;
    // number is written for icons alone; the caller starts it at 0.
    return kSolid;
}

// Makes an atlas of the fixed width and the given height, two bytes a texel: 512 KiB at the first
// height, 2 MiB at the full one. Its texels are undefined until the caller clears or copies into
// them, and it is left bound, so callers bind again what they need.
GLuint MakeAtlasTexture(int height) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, Renderer::Impl::kAtlasSize, height, 0, GL_RG, GL_UNSIGNED_BYTE,
                 nullptr);
    // The default minifying filter wants mipmaps; with none made, the texture would be incomplete
    // and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

// A program's source with its per-quad inputs blended instead of flat. They are the same at every
// corner, so every pixel gets the very same values; and with nothing flat llvmpipe takes the quads
// for rectangles, so the 3D view's copy under them keeps its own fast way through those tiles.
std::string Blended(const char* source) {
    // "flat out vec4 vParams" becomes "out vec4 vParams". Vertex and fragment source must both go
    // through here, or their qualifiers for the same variable would no longer match.
    std::string s(source);
    for (std::size_t at = s.find("flat "); at != std::string::npos; at = s.find("flat ", at))
        s.erase(at, 5);
    return s;
}

}  // namespace

// Builds the programs, records the vertex layout, then makes an empty atlas and installs the font.
// Needs the GL context current. It stops at the first program that fails, with the reason in
// error; what was made until then stays in the members.
bool Renderer::Impl::InitUi(std::string& error) {
    // The flat one is built the first time the shortcuts are off (see FlushUi): a program is some
    // megabyte on Mesa, and a game plays with them on.
    uiBlendedProgram = BuildProgram(Blended(kUiVs).c_str(), Blended(kUiFs).c_str(), error);
    if (!uiBlendedProgram) return false;
    uiPlainProgram = BuildProgram(kUiVs, kUiPlainFs, error);
    if (!uiPlainProgram) return false;
    uiGlyphProgram = BuildProgram(kUiVs, kUiGlyphFs, error);
    if (!uiGlyphProgram) return false;
    uiSolidProgram = BuildProgram(kUiVs, kUiSolidFs, error);
    if (!uiSolidProgram) return false;
    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // Interleaved vertices of 14 floats, 56 bytes. The five attributes below follow the locations
    // in kUiVs and the order of UiVertex's fields, so the three must change together. The buffer
    // has to be bound first, because each pointer call records the buffer bound at that moment.
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, u));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, lx));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, r));
    glEnableVertexAttribArray(4);
    // Reads four floats on from mode, so fill, origin and clockwise arrive in the shader as
    // aParams.y, z and w.
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, mode));
    // Unbound so that later attribute calls elsewhere do not change this layout.
    glBindVertexArray(0);

    // ClearAtlas draws into atlasTex, so the texture has to exist before it is called.
    atlasHeight = kAtlasFirstHeight;
    atlasTex = MakeAtlasTexture(atlasHeight);
    ClearAtlas();
    Font::Install();
    // The comma expression stores the reason and yields false. An error flag still pending from
    // earlier GL calls would be reported here as well.
    return glGetError() == GL_NO_ERROR || (error = "GL error while making the canvas buffers", false);
}

// Wipes the texels, forgets the glyphs and starts the shelves again. Pointers from Glyph are void
// afterwards, and quads still queued would read wiped texels, so Glyph flushes before calling this
// in the middle of a frame.
void Renderer::Impl::ClearAtlas() {
    // Cleared where it is kept, with no copy made here to upload: the gaps between glyphs must read
    // as nothing to the filtering at their edges, also after the atlas starts again.
    GLint was = 0;
    // This can run while the canvases are being drawn, so the framebuffer and the scissor in use
    // are remembered and put back.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &was);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, atlasTex, 0);
    // glClear obeys the scissor: with a widget's clip still on, part of the old texels would
    // survive.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(was));
    glDeleteFramebuffers(1, &fbo);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    // Texel (0,0) stays covered, so plain quads can share the atlas with glyphs.
    glBindTexture(GL_TEXTURE_2D, atlasTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    unsigned char full[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    // Two by two texels of two bytes, full in both channels.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RG, GL_UNSIGNED_BYTE, full);
    // A boundTexture of 0 stands for the atlas, here as in FlushUi.
    glBindTexture(GL_TEXTURE_2D, boundTexture ? boundTexture : atlasTex);
    glyphs.clear();
    // Starts the first shelf past the covered corner texels, with a gap of two columns so
    // filtering does not bleed them into the first glyph.
    shelfX = 4;
    shelfY = 0;
    shelfH = 0;
}

// Copies the atlas into a texture of twice the height, at most kAtlasSize. Glyphs keep their texel
// positions and the pointers to them stay good, but their v coordinates change: a glyph at row 128
// goes from v = 0.5 to 0.25 when 256 rows become 512.
void Renderer::Impl::GrowAtlas(Stats& stats) {
    // What is queued reads texels by the old height: drawn first.
    FlushUi(stats);
    const int height = std::min(kAtlasSize, atlasHeight * 2);
    GLuint grown = MakeAtlasTexture(height);
    // Binding to GL_FRAMEBUFFER replaces both the draw and the read binding, so each is saved and
    // restored by itself.
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Nothing in the new rows, as in a cleared atlas; the old rows copied over as they are.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, grown, 0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The old atlas now takes the new one's place on the framebuffer, as the source:
    // glCopyTexSubImage2D reads the read framebuffer and writes the texture bound, which is the
    // grown one.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, atlasTex, 0);
    glBindTexture(GL_TEXTURE_2D, grown);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, kAtlasSize, atlasHeight);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glDeleteFramebuffers(1, &fbo);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glDeleteTextures(1, &atlasTex);
    // If the canvas pass is on the atlas it must follow to the new name; otherwise the next flush
    // would bind a deleted texture. The test has to come before atlasTex is overwritten.
    if (boundTexture == atlasTex) boundTexture = grown;
    atlasTex = grown;
    atlasHeight = height;
    glBindTexture(GL_TEXTURE_2D, boundTexture ? boundTexture : atlasTex);
}

// Makes ftFace the font's present face and tells whether there is one. The kept glyphs go when the
// face changes. The number is compared along with the pointer, so a face at the same address with
// another number still counts as new.
bool Renderer::Impl::OpenFace() {
    // The font's face, shared: its sizes are set here only, its advances are read unscaled.
    const Font& font = Font::Get();
    if (!font.hasFace()) {
        if (ftFace) ReleaseFont();
        return false;
    }
    if (ftFace == font.face() && faceNumber == font.faceNumber()) return true;
    // The glyph map is emptied but the texels and shelves stay, so quads already queued still draw
    // right and the new face's glyphs are placed after the old ones.
    ReleaseFont();  // the glyphs kept are another face's
    ftFace = font.face();
    faceNumber = font.faceNumber();
    // No size is 0, so the next Glyph call sets the size on the new face.
    facePixels = 0;
    return true;
}

// Lets go of the face without freeing it, since the font owns it.
void Renderer::Impl::ReleaseFont() {
    ftFace = nullptr;
    faceNumber = 0;
    glyphs.clear();
}

// Finds a glyph at a pixel size, or draws it and its outline into the atlas. Null means there is
// no face; a glyph with present false has nothing to draw. The pointer holds until the map is next
// cleared, which another Glyph call may do, so use it before asking for the next. Call it with the
// canvas state set up, as it may flush.
const AtlasGlyph* Renderer::Impl::Glyph(char32_t cp, int pixels, Stats& stats) {
    if (!OpenFace()) return nullptr;  // also forgets the glyphs of a face no longer the font's
    // The size takes the low 12 bits, so it must stay under 4096; DrawTextRun keeps it to 200. 'A'
    // (65) at 40 pixels gives 65 × 4096 + 40 = 266280.
    std::uint64_t key = (std::uint64_t(cp) << 12) | std::uint64_t(pixels);
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return &it->second;
    FT_Face face = FT_Face(ftFace);
    // The face is shared by all sizes, so the size is set again when it differs from the last one
    // used. A width of 0 means the same as the height.
    if (facePixels != pixels) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
        facePixels = pixels;
    }
    // Kept with present false if loading fails or there is nothing to draw, so that a missing
    // character or a space is not loaded again every frame.
    AtlasGlyph g;
    if (FT_Load_Char(face, FT_ULong(cp), FT_LOAD_RENDER) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        // The outline: eight dark copies of the glyph pushed out round it, laid over one another,
        // made once here rather than drawn as eight more quads every frame.
        const float o = std::max(1.2f, float(pixels) * 0.06f);
        // Room for the outline's reach plus a pixel for its blended edge. At 40 pixels o is 2.4
        // and pad 4; at 10 pixels the minimum of 1.2 holds and pad is 3.
        const int pad = int(std::ceil(o)) + 1;
        const int bw = int(bm.width), bh = int(bm.rows);
        g.width = bw + 2 * pad;
        g.height = bh + 2 * pad;
        // left grows to the right and top grows upwards from the baseline, so the padding is taken
        // from one and added to the other.
        g.left = face->glyph->bitmap_left - pad;
        g.top = face->glyph->bitmap_top + pad;
        // Blank glyphs, and those too large for even a full atlas, stay absent; the loops below
        // may then count on a real bitmap.
        if (bw > 0 && bh > 0 && g.width < kAtlasSize && g.height < kAtlasSize) {
            auto coverage = [&](float x, float y) {  // of the glyph, bilinear, 0 outside
                float fx = std::floor(x), fy = std::floor(y);
                float tx = x - fx, ty = y - fy;
                auto at = [&](int cx, int cy) {
                    // Checked for each of the four texels, so coverage fades to 0 across the
                    // glyph's edge instead of stopping there.
                    if (cx < 0 || cy < 0 || cx >= bw || cy >= bh) return 0.0f;
                    // Rows are pitch bytes apart, which can be more than the bitmap's width.
                    return float(bm.buffer[cy * bm.pitch + cx]) / 255.0f;
                };
                int ix = int(fx), iy = int(fy);
                return (at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx) * (1 - ty) +
                       (at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx) * ty;
            };
            // The diagonals are 0.7 on each axis, a length of about 0.99, so all eight copies sit
            // about equally far out.
            const float dirs[8][2] = {{1, 0},       {-1, 0},       {0, 1},        {0, -1},
                                      {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
            glyphTexels.assign(std::size_t(g.width) * std::size_t(g.height) * 2, 0);
            for (int y = 0; y < g.height; ++y) {
                for (int x = 0; x < g.width; ++x) {
                    unsigned char* t =
                        &glyphTexels[(std::size_t(y) * std::size_t(g.width) + std::size_t(x)) * 2];
                    // The position in the glyph's own bitmap; it is negative or past the end in
                    // the padding, where the red channel stays 0.
                    int gx = x - pad, gy = y - pad;
                    if (gx >= 0 && gy >= 0 && gx < bw && gy < bh) t[0] = bm.buffer[gy * bm.pitch + gx];
                    // The share still showing through the eight copies, each 0.8 opaque. One full
                    // copy leaves 0.2, stored as 204; two leave 0.04, stored as 245.
                    float clear = 1;
                    for (auto& d : dirs)
                        clear *= 1 - 0.8f * coverage(float(gx) - d[0] * o, float(gy) + d[1] * o);
                    t[1] = (unsigned char)std::lround(std::clamp(1 - clear, 0.0f, 1.0f) * 255);
                }
            }
            // Glyphs fill shelves from left to right, with one empty texel between neighbours so
            // linear filtering does not mix them. At shelfX 1000 a glyph 30 wide would end at
            // 1031, past 1024, so a new shelf begins below the tallest glyph of this one.
            if (shelfX + g.width + 1 > kAtlasSize) {
                shelfX = 0;
                shelfY += shelfH + 1;
                shelfH = 0;
            }
            // A loop, since one doubling need not be enough for a tall glyph; it ends at the full
            // height.
            while (shelfY + g.height + 1 > atlasHeight && atlasHeight < kAtlasSize)
                GrowAtlas(stats);
            if (shelfY + g.height + 1 > atlasHeight) {
                // Full: start again. What this frame already queued still reads the old texels, so
                // draw it first.
                FlushUi(stats);
                ClearAtlas();
            }
            // Taken only now, because starting the atlas again moves the shelves.
            g.x = shelfX;
            g.y = shelfY;
            shelfX += g.width + 1;
            shelfH = std::max(shelfH, g.height);
            // Binds the atlas behind boundTexture's back; that is harmless because FlushUi binds
            // its texture itself. Rows are width × 2 bytes, say 42 for a width of 21, so the
            // default alignment of 4 would skew them.
            glBindTexture(GL_TEXTURE_2D, atlasTex);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, g.x, g.y, g.width, g.height, GL_RG, GL_UNSIGNED_BYTE,
                            glyphTexels.data());
            g.present = true;
        }
    }
    // Stored last, since ClearAtlas above may have emptied the map.
    return &glyphs.emplace(key, g).first->second;
}

// Queues a quad as two triangles. (x0, y0) is the bottom left in canvas units, while v0 belongs to
// the top edge, as atlas rows run downwards. A negative fill means no radial fill. The caller
// chooses the texture with UseTexture beforehand.
void Renderer::Impl::PushQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                              const Color& c, float mode, float fill, float origin, float clockwise) {
    // Picks the cheapest program that can draw the quad. Discs, icons, textures and radial fills
    // need the full one, and with the shortcuts off so does everything else.
    UiKind kind = UiKind::Any;
    if (fill < 0 && shortcuts && mode == kSolid)
        kind = UiKind::Solid;
    else if (fill < 0 && shortcuts && (mode == kSolid || mode == kVignette))
        kind = UiKind::Plain;
    else if (fill < 0 && shortcuts && (mode == kGlyph || mode == kOutline))
        kind = UiKind::Glyph;
    // A batch has one program, so a change of kind draws what is queued first, which also keeps
    // the order of painting. uiStats is set only during DrawCanvases; outside it nothing is
    // flushed here.
    if (kind != uiKind && !ui.empty() && uiStats) FlushUi(*uiStats);
    uiKind = kind;
    // Counter-clockwise from the bottom left: a, b, d, e. DrawCanvases relies on exactly six
    // vertices being added at the end of the queue.
    UiVertex a{x0, y0, u0, v1, 0, 0, c.r, c.g, c.b, c.a, mode, fill, origin, clockwise};
    UiVertex b{x1, y0, u1, v1, 1, 0, c.r, c.g, c.b, c.a, mode, fill, origin, clockwise};
    UiVertex d{x1, y1, u1, v0, 1, 1, c.r, c.g, c.b, c.a, mode, fill, origin, clockwise};
    UiVertex e{x0, y1, u0, v0, 0, 1, c.r, c.g, c.b, c.a, mode, fill, origin, clockwise};
    ui.insert(ui.end(), {a, b, d, a, d, e});
}

// Draws the queue in one call with the texture, canvas size, kind and scissor of this moment.
// Whoever changes one of these must flush first, or quads queued earlier would be drawn with the
// new value.
void Renderer::Impl::FlushUi(Stats& stats) {
    if (ui.empty()) return;
    GLuint program = uiKind == UiKind::Solid   ? uiSolidProgram
                     : uiKind == UiKind::Plain ? uiPlainProgram
                     : uiKind == UiKind::Glyph ? uiGlyphProgram
                     : shortcuts               ? uiBlendedProgram
                                               : uiProgram;
    // Only uiProgram can be 0 here, as InitUi fails without the others. A failed build is
    // remembered, so it is tried and logged once rather than at every flush.
    if (!program && !uiFlatFailed) {
        std::string error;
        program = uiProgram = BuildProgram(kUiVs, kUiFs, error);
        uiFlatFailed = !uiProgram;
        if (uiFlatFailed) LogError("the canvas's flat program: {}; its blended one draws instead", error);
    }
    if (!program) program = uiBlendedProgram;
    glUseProgram(program);
    // Set at every flush: uniforms belong to a program, and canvases can differ in size.
    glUniform2f(glGetUniformLocation(program, "uCanvas"), canvasSize.x, canvasSize.y);
    // The solid and plain programs have no sampler to set.
    if (uiKind == UiKind::Glyph || uiKind == UiKind::Any)
        glUniform1i(glGetUniformLocation(program, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, boundTexture ? boundTexture : atlasTex);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // New storage for each batch, so the driver need not wait for draws still reading the last
    // one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ui.size() * sizeof(UiVertex)), ui.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(ui.size()));
    ++stats.drawCalls;
    ui.clear();
}

// Queued quads were meant for the old texture, so they are drawn before the switch.
void Renderer::Impl::UseTexture(GLuint tex, Stats& stats) {
    if (tex == boundTexture) return;
    FlushUi(stats);
    boundTexture = tex;
}

void Renderer::Impl::DrawTextRun(const TextLayoutResult& layout, float rx, float ry, const Color& tint,
                                 bool outline, Stats& stats) {
    if (layout.glyphs.empty()) return;
    // Outside 4 … 200 pixels the nearest size is stretched instead: size 300 at scale 1 uses
    // 200-pixel glyphs, each pixel 1.5 units.
    int pixels = std::clamp(int(std::lround(float(layout.fontSize) * uiScale)), 4, 200);
    float unit = float(layout.fontSize) / float(pixels);  // reference units per glyph pixel
    const float invW = 1.0f / float(kAtlasSize);
    // The outline first, under every glyph, so it never covers a neighbour.
    for (int pass = outline ? 0 : 1; pass < 2; ++pass) {
        for (const LaidGlyph& lg : layout.glyphs) {
            const AtlasGlyph* g = Glyph(lg.cp, pixels, stats);
            if (!g || !g->present) continue;
            // After Glyph, because growing the atlas gives it a new texture name.
            UseTexture(atlasTex, stats);
            const float invH = 1.0f / float(atlasHeight);  // after Glyph, which may have grown it
            // The glyph's top edge lies above the pen by top, and the rect hangs down from there.
            float x0 = rx + lg.x + float(g->left) * unit, y1 = ry + lg.y + float(g->top) * unit;
            float x1 = x0 + float(g->width) * unit, y0 = y1 - float(g->height) * unit;
            float u0 = float(g->x) * invW, v0 = float(g->y) * invH;
            float u1 = float(g->x + g->width) * invW, v1 = float(g->y + g->height) * invH;
            Color c{lg.color.r * tint.r, lg.color.g * tint.g, lg.color.b * tint.b, lg.color.a * tint.a};
            if (pass == 0) {
                // The outline has a fixed dark colour but takes the text's alpha, so both fade
                // together.
                PushQuad(x0, y0, x1, y1, u0, v0, u1, v1, Color{0.05f, 0.06f, 0.1f, c.a}, kOutline);
            } else {
                PushQuad(x0, y0, x1, y1, u0, v0, u1, v1, c, kGlyph);
                // Counted in the second pass alone, so an outlined glyph counts once.
                ++stats.glyphs;
            }
        }
    }
}

// Lays a text out in a box with the shared layouter and draws it centred, outlined when its colour
// is light.
void Renderer::Impl::DrawLabel(std::string_view text, float x, float y, float width, float height, int size,
                               const Color& color, Stats& stats) {
    TextSettings s;
    s.width = width;
    s.height = height;
    s.fontSize = size;
    s.alignment = TextAnchor::MiddleCenter;
    s.color = color;
    s.truncate = false;
    TextLayoutResult r;
    SharedTextLayouter().Layout(text, s, r);
    DrawTextRun(r, x, y, Color{1, 1, 1, 1}, Luma(color) > 0.45f, stats);
}

// Draws in whatever canvasSize holds, which DrawCanvases has just set to the reference. The banner
// comes first and the panel over it, with a dark sheet that dims all below. On 750 × 1334 the
// panel is 600 × 760 with its corner at (75, 287).
void Renderer::Impl::DrawAdverts(Stats& stats) {
    HouseAdvertView v = HouseAdverts::Get().View();
    float w = canvasSize.x, h = canvasSize.y;
    if (v.bannerVisible) {
        UseTexture(atlasTex, stats);
        PushQuad(0, 0, w, 100, 0, 0, 0, 0, Color{0.1f, 0.14f, 0.26f, 0.95f}, kSolid);
        PushQuad(0, 100, w, 104, 0, 0, 0, 0, Color{0.3f, 0.85f, 1, 1}, kSolid);
        DrawLabel("LANEHOP", 0, 10, w, 80, 40, Color{1, 1, 1, 1}, stats);
        DrawLabel("AD", w - 80, 60, 70, 36, 22, Color{1, 0.85f, 0.3f, 1}, stats);
    }
    if (v.panelVisible) {
        UseTexture(atlasTex, stats);
        PushQuad(0, 0, w, h, 0, 0, 0, 0, Color{0, 0, 0, 0.7f}, kSolid);
        float px = 75, py = h * 0.5f - 380, pw = w - 150, ph = 760;
        PushQuad(px, py, px + pw, py + ph, 0, 0, 0, 0, Color{0.12f, 0.16f, 0.3f, 1}, kSolid);
        PushQuad(px, py + ph - 8, px + pw, py + ph, 0, 0, 0, 0, Color{0.3f, 0.85f, 1, 1}, kSolid);
        const char* title = v.kind == HouseAdvertView::Kind::Rewarded ? "動画広告" : "広告";
        DrawLabel(title, px, py + ph - 140, pw, 100, 56, Color{1, 1, 1, 1}, stats);
        DrawLabel("LANEHOP", px, py + ph * 0.5f, pw, 120, 72, Color{0.3f, 0.85f, 1, 1}, stats);
        UseTexture(atlasTex, stats);
        // The disc and the seconds share one square of 160 units, so the centred label sits in the
        // disc's middle.
        float cx = px + pw / 2, cy = py + 170;
        PushQuad(cx - 80, cy - 80, cx + 80, cy + 80, 0, 0, 0, 0, Color{1, 0.85f, 0.3f, 1}, kDisc);
        DrawLabel(std::to_string(v.secondsShown), cx - 80, cy - 80, 160, 160, 90, Color{0.1f, 0.1f, 0.2f, 1},
                  stats);
    }
}

// Sets the blending state, walks each root canvas depth first in sorting order and puts the
// adverts on top. There is no depth test, so what is drawn later covers what came before: parents
// lie under their children, earlier siblings under later ones.
void Renderer::Impl::DrawCanvases(const Viewport& vp, Stats& stats) {
    glViewport(vp.x, vp.y, vp.width, vp.height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Colours are straight alpha, but the alpha channel has a source factor of 1 so that an opaque
    // target stays opaque: alpha 0.5 over 1 gives 0.5 + 0.5 = 1, where the colour's factors would
    // give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    // Starts from a known texture, not whatever the last frame ended on.
    boundTexture = atlasTex;
    uiStats = &stats;

    std::vector<Canvas*> canvases;
    Engine::Get().FindObjectsOfType<Canvas>(canvases);
    std::vector<Canvas*> roots;
    // A canvas under another one is drawn in its parent's walk; as a root too it would be drawn
    // twice. The search starts at the parent so that a canvas does not find itself.
    for (Canvas* c : canvases) {
        Transform* up = c->transform().parent();
        if (!up || !up->gameObject().GetComponentInParent<Canvas>()) roots.push_back(c);
    }
    // Stable, so canvases of equal order keep the order they were found in.
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });

    // From canvas units to window pixels, rounded outwards so that partly covered pixels are kept.
    // At half scale, x from 101 to 201 is 50.5 … 100.5 and becomes 50 … 101. GL rejects negative
    // sizes, hence the max.
    auto scissor = [&](const Rect& r) {
        float sx = float(vp.width) / canvasSize.x, sy = float(vp.height) / canvasSize.y;
        int x0 = int(std::floor(r.x * sx)), y0 = int(std::floor(r.y * sy));
        int x1 = int(std::ceil((r.x + r.width) * sx)), y1 = int(std::ceil((r.y + r.height) * sy));
        glScissor(vp.x + x0, vp.y + y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    };

    // Draws an object's components, then its children, within clip. A std::function, because the
    // lambda calls itself. An inactive or destroyed object takes its whole subtree with it.
    std::function<void(GameObject&, const Rect&)> node = [&](GameObject& go, const Rect& clip) {
        if (!go.activeInHierarchy() || go.destroyed()) return;
        for (auto& comp : go.components()) {
            if (!comp->isActiveAndEnabled()) continue;
            if (auto* img = dynamic_cast<Image*>(comp.get())) {
                Rect r = img->rect();
                // Left out before UseTexture, so an unseen image does not split a batch.
                if (r.width <= 0 || r.height <= 0 || img->color.a <= 0) continue;
                Color c = img->color;
                float mode = kSolid, u0 = 0, v0 = 0, u1 = 0, v1 = 0, icon = 0;
                if (img->sprite.rfind("rt:", 0) == 0) {
                    auto it = textures.find(img->sprite.substr(3));
                    // An image naming a target that has not been created is not drawn.
                    if (it == textures.end()) continue;
                    UseTexture(it->second.color, stats);
                    mode = kTexture;
                    u0 = 0, v0 = 1, u1 = 1, v1 = 0;  // render targets are stored bottom row first
                } else {
                    UseTexture(atlasTex, stats);
                    mode = SpriteMode(img->sprite, icon);
                }
                if (img->type == Image::Type::Filled && img->fillMethod == Image::FillMethod::Radial360) {
                    // The shader keeps the pixels right on the starting edge even at 0, so an
                    // empty fill is dropped here.
                    if (img->fill() <= 0) continue;
                    // Origins 0 … 3 are bottom, right, top and left. A fill of 0.25 from the top,
                    // clockwise, keeps the top right quarter.
                    PushQuad(r.x, r.y, r.x + r.width, r.y + r.height, u0, v0, u1, v1, c, mode, img->fill(),
                             float(img->fillOrigin & 3), img->fillClockwise ? 1.0f : 0.0f);
                } else if (img->type == Image::Type::Filled) {
                    Rect f = img->FilledRect();
                    if (f.width <= 0 || f.height <= 0) continue;
                    // Texture and disc coordinates follow the whole rect, so a fill cuts, not squeezes.
                    float a0 = (f.x - r.x) / r.width, a1 = (f.x + f.width - r.x) / r.width;
                    // The filled part as shares of the whole rect: the left half of an image gives
                    // a0 = 0 and a1 = 0.5. The v coordinates below use 1 - b, since v0 belongs to
                    // the top.
                    float b0 = (f.y - r.y) / r.height, b1 = (f.y + f.height - r.y) / r.height;
                    PushQuad(f.x, f.y, f.x + f.width, f.y + f.height, u0 + (u1 - u0) * a0,
                             v0 + (v1 - v0) * (1 - b1), u0 + (u1 - u0) * a1, v0 + (v1 - v0) * (1 - b0), c,
                             mode);
                    // PushQuad gives each quad 0 … 1 across itself; narrowed to the filled part, a
                    // half-filled disc is half a disc and not a squeezed one. Any flush in
                    // PushQuad happens before it adds, so the last six are this quad's.
                    for (std::size_t i = ui.size() - 6; i < ui.size(); ++i) {  // the quad just queued
                        ui[i].lx = a0 + (a1 - a0) * ui[i].lx;
                        ui[i].ly = b0 + (b1 - b0) * ui[i].ly;
                    }
                } else if (mode == kIcon) {
                    // The icon's number travels in the origin slot, which the shader reads as
                    // params.z; the fill of -1 keeps it from being taken for a radial origin.
                    PushQuad(r.x, r.y, r.x + r.width, r.y + r.height, u0, v0, u1, v1, c, mode, -1, icon);
                } else {
                    PushQuad(r.x, r.y, r.x + r.width, r.y + r.height, u0, v0, u1, v1, c, mode);
                }
            } else if (auto* text = dynamic_cast<Text*>(comp.get())) {
                if (text->color.a <= 0 || text->text.empty()) continue;
                Rect r = text->rect();
                // The layout's glyphs carry their own colours, so the tint is white.
                DrawTextRun(text->layout(), r.x, r.y, Color{1, 1, 1, 1}, Luma(text->color) > 0.45f, stats);
            } else if (auto* slider = dynamic_cast<Slider*>(comp.get())) {
                // A slider with no look of its own: a track, its fill and a knob.
                if (go.GetComponentInChildren<Graphic>()) continue;
                Rect r = RectOf(go);
                float t = Clamp01(slider->normalizedValue());
                bool vertical = slider->direction == Slider::Direction::BottomToTop ||
                                slider->direction == Slider::Direction::TopToBottom;
                // A reversed slider keeps its fill against the right or top end: a track 200 wide
                // at 0.25, right to left, is filled from 150 to 200.
                bool reversed = slider->direction == Slider::Direction::RightToLeft ||
                                slider->direction == Slider::Direction::TopToBottom;
                UseTexture(atlasTex, stats);
                PushQuad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 0, 0, Color{0.1f, 0.12f, 0.2f, 0.75f},
                         kSolid);
                Rect f = r;
                if (vertical) {
                    f.height = r.height * t;
                    if (reversed) f.y = r.y + r.height - f.height;
                } else {
                    f.width = r.width * t;
                    if (reversed) f.x = r.x + r.width - f.width;
                }
                PushQuad(f.x, f.y, f.x + f.width, f.y + f.height, 0, 0, 0, 0, Color{0.3f, 0.85f, 1, 1},
                         kSolid);
                // The knob is 1.4 times as wide as the track is thick and is centred on the fill's
                // moving end.
                float k = (vertical ? r.width : r.height) * 1.4f;
                Vector2 at = vertical ? Vector2(r.x + r.width / 2, reversed ? f.y : f.y + f.height)
                                      : Vector2(reversed ? f.x : f.x + f.width, r.y + r.height / 2);
                PushQuad(at.x - k / 2, at.y - k / 2, at.x + k / 2, at.y + k / 2, 0, 0, 0, 0,
                         Color{1, 1, 1, 1}, kDisc);
            }
        }
        // The clip narrows for the children alone: the object's own components are queued already
        // and are flushed under the old scissor. Nested clips intersect, so a child cannot draw
        // outside an outer one.
        Rect inner = clip;
        if (auto* rt = go.GetComponent<RectTransform>(); rt && rt->clipsChildren) {
            inner = Intersect(clip, rt->rect());
            FlushUi(stats);
            scissor(inner);
        }
        for (Transform* ch : go.transform().children())
            node(ch->gameObject(), inner);
        // Children drawn under the narrower scissor are flushed before the siblings' clip returns.
        // When the two are equal, the scissor is already right.
        if (!(inner == clip)) {
            FlushUi(stats);
            scissor(clip);
        }
    };

    for (Canvas* c : roots) {
        // The last canvas's quads need its canvasSize, which is about to change.
        FlushUi(stats);
        canvasSize = c->size();
        // Taken from the height, with a floor of 1 so that an empty canvas does not divide by
        // zero.
        uiScale = float(vp.height) / std::max(1.0f, canvasSize.y);
        Rect all{0, 0, canvasSize.x, canvasSize.y};
        scissor(all);
        node(c->gameObject(), all);
    }
    FlushUi(stats);
    // The adverts are laid out in reference units whatever the last canvas used, and over the
    // whole viewport.
    canvasSize = Canvas::ReferenceSize();
    uiScale = float(vp.height) / std::max(1.0f, canvasSize.y);
    glScissor(vp.x, vp.y, vp.width, vp.height);
    DrawAdverts(stats);
    FlushUi(stats);
    // Stats belong to the caller, so the pointer is dropped before returning.
    uiStats = nullptr;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // Depth writes must be on again for a later depth clear to work. The depth test is left off,
    // for the next pass that needs it to enable.
    glDepthMask(GL_TRUE);
}

}  // namespace lanehop
