/*
 * Checks that an object with AudioDontDestroy survives a scene load when notDestroyFlg is set, and
 * is gone after the next frame when it is not.
 */
#include "services/AudioDontDestroy.h"

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace lanehop {
namespace {

TEST(AudioDontDestroyTest, KeptAcrossSceneLoadsOnlyWithItsFlag) {
    Engine::Reset();
    Engine::Get().RegisterScene("A", [] {});
    Engine::Get().RegisterScene("B", [] {});
    Engine::Get().LoadScene("A");
    Engine::Get().Frame(1.0 / 60);
    for (bool flag : {true, false}) {
        Engine::Get().BeginBuild();
        GameObject& go = Engine::Get().CreateObject(flag ? "kept" : "dropped");
        // Set before EndBuild, so the flag is already in place when the build closes.
        go.AddComponent<AudioDontDestroy>().notDestroyFlg = flag;
        Engine::Get().EndBuild();
    }
    Engine::Get().Frame(1.0 / 60);
    EXPECT_EQ(Engine::Get().Find("dropped"), nullptr) << "removed at once";
    Engine::Get().LoadScene("B");
    Engine::Get().Frame(1.0 / 60);
    EXPECT_NE(Engine::Get().Find("kept"), nullptr);
    Engine::Reset();
}

}  // namespace
}  // namespace lanehop
