/*
 * Runs the battle controller frame by frame and checks what each step and exit leaves behind. A
 * test first fills the stored settings and GlobalParam, then calls LoadBattle, which reads them,
 * and from there moves the battle on with RequestStep or BackHomeButton followed by Frame. Steps
 * and scene loads are carried out in later frames, so nearly every expectation depends on how many
 * frames have run. Tests that loop over a table call SetUp again for each row, because GlobalParam
 * and the stored settings would otherwise carry over from the row before.
 */
#include "battle/GameControoler.h"

#include "BattleFixture.h"

namespace lanehop {
namespace {

using G = GlobalParam;
using GameControolerTest = BattleFixture;

TEST_F(GameControolerTest, SceneLoadFillsTheBattleStateAndStandsBy) {
    // Area and difficulty have to be stored before LoadBattle, since the load copies them into
    // GlobalParam and takes the wave count from the row of that area.
    StoredKey(Key::NowArea).SetInt(4);
    StoredKey(Key::difficultNum).SetInt(1);
    // Leftover counters from an earlier battle. Both must read 0 after the load, which they could
    // not show if they started at 0.
    G::enemyKiillNum = 9;
    G::waveCount = 3;
    LoadBattle();
    EXPECT_EQ(G::nowStep, STEP::GAMESTANDBY);
    EXPECT_EQ(G::nextStep, STEP::NONE);
    EXPECT_EQ(G::areaID, 4);
    EXPECT_EQ(G::difficultNum, 1);
    EXPECT_EQ(G::maxWaveCount, GameData::AreaData(4, kAreaWaveCount));
    EXPECT_EQ(G::enemyKiillNum, 0);
    EXPECT_EQ(G::waveCount, 0);
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_TRUE(StoredKey(Key::tmpPlayTime).Has());
    // Hidden at the start, shown half a second later.
    EXPECT_FALSE(player->activeSelf());
    // 31 frames of 1/60 s are about 0.52 s, just past the half second after which the player is
    // shown.
    Frame(31);
    EXPECT_TRUE(player->activeSelf());
}

// A request is only noted until the next Frame hands it over, so three requests in one frame
// compete for one place and the last one wins. The two replaced steps must leave no trace: WAVEEND
// would have raised waveCount and GAMEOVER would have opened its window.
TEST_F(GameControolerTest, ALaterRequestInTheSameFrameReplacesTheFirst) {
    LoadBattle();
    G::RequestStep(STEP::WAVEEND);
    G::RequestStep(STEP::GAMEOVER);
    G::RequestStep(STEP::WAVEREDY);
    Frame();
    EXPECT_EQ(G::nowStep, STEP::WAVEREDY);
    EXPECT_EQ(G::waveCount, 0) << "the replaced WAVEEND ran its entry action";
    EXPECT_FALSE(gameOver->activeSelf()) << "the replaced GAMEOVER ran its entry action";
}

TEST_F(GameControolerTest, OnlyTheFirstWaveWaitsHalfASecondBeforePlay) {
    RegisterEnemies();
    LoadBattle();
    G::RequestStep(STEP::WAVEREDY);
    // This frame hands the request over, so the count below starts with WAVEREDY already current.
    Frame();
    ASSERT_EQ(G::nowStep, STEP::WAVEREDY);
    int frames = 0;
    // The limit of 120 frames, two seconds, ends the loop if the step never changes; the test then
    // fails instead of hanging.
    while (G::nowStep == STEP::WAVEREDY && frames < 120) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(G::nowStep, STEP::GAME);
    // Just over 0.5 s of WAVEREDY (30 or 31 frames of 1/60 s, by float rounding), then the hand-over.
    EXPECT_GE(frames, 31);
    EXPECT_LE(frames, 32);
    EXPECT_GT(ctrl->gameStartTime, 0.5f);

    Frame(10);
    // With every enemy gone the wave ends by itself, and the battle must be back in WAVEREDY
    // within 0.1 s. This second WAVEREDY lasts two frames, not the thirty-odd of the first.
    KillAll();
    ASSERT_TRUE(RunUntil(STEP::WAVEREDY, 0.1));
    Frame();  // the request is written
    Frame();  // and handed over
    EXPECT_EQ(G::nowStep, STEP::GAME);
}

TEST_F(GameControolerTest, TheLastWaveClearsTheBattle) {
    RegisterEnemies();
    // The number of waves comes from the area's table row, so area 0 is stored before the load.
    StoredKey(Key::NowArea).SetInt(0);
    LoadBattle();
    std::vector<int> waves = PlayAllWaves();
    EXPECT_EQ(G::nowStep, STEP::GAMECLEAR);
    EXPECT_EQ(G::waveCount, G::maxWaveCount);
    // PlayAllWaves returns one entry for each wave it played, so its size is a count of the waves
    // that does not rely on waveCount.
    EXPECT_EQ(int(waves.size()), G::maxWaveCount);
    EXPECT_EQ(G::enemyNum, 0);
    // The clear stores the experience and the kills.
    EXPECT_TRUE(StoredKey(Key::NowEXP).Has());
}

// Each row gives an exit number, the scene it leads to, the two flags it leaves behind and the
// stored area afterwards. The battle starts in area 5, and only exit 1 moves on, to 6. Exit 2
// replays the area with the retry flag set, while 3 and 4 both set the emergency flag and differ
// only in the scene.
TEST_F(GameControolerTest, ExitsLoadTheirSceneOneSecondLaterBehindTheFade) {
    struct Case {
        int type;
        const char* scene;
        bool retry;
        bool emergency;
        int areaAfter;
    };
    for (auto [type, scene, retry, emergency, areaAfter] : {Case{0, "Main", false, false, 5},
                                                            {1, "Game", false, false, 6},
                                                            {2, "Game", true, false, 5},
                                                            {3, "Game", false, true, 5},
                                                            {4, "Main", false, true, 5}}) {
        SetUp();
        StoredKey(Key::NowArea).SetInt(5);
        // Starts as the opposite of the expected value, so the check passes only if the button
        // really wrote the flag, whether to true or to false.
        G::retryFlg = !retry;
        LoadBattle();
        ctrl->BackHomeButton(type);
        EXPECT_EQ(G::retryFlg, retry) << "type " << type;
        EXPECT_EQ(G::emargencyMissionFlg, emergency) << "type " << type;
        EXPECT_EQ(StoredKey(Key::NowArea).GetInt(), areaAfter) << "type " << type;
        EXPECT_TRUE(ctrl->ButtonFlg);
        Frame(58);  // 0.97 s: still in the battle
        EXPECT_EQ(Engine::Get().FindComponentByTypeName("GameControoler"), ctrl) << "type " << type;
        // 58 + 4 frames make 62, or 1.03 s, so the one-second delay has run out whichever way the
        // float sum rounds.
        Frame(4);  // past 1 s: the load is carried out at the start of the next frame
        Frame();
        EXPECT_EQ(Engine::Get().activeScene(), scene) << "type " << type;
        bool home = std::string(scene) == "Main";
        // Main has no battle controller, while Game brings one of its own. The check is only for
        // presence, because the controller that ctrl pointed to belonged to the scene that was
        // left.
        EXPECT_EQ(Engine::Get().FindComponentByTypeName("GameControoler") == nullptr, home)
            << "type " << type;
    }
}

TEST_F(GameControolerTest, TheFirstExitPressWinsAndAnUnknownExitChangesNothing) {
    LoadBattle();
    // 9 lies outside the exits 0 to 4. ButtonFlg has to stay down after it, or the valid press
    // that follows would be ignored as a second one.
    ctrl->BackHomeButton(9);
    EXPECT_FALSE(ctrl->ButtonFlg) << "an unknown exit would leave the player behind a closed fade";
    ctrl->BackHomeButton(0);
    ctrl->BackHomeButton(2);
    // Exit 2 would have set the retry flag, so false shows that the second press was dropped while
    // the first was pending.
    EXPECT_FALSE(G::retryFlg) << "a second press during the fade must not change the exit";
    Frame(62);
    Frame();
    EXPECT_EQ(Engine::Get().activeScene(), "Main");
}

// Exit 1 raises the area first and then looks up the boss of the new area, and only at difficulty
// 3. From area 11 that is row 12 of the table. From area 12 the new row is 13, which gives no boss
// (-1), and difficulty 2 gives none even when the next area is 12.
TEST_F(GameControolerTest, InfernoNextAreaTakesItsBossFromTheAreaTable) {
    struct Case {
        int area;
        int difficulty;
        int bossAfter;
    };
    for (auto [area, difficulty, bossAfter] :
         {Case{11, 3, GameData::AreaData(12, kAreaInfernoBoss)}, {12, 3, -1}, {11, 2, -1}}) {
        SetUp();
        StoredKey(Key::NowArea).SetInt(area);
        StoredKey(Key::difficultNum).SetInt(difficulty);
        LoadBattle();
        ctrl->BackHomeButton(1);
        EXPECT_EQ(G::bossBattleID, bossAfter) << "area " << area << " difficulty " << difficulty;
    }
    // Guards the first row above: if area 12 had no boss, that row would expect -1 like the others
    // and prove nothing.
    EXPECT_NE(GameData::AreaData(12, kAreaInfernoBoss), -1);
}

TEST_F(GameControolerTest, ABossBattleOpensWithItsEventUnlessRetriedAndHasNoWaves) {
    RegisterEnemies();
    struct Case {
        bool retry;
        STEP first;
    };
    for (auto [retry, first] : {Case{false, STEP::EVENT}, {true, STEP::GAMESTANDBY}}) {
        SetUp();
        RegisterEnemies();
        // Boss and retry flag are set after SetUp, which resets GlobalParam, and before the load,
        // which picks the opening step from them.
        G::bossBattleID = 3;
        G::retryFlg = retry;
        LoadBattle();
        EXPECT_EQ(G::nowStep, first) << "retry " << retry;
        // No waves and an empty floor drop list are what set a boss battle apart here, both on the
        // first try and on a retry.
        EXPECT_EQ(G::maxWaveCount, 0);
        ASSERT_TRUE(builder->buildBossObj);
        EXPECT_FLOAT_EQ(builder->buildBossObj->transform().position().z, 105);
        EXPECT_TRUE(builder->buildBossObj->GetComponent<EnemyScript>()->bossFlg);
        EXPECT_TRUE(builder->getFloorDataList.empty());
    }
    // Entering a wave step in a boss battle spawns nothing; the minion timer does.
    G::RequestStep(STEP::WAVEREDY);
    RunUntil(STEP::GAME, 1);
    // The single enemy is the boss itself, as entering the wave step added none. A rise above 1
    // later can therefore only come from the minion timer.
    EXPECT_EQ(Enemies().size(), 1u);
    float interval = float(EnemyData::BossDatas(3, kBossMinionInterval));
    Seconds(interval + 0.1);
    EXPECT_GT(Enemies().size(), 1u) << "no minion call after " << interval << " s";
    EXPECT_EQ(G::nowStep, STEP::GAME) << "the minions never end a boss battle";
}

// Numbers out of range are clamped to the nearest end, so -7 becomes area 0, 100000 the last row
// and difficulty 9 becomes 3. A value stored as another type is not converted: the float 1.0 and
// the text "12" both read as 0, just like an absent key.
TEST_F(GameControolerTest, BadStoredAreaOrDifficultyFallsBackIntoTheTables) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. It lets each row
        // write its bad values after SetUp has emptied the store.
        void (*store)();
        int area;
        int difficulty;
    };
    const int last = GameData::AreaData.rows() - 1;
    for (auto [what, store, area, difficulty] : {
             Case{"negative",
                  [] {
                      StoredKey(Key::NowArea).SetInt(-7);
                      StoredKey(Key::difficultNum).SetInt(-1);
                  },
                  0, 0},
             {"past the tables",
              [] {
                  StoredKey(Key::NowArea).SetInt(100000);
                  StoredKey(Key::difficultNum).SetInt(9);
              },
              last, 3},
             {"floats",
              [] {
                  StoredSettings::SetFloat("NowArea", 3.5f);
                  StoredSettings::SetFloat("difficultNum", 1.0f);
              },
              0, 0},
             {"strings",
              [] {
                  StoredSettings::SetString("NowArea", "12");
                  StoredSettings::SetString("difficultNum", "x");
              },
              0, 0},
             {"absent", [] {}, 0, 0},
         }) {
        SetUp();
        RegisterEnemies();
        store();
        LoadBattle();
        EXPECT_EQ(G::nowStep, STEP::GAMESTANDBY) << what;
        EXPECT_EQ(G::areaID, area) << what;
        EXPECT_EQ(G::difficultNum, difficulty) << what;
        // Each bad value must still end in a playable battle, with waves to fight and something to
        // drop.
        EXPECT_GT(G::maxWaveCount, 0) << what;
        EXPECT_FALSE(builder->getFloorDataList.empty()) << what;
    }
}

// An unusable boss number is replaced by -1, the value for no boss, before the opening step and
// the wave count are chosen. The battle therefore stands by and has waves instead of opening with
// a boss event.
TEST_F(GameControolerTest, ABossOutsideTheTableIsPlayedAsAWaveBattle) {
    for (int boss : {16, 99, -2}) {
        SetUp();
        G::bossBattleID = boss;
        LoadBattle();
        EXPECT_EQ(G::bossBattleID, -1) << boss;
        EXPECT_EQ(G::nowStep, STEP::GAMESTANDBY) << boss;
        EXPECT_GT(G::maxWaveCount, 0) << boss;
    }
}

TEST_F(GameControolerTest, SkyFollowsTheStoredSkyUnlessTheAreaOrBossIsCrimson) {
    int crimsonArea = -1;
    // Looks up the first crimson area instead of naming a row, so the test holds when the table is
    // reordered. The loop stops at the first match.
    for (int a = 0; a < GameData::AreaData.rows() && crimsonArea < 0; ++a)
        if (GameData::AreaData(a, kAreaSkyClass) == kAreaSkyCrimson) crimsonArea = a;
    ASSERT_GE(crimsonArea, 0);
    struct Case {
        int stored, area, difficulty, boss, sky;
    };
    // Sky 6 is the crimson one. A crimson area forces it at difficulty 0 but not at 3, where the
    // stored sky 2 stays. Bosses 6, 7 and 15 force it in an ordinary area, while boss 5 leaves the
    // stored sky alone. The stored numbers 42 and -1 are outside the skies and give 0.
    for (auto [stored, area, difficulty, boss, sky] : {Case{3, 0, 0, -1, 3},
                                                       {8, 0, 3, -1, 8},
                                                       {2, crimsonArea, 0, -1, 6},
                                                       {2, crimsonArea, 3, -1, 2},
                                                       {1, 0, 0, 6, 6},
                                                       {1, 0, 0, 7, 6},
                                                       {1, 0, 0, 15, 6},
                                                       {1, 0, 0, 5, 1},
                                                       {42, 0, 0, -1, 0},
                                                       {-1, 0, 0, -1, 0}})
        EXPECT_EQ(GameControoler::ChooseSky(stored, area, difficulty, boss), sky)
            << "stored " << stored << " area " << area << " difficulty " << difficulty << " boss " << boss;
}

TEST_F(GameControolerTest, TheStageDressesTheSceneInItsSky) {
    StoredKey(Key::SkyID).SetInt(5);
    LoadBattle();
    EXPECT_EQ(RenderSettings::skyId, 5);
    EXPECT_EQ(RenderSettings::lightColor, ctrl->lightColor[5]);
    EXPECT_EQ(light->color, ctrl->lightColor[5]);
    // Fog has two colours for each sky, at 2 × sky and 2 × sky + 1, so sky 5 uses entries 10 and
    // 11. The light has one, at the sky's own index.
    EXPECT_EQ(RenderSettings::fogColor, ctrl->fogColor[10]);
    ASSERT_EQ(fog->colorOverLifetime.keys.size(), 2u);
    EXPECT_EQ(fog->colorOverLifetime.keys[0].second, ctrl->fogColor[10]);
    EXPECT_EQ(fog->colorOverLifetime.keys[1].second, ctrl->fogColor[11]);
}

TEST_F(GameControolerTest, TargetButtonsFollowTheStoredLayout) {
    LoadBattle();
    struct Case {
        int pos;
        bool shown;
        float x;
    };
    // The order of the rows matters. Layout 3 only hides the buttons and does not move them, so
    // they are still at the -230 that layout 2 gave them.
    for (auto [pos, shown, x] : {Case{0, true, 0}, {1, true, 230}, {2, true, -230}, {3, false, -230}}) {
        StoredKey(Key::TargetButtonPos).SetInt(pos);
        ctrl->ShowTargetButton();
        for (GameObject* b : buttons) {
            EXPECT_EQ(b->activeSelf(), shown) << "layout " << pos;
            EXPECT_FLOAT_EQ(b->transform().localPosition.x, x) << "layout " << pos;
        }
    }
    // The change button steps through the four layouts and wraps from 3 to 0. It stores the new
    // layout each time, so the next press goes on from there.
    StoredKey(Key::TargetButtonPos).SetInt(3);
    ctrl->TargetButtonPosChange();
    EXPECT_EQ(StoredKey(Key::TargetButtonPos).GetInt(), 0);
    ctrl->TargetButtonPosChange();
    EXPECT_EQ(StoredKey(Key::TargetButtonPos).GetInt(), 1);
    ASSERT_NE(GameControoler::TargetButtonText(2), nullptr);
    EXPECT_STREQ(GameControoler::TargetButtonText(2), "ターゲット変更ボタン位置\n[左配置]");
    EXPECT_EQ(GameControoler::TargetButtonText(4), nullptr);
}

TEST_F(GameControolerTest, GameOverStoresTheBattleAndShowsTheWindowOnceTheTutorialIsSeen) {
    struct Case {
        int tutorialSeen;
        bool window;
        bool tutorialDue;
    };
    for (auto [tutorialSeen, window, tutorialDue] : {Case{0, false, true}, {1, true, false}}) {
        SetUp();
        // Slot 8 is the flag for the tutorial that CallTyutoreal8 opens. While it is 0 the game
        // over schedules that tutorial and keeps the window closed; once it is 1 the window opens
        // at once and ChackeAdButton is scheduled instead.
        StoredKey(Key::TrainingTyutorealFlg, 8).SetInt(tutorialSeen);
        StoredKey(Key::GiftMissonProgress, 1).SetInt(10);
        LoadBattle();
        G::enemyKiillNum = 4;
        G::nowExp = 77;
        G::RequestStep(STEP::GAMEOVER);
        Frame();
        EXPECT_EQ(G::nowStep, STEP::GAMEOVER);
        EXPECT_EQ(gameOver->activeSelf(), window) << "seen " << tutorialSeen;
        EXPECT_EQ(ctrl->IsInvoking("CallTyutoreal8"), tutorialDue) << "seen " << tutorialSeen;
        EXPECT_EQ(ctrl->IsInvoking("ChackeAdButton"), window) << "seen " << tutorialSeen;
        EXPECT_EQ(StoredKey(Key::NowEXP).GetInt(), 77);
        // The kills are added to the stored progress, 10 + 4 = 14, and do not replace it. This
        // happens whether or not the tutorial is due.
        EXPECT_EQ(StoredKey(Key::GiftMissonProgress, 1).GetInt(), 14);
    }
}

TEST_F(GameControolerTest, OperationsAreCallableByName) {
    LoadBattle();
    Json result;
    std::string error;
    EXPECT_TRUE(ctrl->CallOperation("BackHomeButton", Json::array({0}), result, error)) << error;
    EXPECT_TRUE(ctrl->ButtonFlg);
    // A text where a number is expected makes the call itself fail, instead of reaching the button
    // as 0.
    EXPECT_FALSE(ctrl->CallOperation("BackHomeButton", Json::array({"home"}), result, error));
    for (const char* op : {"GoHome", "GoFloor", "PlayerShow", "ChackeAdButton", "CallTyutoreal8",
                           "SaveGetItems", "OpenGetItemWindow", "CloseGetItemWindow", "TargetButtonPosChange",
                           "ShowTargetButton", "ShowNavigate", "LoadStage"})
        EXPECT_NE(ctrl->Ops().Find(op), nullptr) << op;
}

}  // namespace
}  // namespace lanehop
