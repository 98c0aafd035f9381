// The autoplay bot: it presses start, plays a new game's first battle to its end through the input
// path alone, and without it nothing starts; the headless run with no script is one such battle.
#include "app/AutoPlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "actors/LevelGenerator.h"
#include "actors/PlayerScript.h"
#include "app/Game.h"
#include "core/GetState.h"
#include "core/GlobalParam.h"
#include "core/SettingManerger.h"
#include "core/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"
#include "scenes/FloatUnitTemplates.h"
#include "scenes/GameScene.h"

namespace lanehop {
namespace {

using STEP = GlobalParam::STEP;
// Plays whole battles with the bot as the only source of input and judges them by its counters and
// by GlobalParam. The fixture rebuilds engine, globals, store and random state before installing
// the bot; NewGameBattle then brings a new game to stand-by, and nothing starts until a test
// switches the bot on. RunFor carries all of this forward in frames of 1/30 s. The two program
// tests instead start the built binary in a shell and read its output and exit status.
constexpr double kDt = 1.0 / 30.0;

// Winning and losing both count as an end; the bot isn't required to win.
bool Ended() {
    return GlobalParam::nowStep == STEP::GAMECLEAR || GlobalParam::nowStep == STEP::GAMEOVER;
}

// Runs frames until done() or the game time runs out; true when done() held.
template <typename Done>
bool RunFor(double gameSeconds, Done done) {
    const double until = Time::time + gameSeconds;
    // Game time may advance more slowly than the frames or stand still, so the frames are limited
    // too: four times the number the span needs, plus 10. For 5 s that is about 610 frames.
    for (long guard = 0; guard < long(gameSeconds / kDt) * 4 + 10; ++guard) {
        if (done()) return true;
        if (Time::time >= until) break;
        Engine::Get().Frame(kDt);
    }
    // This matters when the guard runs out: the last frame has run, but its result hasn't been
    // looked at yet.
    return done();
}

class AutoPlayTest : public ::testing::Test {
protected:
    // Several tests call this again for each case. They count on it to leave a bot that is
    // switched off and has its counters at zero, and on the fixed seed to make battles repeatable.
    void SetUp() override {
        InitLog("warn");
        Engine::Reset();
        GlobalParam::ResetForTests();
        StoredSettings::Use(MakeMemoryStore());
        Random::InitState(1);
        SetUpGame();
        AutoPlay::Install();
    }
    void TearDown() override { Engine::Reset(); }

    void NewGameBattle(int controlStyle) {
        GetState::GameDataInstance();
        // The choices go into the store after the new game's own data and before the scene loads,
        // so they are in place when the battle is built. Control style 0 is dragging and 1 is
        // stepping by lanes.
        StoredKey(Key::NowArea).SetInt(0);
        StoredKey(Key::difficultNum).SetInt(0);
        StoredKey(Key::ControoleType).SetInt(controlStyle);
        Engine::Get().LoadScene("Game");
        ASSERT_TRUE(RunFor(5, [] { return GlobalParam::nowStep == STEP::GAMESTANDBY; }));
    }
};

TEST_F(AutoPlayTest, WithoutTheBotTheBattleWaitsAtStandBy) {
    NewGameBattle(0);
    // A condition that never holds turns RunFor into a plain wait of 60 s game time.
    RunFor(60, [] { return false; });
    EXPECT_EQ(GlobalParam::nowStep, STEP::GAMESTANDBY);
    EXPECT_EQ(AutoPlay::Get().startPresses, 0);
    // Switched on, it is the bot's tap on the shown start button that begins the battle.
    AutoPlay::SetEnabled(true);
    EXPECT_TRUE(RunFor(5, [] { return GlobalParam::nowStep == STEP::GAME; }));
    EXPECT_EQ(AutoPlay::Get().startPresses, 1);
}

TEST_F(AutoPlayTest, PlaysTheFirstBattleToItsEndByDrag) {
    NewGameBattle(0);
    AutoPlay::SetEnabled(true);
    EXPECT_TRUE(RunFor(600, Ended)) << "step " << GlobalParam::StepName(GlobalParam::nowStep) << " wave "
                                    << GlobalParam::waveCount << "/" << GlobalParam::maxWaveCount;
    const AutoPlay& bot = AutoPlay::Get();
    EXPECT_EQ(bot.startPresses, 1);
    EXPECT_GE(bot.grips, 1) << "drag control is steered by dragging";
    EXPECT_EQ(bot.laneTaps, 0);
    // A battle lost without a single kill would also count as ended, so this shows that the bot
    // really fought.
    EXPECT_GT(GlobalParam::enemyKiillNum, 0);
}

TEST_F(AutoPlayTest, PlaysTheFirstBattleToItsEndByLanes) {
    NewGameBattle(1);
    AutoPlay::SetEnabled(true);
    EXPECT_TRUE(RunFor(600, Ended)) << "step " << GlobalParam::StepName(GlobalParam::nowStep);
    const AutoPlay& bot = AutoPlay::Get();
    EXPECT_EQ(bot.startPresses, 1);
    EXPECT_EQ(bot.grips, 0) << "lane control has no drag";
    EXPECT_GT(GlobalParam::enemyKiillNum, 0);
}

// Lanes or drag is read off the screen each frame: the step buttons gone in any way, it drags.
TEST_F(AutoPlayTest, SteersByTheButtonsTheScreenShowsNow) {
    struct Case {
        const char* what;
        void (*takeAway)(GameObject&);
    };
    const Case cases[] = {
        {"hidden", [](GameObject& b) { b.SetActive(false); }},
        {"renamed", [](GameObject& b) { b.SetName("Step"); }},
        {"destroyed", [](GameObject& b) { Engine::Get().Destroy(b); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        NewGameBattle(1);
        AutoPlay::SetEnabled(true);
        ASSERT_TRUE(RunFor(10, [] { return GlobalParam::nowStep == STEP::GAME; }));
        RunFor(1, [] { return false; });
        // A second into the battle there must be no drag yet; otherwise the grip awaited below
        // could have come from before the buttons went.
        EXPECT_EQ(AutoPlay::Get().grips, 0) << "the step buttons are shown";
        // Both buttons are taken away in the same way before the next frame, so the bot never sees
        // just one of them left.
        for (const char* name : {"LeftStep", "RightStep"}) {
            GameObject* b = Engine::Get().Find(name);
            ASSERT_NE(b, nullptr) << name;
            c.takeAway(*b);
        }
        EXPECT_TRUE(RunFor(2, [] { return AutoPlay::Get().grips > 0; }));
    }
}

// A spiky shot flying straight at her along the lane, as an enemy's would.
class IncomingShot final : public Component {
    LANEHOP_COMPONENT(IncomingShot)
public:
    Vector3 velocity{0, 0, -20};
    void Update() override {
        // Scaled by the frame's time, so the shot covers 20 units a second whatever the frame
        // length.
        transform().SetLocalPosition(transform().localPosition + velocity * Time::deltaTime);
    }
};

TEST_F(AutoPlayTest, StepsAsideFromAShotComingAtHer) {
    for (int style : {0, 1}) {
        SetUp();
        NewGameBattle(style);
        AutoPlay::SetEnabled(true);
        ASSERT_TRUE(RunFor(10, [] { return GlobalParam::nowStep == STEP::GAME; }));
        RunFor(3, [] { return false; });  // lane steps count only after her first hops
        PlayerScript* her = FindObjectOfType<PlayerScript>();
        ASSERT_NE(her, nullptr);
        Vector3 at = her->transform().position();
        GameObject& shot = Engine::Get().CreateObject("TestShot");
        shot.SetTag("EnemyAttack");
        // At 20 units a second it needs 1.2 s to cover the 24 units to where she stands now. The
        // 1.5 s allowed below leave time for it to pass her.
        shot.transform().SetLocalPosition(at + Vector3(0, 0, 24));
        shot.AddComponent<IncomingShot>();
        // The bot may already have dodged the battle's own attacks, so only an increase counts.
        const int dodgesBefore = AutoPlay::Get().dodges;
        float closest = 1e9f;
        RunFor(1.5, [&] {
            Vector3 h = her->transform().position(), s = shot.transform().position();
            // Sideways distance matters only while the shot is level with her. It moves about 0.67
            // a frame, so the band of 1 on either side is sampled more than once as it goes by.
            if (std::fabs(h.z - s.z) < 1.0f) closest = std::min(closest, std::fabs(h.x - s.x));
            return s.z < h.z - 2;
        });
        EXPECT_GT(AutoPlay::Get().dodges, dodgesBefore) << "style " << style;
        EXPECT_GT(closest, 1.5f) << "style " << style << ": she was still in its way";
    }
}

TEST_F(AutoPlayTest, SwitchedOffItLetsGo) {
    NewGameBattle(0);
    AutoPlay::SetEnabled(true);
    ASSERT_TRUE(RunFor(10, [] { return AutoPlay::Get().grips > 0; }));
    AutoPlay::SetEnabled(false);
    // The button is checked two frames after the switch, not at once, which gives the release time
    // to reach Input.
    Engine::Get().Frame(kDt);
    Engine::Get().Frame(kDt);
    EXPECT_FALSE(Input::GetMouseButton(0));
}

// The program itself, headless with no script: one battle by the bot and a JSON summary line.
TEST(AutoPlayProgramTest, HeadlessRunWithoutScriptPlaysOneBattle) {
    std::string cmd =
        std::string(LANEHOP_BINARY) + " --headless --memory-store --seed 1 --log-level off 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    // Reads up to end of file before pclose; a child with more output than the pipe holds would
    // otherwise block while this process waits for it to exit.
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    int status = pclose(p);
    EXPECT_EQ(status, 0) << out;
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out.back(), '\n');
    // The first newline is also the last character, so nothing was printed before or after the
    // summary.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line only: " << out;
    // Parsing with exceptions off turns bad input into a discarded value, which the next check
    // reports together with the output.
    Json j = Json::parse(out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << out;
    std::string step = j.value("step", "");
    EXPECT_TRUE(step == "GAMECLEAR" || step == "GAMEOVER") << out;
    // The fallback of -1 keeps a missing key from passing as area 0.
    EXPECT_EQ(j.value("area", -1), 0);
    EXPECT_GT(j.value("kills", 0), 0) << out;
    EXPECT_GT(j.value("seconds", 0.0), 5.0) << out;
    EXPECT_TRUE(j.contains("HP")) << out;
}

TEST(AutoPlayProgramTest, ConsoleSwitchRefusesOtherWords) {
    std::string cmd = "printf 'autoplay on\\nautoplay off\\nautoplay maybe\\n' | " +
                      std::string(LANEHOP_BINARY) +
                      " --headless --memory-store --log-level off --script - 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    // A pipeline reports the status of its last command, so this is the program's result and not
    // printf's.
    int status = pclose(p);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("stdin:3: usage: autoplay on|off"), std::string::npos) << out;
}

}  // namespace
}  // namespace lanehop
