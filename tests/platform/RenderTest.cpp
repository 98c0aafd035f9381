// The renderer in an offscreen window (EGL, no X server): the sky, a lit box, the letterbox bars,
// canvas images and text, and the window's input and pause. Skipped where no GL context can be made.
#include "platform/Renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Font.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/MeshRenderer.h"
#include "platform/RectTransform.h"
#include "platform/SceneRendering.h"
#include "platform/Screenshot.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace lanehop {
namespace {

struct Pixel {
    int r, g, b;
};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Engine::Reset();
        RenderSettings::Reset();
        Time::Reset();
        Input::Install();
    }
    void TearDown() override {
        Window::Close();
        Engine::Reset();
        RenderSettings::Reset();
        Time::Reset();
    }
    // False (the test skips) when no GL 3.3 context can be had here.
    bool Open(int w, int h, std::string& why) {
        WindowOptions o;
        o.width = w;
        o.height = h;
        return Window::Open(o, why);
    }
    void Scene() {
        GameObject& cam = Engine::Get().CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.transform().SetLocalPosition(Vector3(0, 0, -4));
        cam.AddComponent<Camera>();
        GameObject& box = Engine::Get().CreateObject("Box");
        auto& m = box.AddComponent<MeshRenderer>();
        m.color = Color{0.9f, 0.05f, 0.05f, 1};
        RenderSettings::skyId = 1;
    }
    void Capture() { ASSERT_TRUE(Window::Get()->Capture(pixels_, w_, h_)); }
    Pixel At(int x, int y) const {
        const unsigned char* p = &pixels_[(std::size_t(y) * std::size_t(w_) + std::size_t(x)) * 4];
        return Pixel{p[0], p[1], p[2]};
    }
    static int Distance(Pixel p, Color c) {
        return std::abs(p.r - int(c.r * 255)) + std::abs(p.g - int(c.g * 255)) +
               std::abs(p.b - int(c.b * 255));
    }
    // A white text over the whole reference canvas.
    static Text& Label(int fontSize) {
        GameObject& canvasObj = Engine::Get().CreateObject("Canvas");
        canvasObj.AddComponent<Canvas>();
        GameObject& label = Engine::Get().CreateObject("Label", &canvasObj.transform());
        label.AddComponent<RectTransform>().sizeDelta = Vector2(740, 1300);
        auto& text = label.AddComponent<Text>();
        text.fontSize = fontSize;
        text.color = Color{1, 1, 1, 1};
        return text;
    }
    // A letter of the basic plane as UTF-8 (three bytes: the ideographs these tests use).
    static std::string Utf8(char32_t c) {
        std::string s;
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
        return s;
    }
    // How many pixels of two captures differ by more than a little in red.
    static long Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        long n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); i += 4)
            n += std::abs(int(a[i]) - int(b[i])) > 8 ? 1 : 0;
        return n;
    }
    std::vector<unsigned char> pixels_;
    int w_ = 0, h_ = 0;
};

#define OPEN_OR_SKIP(w, h)                                     \
    do {                                                       \
        std::string why;                                       \
        if (!Open(w, h, why)) {                                \
            GTEST_SKIP() << "no GL 3.3 context here: " << why; \
        }                                                      \
    } while (0)

TEST_F(RenderTest, SkyBoxAndBarsInAWideWindow) {
    OPEN_OR_SKIP(600, 400);
    Scene();
    Engine::Get().Frame(1.0 / 60);
    EXPECT_EQ(Window::Get()->framesPresented(), 1);
    Capture();
    ASSERT_EQ(w_, 600);
    ASSERT_EQ(h_, 400);
    Viewport vp = FitReference(600, 400);  // 225 wide, centred

    for (Pixel bar : {At(20, 200), At(vp.x - 3, 10), At(600 - 20, 390), At(vp.x + vp.width + 2, 200)}) {
        EXPECT_EQ(bar.r + bar.g + bar.b, 0) << "bars are black";
    }
    Pixel centre = At(300, 200);
    EXPECT_GT(centre.r, 120) << "the red box in the centre";
    EXPECT_LT(centre.g, 60);
    EXPECT_LT(centre.b, 60);

    SkyLook sky = SkyFor(1);
    Pixel top = At(300, 2), lower = At(300, 120);
    EXPECT_GT(top.b, top.r) << "a day sky is blue at the top";
    EXPECT_LT(Distance(top, sky.zenith), Distance(lower, sky.zenith)) << "the sky darkens towards the zenith";
    EXPECT_GT(Distance(top, sky.horizon), Distance(lower, sky.horizon));
}

TEST_F(RenderTest, TallWindowHasBarsAboveAndBelow) {
    OPEN_OR_SKIP(200, 600);
    Scene();
    Engine::Get().Frame(1.0 / 60);
    Capture();
    Viewport vp = FitReference(200, 600);
    ASSERT_GT(vp.y, 10);
    Pixel above = At(100, 3), below = At(100, 596), inside = At(100, 600 - vp.y - 3);
    EXPECT_EQ(above.r + above.g + above.b, 0);
    EXPECT_EQ(below.r + below.g + below.b, 0);
    EXPECT_GT(inside.r + inside.g + inside.b, 60) << "the sky starts where the bar ends";
}

TEST_F(RenderTest, NightSkyDiffersFromDay) {
    OPEN_OR_SKIP(150, 267);
    Scene();
    Engine::Get().Frame(1.0 / 60);
    Capture();
    Pixel day = At(75, 2);
    RenderSettings::skyId = 2;
    Capture();
    Pixel night = At(75, 2);
    EXPECT_LT(night.r + night.g + night.b + 120, day.r + day.g + day.b);
}

TEST_F(RenderTest, CanvasImagesAndTextDrawOnTop) {
    OPEN_OR_SKIP(375, 667);
    Scene();
    GameObject& canvasObj = Engine::Get().CreateObject("Canvas");
    canvasObj.AddComponent<Canvas>();
    GameObject& imgObj = Engine::Get().CreateObject("Corner", &canvasObj.transform());
    auto& rt = imgObj.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = Vector2(0, 0);
    rt.sizeDelta = Vector2(100, 100);
    imgObj.AddComponent<Image>().color = Color{0, 1, 0, 1};
    GameObject& gauge = Engine::Get().CreateObject("Gauge", &canvasObj.transform());
    auto& grt = gauge.AddComponent<RectTransform>();
    grt.anchorMin = grt.anchorMax = grt.pivot = Vector2(1, 0);
    grt.sizeDelta = Vector2(200, 100);
    auto& fill = gauge.AddComponent<Image>();
    fill.color = Color{0, 0, 1, 1};
    fill.type = Image::Type::Filled;
    fill.fillAmount = 0.5f;  // the left half of the rect only
    GameObject& label = Engine::Get().CreateObject("Label", &canvasObj.transform());
    auto& lrt = label.AddComponent<RectTransform>();
    lrt.sizeDelta = Vector2(600, 120);
    auto& text = label.AddComponent<Text>();
    text.text = "ステージ 1";
    text.fontSize = 64;
    text.alignment = TextAnchor::MiddleCenter;
    text.color = Color{1, 1, 1, 1};

    Engine::Get().Frame(1.0 / 60);
    Capture();
    // 100 reference units are 50 pixels here.
    Pixel corner = At(20, 667 - 20);
    EXPECT_EQ(corner.g, 255);
    EXPECT_EQ(corner.r, 0);
    Pixel filled = At(375 - 80, 667 - 20), empty = At(375 - 20, 667 - 20);
    EXPECT_EQ(filled.b, 255);
    EXPECT_NE(empty.b, 255) << "the unfilled half shows what lies behind";
    if (Font::Get().hasFace()) {
        EXPECT_GT(Renderer::Get().stats().glyphs, 4);
    }
}

// The sky is drawn once per view and kept while the camera only travels: as far down the lane as a
// long battle goes, and back. A turn draws it again.
TEST_F(RenderTest, ATravellingCameraKeepsItsSky) {
    OPEN_OR_SKIP(150, 267);
    GameObject& camObj = Engine::Get().CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    Camera* cam = &camObj.AddComponent<Camera>();
    RenderSettings::skyId = 3;  // cloudy: the dearest sky to draw
    cam->transform().SetEulerAngles(Vector3(12, 0, 0));
    Engine::Get().Frame(1.0 / 60);
    const int withSky = Renderer::Get().stats().drawCalls;
    Engine::Get().Frame(1.0 / 60);
    const int kept = Renderer::Get().stats().drawCalls;
    ASSERT_EQ(kept, withSky - 1) << "the second frame draws the sky no more";
    for (float z : {3.0f, 250.0f, 2000.0f, 7000.0f, -4.0f}) {
        cam->transform().SetLocalPosition(Vector3(1.5f, 6, z));
        Engine::Get().Frame(1.0 / 60);
        EXPECT_EQ(Renderer::Get().stats().drawCalls, kept) << "sky drawn again at z " << z;
    }
    cam->transform().SetEulerAngles(Vector3(13, 0, 0));
    Engine::Get().Frame(1.0 / 60);
    EXPECT_EQ(Renderer::Get().stats().drawCalls, withSky) << "a turned camera sees another sky";
}

// A sky is kept for each view drawn: the title's stand-in view gives its sky back once the scene has
// a camera, and so does a camera that is gone.
TEST_F(RenderTest, SkiesOfViewsGoneAreGivenBack) {
    OPEN_OR_SKIP(150, 267);
    RenderSettings::skyId = 1;
    Engine::Get().Frame(1.0 / 60);  // no camera: the stand-in view
    const std::size_t one = Renderer::Get().textureBytes();
    for (float pitch : {12.0f, 30.0f, -5.0f}) {
        GameObject& camObj = Engine::Get().CreateObject("Main Camera");
        camObj.SetTag("MainCamera");
        camObj.AddComponent<Camera>();
        camObj.transform().SetEulerAngles(Vector3(pitch, 0, 0));
        Engine::Get().Frame(1.0 / 60);
        EXPECT_EQ(Renderer::Get().textureBytes(), one) << "camera at " << pitch;
        Engine::Get().Destroy(camObj);
    }
}

// Faces turned away are left undrawn, so each solid must show its outside from wherever it is seen,
// mirrored or not; the flat quad shows both of its sides.
TEST_F(RenderTest, EveryPrimitiveShowsFromEverySide) {
    OPEN_OR_SKIP(150, 267);
    GameObject& camObj = Engine::Get().CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    camObj.transform().SetLocalPosition(Vector3(0, 0, -4));
    camObj.AddComponent<Camera>();
    RenderSettings::skyId = 1;
    GameObject& part = Engine::Get().CreateObject("Part");
    auto& m = part.AddComponent<MeshRenderer>();
    m.size = Vector3(1.5f, 1.5f, 1.5f);
    const Vector3 turns[] = {{0, 0, 0}, {0, 180, 0}, {0, 90, 0}, {0, -90, 0}, {90, 0, 0}, {-90, 0, 0}};
    for (int p = 0; p < kPrimitiveCount; ++p) {
        m.primitive = Primitive(p);
        for (float mirror : {1.0f, -1.0f})
            for (float alpha : {1.0f, 0.6f})
                for (const Vector3& turn : turns) {
                    // Turned a quarter round, the flat quad is seen edge on.
                    if (m.primitive == Primitive::Quad && (turn.x != 0 || std::fabs(turn.y) == 90)) continue;
                    SCOPED_TRACE(std::string(PrimitiveName(m.primitive)) + (mirror < 0 ? " mirrored" : "") +
                                 (alpha < 1 ? " translucent" : "") + " turned " +
                                 std::to_string(int(turn.x)) + "," + std::to_string(int(turn.y)));
                    m.color = Color{0.95f, 0.05f, 0.05f, alpha};
                    part.transform().SetLocalScale(Vector3(mirror, 1, 1));
                    part.transform().SetEulerAngles(turn);
                    Engine::Get().Frame(1.0 / 60);
                    Capture();
                    // Red over the blue sky; the sky alone, where no face was drawn, is bluer than red.
                    Pixel centre = At(75, 133);
                    EXPECT_GT(centre.r, centre.g + 60);
                    EXPECT_GT(centre.r, centre.b + 40);
                }
    }
}

// A small glowing part (a shot, a weak point) has a soft halo round it; a big glowing panel does not:
// halos the size of the lane's units washed the lane out.
TEST_F(RenderTest, OnlySmallGlowingPartsHaveAHalo) {
    OPEN_OR_SKIP(150, 267);
    GameObject& camObj = Engine::Get().CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    camObj.transform().SetLocalPosition(Vector3(0, 0, -10));
    camObj.AddComponent<Camera>().clearFlags = Camera::ClearFlags::SolidColor;
    camObj.GetComponent<Camera>()->backgroundColor = Color{0.1f, 0.1f, 0.1f, 1};
    GameObject& part = Engine::Get().CreateObject("Glow");
    auto& m = part.AddComponent<MeshRenderer>();
    m.emissive = true;
    m.color = Color{0.2f, 0.9f, 1, 1};
    struct Case {
        const char* what;
        Primitive primitive;
        Vector3 size;
        bool halo;
    };
    const Case cases[] = {
        {"a shot", Primitive::Sphere, Vector3(0.4f), true},
        {"a weak point", Primitive::Sphere, Vector3(1.2f), true},
        {"a unit's glowing edge, seen edge on", Primitive::HexPanel, {3.2f, 0.06f, 3.2f}, false}};
    const float pixelsPerUnit = 133.5f / (10 * std::tan(glm::radians(30.0f)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.primitive = c.primitive;
        m.size = c.size;
        Engine::Get().Frame(1.0 / 60);
        Capture();
        // A few pixels above the part's top edge, in the middle.
        int y = 133 - int(c.size.y * 0.5f * pixelsPerUnit) - 3;
        Pixel above = At(75, y);
        EXPECT_EQ(above.g + above.b > 2 * 26 + 20, c.halo) << "at y " << y;
    }
}

// The glyph atlas starts again when it is full: many screens of new letters later, a text looks as
// it did the first time.
TEST_F(RenderTest, TextLooksTheSameAfterTheGlyphAtlasFilledUp) {
    OPEN_OR_SKIP(375, 667);
    if (!Font::Get().hasFace()) GTEST_SKIP() << "no font here";
    Text& text = Label(60);
    text.text = "春夏秋冬の空";
    Engine::Get().Frame(1.0 / 60);
    Capture();
    const std::vector<unsigned char> first = pixels_;
    // Some 2 400 different ideographs, 60 a frame: the atlas fills and starts again several times.
    for (int f = 0; f < 40; ++f) {
        std::string many;
        for (int i = 0; i < 60; ++i)
            many += Utf8(char32_t(0x4E00 + 60 * f + i));
        text.text = many;
        Engine::Get().Frame(1.0 / 60);
    }
    text.text = "春夏秋冬の空";
    Engine::Get().Frame(1.0 / 60);
    Capture();
    long differ = 0, lit = 0;
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        differ += std::abs(int(pixels_[i]) - int(first[i])) > 8 ? 1 : 0;
        lit += first[i] > 200 && first[i + 1] > 200 && first[i + 2] > 200 ? 1 : 0;
    }
    EXPECT_GT(lit, 500) << "the text was drawn at all";
    EXPECT_LT(differ, 20) << "pixels changed once the atlas had started again";
}

// The glyph atlas starts small and grows as new letters come: the glyphs it held keep their
// looks, and so do the ones drawn in the very frame it grew, before and after they were added.
TEST_F(RenderTest, TextLooksTheSameWhileTheGlyphAtlasGrows) {
    OPEN_OR_SKIP(750, 1334);  // a pixel a unit: 60-pixel glyphs, some 45 of them in its first rows
    if (!Font::Get().hasFace()) GTEST_SKIP() << "no font here";
    Text& text = Label(60);
    const std::string few = "春夏秋冬の空";
    text.text = few;
    Engine::Get().Frame(1.0 / 60);
    Capture();
    const std::vector<unsigned char> fewFirst = pixels_;
    const std::size_t smallAtlas = Renderer::Get().textureBytes();

    // The old letters first, then more new ones than its first rows hold: it grows mid-text.
    struct Case {
        const char* what;
        int newLetters;
    };
    int next = 0;  // each case's letters new to the atlas
    for (const Case& c : {Case{"grown once", 60}, Case{"grown to its full height", 100}}) {
        SCOPED_TRACE(c.what);
        std::string many = few;
        for (int i = 0; i < c.newLetters; ++i)
            many += Utf8(char32_t(0x4E00 + next++));
        const std::size_t before = Renderer::Get().textureBytes();
        text.text = many;
        Engine::Get().Frame(1.0 / 60);
        Capture();
        const std::vector<unsigned char> asItGrew = pixels_;
        EXPECT_GT(Renderer::Get().textureBytes(), before) << "the atlas grew for the new letters";
        Engine::Get().Frame(1.0 / 60);  // every letter from the atlas now
        Capture();
        EXPECT_LT(Differing(asItGrew, pixels_), 20) << "letters drawn as it grew look as they do after";
    }
    EXPECT_GT(Renderer::Get().textureBytes(), smallAtlas);
    text.text = few;
    Engine::Get().Frame(1.0 / 60);
    Capture();
    EXPECT_LT(Differing(fewFirst, pixels_), 20) << "the first letters kept their looks in the grown atlas";
}

// The renderer draws from the font's own face: with the font dropped it draws no letters, with
// another face opened it draws that face's, and with the first one back they look as they did.
TEST_F(RenderTest, TextFollowsTheFontWhenItChanges) {
    OPEN_OR_SKIP(375, 667);
    if (!Font::Get().hasFace()) GTEST_SKIP() << "no font here";
    const std::string path = Font::Get().path();
    Text& text = Label(80);
    auto frame = [&] {
        Engine::Get().Frame(1.0 / 60);
        Capture();
        return pixels_;
    };
    text.text = "";
    const std::vector<unsigned char> bare = frame();
    text.text = "春夏秋冬の空";
    const std::vector<unsigned char> first = frame();
    EXPECT_GT(Differing(bare, first), 500) << "the text was drawn at all";

    Font::Get().UseBuiltInMetrics();
    EXPECT_LT(Differing(bare, frame()), 20) << "no face, no letters: none of the dropped face's";
    ASSERT_TRUE(Font::Get().Open(path));
    EXPECT_LT(Differing(first, frame()), 20) << "the face opened again draws as it did";
}

TEST_F(RenderTest, ScreenshotWritesThePicture) {
    OPEN_OR_SKIP(120, 214);
    Scene();
    Engine::Get().Frame(1.0 / 60);
    std::string path = (std::filesystem::temp_directory_path() / "lanehop_render_test.png").string();
    std::filesystem::remove(path);
    std::string error;
    ASSERT_TRUE(SaveScreenshot(path, error)) << error;
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove(path);
}

TEST_F(RenderTest, LowResolutionSceneScalesUp) {
    OPEN_OR_SKIP(300, 534);
    Scene();
    Renderer::Get().renderScale = 0.5f;
    Engine::Get().Frame(1.0 / 60);
    EXPECT_EQ(Renderer::Get().sceneWidth(), 150);
    EXPECT_EQ(Renderer::Get().sceneHeight(), 267);
    Capture();
    Pixel centre = At(150, 267);
    EXPECT_GT(centre.r, 120) << "the box is still there, in bigger pixels";
    Renderer::Get().renderScale = 1;
}

// The cheaper ways of drawing (the 3D view scaled into the window by a quad, texts, plain images
// and vignettes by programs of their own, the rest with their per-quad values blended) give the very
// pixels of the plain ones: at whole and uneven scales, with bars round the view, and with text, its
// outline and images of every look over it.
TEST_F(RenderTest, ShortcutsDrawThePixelsOfThePlainWay) {
    OPEN_OR_SKIP(300, 534);
    struct Case {
        const char* what;
        int w, h;
        float scale;
        // At an uneven share of pixels a texel's row may end one pixel sooner or later one way than
        // the other: one seam across the view at most. At a whole share the pixels are the very same.
        bool whole;
    };
    const Case cases[] = {{"the view at half size", 300, 534, 0.5f, true},
                          {"the view at full size", 300, 534, 1, true},
                          {"bars beside the view", 500, 534, 0.5f, true},
                          {"the view at an uneven share", 300, 534, 0.37f, false},
                          {"bars above and below, an uneven share", 300, 700, 0.45f, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Window::Get()->Resize(k.w, k.h);
        Engine::Reset();
        Window::Get()->Install();
        Scene();
        Text& text = Label(60);
        text.text = "Wave 12 " + Utf8(0x6226) + Utf8(0x95D8);
        GameObject& panel =
            Engine::Get().CreateObject("Panel", &text.transform().parent()->gameObject().transform());
        auto& rt = panel.AddComponent<RectTransform>();
        rt.anchoredPosition = Vector2(-150, -400);
        rt.sizeDelta = Vector2(300, 200);
        panel.AddComponent<Image>().color = Color{0.2f, 0.4f, 0.9f, 0.6f};
        GameObject& edge =
            Engine::Get().CreateObject("Edge", &text.transform().parent()->gameObject().transform());
        auto& edgeRect = edge.AddComponent<RectTransform>();
        edgeRect.anchoredPosition = Vector2(0, 300);
        edgeRect.sizeDelta = Vector2(700, 500);
        Image& vignette = edge.AddComponent<Image>();
        vignette.sprite = "EdgeVignette";
        vignette.color = Color{0.9f, 0.1f, 0.1f, 0.8f};
        // Looks only the full program draws: a radial timer, a disc and an item icon.
        struct Look {
            const char* sprite;
            float x, fill;
        };
        for (const Look& look : {Look{"", -250, 0.62f}, Look{"Circle", -50, 1}, Look{"ItemIcon7", 150, 1}}) {
            GameObject& o =
                Engine::Get().CreateObject(look.sprite, &text.transform().parent()->gameObject().transform());
            auto& r = o.AddComponent<RectTransform>();
            r.anchoredPosition = Vector2(look.x, 450);
            r.sizeDelta = Vector2(130, 130);
            Image& image = o.AddComponent<Image>();
            image.sprite = look.sprite;
            image.color = Color{0.95f, 0.8f, 0.2f, 0.9f};
            if (look.fill < 1) {
                image.type = Image::Type::Filled;
                image.fillMethod = Image::FillMethod::Radial360;
                image.fillAmount = look.fill;
                image.fillOrigin = 2;
            }
        }
        Renderer::Get().renderScale = k.scale;
        Engine::Get().Frame(1.0 / 60);
        Renderer::Get().shortcuts = true;
        Capture();
        const std::vector<unsigned char> quick = pixels_;
        Renderer::Get().shortcuts = false;
        Capture();
        Renderer::Get().shortcuts = true;
        ASSERT_EQ(quick.size(), pixels_.size());
        long differing = 0;
        for (std::size_t i = 0; i < quick.size(); i += 4)
            differing += std::equal(&quick[i], &quick[i] + 4, &pixels_[i]) ? 0 : 1;
        const long seam = k.whole ? 0 : long(std::max(w_, h_));
        EXPECT_LE(differing, seam) << "pixels that differ of " << w_ * h_;
        const Pixel box = At(w_ / 2, h_ / 2);
        EXPECT_GT(box.r, 120) << "the red box is drawn";
    }
    Renderer::Get().renderScale = 1;
}

// A part only a few pixels across is drawn with the coarse mesh, whether it is see-through or not; a
// near one keeps the fine mesh. Either way it is drawn.
TEST_F(RenderTest, SmallPartsTakeTheCoarseMeshSeeThroughOrNot) {
    OPEN_OR_SKIP(300, 534);
    struct Case {
        const char* what;
        float alpha, z, scale;
    };
    const Case cases[] = {{"opaque near", 1, 0, 1},
                          {"see-through near", 0.5f, 0, 1},
                          {"opaque far", 1, 60, 0.3f},
                          {"see-through far", 0.5f, 60, 0.3f}};
    int triangles[4] = {};
    for (int i = 0; i < 4; ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.what);
        Engine::Reset();
        Window::Get()->Install();
        GameObject& cam = Engine::Get().CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.transform().SetLocalPosition(Vector3(0, 0, -4));
        cam.AddComponent<Camera>();
        GameObject& ball = Engine::Get().CreateObject("Ball");
        ball.transform().SetLocalPosition(Vector3(0, 0, k.z));
        ball.transform().SetLocalScale(Vector3(k.scale, k.scale, k.scale));
        auto& m = ball.AddComponent<MeshRenderer>();
        m.primitive = Primitive::Sphere;
        m.color = Color{0.9f, 0.05f, 0.05f, k.alpha};
        Engine::Get().Frame(1.0 / 60);
        EXPECT_EQ(Renderer::Get().stats().meshParts, 1) << "drawn";
        triangles[i] = Renderer::Get().stats().triangles;
    }
    EXPECT_EQ(triangles[1], triangles[0]) << "near: the fine mesh for both";
    EXPECT_EQ(triangles[3], triangles[2]) << "far: the coarse mesh for both";
    EXPECT_LT(triangles[2], triangles[0]);
}

// What a camera draws into a named render texture comes back in its own colours wherever it is shown:
// scaled up into the window, or laid on the canvas by an image of "rt:NAME".
TEST_F(RenderTest, RenderTargetsKeepTheirColours) {
    OPEN_OR_SKIP(300, 534);
    struct Case {
        const char* what;
        float scale;
        bool throughImage;
    };
    for (const Case& k : {Case{"the view at full size", 1, false}, Case{"the view at half size", 0.5f, false},
                          Case{"a render texture on the canvas", 1, true}}) {
        SCOPED_TRACE(k.what);
        Engine::Reset();
        Window::Get()->Install();
        Scene();
        Renderer::Get().renderScale = k.scale;
        if (k.throughImage) {
            Renderer::Get().CreateRenderTexture("view", 150, 267);
            Camera::main()->targetTexture = "view";
            // The window's own view shows nothing but green: what is red and blue came through the image.
            GameObject& plain = Engine::Get().CreateObject("Window Camera");
            auto& cam = plain.AddComponent<Camera>();
            cam.clearFlags = Camera::ClearFlags::SolidColor;
            cam.backgroundColor = Color{0, 1, 0, 1};
            cam.cullingMask = 0;
            GameObject& canvasObj = Engine::Get().CreateObject("Canvas");
            canvasObj.AddComponent<Canvas>();
            GameObject& shown = Engine::Get().CreateObject("Shown", &canvasObj.transform());
            shown.AddComponent<RectTransform>().Stretch();
            shown.AddComponent<Image>().sprite = "rt:view";
        }
        Engine::Get().Frame(1.0 / 60);
        Capture();
        const Pixel box = At(150, 267), sky = At(150, 3);
        EXPECT_GT(box.r, 120) << "the red box stays red";
        EXPECT_LT(box.g, 60);
        EXPECT_LT(box.b, 60);
        EXPECT_GT(sky.b, sky.r) << "the day sky stays blue";
    }
    Renderer::Get().renderScale = 1;
}

// A translucent tint over the whole screen (the danger flash) colours the 3D view under the canvas,
// whether or not something was drawn before it, and what is drawn after it stays on top; a vignette
// keeps its middle clear.
TEST_F(RenderTest, AFullScreenTintColoursWhatIsUnderItOnly) {
    OPEN_OR_SKIP(300, 534);
    struct Case {
        const char* what;
        bool somethingUnder;
        const char* sprite;
    };
    for (const Case& k : {Case{"a tint first", false, ""}, Case{"a tint over an image", true, ""},
                          Case{"a vignette first", false, "DangerVignette"}}) {
        SCOPED_TRACE(k.what);
        Engine::Reset();
        Window::Get()->Install();
        Scene();
        Renderer::Get().renderScale = 0.5f;
        GameObject& canvasObj = Engine::Get().CreateObject("Canvas");
        canvasObj.AddComponent<Canvas>();
        auto corner = [&](const char* name, float x, Color c) -> GameObject& {
            GameObject& go = Engine::Get().CreateObject(name, &canvasObj.transform());
            auto& rt = go.AddComponent<RectTransform>();
            rt.anchorMin = rt.anchorMax = rt.pivot = Vector2(x, 0);
            rt.sizeDelta = Vector2(100, 100);
            go.AddComponent<Image>().color = c;
            return go;
        };
        if (k.somethingUnder) corner("Under", 0, Color{0, 1, 0, 1});
        GameObject& tint = Engine::Get().CreateObject("Tint", &canvasObj.transform());
        tint.AddComponent<RectTransform>().Stretch();
        auto& img = tint.AddComponent<Image>();
        img.color = Color{1, 0, 0, 0.5f};
        img.sprite = k.sprite;
        corner("Over", 1, Color{0, 0, 1, 1});

        tint.SetActive(false);
        Engine::Get().Frame(1.0 / 60);
        Capture();
        const Pixel skyBare = At(150, 4), middleBare = At(150, 267), under = At(20, 534 - 20);
        tint.SetActive(true);
        Engine::Get().Frame(1.0 / 60);
        Capture();
        const Pixel sky = At(150, 4), middle = At(150, 267), underTinted = At(20, 534 - 20);
        auto half = [](Pixel p) {
            return Color{(255 + float(p.r)) / 510, float(p.g) / 510, float(p.b) / 510, 1};
        };
        const bool vignette = *k.sprite != 0;
        // A vignette's corners are not at full strength: redder than bare is all it promises there.
        if (vignette) {
            EXPECT_GT(sky.r - sky.g, skyBare.r - skyBare.g + 20) << "the edge is tinted";
            EXPECT_LE(Distance(middle,
                               Color{middleBare.r / 255.0f, middleBare.g / 255.0f, middleBare.b / 255.0f, 1}),
                      3)
                << "the middle stays clear";
        } else {
            EXPECT_LE(Distance(sky, half(skyBare)), 6) << "the view is tinted";
            EXPECT_LE(Distance(middle, half(middleBare)), 6);
        }
        if (k.somethingUnder) {
            EXPECT_LE(Distance(underTinted, half(under)), 6) << "an image drawn before the tint is under it";
        }
        Pixel over = At(300 - 20, 534 - 20);
        EXPECT_EQ(over.b, 255) << "an image drawn after the tint is over it";
        EXPECT_EQ(over.r, 0);
    }
    Renderer::Get().renderScale = 1;
}

TEST_F(RenderTest, DeviceEventsReachInput) {
    OPEN_OR_SKIP(600, 400);
    Engine::Get().Frame(1.0 / 60);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_LEFT;
    SDL_PushEvent(&key);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 300;  // the centre of the picture, between the bars
    down.button.y = 200;
    SDL_PushEvent(&down);
    Window::Get()->PumpEvents();
    Engine::Get().Frame(1.0 / 60);
    EXPECT_TRUE(Input::GetKey("left"));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Vector2 p = Input::mousePosition();
    EXPECT_NEAR(p.x, 375, 4);
    EXPECT_NEAR(p.y, 667, 4);
}

TEST_F(RenderTest, LosingFocusPausesAndReturningResumes) {
    OPEN_OR_SKIP(100, 178);
    Time::timeScale = 0.5f;
    Window::Get()->FocusChanged(false);
    EXPECT_TRUE(Window::Get()->paused());
    EXPECT_EQ(Time::timeScale, 0);
    Window::Get()->FocusChanged(true);
    EXPECT_FALSE(Window::Get()->paused());
    EXPECT_EQ(Time::timeScale, 0.5f);
}

TEST_F(RenderTest, ResizeKeepsTheReferenceFitted) {
    // Opened at the largest size: an offscreen surface keeps the size it was made with.
    OPEN_OR_SKIP(2400, 1400);
    Scene();
    struct Case {
        const char* what;
        int w, h;
    };
    const Case cases[] = {{"wide", 800, 300},  {"tall", 200, 1400},      {"tiny", 3, 2},
                          {"one pixel", 1, 1}, {"very wide", 2400, 120}, {"back to portrait", 375, 667}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window::Get()->Resize(c.w, c.h);
        EXPECT_EQ(Window::Get()->drawableWidth(), c.w);
        EXPECT_EQ(Window::Get()->drawableHeight(), c.h);
        Viewport vp = Window::Get()->viewport();
        EXPECT_EQ(vp, FitReference(c.w, c.h));
        EXPECT_EQ(Screen::width, vp.width) << "the game's screen is the picture, not the bars";
        EXPECT_EQ(Screen::height, vp.height);
        Engine::Get().Frame(1.0 / 60);
        Capture();
        EXPECT_EQ(w_, c.w);
        EXPECT_EQ(h_, c.h);
        // A press in the middle of the picture is the middle of the reference, bars or not.
        Vector2 mid = WindowPixelToReference(
            Vector2(float(vp.x) + float(vp.width) / 2, float(c.h - vp.y) - float(vp.height) / 2), c.w, c.h);
        EXPECT_NEAR(mid.x, 375, 375.0f / float(vp.width) + 1);
        EXPECT_NEAR(mid.y, 667, 667.0f / float(vp.height) + 1);
        if (vp.width >= 100) {
            Pixel centre = At(vp.x + vp.width / 2, c.h - vp.y - vp.height / 2);
            EXPECT_GT(centre.r, 120) << "the box is in the middle of the picture";
        }
    }
}

}  // namespace
}  // namespace lanehop
