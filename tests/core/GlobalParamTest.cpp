/*
 * Checks the shared game state: the step handshake, the text and number helpers, the sky cycle and
 * the access to fields by name. A step change goes through RequestStep, PendingStep and
 * AcknowledgeStep in that order, passing through nextStep into nowStep. ToJson and SetField are
 * the reading and writing side of the same static fields, so the tests write with one and check
 * with the other, and ResetForTests brings the fields back to their starting values.
 */
#include "core/GlobalParam.h"

#include "CoreFixture.h"

namespace lanehop {
namespace {

using GlobalParamTest = CoreFixture;

TEST_F(GlobalParamTest, LastRequestOfAFrameIsTheOneAcknowledged) {
    GlobalParam::RequestStep(STEP::WAVEREDY);
    GlobalParam::RequestStep(STEP::GAMEOVER);
    STEP requested;
    ASSERT_TRUE(GlobalParam::PendingStep(requested));
    EXPECT_EQ(requested, STEP::GAMEOVER);
    // PendingStep only reports the request; the change takes effect here, and NONE in nextStep
    // then says that nothing is waiting.
    GlobalParam::AcknowledgeStep();
    EXPECT_EQ(GlobalParam::nowStep, STEP::GAMEOVER);
    EXPECT_EQ(GlobalParam::nextStep, STEP::NONE);
    EXPECT_FALSE(GlobalParam::PendingStep(requested));
}

TEST_F(GlobalParamTest, ParseStep) {
    // Names must match exactly, case included. Numbers must fill the whole text and lie between −1
    // and 10, and one too large for an int is refused, not cut down.
    struct Case {
        const char* text;
        bool ok;
        STEP step;
    };
    for (auto [text, ok, step] : {Case{"GAMECLEAR", true, STEP::GAMECLEAR},
                                  {"6", true, STEP::GAMECLEAR},
                                  {"-1", true, STEP::NONE},
                                  {"NONE", true, STEP::NONE},
                                  {"10", true, STEP::NUM},
                                  {"11", false, {}},
                                  {"-2", false, {}},
                                  {"gameclear", false, {}},
                                  {"", false, {}},
                                  {"6x", false, {}},
                                  {"99999999999", false, {}}}) {
        // No row expects TITLE, so a success that never wrote to out would fail the comparison.
        STEP out = STEP::TITLE;
        EXPECT_EQ(GlobalParam::ParseStep(text, out), ok) << text;
        if (ok) {
            EXPECT_EQ(out, step) << text;
        }
    }
}

TEST_F(GlobalParamTest, GEtNum) {
    // The unit is picked from the exact number and rounding comes after, so 9999999 stays in K and
    // prints as 10000.0K, not 10.0M. INT64_MIN has no positive counterpart in 64 bits, so a plain
    // negation would overflow.
    struct Case {
        std::int64_t num;
        const char* text;
    };
    for (auto [num, text] : {Case{0, "0"},
                             {9999, "9999"},
                             {-9999, "-9999"},
                             {10000, "10.0K"},
                             {-10000, "-10.0K"},
                             {9999999, "10000.0K"},
                             {10000000, "10.0M"},
                             {12345678, "12.3M"},
                             {9999999999, "10000.0M"},
                             {10000000000, "10.0B"},
                             {-10000000000, "-10.0B"},
                             {INT64_MIN, "-9223372036.9B"},
                             {INT64_MAX, "9223372036.9B"}}) {
        EXPECT_EQ(GlobalParam::GEtNum(num), text) << num;
    }
}

TEST_F(GlobalParamTest, GetSkyIDFollowsTheDayCycle) {
    // The stored day moves on first, 0 → 1 → 2 → 3 → 0, and the sky is then one of the two
    // belonging to the new day: from day 1 to day 2, sky 5 or 8.
    struct Case {
        int day;
        int newDay;
        int clear, cloudy;
    };
    // A stored day outside the cycle starts it again.
    for (auto [day, newDay, clear, cloudy] :
         {Case{0, 1, 1, 3}, {1, 2, 5, 8}, {2, 3, 2, 4}, {3, 0, 0, 7}, {-4, 0, 0, 7}, {57, 0, 0, 7}}) {
        bool sawClear = false, sawCloudy = false;
        for (int i = 0; i < 40; ++i) {
            // Stored again in each round because GetSkyID advances it; the rounds are there to see
            // both skies come up.
            StoredKey(Key::DayTime).SetInt(day);
            GlobalParam::GetSkyID();
            EXPECT_EQ(StoredKey(Key::DayTime).GetInt(), newDay) << "day " << day;
            int sky = StoredKey(Key::SkyID).GetInt();
            EXPECT_TRUE(sky == clear || sky == cloudy) << "day " << day << " sky " << sky;
            sawClear |= sky == clear;
            sawCloudy |= sky == cloudy;
        }
        EXPECT_TRUE(sawClear && sawCloudy) << "day " << day;
    }
}

TEST_F(GlobalParamTest, ToJsonUsesTheFieldNamesAndPlainValues) {
    Json j = GlobalParam::ToJson();
    EXPECT_EQ(j["nowStep"], 0);
    EXPECT_EQ(j["bossBattleID"], -1);
    EXPECT_EQ(j["itemLoopCount"], Json::array({1196, 11100, 1196}));
    EXPECT_EQ(j["abirty"].size(), 50u);
    EXPECT_EQ(j["skillParam"].size(), 17u);
    EXPECT_EQ(j["windowOpenFlg"], Json::array({false, false, false}));
    EXPECT_TRUE(j["tmpAreaData"].is_null());
    EXPECT_EQ(j["maxHaveParkNum"], 103);
    // Fails as soon as a field is added to or dropped from the JSON, so this number has to change
    // along with the field list.
    EXPECT_EQ(j.size(), 57u);
}

TEST_F(GlobalParamTest, SetField) {
    // A value must fit the field's type and range: 4294967296 is refused for areaID, while the
    // 64-bit ATK takes 9000000000. Steps are accepted by name or number. An array needs its exact
    // length and an index must lie inside it; a refused write leaves the field as it was.
    // tmpAreaData takes the name of a table and stays null for one it does not accept.
    struct Case {
        const char* field;
        Json value;
        bool ok;
        const char* check;  // field read back
        Json expected;
    };
    const Case cases[] = {
        {"areaID", 12, true, "areaID", 12},
        {"areaID", "12", false, "areaID", 0},
        {"areaID", 4294967296LL, false, "areaID", 0},
        {"nextStep", "GAMECLEAR", true, "nextStep", 6},
        {"nextStep", 9, true, "nextStep", 9},
        {"nextStep", 42, false, "nextStep", 0},
        {"emargencyMissionFlg", true, true, "emargencyMissionFlg", true},
        {"comboBairitu", 0.5, true, "comboBairitu", 0.5},
        {"ATK", 9000000000LL, true, "ATK", 9000000000LL},
        {"windowOpenFlg", Json::array({true, false, true}), true, "windowOpenFlg",
         Json::array({true, false, true})},
        {"windowOpenFlg", Json::array({true}), false, "windowOpenFlg", Json::array({false, false, false})},
        {"windowOpenFlg[1]", true, true, "windowOpenFlg", Json::array({false, true, false})},
        {"windowOpenFlg[3]", true, false, "windowOpenFlg", Json::array({false, false, false})},
        {"areaID[0]", 1, false, "areaID", 0},
        {"mikiriMoveVec", Json::array({1.5, -2}), true, "mikiriMoveVec", Json::array({1.5, -2.0})},
        {"tmpAreaData", "AreaData", true, "tmpAreaData", "AreaData"},
        {"tmpAreaData", "ItemDatas", false, "tmpAreaData", nullptr},
        {"noSuchField", 1, false, "areaID", 0},
    };
    for (const Case& c : cases) {
        // Starts each row from the initial values, which are what a refused write is expected to
        // leave.
        GlobalParam::ResetForTests();
        std::string error;
        EXPECT_EQ(GlobalParam::SetField(c.field, c.value, error), c.ok) << c.field << " " << c.value.dump();
        // The error text is filled exactly when the call fails, so callers can show it without a
        // further check.
        EXPECT_EQ(c.ok, error.empty()) << c.field << ": " << error;
        EXPECT_EQ(GlobalParam::ToJson()[c.check], c.expected) << c.field << " " << c.value.dump();
    }
}

TEST_F(GlobalParamTest, ResetForTestsRestoresTheInitialValues) {
    // Taken before the writes below, which touch a step, single array elements and a plain number.
    Json initial = GlobalParam::ToJson();
    GlobalParam::nowStep = STEP::GAME;
    GlobalParam::abirty[7] = 3;
    GlobalParam::itemLoopCount[1] = 5;
    GlobalParam::bossBattleID = 4;
    GlobalParam::ResetForTests();
    EXPECT_EQ(GlobalParam::ToJson(), initial);
}

}  // namespace
}  // namespace lanehop
