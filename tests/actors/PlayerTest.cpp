// The heroine's run over float units, driven by headless frames and the engine's input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "actors/GameManager.h"
#include "actors/LevelGenerator.h"
#include "actors/Platform.h"
#include "actors/Player.h"
#include "battle/Pool.h"
#include "core/GlobalParam.h"
#include "core/StoredKeys.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/ParticleSystem.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/RectTransform.h"
#include "platform/Rigidbody.h"
#include "platform/SceneRendering.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"
#include "platform/UiEvents.h"

namespace lanehop {
namespace {

// Plays whole stretches of the run without a display, with rig, level generator and game manager
// working together. Build lays out the scene, wakes it with one frame and starts the song; a test
// then calls StartGame and moves time on with Frames, Hops or Tap. The level's clock gives the
// beats, and platformHitCount tells how many landings have been made. Engine, physics, settings
// and GlobalParam are global state, so a test that loops over cases calls TearDown and SetUp
// before it builds again.
constexpr int kUnitLayer = 13;
constexpr int kGroundLayer = 15;
constexpr double kFrame = 1.0 / 60;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Physics::ResetSettings();
        Physics::Install();
        Screen::SetSize(750, 1334);
        UiEvents::Install();
        // Settings live in memory here, so a test neither reads nor changes those kept on the
        // machine.
        StoredSettings::Use(MakeMemoryStore());
        GlobalParam::ResetForTests();
        // A fixed seed makes the random choice of units the same on each run.
        Random::InitState(3);
        Time::timeScale = 1;
        GlobalParam::nowStep = STEP::GAME;
        GlobalParam::nextStep = STEP::NONE;
        Engine& e = Engine::Get();
        // The template names must match those Build hands to MakePool.
        e.RegisterTemplate("TestUnit", [](GameObject& r) { Unit(r, "Untagged", 3); });
        // 10.5 is three lanes of 3.5, so this unit is underfoot in whichever lane she stands.
        e.RegisterTemplate("TestUnitWide", [](GameObject& r) { Unit(r, "Triiple", 10.5f); });
    }
    void TearDown() override {
        Time::timeScale = 1;
        Engine::Reset();
        Physics::ResetSettings();
    }

    static void Unit(GameObject& root, const char* tag, float width) {
        root.SetTag(tag);
        root.layer = kUnitLayer;
        root.AddComponent<BoxCollider>().size = Vector3(width, 1, 3);
        root.AddComponent<Platform>();
    }

    Pool* MakePool(const char* templ) {
        Engine::Get().BeginBuild();  // as a scene makes it: it fills itself once its fields are set
        GameObject& go = Engine::Get().CreateObject(std::string("Pool_") + templ);
        auto& pool = go.AddComponent<Pool>();
        pool.itemPrefab = templ;
        pool.startAmount = 4;
        Engine::Get().EndBuild();
        // The engine's object owns the pool, so the pointer is good only until the engine is
        // reset.
        return &pool;
    }

    // The rig as the battle scene lays it out, with one track of the given tempo and length.
    void Build(int style, int bpm = 120, float length = 64, int gameSpeed = 1) {
        // Set before the rig exists, so that its start-up already finds the style.
        GlobalParam::controolStyle = style;
        Engine& e = Engine::Get();
        GameObject& rigObj = e.CreateObject("PlayerRig");
        rig = &rigObj.AddComponent<Player>();
        // These are bit masks, not layer numbers: the bit at the layer's position is set.
        rig->groundLayer = 1 << kGroundLayer;
        rig->platformLayer = 1 << kUnitLayer;
        GameObject& node = e.CreateObject("JumpingPart", &rigObj.transform());
        auto& body = node.AddComponent<Rigidbody>();
        // While she runs, scripts place the node and physics must not pull on it. The fall test
        // expects both settings to flip.
        body.isKinematic = true;
        body.useGravity = false;
        rig->jumpingPart = node;
        rig->jumpingPartRB = body;
        for (int i = 0; i < 3; ++i) {
            GameObject& lane = e.CreateObject("JumpPos", &rigObj.transform());
            // Lanes 0, 1 and 2 lie at x -3.5, 0 and 3.5, so lane 1 is the middle.
            lane.transform().SetLocalPosition(Vector3(float(i - 1) * 3.5f, 0, 0));
            rig->jumpPos[std::size_t(i)] = lane;
        }
        GameObject& ground = e.CreateObject("Ground", &rigObj.transform());
        ground.layer = kGroundLayer;
        ground.transform().SetLocalPosition(Vector3(0, -3, 20));
        ground.AddComponent<BoxCollider>().size = Vector3(400, 0.2f, 400);
        GameObject& camObj = e.CreateObject("Main Camera", &rigObj.transform());
        camObj.SetTag("MainCamera");
        camObj.transform().SetLocalPosition(Vector3(0, 6, -9));
        // From (0, 6, -9) this direction leads to (0, 1.5, 12), a point ahead of her and a little
        // above the ground she runs on.
        camObj.transform().SetLocalRotation(LookRotation(Vector3(0, -4.5f, 21)));
        camObj.AddComponent<Camera>();
        GameObject& fx = e.CreateObject("AirhikeEff", &rigObj.transform());
        auto& air = fx.AddComponent<ParticleSystem>();
        // The effect must stay silent at the start, because a test takes isPlaying as the sign of
        // a broken combo.
        air.playOnAwake = false;
        rig->airhikeEff = air;

        GameObject& levelObj = e.CreateObject("LevelGenerator");
        level = &levelObj.AddComponent<LevelGenerator>();
        level->songs = {Song{"Test", bpm, 1, length}};
        level->player = rig;
        level->platformsDrawn = 8;
        level->platformPool = MakePool("TestUnit");
        level->trriplePlatformPool = MakePool("TestUnitWide");
        // Double and moving units come from the single pool as well, so whatever kind is drawn,
        // the template is one of the two registered above.
        level->doublePlatformPool = level->platformPool;
        level->movingPlatformPool = level->platformPool;

        GameObject& managerObj = e.CreateObject("GameManager");
        manager = &managerObj.AddComponent<GameManager>();
        manager->player = rig;
        manager->gameSpeed = gameSpeed;

        GameObject& canvas = e.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>();
        // On the 750 wide screen the buttons cover x 0 to 220 and 530 to 750, so taps at 100 and
        // 640 fall inside them.
        StepButton(canvas, Vector2(0, 0), -1);
        StepButton(canvas, Vector2(530, 0), 1);

        // The components must have woken before the song is started on them.
        e.Frame(kFrame);  // everything wakes
        level->StartWithSong();
    }

    void StepButton(GameObject& canvas, Vector2 pos, int num) {
        GameObject& go = Engine::Get().CreateObject("Step", &canvas.transform());
        auto& rt = go.AddComponent<RectTransform>();
        // Anchors and pivot in the lower left corner make the position below the button's own
        // corner, in the same terms as the tap points.
        rt.anchorMin = rt.anchorMax = rt.pivot = Vector2(0, 0);
        rt.anchoredPosition = pos;
        rt.sizeDelta = Vector2(220, 220);
        go.AddComponent<Image>();
        // The call goes out by method name, with -1 for a step left and 1 for a step right.
        go.AddComponent<Button>().AddCall(&rig->gameObject(), "PlayerMove", num);
    }

    void Tap(Vector2 p) {
        // Press and release each get a frame of their own; within one frame the press could go
        // unseen.
        Input::PointerDown(0, p);
        Engine::Get().Frame(kFrame);
        Input::PointerUp(0, p);
        Engine::Get().Frame(kFrame);
    }
    void Frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(dt);
    }
    // Frames until she has landed `hops` more times (or a minute of game time has passed).
    void Hops(int hops) {
        // The goal is relative to the landings so far. If the limit is reached the loop just ends,
        // and the caller's own checks have to notice that she did not land.
        int goal = rig->platformHitCount + hops;
        for (int i = 0; i < 3600 && rig->platformHitCount < goal; ++i)
            Engine::Get().Frame(kFrame);
    }
    // Measured from the rig, so the value is the sideways offset alone, wherever the run has got
    // to.
    float NodeX() const { return rig->jumpingPart->transform().localPosition.x; }

    Player* rig = nullptr;
    LevelGenerator* level = nullptr;
    GameManager* manager = nullptr;
};

TEST_F(PlayerTest, EachHopLandsOnItsBeatWithinOneFrame) {
    struct Case {
        int bpm;
        int gameSpeed;
        double frameA, frameB;  // frames alternate between these lengths
    };
    for (auto [bpm, gameSpeed, frameA, frameB] : {Case{120, 1, kFrame, kFrame},
                                                  {90, 1, kFrame, kFrame},
                                                  {145, 1, 1.0 / 30, 1.0 / 90},
                                                  {170, 1, kFrame, kFrame},
                                                  {128, 2, 1.0 / 45, 1.0 / 75}}) {
        TearDown();
        SetUp();
        // 32 bars of 4 beats make 128 beats, 64 s at 120 BPM, which leaves room for the 24
        // landings timed here.
        Build(0, bpm, 32 * 4 * 60.0f / float(bpm), gameSpeed);
        // A faster game packs the same beats into less game time, so the due times shrink with it.
        double beat = level->clock.BeatLength() / manager->GameSpeed();
        manager->StartGame();
        double start = Time::time;
        int landed = rig->platformHitCount;
        std::vector<double> at;
        // The frame limit keeps a run that never lands from looping forever; the count check after
        // the loop then fails.
        for (int i = 0; at.size() < 24 && i < 100000; ++i) {
            Engine::Get().Frame(i % 2 ? frameB : frameA);
            // A frame may bring more than one landing, and each is recorded with that frame's
            // time.
            for (; landed < rig->platformHitCount; ++landed)
                at.push_back(Time::time - start);
        }
        ASSERT_EQ(at.size(), 24u) << "bpm " << bpm;
        for (std::size_t k = 0; k < at.size(); ++k) {
            // Hop k is due k + 1 beats after the start. At 120 BPM the first is due at 0.5 s and,
            // with 60 frames a second, must be seen before about 0.517 s. Measuring from the start
            // rather than from the last hop lets no drift build up unnoticed.
            double due = double(k + 1) * beat;
            EXPECT_GE(at[k], due - 1e-4) << "bpm " << bpm << " hop " << k + 1;
            EXPECT_LT(at[k], due + std::max(frameA, frameB)) << "bpm " << bpm << " hop " << k + 1;
        }
        EXPECT_FALSE(rig->airHikeFlg) << "bpm " << bpm;
    }
}

TEST_F(PlayerTest, TheHopIsHighestHalfWayAndFlatAtBothEnds) {
    Build(0);
    manager->StartGame();
    Hops(1);
    float top = 0;
    // Sampled each frame until the count reaches 3. A hop of 0.5 s gives 30 samples, close enough
    // to the peak for the tolerance below.
    while (rig->platformHitCount < 3) {
        Frames(1);
        float h = rig->jumpingPart->transform().localPosition.y;
        EXPECT_LE(h, 10.0f);
        if (rig->p < 0.02f || rig->p > 0.98f) {
            EXPECT_LT(h, 0.5f) << "p " << rig->p;
        }
        top = std::max(top, h);
    }
    // d 5 at 120 BPM and speed 10: 5 × 5 × 0.1.
    EXPECT_NEAR(top, 2.5f, 0.05f);
}

TEST_F(PlayerTest, LaneStepsInControlStyleOne) {
    Build(1);
    manager->StartGame();
    Hops(1);
    Tap(Vector2(640, 100));  // right, before her fourth hop: ignored
    // The ignored tap must leave both traces untouched: the lane and the flag that a step sets.
    EXPECT_EQ(rig->nowJumpPos, 1);
    EXPECT_FALSE(GlobalParam::casualMoveFlg);
    // With the first hop this makes five, past the point from which steps are accepted.
    Hops(4);

    struct Case {
        Vector2 where;
        int lane;
        bool stepped;
    };
    // The cases build on each other without a reset: middle to right, held at the right edge, back
    // to the middle, to the left, held at the left edge. Their order matters.
    for (auto [where, lane, stepped] : {Case{{640, 100}, 2, true},
                                        {{640, 100}, 2, false},
                                        {{100, 100}, 1, true},
                                        {{100, 100}, 0, true},
                                        {{100, 100}, 0, false}}) {
        Frames(30);  // the last step's near-miss time is over
        ASSERT_FALSE(GlobalParam::casualMoveFlg);
        Input::PointerDown(0, where);
        Frames(1);
        Input::PointerUp(0, where);
        Frames(1);
        EXPECT_EQ(rig->nowJumpPos, lane) << "tap at " << where.x;
        // Read two frames after the press, while a real step's flag is still up. A tap at the edge
        // must not raise it.
        EXPECT_EQ(GlobalParam::casualMoveFlg, stepped) << "tap at " << where.x;
        // The lane changes at once but the node takes time to get there, so its position is
        // checked later: lane 2 is x 3.5, lane 0 is x -3.5.
        Frames(20);
        EXPECT_NEAR(NodeX(), float(lane - 1) * 3.5f, 1e-4f) << "tap at " << where.x;
    }
}

TEST_F(PlayerTest, AnAirHikeBreaksTheComboOnlyWithDragControls) {
    struct Case {
        int style;
        bool offTheUnit;
        bool comboKept;
    };
    // Only style 0 off the unit loses the combo. Style 1 off the unit still counts as an air hike,
    // yet keeps combo and leaves the effect silent.
    for (auto [style, offTheUnit, comboKept] :
         {Case{0, false, true}, {0, true, false}, {1, false, true}, {1, true, true}}) {
        TearDown();
        SetUp();
        Build(style);
        manager->StartGame();
        // Style 1 needs these hops before it accepts a step; style 0 gets the same number so the
        // cases compare.
        Hops(5);
        if (offTheUnit && style == 0) {
            Input::PointerDown(0, Vector2(375, 400));
            Frames(2);
            // The finger moves from 375 to 700 in ten small moves, one a frame, as a real drag
            // would.
            for (int i = 1; i <= 10; ++i) {
                Input::PointerMove(0, Vector2(375 + 32.5f * float(i), 400));
                Frames(1);
            }
            Frames(30);
        } else if (offTheUnit) {
            Tap(Vector2(640, 100));  // lane 2, beside the early single units
            Frames(20);
        }
        // Half a unit's width is 1.5, so beyond 2 she is clear of a unit in the middle. This
        // proves the set-up before the landing is judged.
        ASSERT_EQ(std::fabs(NodeX()) > 2, offTheUnit) << "style " << style << " x " << NodeX();
        // A value other than zero, so that a reset can be seen.
        GlobalParam::comboCount = 7;
        Hops(1);
        EXPECT_EQ(rig->airHikeFlg, offTheUnit) << "style " << style;
        EXPECT_EQ(GlobalParam::comboCount == 7, comboKept) << "style " << style << " off " << offTheUnit;
        EXPECT_EQ(rig->airhikeEff->isPlaying(), !comboKept) << "style " << style << " off " << offTheUnit;
        Input::PointerUp(0, Vector2(700, 400));
        Frames(1);
    }
}

// A drag that carries her onto (or off) the next unit in the very frame she lands: her footing is
// tested where the drag put her, not where she was the frame before; and her model, knocked off the
// hopping node, is back on it the next frame.
TEST_F(PlayerTest, TheLandingTestsHerFootingWhereTheDragPutHerInThatFrame) {
    struct Case {
        bool ontoTheUnit;  // from beside the unit onto it, or from on it to beside it
        bool airHike;
    };
    for (auto [ontoTheUnit, airHike] : {Case{true, false}, {false, true}}) {
        TearDown();
        SetUp();
        Build(0, 200);  // a beat of 0.3 s: one frame shorter than a beat lands exactly once
        GameObject& model = Engine::Get().CreateObject("PlayerModel", &rig->jumpingPart->transform());
        rig->playerObj = model;
        manager->StartGame();
        Hops(5);
        Frames(2);  // early in a hop
        GameObject* next = rig->platformB.get();
        ASSERT_TRUE(next);
        const float onX = next->transform().position().x;
        // The spot beside the unit is chosen towards the middle of the track. At 3 from its centre
        // she is well past the unit's half width of 1.5.
        const float besideX = onX + (onX > 0 ? -3.0f : 3.0f);  // the unit is 3 wide
        // Writing turnAmount directly replaces the finger, so her place is exact and the change
        // can be timed to one frame.
        rig->turnAmount = ontoTheUnit ? besideX : onX;
        Frames(1);
        ASSERT_FLOAT_EQ(NodeX(), rig->turnAmount);
        // If she had landed already, the unit under test would no longer be the next one.
        ASSERT_EQ(rig->platformB.get(), next) << "landed too early";
        model.transform().SetLocalPosition(Vector3(0.5f, 0, 0));

        // The new place is set just before the landing frame, so a footing test that used last
        // frame's place would give the opposite answer.
        rig->turnAmount = ontoTheUnit ? onX : besideX;
        const int hits = rig->platformHitCount;
        const double beat = level->clock.BeatLength() / manager->GameSpeed();
        // At least three frames, 0.05 s, of the 0.3 s hop are gone. Another 0.27 s crosses the
        // beat but stops short of the one after.
        Engine::Get().Frame(beat * 0.9);
        ASSERT_EQ(rig->platformHitCount, hits + 1) << "onto " << ontoTheUnit;
        EXPECT_EQ(rig->airHikeFlg, airHike) << "onto " << ontoTheUnit;
        EXPECT_FLOAT_EQ(NodeX(), rig->turnAmount) << "onto " << ontoTheUnit;
        EXPECT_EQ(rig->jumpingPart->transform().localPosition.z, 0.0f);
        EXPECT_EQ(model.transform().localPosition, Vector3(0, 0, 0)) << "onto " << ontoTheUnit;
    }
}

TEST_F(PlayerTest, TouchingDownDoesNotMoveHerWhateverTheSensitivity) {
    // Stored before Build, since the rig takes its sensitivity from the settings as it starts.
    StoredSettings::SetFloat(StoredKey(Key::MoveSpeed).name(), 2.5f);
    Build(0);
    ASSERT_FLOAT_EQ(rig->turnSpeed, 2.5f);
    manager->StartGame();
    // The touch is 225 pixels right of the middle, so a rig that followed the finger's place
    // instead of its movement would slide off at once.
    Input::PointerDown(0, Vector2(600, 400));
    Frames(20);
    EXPECT_NEAR(rig->turnAmount, 0, 1e-4f);
    // Only this movement of 50 pixels may carry her, and to the right.
    Input::PointerMove(0, Vector2(650, 400));
    Frames(40);
    EXPECT_GT(rig->turnAmount, 0.5f);
}

TEST_F(PlayerTest, AJumpOfTheMusicLaysEachUnitOnceAndLandsOnEach) {
    Build(1);
    double playback = 0;
    // The test is the clock's source here. The function refers to the local variable, so no frame
    // may run once that is gone.
    level->clock.SetSource([&] { return playback; });
    manager->StartGame();
    double beat = level->clock.BeatLength();
    // Music and frames first move in step, so the jump starts from an ordinary run.
    for (int i = 0; i < 30; ++i) {
        playback += kFrame;
        Frames(1);
    }
    int hits = rig->platformHitCount, laid = level->platformCount;
    playback += 5.2 * beat;  // a seek, or the device running on while the game stalled
    Frames(1);
    EXPECT_EQ(rig->platformHitCount, hits + 5);
    EXPECT_EQ(level->platformCount, laid + 5);
    EXPECT_FALSE(rig->airHikeFlg);

    // Every unit index in play once, in order, where its beat puts it.
    std::set<int> seen;
    // -1 means no unit has been read yet: the first sets the start and each later one must follow
    // it by one.
    int expect = -1;
    for (auto& r : level->platformList) {
        auto* pf = r->GetComponent<Platform>();
        if (expect >= 0) {
            EXPECT_EQ(pf->beatIndex, expect);
        }
        expect = pf->beatIndex + 1;
        // The insert fails on a number already seen, which catches a unit laid twice.
        EXPECT_TRUE(seen.insert(pf->beatIndex).second);
        EXPECT_NEAR(r->transform().position().z, float(pf->beatIndex) * level->platformDistance, 1e-3f);
    }
    // Five units were laid, yet the number in play is still the eight Build asked for, so as many
    // were taken away.
    EXPECT_EQ(int(seen.size()), level->platformsDrawn);

    // A clock that goes back neither moves her back nor lays anything.
    float z = rig->transform().position().z;
    playback -= 2 * beat;
    Frames(3);
    EXPECT_GE(rig->transform().position().z, z);
    EXPECT_EQ(level->platformCount, laid + 5);
}

TEST_F(PlayerTest, APausedGameLaysNothingAndALongFrameLaysOnce) {
    Build(0);
    manager->StartGame();
    Hops(2);
    int laid = level->platformCount;
    float z = rig->transform().position().z;
    // The frames still run, but game time stands still.
    Time::timeScale = 0;
    Frames(120);
    EXPECT_EQ(level->platformCount, laid);
    EXPECT_FLOAT_EQ(rig->transform().position().z, z);
    Time::timeScale = 1;
    int hits = rig->platformHitCount;
    Frames(1, 2.0);  // capped at a third of a second: under one beat at 120 BPM
    Frames(1, 2.0);
    // Two capped frames come to 1.33 beats, which can cross one beat or two depending on where the
    // hop stood. The test therefore asks only that landings and new units match.
    EXPECT_EQ(rig->platformHitCount - hits, level->platformCount - laid);
    EXPECT_FALSE(rig->airHikeFlg);
}

TEST_F(PlayerTest, TheFallEndsTheBattle) {
    Build(0);
    manager->StartGame();
    Hops(3);
    rig->CallFeald();
    EXPECT_EQ(GlobalParam::nextStep, STEP::GAMEOVER);
    EXPECT_EQ(manager->gameState, 1);
    EXPECT_FALSE(rig->canMove);
    EXPECT_FALSE(level->clock.IsPlaying());
    Rigidbody* body = rig->jumpingPartRB.get();
    // The node passes from the scripts to physics, and starts with the speed of the run so that
    // the fall carries on forward.
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(body->useGravity);
    EXPECT_NEAR(glm::length(body->velocity), rig->speed, 1e-3f);
    EXPECT_GT(body->velocity.z, 0);

    // The test makes the step change by hand. Clearing the request first means a second fall would
    // show as a new one.
    GlobalParam::nextStep = STEP::NONE;
    GlobalParam::nowStep = STEP::GAMEOVER;
    int laid = level->platformCount;
    float z = rig->transform().position().z;
    rig->CallFeald();  // once fallen, she does not fall again
    EXPECT_EQ(GlobalParam::nextStep, STEP::NONE);
    Frames(60);
    EXPECT_EQ(level->platformCount, laid);
    // The rig stays where it was while only the node below it moves on.
    EXPECT_FLOAT_EQ(rig->transform().position().z, z);
    EXPECT_LT(rig->jumpingPart->transform().position().y, -1);  // the node falls away

    // A revive picks the run up again on the beat of her last landing.
    manager->StartGame();
    EXPECT_EQ(manager->gameState, 2);
    EXPECT_TRUE(rig->canMove);
    EXPECT_TRUE(body->isKinematic);
    // The clock is set back to a whole beat equal to her landings. If it had kept a fraction or
    // run on, the next hop would miss its unit.
    EXPECT_EQ(level->clock.Beat(), rig->platformHitCount);
    Hops(1);
    EXPECT_NEAR(rig->jumpingPart->transform().position().y, 0, 0.05f);
}

TEST_F(PlayerTest, StoredSensitivityOutOfRangeFallsBack) {
    struct Case {
        bool stored;
        float value;
        float turnSpeed;
    };
    float nan = std::numeric_limits<float>::quiet_NaN();
    // The upper limit 3.0 itself is accepted, while 0.1 and 3.5 give the default 1. NaN is listed
    // because each ordered comparison with it is false, so a check that only looks for too small
    // or too large lets it through.
    for (auto [stored, value, turnSpeed] : {Case{false, 0, 1},
                                            {true, 1.5f, 1.5f},
                                            {true, 3.0f, 3.0f},
                                            {true, 0.1f, 1},
                                            {true, 3.5f, 1},
                                            {true, -2, 1},
                                            {true, nan, 1}}) {
        TearDown();
        SetUp();
        if (stored) StoredSettings::SetFloat(StoredKey(Key::MoveSpeed).name(), value);
        Build(0);
        EXPECT_FLOAT_EQ(rig->turnSpeed, turnSpeed) << "stored " << value;
    }
}

TEST_F(PlayerTest, AnUnknownControlStyleDrivesAsDrag) {
    Build(7);
    // The shared value itself is corrected, so whoever reads it later finds 0 and not 7.
    EXPECT_EQ(GlobalParam::controolStyle, 0);
    EXPECT_EQ(level->movingPlatformChance, 40);
    EXPECT_EQ(level->doublePlatformChance, 80);
}

TEST_F(PlayerTest, TheStartControlStartsOnceAndTheWaveRequestStartsTheRun) {
    Build(0);
    EXPECT_EQ(manager->gameState, 0);
    EXPECT_FALSE(rig->canMove);
    Frames(10);
    // Frames alone must not move her before the run is started.
    EXPECT_FLOAT_EQ(rig->transform().position().z, 0);
    // The step alone starts the run; the test does not call StartGame.
    GlobalParam::nowStep = STEP::WAVEREDY;
    Frames(1);
    EXPECT_EQ(manager->gameState, 2);
    EXPECT_TRUE(rig->canMove);
    EXPECT_TRUE(level->clock.IsPlaying());
}

}  // namespace
}  // namespace lanehop
