/*
 * Checks how a level generator turns difficulty, area and song data into a row of units laid one
 * beat apart. The fixture builds an empty engine with one template for each kind of unit, and a
 * helper adds a generator with four pools on those templates. Tests set the global parameters
 * first, then start a song and land on units one by one. As global parameters and the engine are
 * shared state, loops over cases set both up again between passes.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "actors/LevelGenerator.h"
#include "actors/Platform.h"
#include "actors/Player.h"
#include "battle/Pool.h"
#include "core/GlobalParam.h"
#include "core/tables/Tables.h"
#include "platform/Collider.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/StoredSettings.h"

namespace lanehop {
namespace {

class LevelGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        StoredSettings::Use(MakeMemoryStore());
        GlobalParam::ResetForTests();
        GlobalParam::nowStep = STEP::GAME;
        // A fixed seed makes the rolled mix of units the same on each run, so the counts tested
        // below cannot flicker.
        Random::InitState(11);
        Engine& e = Engine::Get();
        // The kind serves both as the template's suffix and as the unit's tag, so a test can tell
        // from the tag which pool a unit came from. The spelling "Triiple" has to match in the
        // template, the pool and the expectations. The lambda copies only the pointer, which is
        // enough because a string literal outlives the loop.
        for (const char* kind : {"Untagged", "Moving", "Double", "Triiple"})
            e.RegisterTemplate(std::string("Unit") + kind, [kind](GameObject& r) {
                r.SetTag(kind);
                r.AddComponent<BoxCollider>();
                r.AddComponent<Platform>();
            });
    }
    void TearDown() override { Engine::Reset(); }

    // The name passed in must be one registered in SetUp. Both fields are set before EndBuild, so
    // the pool is fully configured when the build closes.
    Pool* MakePool(const std::string& templ) {
        Engine::Get().BeginBuild();
        auto& pool = Engine::Get().CreateObject("Pool" + templ).AddComponent<Pool>();
        pool.itemPrefab = templ;
        pool.startAmount = 2;
        Engine::Get().EndBuild();
        return &pool;
    }
    LevelGenerator& Make(std::vector<Song> songs = {}) {
        auto& g = Engine::Get().CreateObject("LevelGenerator").AddComponent<LevelGenerator>();
        // With no songs given, the generator keeps the list it was constructed with.
        if (!songs.empty()) g.songs = std::move(songs);
        g.platformPool = MakePool("UnitUntagged");
        g.movingPlatformPool = MakePool("UnitMoving");
        g.doublePlatformPool = MakePool("UnitDouble");
        g.trriplePlatformPool = MakePool("UnitTriiple");
        return g;
    }
};

TEST_F(LevelGeneratorTest, DifficultyWritesTheAttackSlots) {
    struct Case {
        int difficulty, style, maxNum;
        float recover;
        int moving, dbl;
    };
    // Style 0 gives the cumulative limits 40, 80 and 100, style 1 gives 0, 0 and 100. Difficulty 3
    // allows three attackers in style 0 but two in style 1, and -4 gets the same values as the
    // lowest difficulty.
    for (auto c : {Case{0, 0, 1, 0, 40, 80},
                   {1, 0, 2, 0.5f, 40, 80},
                   {2, 1, 2, 0, 0, 0},
                   {3, 1, 2, 0, 0, 0},
                   {3, 0, 3, 0.5f, 40, 80},
                   {-4, 1, 1, 0, 0, 0}}) {
        LevelGenerator g;
        GlobalParam::difficultNum = c.difficulty;
        GlobalParam::controolStyle = c.style;
        g.DifficultSetting();
        EXPECT_EQ(GlobalParam::enemyAttackMaxNum, c.maxNum)
            << "difficulty " << c.difficulty << " style " << c.style;
        EXPECT_FLOAT_EQ(GlobalParam::attackNumREcoverTime, c.recover) << "difficulty " << c.difficulty;
        EXPECT_EQ(g.movingPlatformChance, c.moving);
        EXPECT_EQ(g.doublePlatformChance, c.dbl);
        EXPECT_EQ(g.trriplePlatformChance, 100);
        EXPECT_EQ(g.levelWidth, 0);
    }
}

TEST_F(LevelGeneratorTest, TheTrackComesFromTheAreaOrTheBoss) {
    struct Case {
        int area, difficulty, boss, column;
    };
    // A boss ID of -1 means no boss, so the area row and the difficulty's column pick the track.
    // Area 40 at difficulty 3 reads the inferno column.
    for (auto c : {Case{0, 0, -1, kAreaMusic0},
                   {5, 2, -1, kAreaMusic2},
                   {40, 3, -1, kAreaMusicInferno},
                   {60, 1, -1, kAreaMusic1}}) {
        GlobalParam::areaID = c.area;
        GlobalParam::difficultNum = c.difficulty;
        GlobalParam::bossBattleID = c.boss;
        LevelGenerator& g = Make();
        g.GetCurrentSoung();
        EXPECT_EQ(g.currentSongIndex, GameData::AreaData(c.area, c.column)) << "area " << c.area;
        Engine::Reset();
        SetUp();
    }
    // With a boss set, the boss table decides, and the tempo must follow the chosen track.
    GlobalParam::bossBattleID = 3;
    LevelGenerator& g = Make();
    g.GetCurrentSoung();
    EXPECT_EQ(g.currentSongIndex, EnemyData::BossDatas(3, kBossMusic));
    EXPECT_EQ(g.currentSong.BPM, BattleTrackTempo(g.currentSongIndex).BPM);
}

TEST_F(LevelGeneratorTest, UnitsLieOneBeatApartAtFullSpeed) {
    auto& her = Engine::Get().CreateObject("Rig").AddComponent<Player>();
    her.speed = 12;
    // At 150 BPM a beat lasts 60 / 150 = 0.4 s, so 51.2 s hold 128 beats, and at speed 12 she
    // covers 4.8 per beat.
    LevelGenerator& g = Make({Song{"a", 150, 1, 51.2f}});
    g.player = her;
    g.StartWithSong();
    EXPECT_EQ(g.beatsPerSong, 128);
    EXPECT_NEAR(g.platformDistance, 0.4f * 12, 1e-4f);
    ASSERT_EQ(int(g.platformList.size()), g.platformsDrawn);
    for (int i = 0; i < g.platformsDrawn; ++i) {
        GameObject* u = g.GetSpecificPlatform(i);
        EXPECT_EQ(u->tag, "Untagged") << "unit " << i;  // the first units are single ones
        EXPECT_NEAR(u->transform().position().z, float(i) * g.platformDistance, 1e-4f);
        EXPECT_EQ(u->transform().position().x, 0);
    }
    // Indexes just outside the list on either side yield null instead of wrapping round.
    EXPECT_EQ(g.GetSpecificPlatform(-1), nullptr);
    EXPECT_EQ(g.GetSpecificPlatform(g.platformsDrawn), nullptr);
}

TEST_F(LevelGeneratorTest, ASongLoopLeavesAGapAndAStartUnit) {
    GlobalParam::controolStyle = 1;
    LevelGenerator& g = Make({Song{"short", 120, 1, 4}});  // 8 beats
    // This must be set before the start, which lays that many units at once.
    g.platformsDrawn = 4;
    g.StartWithSong();
    ASSERT_EQ(g.beatsPerSong, 8);
    // Each landing adds one unit to the four already laid, so seven landings create indexes 0 to
    // 10, enough to see past the loop at 8.
    for (int landing = 1; landing <= 7; ++landing)
        g.GetNextPlatform();
    GameObject* last = g.PlatformAt(7);
    // PlatformAt takes the running index over the whole battle, not the place in the current list.
    // Indexes 0 to 7 are the first pass, so 8 opens the second.
    GameObject* start = g.PlatformAt(8);
    ASSERT_TRUE(last && start);
    EXPECT_EQ(start->name, "Start");
    EXPECT_EQ(last->tag, "Untagged");  // the last beat of a pass is always a single unit
    EXPECT_NEAR(start->transform().position().z - last->transform().position().z, g.platformDistance + 40,
                1e-3f);
    EXPECT_NE(g.PlatformAt(9)->name, "Start");
    // Units keep coming in order, each index once, as she lands.
    EXPECT_EQ(g.platformCount, 7 + 4);
    // Once she stands on unit 7, the one behind her is out of the list.
    EXPECT_EQ(g.PlatformAt(6), nullptr);
}

TEST_F(LevelGeneratorTest, LaneControlsGetTripleUnitsAndDragControlsAMix) {
    for (int style : {0, 1}) {
        GlobalParam::controolStyle = style;
        // 600 s at 120 BPM make 1200 beats, so no loop with its special units falls among the 400
        // counted here.
        LevelGenerator& g = Make({Song{"long", 120, 1, 600}});
        g.platformsDrawn = 4;
        g.StartWithSong();
        std::map<std::string, int> kinds;
        for (int i = 0; i < 400; ++i) {
            g.GetNextPlatform();
            // The newest unit is the one just placed, so each is counted once.
            kinds[g.PlatformAt(g.platformCount - 1)->tag] += 1;
        }
        if (style == 1) {
            // Limits of 0, 0 and 100 leave nearly everything to triple units, with room for a few
            // moving ones.
            EXPECT_GT(kinds["Triiple"], 390);
            EXPECT_EQ(kinds["Double"], 0);
        } else {
            // The centres are 41, 40 and 19 percent of 400. That is what the limits 40, 80 and 100
            // give when a roll from 0 to 99 is compared inclusively.
            EXPECT_NEAR(kinds["Moving"], 164, 40);
            EXPECT_NEAR(kinds["Double"], 160, 40);
            EXPECT_NEAR(kinds["Triiple"], 76, 30);
        }
        Engine::Reset();
        SetUp();
    }
}

TEST_F(LevelGeneratorTest, StartingTwiceLaysTheBattleOnce) {
    LevelGenerator& g = Make({Song{"a", 120, 1, 64}});
    g.StartWithSong();
    // One landing moves the state on, so the second start has to discard it: the count returns to
    // the initial number and unit 0 is back at the origin.
    g.GetNextPlatform();
    g.StartWithSong();
    EXPECT_EQ(g.platformCount, g.platformsDrawn);
    EXPECT_EQ(g.GetSpecificPlatform(0)->GetComponent<Platform>()->beatIndex, 0);
    EXPECT_NEAR(g.GetSpecificPlatform(0)->transform().position().z, 0, 1e-5f);
}

}  // namespace
}  // namespace lanehop
