// Text: rich-text colours, Japanese line breaking, best fit, the font and its built-in metrics.
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Font.h"

namespace lanehop {
namespace {

// The three literals join into one string with no newline and no tags, so each line break in a
// layout of it comes from wrapping, and its RichTextLength is simply its number of characters.
const char* kParagraph =
    "ミッションをクリアすると、経験値とエネタイトがもらえるわ。装備品は強化するほど強くなるけど、"
    "失敗することもあるから気をつけてね。ボスバトルは、ミッション１５までクリアすると解放されるの。"
    "ちょっとしたコツ：ジャンプのタイミングは音楽のビートに合わせること！";

// Characters no line may start with.
bool ForbiddenAtLineStart(char32_t c) {
    // Closing punctuation, the long-vowel mark and small kana. The set is a local static, so it is
    // built on the first call and then reused.
    static const std::u32string kSet = U"。、ー）」！？：ぁぃぅぇぉっゃゅょァィゥェォッャュョ";
    return kSet.find(c) != std::u32string::npos;
}

// Runs each test with the installed font and again with built-in metrics.
class TextTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        Engine::Reset();
        Font::Install();
        // Kept before the switch to built-in metrics, so that TearDown has a path to reopen. If it
        // is empty there is nothing to reopen.
        savedPath_ = Font::Get().path();
        if (!GetParam()) Font::Get().UseBuiltInMetrics();
    }
    void TearDown() override {
        // The font is shared by the tests in this process, so a case that switched to built-in
        // metrics must hand the file back, or later tests would measure without it.
        if (!savedPath_.empty() && Font::Get().path() != savedPath_) Font::Get().Open(savedPath_);
    }
    // Leaves alignment and best fit at their defaults; tests that need them set them on the
    // result.
    static TextSettings Box(float w, float h, int size) {
        TextSettings s;
        s.width = w;
        s.height = h;
        s.fontSize = size;
        return s;
    }
    std::string savedPath_;
};

INSTANTIATE_TEST_SUITE_P(Fonts, TextTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "InstalledFont" : "BuiltInMetrics"; });

TEST_P(TextTest, JapaneseParagraphWrapsWithoutForbiddenLineStarts) {
    TextLayouter layouter;
    TextLayoutResult out;
    // The height of 5000 leaves width as the limit that matters. With built-in metrics a kana is
    // one em, so at size 28 the narrowest box has room for five (5 x 28 = 140), and the different
    // widths try the breaks at different characters.
    for (float width : {150.0f, 203.0f, 260.0f, 333.0f, 410.0f, 520.0f, 640.0f}) {
        TextSettings s = Box(width, 5000, 28);
        layouter.Layout(kParagraph, s, out);
        ASSERT_GT(out.lines.size(), 2u) << "width " << width;
        size_t glyphs = 0;
        for (const LaidLine& line : out.lines) {
            // Stops on an empty line, since its firstGlyph need not name a glyph of its own and is
            // used as an index next.
            ASSERT_GT(line.glyphCount, 0) << "width " << width;
            char32_t first = out.glyphs[line.firstGlyph].cp;
            EXPECT_FALSE(ForbiddenAtLineStart(first))
                << "width " << width << ": a line starts with U+" << std::hex << unsigned(first);
            EXPECT_LE(line.width, width + 0.01f) << "width " << width;
            glyphs += size_t(line.glyphCount);
        }
        // The line counts must add up to the visible characters, so wrapping may neither drop nor
        // double one at a break; the check below then ties the last glyph to the last character.
        EXPECT_EQ(int(glyphs), RichTextLength(kParagraph)) << "width " << width << ": characters lost";
        EXPECT_EQ(out.glyphs.back().index, RichTextLength(kParagraph) - 1) << "width " << width;
    }
}

TEST_P(TextTest, LineBreaksAndAlignment) {
    TextLayouter layouter;
    TextLayoutResult out;
    layouter.Layout("ab\ncd", Box(500, 500, 20), out);
    ASSERT_EQ(out.lines.size(), 2u);
    // The newline ends the line without counting as one of its glyphs.
    EXPECT_EQ(out.lines[0].glyphCount, 2);
    // y grows upwards, so the first line has the larger baseline.
    EXPECT_GT(out.lines[0].baseline, out.lines[1].baseline);

    struct Case {
        TextAnchor anchor;
        float left;  // where a line of width w starts in a 500-wide box
        float factor;
    };
    for (auto [anchor, left, factor] : {Case{TextAnchor::UpperLeft, 0, 0},
                                        {TextAnchor::MiddleCenter, 250, -0.5f},
                                        {TextAnchor::LowerRight, 500, -1}}) {
        TextSettings s = Box(500, 500, 20);
        s.alignment = anchor;
        layouter.Layout("abc", s, out);
        ASSERT_EQ(out.lines.size(), 1u);
        EXPECT_NEAR(out.glyphs[0].x, left + factor * out.lines[0].width, 0.01f) << "anchor " << int(anchor);
    }
}

TEST_P(TextTest, BestFitPicksTheLargestSizeThatFits) {
    TextLayouter layouter;
    TextLayoutResult out, check;
    struct Case {
        float w, h;
        const char* text;
    };
    for (auto [w, h, text] : {Case{400, 60, "ステータス"},
                              {300, 200, kParagraph},
                              {600, 900, kParagraph},
                              {120, 40, "MISSION 15\nREADY"}}) {
        TextSettings s = Box(w, h, 14);
        s.bestFit = true;
        s.minSize = 8;
        s.maxSize = 80;
        layouter.Layout(text, s, out);
        ASSERT_GE(out.fontSize, 8);
        ASSERT_LE(out.fontSize, 80);
        EXPECT_TRUE(out.fits) << w << "x" << h << " at " << out.fontSize;
        // At 80 the cap decided, not the box, so there is no larger size to disprove. Otherwise a
        // plain layout one size up must overflow: if 31 was picked, 32 must not fit.
        if (out.fontSize < 80) {
            layouter.Layout(text, Box(w, h, out.fontSize + 1), check);
            EXPECT_FALSE(check.fits) << w << "x" << h << ": size " << out.fontSize + 1 << " fits too";
        }
    }
    // Nothing fits: the minimum.
    TextSettings tiny = Box(10, 5, 14);
    // The box is 5 high, lower than a line at the minimum of 12, so the search has to end at
    // minSize and say that the text does not fit.
    tiny.bestFit = true;
    tiny.minSize = 12;
    tiny.maxSize = 30;
    layouter.Layout(kParagraph, tiny, out);
    EXPECT_EQ(out.fontSize, 12);
    EXPECT_FALSE(out.fits);
}

TEST(RichTextTest, NestedColourTagsGiveColourRuns) {
    // The expected colours are the hex pairs over 255: 0xcc is 204, and 204/255 is 0.8; 0xbe is
    // 190.
    const Color base{1, 1, 1, 1}, red{1, 0, 0, 1}, gold{1, 0.8f, 0, 1}, blue{0, 190 / 255.0f, 1, 1};
    // A half-open range of characters in the plain text, not of bytes in the tagged one: 危険 is
    // characters 0 and 1, so its run goes from 0 to 2.
    struct Run {
        int start, end;
        Color color;
    };
    struct Case {
        const char* text;
        std::u32string plain;
        std::vector<Run> runs;
    };
    // Runs cover the plain text without gaps, and a tag at the very start leaves no empty base run
    // before it. Closing an inner tag goes back to the outer colour, so "e" is gold again before
    // "f" returns to base. Eight digits carry alpha: 0x80 gives 128/255.
    const std::vector<Case> cases = {
        {"abc", U"abc", {{0, 3, base}}},
        {"<color=#ff0000>危険</color>よ", U"危険よ", {{0, 2, red}, {2, 3, base}}},
        {"a<color=#ffcc00>b<color=#00beff>cd</color>e</color>f",
         U"abcdef",
         {{0, 1, base}, {1, 2, gold}, {2, 4, blue}, {4, 5, gold}, {5, 6, base}}},
        {"<color=#FFCC00>Lv.3</color>", U"Lv.3", {{0, 4, gold}}},
        {"<color=#ff000080>x</color>", U"x", {{0, 1, Color{1, 0, 0, 128 / 255.0f}}}},
    };
    for (const Case& c : cases) {
        RichText rich;
        ParseRichText(c.text, base, rich);
        EXPECT_EQ(rich.plain, c.plain) << c.text;
        // A differing count ends the test here, as the loop indexes both lists by the same i.
        ASSERT_EQ(rich.runs.size(), c.runs.size()) << c.text;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(rich.runs[i].start, c.runs[i].start) << c.text << " run " << i;
            EXPECT_EQ(rich.runs[i].end, c.runs[i].end) << c.text << " run " << i;
            EXPECT_EQ(rich.runs[i].color, c.runs[i].color) << c.text << " run " << i;
        }
    }
}

TEST(RichTextTest, MalformedTagsShowAsPlainText) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // Tags vanish only as a valid pair. A closing tag belongs to the nearest open one, so in the
    // last case the inner pair goes and the outer opening tag, never closed, is shown.
    for (auto [text, shown] : {
             Case{"<color=#ff00>x</color>", "<color=#ff00>x</color>"},  // bad colour: both stay
             Case{"<color=#gg0000>x</color>", "<color=#gg0000>x</color>"},
             Case{"<color=#ff0000>never closed", "<color=#ff0000>never closed"},
             Case{"stray</color> close", "stray</color> close"}, Case{"<color=#ff0000 x", "<color=#ff0000 x"},
             Case{"<b>x</b>", "<b>x</b>"},
             Case{"<color=#ff0000>a</color></color>", "a</color>"},                // one pair, one stray
             Case{"<color=#ff0000><color=#00ff00>a</color>", "<color=#ff0000>a"},  // inner pair only
         }) {
        EXPECT_EQ(StripRichTextTags(text), shown) << text;
    }
}

TEST(RichTextTest, PrefixKeepsTagsClosed) {
    struct Case {
        int n;
        const char* prefix;
    };
    const char* text = "あ<color=#ffcc00>いう</color>え";
    EXPECT_EQ(RichTextLength(text), 4);
    // n counts visible characters, so tags cost nothing. At 1 the cut falls before the opening tag
    // and no empty pair is added; at 2 it falls inside, so the closing tag is supplied; 9 is past
    // the end and gives the whole text.
    for (auto [n, prefix] : {Case{0, ""},
                             {1, "あ"},
                             {2, "あ<color=#ffcc00>い</color>"},
                             {3, "あ<color=#ffcc00>いう</color>"},
                             {4, "あ<color=#ffcc00>いう</color>え"},
                             {9, "あ<color=#ffcc00>いう</color>え"}}) {
        std::string out;
        RichTextPrefix(text, n, out);
        EXPECT_EQ(out, prefix) << "n " << n;
    }
}

TEST(FontTest, BuiltInMetricsGiveHalfAndFullEm) {
    struct Case {
        char32_t cp;
        float em;
    };
    for (auto [cp, em] : {Case{U'A', 0.5f},
                          {U' ', 0.5f},
                          {U'あ', 1},
                          {U'漢', 1},
                          {U'。', 1},
                          {U'Ａ', 1},
                          {U'ｱ', 0.5f},
                          {U'\n', 0},
                          {0x301, 0}}) {
        EXPECT_FLOAT_EQ(FallbackAdvanceEm(cp), em) << "U+" << std::hex << unsigned(cp);
    }
}

TEST(FontTest, InstalledFontIsJapaneseAndAdvancesAreCached) {
    Font::Install();
    Font& f = Font::Get();
    if (!f.hasFace()) GTEST_SKIP() << "no font on this machine";
    EXPECT_GT(f.AdvanceEm(U'あ'), 0.8f);  // a Japanese face: full-width kana
    // The kana read above may already be cached. Emptying the cache makes the first layout look
    // its characters up, and the difference from the earlier count is that layout's share.
    f.ClearCache();
    long before = f.glyphLookups();
    TextLayouter layouter;
    TextLayoutResult out;
    TextSettings s;
    s.width = 300;
    s.height = 2000;
    s.fontSize = 30;
    layouter.Layout(kParagraph, s, out);
    long cold = f.glyphLookups() - before;
    EXPECT_GT(cold, 10);
    s.fontSize = 24;  // another size: still no FreeType look-ups
    layouter.Layout(kParagraph, s, out);
    EXPECT_EQ(f.glyphLookups() - before, cold);
}

// Whatever is wrong with the file, the font in use stays, and still answers from its file.
TEST(FontTest, AnUnreadableFontKeepsTheCurrentOne) {
    Font::Install();
    Font& f = Font::Get();
    const std::string path = f.path();
    const float kana = f.AdvanceEm(U'あ');
    const auto dir = std::filesystem::temp_directory_path() / "lanehop_font_test";
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the path is handed to Open.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    std::string head;  // the start of a real font: its table directory, pointing past the end
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        head.resize(4096);
        in.read(head.data(), std::streamsize(head.size()));
        // Trimmed to what was read, for a file under 4096 bytes. With an empty path head stays
        // empty, and the last case is then a second empty file.
        head.resize(std::size_t(in.gcount()));
    }
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"missing", "/nonexistent/font.ttf"},
        {"not a font", LANEHOP_SOURCE_DIR "/CMakeLists.txt"},
        {"a folder", dir.string()},
        {"empty", write("empty.ttf", "")},
        {"cut short", write("short.ttf", head)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(f.Open(c.file));
        EXPECT_EQ(f.path(), path);
        // Without this the advance could come from the cache, and the check would pass even if the
        // failed Open had closed the current face.
        f.ClearCache();
        EXPECT_FLOAT_EQ(f.AdvanceEm(U'あ'), kana) << "the face in use still reads its file";
    }
    std::filesystem::remove_all(dir);
}

TEST(TextWidgetTest, LaysOutAgainOnlyWhenSomethingChanges) {
    Engine::Reset();
    Font::Install();
    GameObject& root = Engine::Get().CreateObject("Canvas");
    root.AddComponent<Canvas>();
    GameObject& label = Engine::Get().CreateObject("Label", &root.transform());
    auto& rt = label.AddComponent<RectTransform>();
    rt.sizeDelta = Vector2(300, 100);
    auto& text = label.AddComponent<Text>();
    text.text = "<color=#ff0000>HP</color> 100";
    text.fontSize = 30;

    EXPECT_EQ(text.layout().glyphs.size(), 6u);
    for (int i = 0; i < 5; ++i)
        text.layout();
    EXPECT_EQ(text.layoutCount(), 1);
    // A plain field is assigned, with no setter to raise a flag, so layout() itself has to notice
    // the new value on the next read. The same goes for sizeDelta below.
    text.text = "<color=#ff0000>HP</color> 99";
    EXPECT_EQ(text.layout().glyphs.size(), 5u);
    rt.sizeDelta = Vector2(200, 100);
    text.layout();
    // One layout each for the first text, the second text and the new width.
    EXPECT_EQ(text.layoutCount(), 3);
    EXPECT_EQ(text.layout().glyphs[0].color, (Color{1, 0, 0, 1}));

    Json d;
    text.Describe(d);
    EXPECT_EQ(d["text"], "HP 99");
    EXPECT_EQ(d["rect"]["w"], 200);
    EXPECT_EQ(d["fontSize"], 30);
}

}  // namespace
}  // namespace lanehop
