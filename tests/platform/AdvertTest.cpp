// House adverts: a rewarded video pays once, after its unscaled countdown; the off switches (stored
// setting and the run's command line) make nothing available.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Adverts.h"
#include "platform/Engine.h"
#include "platform/StoredSettings.h"
#include "platform/Time.h"

namespace lanehop {
namespace {

// One entry for each callback received, so the length of the list shows whether a request was
// answered twice. The name is copied into a string because the view passed in need not outlive the
// call.
struct Answer {
    bool completed;
    std::string advertiser;
    long frame;
};

// The run switch is static and the house adverts are reached through one shared object, so both
// are put back before and after each test, or one test's advert would reach into the next.
class AdvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        StoredSettings::Use(MakeMemoryStore());
        Adverts::disabledForRun = false;
        Adverts::Install();
        HouseAdverts::Get().Reset();
    }
    void TearDown() override {
        Adverts::disabledForRun = false;
        HouseAdverts::Get().Reset();
        Engine::Reset();
    }
    // The callback holds a pointer to this fixture, so it must not be called once the fixture is
    // gone.
    RewardedDone Record() {
        return [this](bool completed, std::string_view who) {
            answers.push_back({completed, std::string(who), Time::frameCount});
        };
    }
    void Run(double seconds, double dt = 0.1) {
        for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i)
            Engine::Get().Frame(dt);
    }
    std::vector<Answer> answers;
};

TEST_F(AdvertTest, RewardedCompletesOnceAfterTheCountdownEvenWhilePaused) {
    AdvertClient& ads = Adverts::Client();
    ASSERT_TRUE(ads.RewardedAvailable());
    Time::timeScale = 0;
    ads.ShowRewarded(Record());
    EXPECT_FALSE(ads.RewardedAvailable()) << "one advert at a time";
    std::vector<int> shown;
    // 29 frames make 2.9 s, just short of the end. The seconds shown are rounded up: 2.9 left
    // reads 3, 1.9 left after the eleventh frame reads 2, and 0.1 left still reads 1.
    for (int i = 0; i < 29; ++i) {
        Engine::Get().Frame(0.1);
        shown.push_back(HouseAdverts::Get().View().secondsShown);
    }
    EXPECT_TRUE(answers.empty()) << "not before 3 s";
    EXPECT_EQ(shown.front(), 3);
    EXPECT_EQ(shown[10], 2);
    EXPECT_EQ(shown.back(), 1);
    EXPECT_TRUE(HouseAdverts::Get().View().panelVisible);
    Run(2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].completed);
    EXPECT_EQ(answers[0].advertiser, "house");
    // The thirtieth frame of 0.1 s completes the 3 s. The further frames up to 4.9 s bring no
    // second answer.
    EXPECT_EQ(answers[0].frame, 30);
    EXPECT_FALSE(HouseAdverts::Get().View().panelVisible);
    EXPECT_TRUE(ads.RewardedAvailable());
}

TEST_F(AdvertTest, ClosedEarlyPaysNothingAndAnswersOnce) {
    Adverts::Client().ShowRewarded(Record());
    Run(1);
    HouseAdverts::Get().CloseEarly();
    // This runs well past the moment the countdown would have ended, so a late second answer would
    // be seen.
    Run(5);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].completed);
}

TEST_F(AdvertTest, ARequestThatCannotBeServedIsAnsweredFalseAtTheNextFrame) {
    AdvertClient& ads = Adverts::Client();
    ads.ShowRewarded(Record());
    ads.ShowRewarded(Record());  // a second press while the first plays
    EXPECT_TRUE(answers.empty()) << "never answered from inside the call";
    Engine::Get().Frame(0.1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].completed);
    Run(3);
    // The refusal of the second request arrives first, in the next frame; the first request is
    // answered only when its own countdown ends, after 3.1 s in all.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[1].completed) << "the first still pays";
}

TEST_F(AdvertTest, SwitchedOffNothingIsAvailable) {
    struct Case {
        bool stored;
        bool forRun;
        bool available;
    };
    for (auto c :
         {Case{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}}) {
        SetUp();
        if (c.stored) StoredSettings::SetInt(Adverts::kOffKey, 1);
        Adverts::disabledForRun = c.forRun;
        AdvertClient& ads = Adverts::Client();
        ads.ShowBanner();
        EXPECT_EQ(ads.RewardedAvailable(), c.available) << "stored " << c.stored << " run " << c.forRun;
        EXPECT_EQ(ads.InterstitialAvailable(), c.available) << "stored " << c.stored << " run " << c.forRun;
        EXPECT_EQ(HouseAdverts::Get().View().bannerVisible, c.available);
        EXPECT_EQ(ads.ShowInterstitial(), c.available);
        // The interstitial just shown would still hold the screen, and as only one advert plays at
        // a time the rewarded one would be refused even in the available case.
        HouseAdverts::Get().Reset();
        ads.ShowRewarded(Record());
        Run(4);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].completed, c.available);
        // SetUp does not empty this list, so it is cleared here for the next case's count of one.
        answers.clear();
    }
}

TEST_F(AdvertTest, InterstitialAndBanner) {
    AdvertClient& ads = Adverts::Client();
    ads.ShowBanner();
    EXPECT_TRUE(HouseAdverts::Get().View().bannerVisible);
    ads.HideBanner();
    EXPECT_FALSE(HouseAdverts::Get().View().bannerVisible);
    ASSERT_TRUE(ads.ShowInterstitial());
    EXPECT_EQ(HouseAdverts::Get().View().kind, HouseAdvertView::Kind::Interstitial);
    EXPECT_FALSE(ads.InterstitialAvailable());
    // The interstitial leaves by itself within these 3.1 s, without a close call, and frees the
    // place for another.
    Run(3.1);
    EXPECT_FALSE(HouseAdverts::Get().View().panelVisible);
    EXPECT_TRUE(ads.InterstitialAvailable());
}

}  // namespace
}  // namespace lanehop
