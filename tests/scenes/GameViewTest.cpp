// tests/hud/GameViewTest.cpp — the battle HUD played as a player sees it: the banner, the start
// button tapped through the input path, the HP bar, combos and damage numbers after kills.
#include "tests/scenes/HudFixture.h"

#include "platform/Slider.h"

namespace lanehop {
namespace {

using G = GlobalParam;

// The stored area counts from 0 and the banner from 1, so a stored 4 must read MISSION 5. Both
// keys are written before LoadBattle so that the scene starts with them.
TEST_F(HudFixture, MissionBannerThenStartButton) {
    StoredKey(Key::NowArea).SetInt(4);
    StoredKey(Key::difficultNum).SetInt(1);
    LoadBattle();
    Frame();  // GAMESTANDBY acknowledged: the intro starts
    EXPECT_EQ(ShownText("MissionText"), "MISSION 5\nREADY");
    EXPECT_EQ(ShownText("DifficultText"), "[ NORMAL ]");
    EXPECT_EQ(Shown("GamePlayButton"), nullptr) << "the start button waits 1.5 s";
    // 1.6 s takes the clock just past the button's 1.5 s wait.
    Seconds(1.6);
    EXPECT_NE(Shown("GamePlayButton"), nullptr);
    EXPECT_EQ(ShownText("PlayerHPText"), std::to_string(G::MaxHP) + "/" + std::to_string(G::MaxHP));
}

// Both special battles replace the mission title and leave the difficulty line empty; only the
// emergency adds the guide, the timer and the kill counter.
TEST_F(HudFixture, BossAndEmergencyBanners) {
    struct Case {
        int boss;
        bool emergency;
        const char* banner;
        const char* difficulty;
    };
    for (auto c : {Case{3, false, "BOSS BATTLE\nREADY", ""}, Case{-1, true, "EMERGENCY\nREADY", ""}}) {
        // gtest has run SetUp once already; calling it again for each case gives the second one
        // its own start instead of the first one's loaded battle.
        SetUp();
        G::bossBattleID = c.boss;
        G::retryFlg = true;  // no opening event: straight to the banner
        G::emargencyMissionFlg = c.emergency;
        LoadBattle();
        Frame();
        EXPECT_EQ(ShownText("MissionText"), c.banner);
        EXPECT_EQ(ShownText("DifficultText"), c.difficulty);
        if (c.emergency) {
            // Read after the load, because the scene puts the mission's own limit here as it
            // starts.
            std::string limit = std::to_string(G::emargencyTimeLimit);
            EXPECT_EQ(ShownText("EmargencyGuideText"), limit + "秒以内に\n全ての使徒を倒せ");
            // The timer shows one decimal and has not begun to run: the whole limit is still there
            // in standby.
            EXPECT_EQ(ShownText("EmargencyTime"), limit + ".0");
            EXPECT_EQ(ShownText("EnemyCounter"), "0/" + std::to_string(G::enemyMaxNum));
        } else {
            EXPECT_EQ(Shown("EnemyCounter"), nullptr) << "no kill counter outside emergencies";
        }
    }
}

// Starting is a one-way move: the tap leaves GAMESTANDBY, the button goes, the waves come, and a
// later StartGame must find nothing left to do.
TEST_F(HudFixture, TapOnStartButtonStartsTheBattleOnce) {
    LoadBattle();
    Seconds(1.7);
    GameObject* button = Shown("GamePlayButton");
    ASSERT_NE(button, nullptr);
    // The tap only proves something if the battle is still waiting for it.
    ASSERT_EQ(G::nowStep, STEP::GAMESTANDBY);
    Tap(RectOf(*button).center());
    EXPECT_EQ(G::nowStep, STEP::WAVEREDY);
    EXPECT_EQ(Shown("GamePlayButton"), nullptr) << "pressed once, gone";
    EXPECT_EQ(Shown("MissionText"), nullptr);
    EXPECT_NE(Shown("GoBanner"), nullptr);
    ASSERT_TRUE(RunUntil(STEP::GAME, 1));
    // Gives the first enemies time to appear. The count taken next is the baseline for the second
    // press, and with 0 enemies that comparison would say nothing.
    Seconds(0.2);
    int enemies = int(Enemies().size());
    EXPECT_GT(enemies, 0);
    // A second press (by name, as a stray call would) spawns nothing more.
    view->StartGame();
    // Two frames let anything the stray call had spawned show up in the count.
    Frame(2);
    EXPECT_EQ(G::nowStep, STEP::GAME);
    EXPECT_EQ(int(Enemies().size()), enemies);
    Seconds(1);
    EXPECT_EQ(Shown("GameText"), nullptr) << "the banner holder hides a second after the press";
}

// Each hit and each kill adds one to the combo, and the bonus shown is 5 per count: one kill gives
// 1 and +5, then a hit and a kill give 3 and +15.
TEST_F(HudFixture, KillsShowComboAndDamageNumbers) {
    LoadBattle();
    Seconds(1.7);
    Tap(RectOf(*Shown("GamePlayButton")).center());
    ASSERT_TRUE(RunUntil(STEP::GAME, 1));
    Seconds(0.2);
    auto enemies = Enemies();
    // Asserted, not expected, since enemies 0 and 1 are indexed below.
    ASSERT_GE(enemies.size(), 2u);
    enemies[0]->Kill(120);
    Frame();
    EXPECT_EQ(ShownText("ComboCount"), "1");
    EXPECT_EQ(ShownText("ComboBonus"), "+5");
    enemies[1]->Hit(9999, 0);
    enemies[1]->Kill(12345678);
    Frame();
    EXPECT_EQ(ShownText("ComboCount"), "3");
    EXPECT_EQ(ShownText("ComboBonus"), "+15");
    // Oldest first. 9999 is still written out in full, while 12345678 is shortened to millions
    // with one decimal.
    EXPECT_EQ(DamageNumbers(), (std::vector<std::string>{"120", "9999", "12.3M"}));
    Seconds(1.1);
    EXPECT_TRUE(DamageNumbers().empty()) << "numbers go back to their pool";
}

// The bar does not jump to the real HP: tmpPlayerHP walks towards G::HP a step per frame, and both
// the number and the danger flash go by the walking value.
TEST_F(HudFixture, HPCountsDownAndDangerFlashes) {
    LoadBattle();
    G::MaxHP = 1000;
    G::HP = 1000;
    view->SetPlayerHPBar();
    EXPECT_EQ(ShownText("PlayerHPText"), "1000/1000");
    EXPECT_EQ(Shown("DangarEff"), nullptr);
    G::HP = 0;
    std::vector<std::int64_t> shown;
    bool dangerSeen = false;
    // The cap of 100 frames ends the loop should the count never reach 0; the size check below
    // then fails instead of the test hanging.
    for (int i = 0; i < 100 && view->tmpPlayerHP != 0; ++i) {
        Frame();
        shown.push_back(view->tmpPlayerHP);
        bool danger = Shown("DangarEff") != nullptr;
        // A quarter of 1000 is 250, and the limit itself counts: at 300 there is no flash, at 250
        // there is. G::HP is 0 throughout, so a flash tied to it would already fail at the first
        // 500.
        EXPECT_EQ(danger, view->tmpPlayerHP <= 250) << "shown " << view->tmpPlayerHP;
        dangerSeen = dangerSeen || danger;
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], 500) << "one step of 500 first";
    // A gap of exactly 500 already takes the smaller step of 50, so the large step happens once on
    // the way from 1000 to 0.
    EXPECT_EQ(shown[1], 450);
    EXPECT_EQ(shown.back(), 0);
    EXPECT_TRUE(dangerSeen);
    // 500 once, 50 down to 50 (9 steps), 5 down to 5 (9), then 1 (5): 24 frames.
    EXPECT_EQ(shown.size(), 24u);
    EXPECT_EQ(ShownText("PlayerHPText"), "0/1000");
    auto* bar = Shown("PlayerHPBar")->GetComponent<Slider>();
    EXPECT_EQ(bar->value(), 0);
    G::HP = 1000;
    // The way up is walked too, so the flash can only be checked once the shown HP has arrived at
    // 1000.
    for (int i = 0; i < 100 && view->tmpPlayerHP != 1000; ++i)
        Frame();
    EXPECT_EQ(Shown("DangarEff"), nullptr) << "healed, the flash goes";
}

TEST_F(HudFixture, ComboBonusCapsAndHideCombo) {
    LoadBattle();
    view->ShowCombo(false);  // the first hit shows the counter
    EXPECT_EQ(ShownText("ComboBonus"), "+5");
    // ShowCombo adds one itself, hence 49 to get 50. At 5 per count that would be +250, but the
    // bonus stops at +200.
    G::comboCount = 49;
    view->ShowCombo(false);
    EXPECT_EQ(ShownText("ComboCount"), "50");
    EXPECT_EQ(ShownText("ComboBonus"), "+200");
    // With this ability at 50 the bonus may pass the plain cap of 200 and shows +300.
    G::abirty[18] = 50;
    view->ShowCombo(true);
    EXPECT_EQ(ShownText("ComboBonus"), "+300");
    // HideCombo lowers a long combo instead of wiping it, and the text follows the count. From 1
    // it ends at 0, not below.
    view->HideCombo();
    EXPECT_EQ(G::comboCount, 48);
    EXPECT_EQ(ShownText("ComboCount"), "48");
    G::comboCount = 1;
    view->HideCombo();
    EXPECT_EQ(G::comboCount, 0);
    Seconds(0.5);
    // The counter is hidden by shrinking: the object is still found, with a scale of 0.
    EXPECT_EQ(Shown("Combo")->transform().localScale.x, 0) << "played back to nothing";
}

TEST_F(HudFixture, DamageNumberKinds) {
    LoadBattle();
    G::nowStep = STEP::GAME;
    struct Case {
        std::int64_t num;
        int type;
        const char* text;  // "" when nothing shows
        int fontSize;
    };
    // Zero and negative amounts show nothing, and neither does type 6. Type 5 writes a
    // fixed-looking "+20" though it is given 99, so its text is not the number passed.
    for (auto c :
         {Case{0, 0, "", 0}, Case{-4, 3, "", 0}, Case{15000, 1, "15.0K", 40}, Case{300, 2, "300", 60},
          Case{7, 3, "7", 70}, Case{8, 4, "8", 25}, Case{99, 5, "+20", 60}, Case{5, 6, "", 0}}) {
        // Numbers from earlier cases are still up, as no frame runs between them; each case
        // therefore checks how many were added and looks at the last.
        std::size_t before = DamageNumbers().size();
        view->ShowDamageText(c.num, Vector3(0, 1, 5), c.type);
        auto after = DamageNumbers();
        if (*c.text == 0) {
            EXPECT_EQ(after.size(), before) << "type " << c.type << " num " << c.num;
            continue;
        }
        ASSERT_EQ(after.size(), before + 1) << "type " << c.type;
        EXPECT_EQ(after.back(), c.text) << "type " << c.type;
    }
}

// A drop calls the plate with its record as a JSON array; the call is checked as any operation's.
TEST_F(HudFixture, PickUpPlateCalledWithItsRecord) {
    LoadBattle();
    const std::string name = ItemData::ItemNameJp[3];
    const std::string kept = "<color=#ffb300>Lv.12 " + name + "</color>を手に入れた！";
    Json sword = Json::array();
    for (int i = 0; i < 17; ++i)
        sword.push_back(i == kRecID ? 3 : i == kRecRearty ? 4 : i == kRecLevel ? 12 : 0);
    Json oddValues = sword;
    oddValues[kRecLevel] = "twelve";  // read as 0
    struct Case {
        const char* what;
        Json args;
        bool ok;
        std::string error, text;
    };
    // The order matters, for all cases share one plate. The first sets the text; the next three
    // must leave it as it was, whether the call is refused or accepted with a record that is no
    // array; the last replaces it.
    const Case cases[] = {
        {"a record", Json::array({5, sword}), true, "", kept},
        {"no record", Json::array({5}), false, "expects 2 argument(s), got 1", kept},
        {"an index that is no number", Json::array({"five", sword}), false, "argument 1 ", kept},
        {"a record that is no array", Json::array({5, "sword"}), true, "", kept},
        {"values that are no numbers", Json::array({5, oddValues}), true, "",
         "<color=#ffb300>Lv.0 " + name + "</color>を手に入れた！"},
    };
    for (const Case& c : cases) {
        Json result;
        std::string error;
        EXPECT_EQ(view->CallOperation("GetMaterial", c.args, result, error), c.ok) << c.what;
        // Compared only over the length of the expected text, so "argument 1 " pins which argument
        // is blamed and not the rest of the message.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what << ": " << error;
        EXPECT_EQ(view->GetMaterialInfoText->text, c.text) << c.what;
    }
}

// The ATK slot also tells what kind of thing was picked up: two special values mark a tool and a
// skill, anything else here is equipment. An index of -1 means there was no room, which puts a red
// line in front and turns the message into a refusal.
TEST_F(HudFixture, PickUpPlateTexts) {
    LoadBattle();
    std::vector<std::int64_t> sword(17, 0);
    sword[kRecID] = 3;
    sword[kRecRearty] = 4;
    sword[kRecLevel] = 12;
    std::string name = ItemData::ItemNameJp[3];
    view->GetMaterial(5, sword);
    // ShownText gives the text without its colour tags; the component's own text keeps them.
    EXPECT_EQ(ShownText("GetMaterialInfoText"), "Lv.12 " + name + "を手に入れた！");
    EXPECT_EQ(view->GetMaterialInfoText->text, "<color=#ffb300>Lv.12 " + name + "</color>を手に入れた！");
    view->GetMaterial(-1, sword);
    EXPECT_EQ(view->GetMaterialInfoText->text,
              "<color=#ff0000>これ以上装備品を持てません！</color>\n<color=#ffb300>Lv.12 " + name +
                  "</color>を手に入れることはできなかった!");
    std::vector<std::int64_t> tool(15, 0);
    tool[kRecATK] = kKyoukaToolATK;
    tool[kRecID] = 1;
    view->GetMaterial(0, tool);
    EXPECT_EQ(view->GetMaterialInfoText->text, "<color=#c070ff>改造ツールLv2</color>を手に入れた！");
    std::vector<std::int64_t> skill(17, 0);
    skill[kRecATK] = kSkillPickUpATK;
    skill[kRecID] = 2;
    skill[14] = 1;
    // Slot 16 supplies the "Lv.3" of a skill, and the ID of 2 picks its name.
    skill[16] = 3;
    view->GetMaterial(-1, skill);
    EXPECT_EQ(view->GetMaterialInfoText->text,
              std::string("<color=#ff0000>これ以上スキルを持てません！</color>\n<color=#5fd35f>Lv.3 ") +
                  PlayerData::SkillNameJp[2] + "</color>を手に入れることはできなかった!");
    view->UseItem();
    EXPECT_EQ(ShownText("GetMaterialInfoText"), "ジェットコーラを使った！");
    Seconds(2.2);
    EXPECT_NE(Shown("GetMaterialInfoPlate"), nullptr) << "closing, not yet gone";
    view->UseItem();  // a new pick-up while it closes keeps it up
    // 2.8 s after the first pick-up, when an undisturbed plate would have closed. 2.1 s later, 2.7
    // s after the second one, it is gone.
    Seconds(0.6);
    EXPECT_NE(Shown("GetMaterialInfoPlate"), nullptr);
    Seconds(2.1);
    EXPECT_EQ(Shown("GetMaterialInfoPlate"), nullptr);
}

// The stored level is one below the one shown: 4 reads as 5, and after the level-up 5 reads as 6.
TEST_F(HudFixture, LevelUpStoresTheNewLevel) {
    StoredKey(Key::PlayerLevel).SetInt(4);
    LoadBattle();
    Frame();
    EXPECT_EQ(ShownText("LevelText"), "5");
    // Taken before the level-up, since the amount needed belongs to the current level. The 7 above
    // it must carry over, not be lost.
    int next = GetState::GetNextEXP();
    G::nowExp = next + 7;
    view->DoLevelUp();
    EXPECT_EQ(G::nowExp, 7);
    EXPECT_EQ(StoredKey(Key::PlayerLevel).GetInt(), 5);
    EXPECT_EQ(StoredKey(Key::NowEXP).GetInt(), 7);
    EXPECT_EQ(StoredKey(Key::UnlockPoint).GetInt(), 1);
    EXPECT_EQ(ShownText("LevelText"), "6");
    EXPECT_NE(Shown("LevelUpEff"), nullptr);
    Seconds(2.1);
    EXPECT_EQ(Shown("LevelUpEff"), nullptr);
}

TEST_F(HudFixture, AlertBannerAndAttackMark) {
    LoadBattle();
    struct Case {
        int num;
        const char* text;
    };
    for (auto c : {Case{0, "New Bat UnRocked!"}, Case{1, "Failed to load video."}, Case{2, "Get 50 Coins!"},
                   Case{3, "Failed to load video."}}) {
        // Called without waiting for the previous alert to leave, so each new text must replace
        // the one still showing.
        view->ShowArrart(c.num);
        EXPECT_EQ(ShownText("ArrartText"), c.text) << "alert " << c.num;
    }
    Seconds(2.6);
    EXPECT_EQ(Shown("ArrartObj"), nullptr);
    view->ShowAttackMark();
    EXPECT_NE(Shown("AttackMark"), nullptr);
    Seconds(1.0);
    view->ShowAttackMark();  // a second attack keeps it up
    // 2 s after the first attack but 1 s after the second. The mark goes within 1.4 s of an
    // attack, so it is still up here only because the second one restarted the wait.
    Seconds(1.0);
    EXPECT_NE(Shown("AttackMark"), nullptr);
    Seconds(0.4);
    EXPECT_EQ(Shown("AttackMark"), nullptr);
}

TEST_F(HudFixture, EmergencyTimerRunsOnlyInGame) {
    G::emargencyMissionFlg = true;
    LoadBattle();
    // The scene started with the mission's own limit; make it 30 s for the test.
    G::emargencyTimeLimit = 30;
    Frame();
    Text* timer = Shown("EmargencyTime")->GetComponent<Text>();
    G::nowStep = STEP::TYUTOREAL;
    Seconds(3);
    EXPECT_EQ(view->addEmargencyTime, 0) << "paused, the clock stands";
    G::nowStep = STEP::GAME;
    G::nextStep = STEP::NONE;
    // Runs frames until the battle clock reads the given time. The 1e-3 slack absorbs the rounding
    // of many summed frame times, which could otherwise cost one frame too many; the frame cap
    // ends the loop if the clock stands still.
    auto runTo = [&](float seconds) {
        for (int i = 0; i < 60 * 40 && view->addEmargencyTime < seconds - 1e-3f; ++i)
            Frame();
    };
    runTo(22.5f);
    // 30 - 22.5 leaves 7.5, and 22.5 is exactly three quarters of 30. The warning colour needs
    // more than that, so it first appears in the 22.6 check.
    EXPECT_EQ(timer->text, "7.5");
    EXPECT_EQ(timer->color, (Color{1, 1, 1, 1})) << "three quarters gone is not more than three quarters";
    runTo(22.6f);
    EXPECT_EQ(timer->color, view->emargencyColor[0]) << timer->text;
    runTo(29.9f);
    EXPECT_FALSE(view->emargencyMissionFealdFlg);
    EXPECT_EQ(timer->text, "0.1");
    runTo(30.0f);
    EXPECT_TRUE(view->emargencyMissionFealdFlg);
    EXPECT_EQ(timer->text, "0.0");
    EXPECT_EQ(timer->color, view->emargencyColor[1]);
    // A further second of frames must not push the clock past the limit, nor the timer below 0.
    Seconds(1);
    EXPECT_NEAR(view->addEmargencyTime, 30.0f, 1e-3f) << "the clock stops at the time-out";
}

TEST_F(HudFixture, EmergencyQuestionDeclined) {
    StoredKey(Key::EmargencyStartFlg).SetInt(1);
    LoadBattle();
    Seconds(1.7);
    EXPECT_EQ(G::nowStep, STEP::TYUTOREAL);
    EXPECT_EQ(ShownText("EmargencyYesNoWindowText"), GameView::kEmargencyQuestion);
    // The request is used up as soon as the question opens, before any answer is given.
    EXPECT_EQ(StoredKey(Key::EmargencyStartFlg).GetInt(), 0);
    // The window takes the tap meant for the start button beneath it.
    Tap(RectOf(*Shown("GamePlayButton")).center());
    EXPECT_EQ(G::nowStep, STEP::TYUTOREAL);
    Tap(RectOf(*Shown("NoButton")).center());
    EXPECT_EQ(ShownText("EmargencyYesNoWindowText"), GameView::kEmargencyRegretLine);
    EXPECT_EQ(Shown("NoButton"), nullptr);
    // The closing line stays for a while; only when the window has gone does the step return to
    // GAMESTANDBY, and the start button takes taps again.
    Seconds(2.1);
    EXPECT_EQ(Shown("EmargencyYesNoWindow"), nullptr);
    EXPECT_EQ(G::nowStep, STEP::GAMESTANDBY);
    Tap(RectOf(*Shown("GamePlayButton")).center());
    EXPECT_EQ(G::nowStep, STEP::WAVEREDY);
}

// Going home takes two yeses on the same button: the first only changes the question, the second
// confirms. The emergency flag is then set and the controller leaves for Main.
TEST_F(HudFixture, EmergencyQuestionGoHome) {
    StoredKey(Key::EmargencyStartFlg).SetInt(1);
    LoadBattle();
    Seconds(1.7);
    Tap(RectOf(*Shown("YesButton")).center());
    EXPECT_EQ(ShownText("EmargencyYesNoWindowText"), GameView::kEmargencyGoHomeQuestion);
    Tap(RectOf(*Shown("YesButton")).center());
    EXPECT_EQ(ShownText("EmargencyYesNoWindowText"), GameView::kEmargencyGoHomeLine);
    Seconds(2.1);
    EXPECT_EQ(Shown("EmargencyYesNoWindow"), nullptr);
    EXPECT_TRUE(G::emargencyMissionFlg);
    EXPECT_TRUE(hub->gameControoler->ButtonFlg) << "the controller's exit ran";
    // The scene change comes a little after the exit has begun, so the active scene is checked
    // only after this wait.
    Seconds(1.1);
    EXPECT_EQ(Engine::Get().activeScene(), "Main");
}

}  // namespace
}  // namespace lanehop
