// tests/hud/HudLayoutTest.cpp — the HUD's widgets keep clear of each other and of the screen's
// edges on tall phones, at the reference shape and on tablets.
#include <utility>

#include "tests/scenes/HudFixture.h"

namespace lanehop {
namespace {

// Strict comparisons let rects that only share an edge pass: a box spanning x 0 to 10 and one
// spanning 10 to 20 do not overlap, because 10 < 10 is false.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Every widget of a group as it would show at once, by object name.
void ExpectApart(const std::vector<std::string>& names, Vector2 canvas, const std::string& screen) {
    // Stays in step with names, since a missing widget returns from this helper before anything is
    // pushed; the pair loop below relies on that to print the right names.
    std::vector<Rect> rects;
    for (const std::string& n : names) {
        GameObject* go = nullptr;
        // Searches inactive objects too, unlike the fixture's Shown, because most of these windows
        // are still closed right after the battle loads. With duplicate names the last match wins.
        for (auto& o : Engine::Get().objects())
            if (o->name == n) go = o.get();
        ASSERT_NE(go, nullptr) << n;
        // Switching on the widget alone would not show it under an inactive parent, so the whole
        // chain up to the root is activated. Nothing is switched off again, which is harmless to
        // later groups because only the rects named in a call are compared.
        for (Transform* t = &go->transform(); t; t = t->parent())
            t->gameObject().SetActive(true);
        Rect r = RectOf(*go);
        EXPECT_GE(r.x, 0) << n << " at " << screen;
        EXPECT_GE(r.y, 0) << n << " at " << screen;
        EXPECT_LE(r.x + r.width, canvas.x) << n << " at " << screen;
        EXPECT_LE(r.y + r.height, canvas.y) << n << " at " << screen;
        rects.push_back(r);
    }
    // Starting j at i + 1 compares each pair once and keeps a widget from being tested against
    // itself.
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(Overlap(rects[i], rects[j])) << names[i] << " and " << names[j] << " at " << screen;
}

// Rebuilds the battle at each screen shape and checks groups of widgets that may be visible
// together. Widgets in different groups are not compared with each other, so a new widget has to
// be added to each group it can appear with.
TEST_F(HudFixture, NothingOverlapsAtThreeShapes) {
    struct Case {
        int w, h;
        const char* shape;
        // Expected canvas height when the width is held at 750: 750 * 2340 / 1080 = 1625 for the
        // tall phone and 750 * 2048 / 1536 = 1000 for the tablet.
        float canvasHeight;
    };
    for (auto c :
         {Case{750, 1334, "9:16", 1334}, Case{1080, 2340, "9:19.5", 1625}, Case{1536, 2048, "3:4", 1000}}) {
        // The test framework has already run SetUp once; running it again gives each shape a fresh
        // engine. It must come before SetSize because it puts the screen back to 750 by 1334.
        SetUp();
        Screen::SetSize(c.w, c.h);
        LoadBattle();
        // Rects are in canvas units rather than screen pixels, so the edges to test against come
        // from the canvas itself and not from c.w and c.h.
        Rect whole = RectOf(*Shown("GameViewCanvas"));
        Vector2 canvas(whole.width, whole.height);
        EXPECT_NEAR(canvas.x, 750, 0.5f);
        EXPECT_NEAR(canvas.y, c.canvasHeight, 1.0f) << c.shape;
        // Everything the battle can show at once.
        ExpectApart({"LevelBadge", "PlayerHPBar", "PlayerHPText", "BallCount", "Combo", "EmargencyTime",
                     "EnemyCounter", "ArrartObj", "AttackMark", "GameText", "GamePlayButton",
                     "TargetChangeButton", "GetMaterialInfoPlate"},
                    canvas, c.shape);
        // Inside the banner, and the rewards after an emergency win over the battle's top band.
        ExpectApart({"MissionText", "DifficultText", "EmargencyGuideText"}, canvas, c.shape);
        ExpectApart({"LevelBadge", "PlayerHPBar", "PlayerHPText", "BallCount", "Combo", "EmargencyTime",
                     "EnemyCounter", "EmargencyGiftButton0", "EmargencyGiftButton1", "EmargencyGiftButton2",
                     "EmargencyClearButton", "GetMaterialInfoPlate"},
                    canvas, c.shape);
        // The end of a battle: its windows clear of the top band (and of the pick-up plate where
        // rewards are taken).
        ExpectApart(
            {"LevelBadge", "PlayerHPBar", "PlayerHPText", "Combo", "GameClearText", "GameClearWindow"},
            canvas, c.shape);
        ExpectApart({"LevelBadge", "PlayerHPBar", "PlayerHPText", "Combo", "EmargencyTime", "EnemyCounter",
                     "EmargencyClearObj", "GetMaterialInfoPlate"},
                    canvas, c.shape);
        ExpectApart({"LevelBadge", "PlayerHPBar", "PlayerHPText", "Combo", "GameOverWindow"}, canvas,
                    c.shape);
        // GameOverWindow was checked as a block above; from here the groups check smaller pieces
        // such as GameOverText and GameOverLine among themselves.
        ExpectApart({"ResultButtons", "ResistWindow", "GetGemObj", "ResultTitle"}, canvas, c.shape);
        ExpectApart({"HomeButton", "RetryButton", "NextAreaButton"}, canvas, c.shape);
        ExpectApart({"GameOverText", "GameOverLine", "GameOverHomeButton", "GameOverRetryButton"}, canvas,
                    c.shape);
        ExpectApart({"EmargencyClearText", "EmargencyGiftGuide", "EmargencyGiftButton0",
                     "EmargencyGiftButton1", "EmargencyGiftButton2", "EmargencyClearButton"},
                    canvas, c.shape);
        ExpectApart({"EmargencyYesNoWindowText", "YesButton", "NoButton"}, canvas, c.shape);
        ExpectApart({"getItemIcon", "GetMaterialInfoText"}, canvas, c.shape);
    }
}

// Drives the HUD into its widest states, then asks each text's own layout whether it fits. Windows
// that this battle never opens are measured too, since the lookup ignores whether an object is
// active.
TEST_F(HudFixture, TextsFitTheirRects) {
    // The longest texts the HUD shows, at the smallest canvas.
    Screen::SetSize(1536, 2048);
    LoadBattle();
    GlobalParam::emargencyTimeLimit = 999;
    view->StartShowGameText(0);
    // Both values are set before SetPlayerHPBar, the call that refreshes the bar, so the
    // eight-digit numbers are there for it to show.
    GlobalParam::MaxHP = 99999999;
    GlobalParam::HP = 99999999;
    view->SetPlayerHPBar();
    view->ShowCombo(false);
    // One short of 9999, because a ShowCombo call counts a step.
    GlobalParam::comboCount = 9998;
    view->ShowCombo(false);
    view->SetTargetButtonText("RIGHT");
    view->GetMaterial(-1, std::vector<std::int64_t>(17, 0));
    view->Yesbbuton();
    Seconds(1);  // the pop-in tweens have settled
    // Takes the first object of that name, active or not. It returns null both when no object
    // matches and when the match has no Text, so the callers assert on the result.
    auto find = [](const char* n) -> Text* {
        for (auto& o : Engine::Get().objects())
            if (o->name == n) return o->GetComponent<Text>();
        return nullptr;
    };
    // The result's numbers at their widest.
    const std::pair<const char*, const char*> results[] = {
        {"RankText", "10000"},
        {"GainedText", "2147483647"},
        {"ExpText", "2147483647/2147483647"},
        {"GetGemText", "+ 2147483647"},
    };
    // Written straight into the Text components after the last frame has run, so no update can
    // replace these strings before they are measured.
    for (auto [n, widest] : results) {
        Text* t = find(n);
        ASSERT_NE(t, nullptr) << n;
        t->text = widest;
    }
    for (const char* n : {"MissionText",
                          "DifficultText",
                          "PlayerHPText",
                          "ComboCount",
                          "ComboBonus",
                          "GetMaterialInfoText",
                          "EmargencyYesNoWindowText",
                          "TargetButtonText",
                          "GameClearLabel",
                          "ResultTitle",
                          "RankCaption",
                          "RankText",
                          "RankUpText",
                          "GainedCaption",
                          "GainedText",
                          "ExpText",
                          "GemCaption",
                          "GetGemText",
                          "HomeButtonText",
                          "RetryButtonText",
                          "NextAreaButtonText",
                          "EmargencyClearText",
                          "EmargencyGiftGuide",
                          "GameOverText",
                          "GameOverLine",
                          "GameOverHomeButtonText",
                          "GameOverRetryButtonText"}) {
        // Names that were not filled in above are measured with whatever string the layout or the
        // earlier calls gave them.
        Text* t = find(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_TRUE(t->layout().fits)
            << n << ": \"" << t->text << "\" " << t->layout().width << "x" << t->layout().height << " in "
            << t->rect().width << "x" << t->rect().height;
    }
}

}  // namespace
}  // namespace lanehop
