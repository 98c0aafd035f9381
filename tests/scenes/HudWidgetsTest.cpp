// tests/hud/HudWidgetsTest.cpp — the letter-by-letter reveal, world-space numbers and HP-bar icons.
#include <gtest/gtest.h>

#include "hud/DamageTextScaler.h"
#include "hud/HPBarObj.h"
#include "hud/TextFader.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/RectTransform.h"
#include "platform/SceneRendering.h"
#include "platform/Text.h"

namespace lanehop {
namespace {

// Builds single widgets by hand on a bare engine, without a scene or the battle HUD. The 750 wide
// screen matters to the distance test, which expects the middle at 375.
class HudWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Screen::SetSize(750, 1334);
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(1.0 / 60.0);
    }
    // Puts a line of text under a canvas and returns its fader. The string is set before the
    // TextFader is added, so the fader finds its text already in place.
    TextFader& Fader(const std::string& text) {
        GameObject& canvas = Engine::Get().CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        GameObject& go = Engine::Get().CreateObject("Line", &canvas.transform());
        go.AddComponent<RectTransform>().sizeDelta = Vector2(600, 100);
        go.AddComponent<Text>().text = text;
        return go.AddComponent<TextFader>();
    }
};

// Samples the reveal after 1, 31 and 67 frames, about 0.02, 0.52 and 1.12 seconds. The middle
// check allows 4 to 6 letters so that it does not depend on exact frame rounding.
TEST_F(HudWidgetsTest, TenLettersRevealInAboutOneSecond) {
    TextFader& f = Fader("ABCDEFGHIJ");
    Frame();
    EXPECT_EQ(f.VisibleText(), "A");
    Frame(int(0.5 * 60));
    // The fader disables itself once the last letter is out, so enabled() tells whether the reveal
    // is still running.
    EXPECT_TRUE(f.enabled());
    std::string half = f.VisibleText();
    EXPECT_GE(half.size(), 4u);
    EXPECT_LE(half.size(), 6u);
    Frame(int(0.6 * 60));
    EXPECT_FALSE(f.enabled()) << "the reveal is complete";
    EXPECT_EQ(f.VisibleText(), "ABCDEFGHIJ");
}

// Seven frames are about 0.12 seconds, enough for a second letter at ten a second. Each of these
// characters takes three bytes in UTF-8, so counting bytes would cut one apart.
TEST_F(HudWidgetsTest, JapaneseLettersCountOneEach) {
    TextFader& f = Fader("全ての使徒");
    Frame(7);
    EXPECT_EQ(f.VisibleText(), "全て");
}

// Five spaces would take about half a second if they were timed like letters; the fader has to
// finish within the first frame.
TEST_F(HudWidgetsTest, OnlySpacesEndsAtOnce) {
    TextFader& f = Fader("     ");
    Frame();
    EXPECT_FALSE(f.enabled());
}

TEST_F(HudWidgetsTest, LimiterAndFaderShapeTheGlyphs) {
    CharLimiter limiter;
    CharFader fader;
    std::vector<LaidGlyph> glyphs(5);
    for (int i = 0; i < 5; ++i)
        glyphs[std::size_t(i)].index = i;
    // A limit of 3 keeps indices 0 to 2 and removes the other glyphs from the vector, so index 2
    // below is the last one left.
    limiter.SetLimit(3);
    limiter.ModifyGlyphs(glyphs);
    ASSERT_EQ(glyphs.size(), 3u);
    // Alpha is given on a 0 to 255 scale: 51 / 255 = 0.2. Glyph 1 was given no alpha and stays
    // opaque.
    fader.SetCharAlpha(2, 51);
    fader.ModifyGlyphs(glyphs);
    EXPECT_FLOAT_EQ(glyphs[2].color.a, 0.2f);
    EXPECT_FLOAT_EQ(glyphs[1].color.a, 1.0f);
}

TEST_F(HudWidgetsTest, NumberKeepsItsSizeOnScreenAtAnyDistance) {
    GameObject& camObj = Engine::Get().CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    camObj.AddComponent<Camera>();
    GameObject& canvas = Engine::Get().CreateObject("GameUICanvas");
    canvas.AddComponent<Canvas>();
    GameObject& num = Engine::Get().CreateObject("DamageText0", &canvas.transform());
    num.AddComponent<RectTransform>().sizeDelta = Vector2(200, 80);
    auto& scaler = num.AddComponent<DamageTextScaler>();
    num.transform().SetPosition(Vector3(0, 0, 10));
    Frame();
    // The near values are copied before the move, because the next frame works them out again for
    // the new position.
    Rect near = RectOf(num);
    float dNear = scaler.GetDistance();
    Vector3 worldNear = scaler.WorldScale();
    num.transform().SetPosition(Vector3(0, 0, 20));
    Frame();
    Rect far = RectOf(num);
    EXPECT_NEAR(scaler.GetDistance(), 2 * dNear, 1e-3f);
    // Perspective halves the apparent size when the distance doubles, so a doubled world scale
    // cancels it out.
    EXPECT_NEAR(scaler.WorldScale().x, 2 * worldNear.x, 1e-4f) << "twice as far, twice as large in the world";
    EXPECT_EQ(far.width, near.width) << "and the same size on screen";
    EXPECT_NEAR(far.center().x, 375, 1) << "over its point, straight ahead";
}

TEST_F(HudWidgetsTest, HPBarIcons) {
    GameObject& bar = Engine::Get().CreateObject("HPBar1");
    auto& hp = bar.AddComponent<HPBarObj>();
    GameObject& icon = Engine::Get().CreateObject("StateIcon0", &bar.transform());
    hp.stateIcon = {Ref<GameObject>(icon)};
    std::string error;
    // The icon methods are called by name with JSON arguments, so this also covers their
    // registration as operations; the icon's active state is the result checked.
    bar.SendMessage("ShowIcon", Json::array({0}), error);
    EXPECT_TRUE(icon.activeSelf());
    bar.SendMessage("ResetIcon", Json::array(), error);
    EXPECT_FALSE(icon.activeSelf());
    hp.ShowIcon(5);  // no such icon: logged, nothing else
    EXPECT_FALSE(icon.activeSelf());
}

}  // namespace
}  // namespace lanehop
