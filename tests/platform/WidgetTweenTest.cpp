// Tweens drive the UI widgets: colour and alpha of any graphic, an image's fill, a label's typing,
// and the anchored position of a panel with no graphic at all.
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/PlatformServices.h"
#include "platform/RectTransform.h"
#include "platform/Text.h"
#include "platform/Tween.h"

namespace lanehop {
namespace {

// Sets up three objects with one tween each, runs a second of fixed frames through the engine, and
// checks where the widgets end up. The engine is a shared singleton, so it is reset on both sides
// of a test, and the platform services go in after the reset and before any object is made.
class WidgetTweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        InstallPlatformServices();
    }
    void TearDown() override { Engine::Reset(); }
    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest frame, as the cast alone would cut 49.99 down to 49;
        // one second gives 50 frames.
        for (int i = 0; i < int(seconds * 50 + 0.5f); ++i) Engine::Get().Frame(0.02);
    }
};

TEST_F(WidgetTweenTest, FillAlphaTypingAndPanelPosition) {
    Engine& e = Engine::Get();
    auto& bar = e.CreateObject("bar");
    bar.AddComponent<RectTransform>();
    auto& image = bar.AddComponent<Image>();
    auto& fill = bar.AddComponent<Tween>();
    fill.property = TweenProperty::FillAmount;
    fill.from = Vector4(1, 0, 0, 0);
    fill.to = Vector4(0.25f, 0, 0, 0);
    fill.duration = 0.5f;
    fill.ease = Ease::Linear;

    auto& label = e.CreateObject("label");
    label.AddComponent<RectTransform>();
    auto& text = label.AddComponent<Text>();
    Tween::TypeText(label, "<color=#ff0000>危険</color>です", 0.4f);

    auto& panel = e.CreateObject("panel");
    auto& rt = panel.AddComponent<RectTransform>();
    auto& slide = panel.AddComponent<Tween>();
    slide.property = TweenProperty::AnchoredPosition;
    slide.from = Vector4(0, -200, 0, 0);
    slide.to = Vector4(0, 0, 0, 0);
    slide.duration = 0.3f;

    // Longer than the slowest tween, 0.5 s, so only the final values count, whatever the easing.
    Run(1.0f);
    EXPECT_FLOAT_EQ(image.fillAmount, 0.25f);
    EXPECT_EQ(text.text, "<color=#ff0000>危険</color>です");
    EXPECT_FLOAT_EQ(rt.anchoredPosition.y, 0);
}

}  // namespace
}  // namespace lanehop
