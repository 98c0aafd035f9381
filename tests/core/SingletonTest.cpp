/*
 * Checks that the first component of a singleton type stays the registered instance while a second
 * one comes and goes, and that the registration ends with the first.
 */
#include "core/Singleton.h"

#include "CoreFixture.h"

namespace lanehop {

class TestMusicManager final : public Singleton<TestMusicManager> {
    LANEHOP_COMPONENT(TestMusicManager)
};

namespace {

using SingletonTest = CoreFixture;

TEST_F(SingletonTest, FirstInstanceStaysRegistered) {
    EXPECT_FALSE(TestMusicManager::IsInitialized());
    GameObject& a = Engine::Get().CreateObject("a");
    auto& first = a.AddComponent<TestMusicManager>();
    GameObject& b = Engine::Get().CreateObject("b");
    b.AddComponent<TestMusicManager>();
    EXPECT_EQ(TestMusicManager::Instance(), &first);
    Destroy(b);
    // A frame runs between Destroy and the check, so the instance is read after the engine has
    // processed the removal.
    Engine::Get().Frame(1.0 / 60);
    EXPECT_EQ(TestMusicManager::Instance(), &first);  // the duplicate's end leaves the instance alone
    Destroy(a);
    Engine::Get().Frame(1.0 / 60);
    EXPECT_FALSE(TestMusicManager::IsInitialized());
    EXPECT_EQ(TestMusicManager::Instance(), nullptr);
}

}  // namespace
}  // namespace lanehop
