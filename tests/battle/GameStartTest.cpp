/*
 * Calls the title's tap handler by name, with no arguments, and checks that the Main scene is
 * active one frame later.
 */
#include "battle/GameStart.h"

#include "BattleFixture.h"

namespace lanehop {
namespace {

using GameStartTest = BattleFixture;

TEST_F(GameStartTest, TheTitleTapGoesToTheHomeHub) {
    auto& start = Engine::Get().CreateObject("Title").AddComponent<GameStart>();
    Json result;
    std::string error;
    ASSERT_TRUE(start.CallOperation("MoveSeab", Json::array(), result, error)) << error;
    Frame();
    EXPECT_EQ(Engine::Get().activeScene(), "Main");
}

}  // namespace
}  // namespace lanehop
