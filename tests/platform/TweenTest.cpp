// Tweens: control by id (restart, forward, backwards, complete), loops, delay, unscaled time,
// widget properties, completion calls, easing names, and letter-by-letter typing of rich text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/Easing.h"
#include "platform/Engine.h"
#include "platform/TextTyper.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace lanehop {
namespace {

// Stands in for a text widget. It is a TweenTarget, so a tween on the same object writes to it,
// and it keeps what was written for the test to look at: the whole history of texts, but just the
// latest alpha and color.
class FakeLabel : public Component, public TweenTarget {
    LANEHOP_COMPONENT(FakeLabel)
public:
    std::vector<std::string> texts;  // every text set, in order
    float alpha = 1;
    Color color;
    int done = 0;
    void SetTweenText(std::string_view t) override { texts.emplace_back(t); }
    void SetTweenAlpha(float a) override { alpha = a; }
    void SetTweenColor(const Color& c) override { color = c; }
    void Done() { ++done; }
    // Makes Done callable by name, which the onComplete entries made with OperationCall need.
    static void Register(Operations& ops) { ops.Add("Done", &FakeLabel::Done); }
};

// Checks that a rich text is well formed: whole tags only, nested properly, all closed.
std::string TagProblem(const std::string& s) {
    // Names of the tags open at this point, innermost last; a closer must match the last one, so
    // "<b><i></b>" fails at "</b>".
    std::vector<std::string> open;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '<') continue;
        size_t end = s.find('>', i);
        if (end == std::string::npos) return "a tag cut open at " + std::to_string(i);
        std::string tag = s.substr(i + 1, end - i - 1);
        if (tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1))
                return "</" + tag.substr(1) + "> does not match";
            open.pop_back();
        } else {
            // The name ends at '=', so "color=#ffcc00" is kept as "color" and matches "/color".
            // Without a '=' the find gives npos and substr keeps the whole tag.
            open.push_back(tag.substr(0, tag.find('=')));
        }
        // Go on from the '>', so that nothing inside the tag is looked at again.
        i = end;
    }
    return open.empty() ? "" : "<" + open.back() + "> left open";
}

// The visible text (tags removed).
std::string Visible(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') {
            // Jump to the closing '>'; the loop's own ++i then steps past it.
            i = s.find('>', i);
            continue;
        }
        out += s[i];
    }
    return out;
}

// Nested tags, a tag with no value, multi-byte letters, a line break and tags next to plain text,
// all in one line for the prefix tests to cut at each letter.
const std::string kLine =
    "敵が<color=#ffcc00>接近<b>中</b>です</color>！\n<color=#ff0000>danger</color> 残り<size=40>3</size>体";

TEST(TextTyperTest, EveryPrefixIsWellFormedAndShowsWholeLetters) {
    // A letter is a whole UTF-8 character outside tags, with the space and the line break counted
    // too: 9 up to and including the break, 6 in "danger", then a space, two letters, the 3 and
    // the last one make 20.
    const int n = TypingLetterCount(kLine);
    ASSERT_EQ(n, 20);
    const std::string visible = Visible(kLine);
    std::string prefix;
    // Starts at 0 and includes n, so both the empty prefix and the full text are checked. The same
    // prefix string is passed in each time, so leftovers of the previous call would show up as a
    // mismatch.
    for (int k = 0; k <= n; ++k) {
        TypingPrefix(kLine, k, prefix);
        EXPECT_EQ(TagProblem(prefix), "") << k << ": " << prefix;
        EXPECT_EQ(TypingLetterCount(prefix), k) << prefix;
        std::string v = Visible(prefix);
        // The visible part must be the beginning of the full visible text, byte for byte, so a
        // letter dropped, moved or cut in the middle is caught even when the count is right.
        EXPECT_EQ(visible.compare(0, v.size(), v), 0) << "letters out of order at " << k << ": " << prefix;
    }
    EXPECT_EQ(prefix, kLine);
    // Asking for more letters than there are gives the whole text, not an error.
    TypingPrefix(kLine, n + 5, prefix);
    EXPECT_EQ(prefix, kLine);
}

TEST(TextTyperTest, OddTextsStayWellFormed) {
    struct Case {
        std::string text;
        int letters;
        std::string prefix;
    };
    for (const auto& c : {Case{"a<b", 2, "a<"},                            // not a tag: letters
                          {"x < y > z", 9, "x < y > z"},                   // unknown tag name: letters
                          {"<color=#fff>ab", 1, "<color=#fff>a</color>"},  // never closed by the text
                          {"a</color>b", 2, "ab"},                         // stray closer dropped
                          {"ab<color=#f00></color>", 2, "ab"},             // empty pair after the end
                          {"\xE6\x97", 1, "\xE6"},                         // cut UTF-8: byte by byte
                          {"", 3, ""}}) {
        std::string out;
        TypingPrefix(c.text, c.letters, out);
        EXPECT_EQ(out, c.prefix) << c.text;
    }
}

TEST(EasingTest, NamesRoundTripAndEndsAreFixed) {
    // Walks the enum by number, so it relies on the values running from 0 without gaps and on
    // InOutBounce being the last. An ease added after it would go untested.
    for (int i = 0; i <= int(Ease::InOutBounce); ++i) {
        // parsed is set back to Linear on each pass, so a parse that returned true without writing
        // would fail for the other eases.
        Ease e = Ease(i), parsed = Ease::Linear;
        ASSERT_TRUE(ParseEase(EaseName(e), parsed)) << EaseName(e);
        EXPECT_EQ(parsed, e) << EaseName(e);
        EXPECT_FLOAT_EQ(Evaluate(e, 0), 0) << EaseName(e);
        EXPECT_FLOAT_EQ(Evaluate(e, 1), 1) << EaseName(e);
    }
    struct Case {
        Ease e;
        float t, v;
    };
    // Values worked out by hand at the midpoint: InQuad 0.5² = 0.25, OutQuad 1 - 0.5² = 0.75,
    // InCubic 0.5³ = 0.125. The last case shows that a time past 1 is held at the end value.
    for (auto [e, t, v] : {Case{Ease::Linear, 0.25f, 0.25f},
                           {Ease::InQuad, 0.5f, 0.25f},
                           {Ease::OutQuad, 0.5f, 0.75f},
                           {Ease::InCubic, 0.5f, 0.125f},
                           {Ease::OutBounce, 0.5f, 0.765625f},
                           {Ease::Linear, 2, 1}})
        EXPECT_NEAR(Evaluate(e, t), v, 1e-5) << EaseName(e) << " at " << t;
    Ease e = Ease::OutQuad;
    // The name is also accepted with "Ease." in front. An unknown name returns false and leaves
    // the output as it was, so a caller can put its default there first.
    EXPECT_TRUE(ParseEase("Ease.InOutSine", e));
    EXPECT_EQ(e, Ease::InOutSine);
    EXPECT_FALSE(ParseEase("wobbly", e));
    EXPECT_EQ(e, Ease::InOutSine);
}

class TweenTest : public ::testing::Test {
protected:
    // Builds a new engine and panel. LoopsDelayAndEnding calls this again for each of its cases,
    // and the pointers from before are replaced here; completions is not set back.
    void SetUp() override {
        Engine::Reset();
        Tween::Install();
        go = &Engine::Get().CreateObject("Panel");
        label = &go->AddComponent<FakeLabel>();
    }
    void TearDown() override { Engine::Reset(); }
    // Adds a tween that moves x from 0 to 10 in one second, linearly, so x is ten times the
    // seconds played. It does not start by itself unless autoPlay is given; tests change the
    // returned tween before they start it.
    Tween& Slide(std::string id, bool autoPlay = false) {
        auto& t = go->AddComponent<Tween>();
        t.id = std::move(id);
        t.property = TweenProperty::LocalPosition;
        t.from = Vector4(0);
        t.to = Vector4(10, 0, 0, 0);
        t.duration = 1;
        t.ease = Ease::Linear;
        t.autoPlay = autoPlay;
        // Counts in the fixture, so tweens made by several calls share one counter.
        t.onCompleteCallback = [this] { ++completions; };
        return t;
    }
    void Run(double seconds, double dt = 0.05) {
        // Rounds to the nearest frame count, because the division can land just below a whole
        // number and truncating would then lose a frame. 0.5 s at 0.05 gives 10 frames.
        for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i)
            Engine::Get().Frame(dt);
    }
    float X() const { return go->transform().localPosition.x; }
    GameObject* go = nullptr;
    FakeLabel* label = nullptr;
    int completions = 0;
};

TEST_F(TweenTest, BackwardsCompleteAndRestart) {
    Slide("0");
    // The return value is the number of tweens addressed; an id that no tween has gives 0.
    EXPECT_EQ(Tween::Restart(*go, "0"), 1);
    Run(0.5);
    EXPECT_NEAR(X(), 5, 1e-4);
    // Turns round where it is: from 5, a quarter second back leads to 2.5. The next second is
    // longer than what is left, so the tween must stop at 0 and not run below it.
    Tween::PlayBackwards(*go, "0");
    Run(0.25);
    EXPECT_NEAR(X(), 2.5, 1e-4);
    Run(1);
    EXPECT_NEAR(X(), 0, 1e-6);
    EXPECT_EQ(completions, 0) << "reaching the start backwards is no completion";
    Tween::PlayForward(*go, "0");
    Run(1.5);
    EXPECT_NEAR(X(), 10, 1e-6);
    EXPECT_EQ(completions, 1);
    Tween::PlayForward(*go, "0");  // already at the end
    Run(0.5);
    EXPECT_EQ(completions, 1);

    Tween::Restart(*go, "0");
    EXPECT_NEAR(X(), 0, 1e-6) << "a restart shows the start at once";
    Run(0.2);
    // Jumps to the end and calls back at once: x and the count are checked before a frame has run.
    // A second Complete on a finished tween must not count again.
    Tween::Complete(*go, "0");
    EXPECT_NEAR(X(), 10, 1e-6);
    EXPECT_EQ(completions, 2);
    Tween::Complete(*go, "0");
    Run(0.5);
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, IdsAddressOnlyTheirTweensAlsoByOperationName) {
    // Neither tween plays by itself, so whatever moves was started by id. They drive different
    // properties, x and alpha, which shows which of the two ran.
    Tween& a = Slide("0");
    Tween& b = Slide("1");
    b.property = TweenProperty::Alpha;
    b.from = Vector4(0);
    b.to = Vector4(1);
    EXPECT_EQ(Tween::Restart(*go, "missing"), 0);
    std::string error;
    // The same control as Tween::Restart, reached by operation name with JSON arguments. The id
    // has to be a string: the number 1 is refused below although a tween "1" exists.
    ASSERT_TRUE(go->SendMessage("DORestartById", Json::array({"1"}), error)) << error;
    Run(0.5);
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_TRUE(b.IsPlaying());
    EXPECT_NEAR(label->alpha, 0.5, 1e-4);
    EXPECT_NEAR(X(), 0, 1e-6);
    ASSERT_TRUE(go->SendMessage("DOCompleteById", Json::array({"1"}), error)) << error;
    EXPECT_FLOAT_EQ(label->alpha, 1);
    EXPECT_FALSE(go->SendMessage("DORestartById", Json::array({1}), error));  // not a string: refused
}

TEST_F(TweenTest, UnscaledRunsAtTimeScaleZeroAndScaledWaits) {
    Tween& scaled = Slide("s");
    Tween& unscaled = Slide("u");
    unscaled.property = TweenProperty::Alpha;
    unscaled.from = Vector4(0);
    unscaled.to = Vector4(1);
    unscaled.unscaledTime = true;
    scaled.Restart();
    unscaled.Restart();
    // With the scale at 0 half a second of frames adds nothing to the scaled tween, while the
    // unscaled one gets to 0.5. Back at 1, the scaled one starts from 0 and reaches 5.
    Time::timeScale = 0;
    Run(0.5);
    EXPECT_NEAR(X(), 0, 1e-6);
    EXPECT_NEAR(label->alpha, 0.5, 1e-4);
    Time::timeScale = 1;
    Run(0.5);
    EXPECT_NEAR(X(), 5, 1e-4);
}

TEST_F(TweenTest, LoopsDelayAndEnding) {
    struct Case {
        int loops;
        LoopType type;
        float delay;
        double at;
        float x;
        bool complete;
    };
    // One pass lasts a second. Yoyo at 1.75 is three quarters into the way back, so x is 2.5, and
    // after two passes it ends at 0, not 10. Restart at 2.25 is a quarter into the third pass.
    // With a delay of 0.5, x is still 0 at 0.5 and 5 at 1. Loops of -1 never complete: 7.25 is a
    // quarter into pass 7, an odd one, so x is 7.5.
    for (auto c : {Case{2, LoopType::Yoyo, 0, 1.5, 5, false},
                   {2, LoopType::Yoyo, 0, 1.75, 2.5f, false},
                   {2, LoopType::Yoyo, 0, 3, 0, true},
                   {3, LoopType::Restart, 0, 2.25, 2.5f, false},
                   {3, LoopType::Restart, 0, 4, 10, true},
                   {1, LoopType::Restart, 0.5f, 0.5, 0, false},
                   {1, LoopType::Restart, 0.5f, 1, 5, false},
                   {-1, LoopType::Yoyo, 0, 7.25, 7.5f, false}}) {
        // A new engine and panel per case, so tweens of earlier cases cannot move x.
        SetUp();
        Tween& t = Slide("0");
        t.loops = c.loops;
        t.loopType = c.type;
        t.delay = c.delay;
        t.Restart();
        Run(c.at);
        EXPECT_NEAR(X(), c.x, 1e-3) << "loops " << c.loops << " at " << c.at;
        EXPECT_EQ(t.IsComplete(), c.complete) << "loops " << c.loops << " at " << c.at;
    }
}

// A yoyo runs back in its odd passes; the test for one must say what the remainder by two says,
// for any double at all, counts of passes past float precision and values no count can have.
TEST(TweenPassTest, OddPassSaysWhatTheRemainderByTwoSays) {
    const double big = 9007199254740992.0;  // 2^53
    const double inf = std::numeric_limits<double>::infinity();
    // Edges to keep when changing OddPass: above 2^53 all doubles are even; -1 and -3 are not odd
    // here, as fmod keeps the sign and gives -1; fractions, infinities and NaN are not odd either,
    // as their remainder is not exactly 1.
    for (double k : {0.0,
                     -0.0,
                     1.0,
                     2.0,
                     3.0,
                     4095.0,
                     4096.0,
                     4097.0,
                     1e15 + 1,
                     big - 1,
                     big,
                     big + 2,
                     1e300,
                     1.5,
                     0.5,
                     2.999999999,
                     -1.0,
                     -2.0,
                     -3.0,
                     inf,
                     -inf,
                     std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::denorm_min(),
                     std::numeric_limits<double>::max(),
                     std::nextafter(1.0, 2.0),
                     std::nextafter(3.0, 0.0)})
        EXPECT_EQ(OddPass(k), std::fmod(k, 2.0) == 1.0) << k;
}

TEST_F(TweenTest, AutoplayRestartsOnEnableAndCompletionCallsOperations) {
    GameObject& other = Engine::Get().CreateObject("Listener");
    auto& listener = other.AddComponent<FakeLabel>();
    Tween& t = Slide("0", true);
    t.onComplete.push_back(OperationCall::Self("Done"));
    t.onComplete.push_back(OperationCall::On(other, "Done"));
    t.onComplete.push_back(OperationCall::Self("NoSuchOperation"));  // reported, others still called
    Run(2);
    EXPECT_EQ(label->done, 1);
    EXPECT_EQ(listener.done, 1);
    go->SetActive(false);
    go->SetActive(true);
    // 0.55 s is 11 frames, yet x is 5, the way of ten: the frame in which the enabled tween starts
    // does not move it on. A direct Restart has no such frame.
    Run(0.55);
    EXPECT_NEAR(X(), 5, 1e-3) << "enabled again: played from the start";
    // From here the listener reference is not read any more, as its object goes away while the
    // tween still has an entry for it.
    Engine::Get().Destroy(other);
    Run(1);
    EXPECT_EQ(label->done, 2);  // the gone target is skipped
}

TEST_F(TweenTest, KillStopsUntilRestarted) {
    Tween& t = Slide("0");
    t.Restart();
    Run(0.25);
    Tween::Kill(*go, "0");
    // A killed tween ignores PlayForward and stays at 2.5. The component itself remains, so
    // Restart can play it again from the start.
    Tween::PlayForward(*go, "0");
    Run(1);
    EXPECT_NEAR(X(), 2.5, 1e-4);
    EXPECT_EQ(completions, 0);
    t.Restart();
    Run(1.05);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, TypingShowsWellFormedPrefixesAndCallsBackOnce) {
    int done = 0;
    Time::timeScale = 0;  // a frozen battle: the dialogue still types in unscaled time
    // 20 letters in 2.2 s is 0.11 s a letter, more than six frames at 60 a second, so no frame can
    // skip a letter.
    Tween::TypeText(*go, kLine, 2.2f, true, [&] { ++done; });
    Run(3, 1.0 / 60);
    ASSERT_FALSE(label->texts.empty());
    EXPECT_EQ(label->texts.front(), "");
    // Starting at -1 makes the first text the one with 0 letters. As each text must have exactly
    // one letter more than the one before, this also shows that a frame without a new letter sets
    // no text.
    int before = -1;
    for (const auto& t : label->texts) {
        EXPECT_EQ(TagProblem(t), "") << t;
        int n = TypingLetterCount(t);
        EXPECT_EQ(n, before + 1) << "one letter at a time at 60 frames a second: " << t;
        before = n;
    }
    EXPECT_EQ(label->texts.back(), kLine);
    EXPECT_EQ(done, 1);

    // A new line on the same label replaces the typing; the old callback does not fire.
    Tween::TypeText(*go, "abc", 1, false, [&] { done += 10; });
    // Time scale is still 0, so the second typing finishes because it is unscaled. The result 101
    // is the first 1 plus 100; a 10 in it would mean that the replaced callback had fired.
    Tween::TypeText(*go, "de", 1, true, [&] { done += 100; });
    Run(1.1);
    EXPECT_EQ(label->texts.back(), "de");
    EXPECT_EQ(done, 101);
    // TypeText uses the tween it made before, so three calls leave one component on the object.
    std::vector<Tween*> tweens;
    go->GetComponents(tweens);
    EXPECT_EQ(tweens.size(), 1u);
}

// A completion callback may leave itself, replace itself or clear itself while it runs; what it
// leaves is what the next completion calls.
TEST_F(TweenTest, CompletionCallbackMayReplaceOrClearItself) {
    enum class Then { Keep, Replace, Clear, TypeWithout };
    struct Case {
        const char* what;
        Then then;
        int afterFirst, afterSecond;
    };
    const Case cases[] = {
        {"left as it is", Then::Keep, 1, 2},
        {"replaced", Then::Replace, 1, 101},
        {"cleared", Then::Clear, 1, 1},
        {"a new line typed with no callback", Then::TypeWithout, 1, 1},
    };
    for (const Case& c : cases) {
        completions = 0;
        GameObject& panel = Engine::Get().CreateObject(c.what);
        panel.AddComponent<FakeLabel>();
        Tween& t = Tween::TypeText(panel, "abc", 1, false, {});
        t.onCompleteCallback = [&, then = c.then] {
            ++completions;
            switch (then) {
                case Then::Keep:
                    break;
                case Then::Replace:
                    // This overwrites the function that is running, so the running callback must
                    // stay alive until it returns. The new one captures just the fixture, not the
                    // locals of this pass.
                    t.onCompleteCallback = [this] { completions += 100; };
                    break;
                case Then::Clear:
                    t.onCompleteCallback = nullptr;
                    break;
                case Then::TypeWithout:
                    Tween::TypeText(panel, "de", 1, false, {});
                    break;
            }
        };
        Run(1.1);
        EXPECT_EQ(completions, c.afterFirst) << c.what;
        // TypeWithout has already started a new typing from inside the callback, and a restart
        // here would start it over; the other cases need one to reach a second completion.
        if (c.then != Then::TypeWithout) t.Restart();
        Run(1.1);
        EXPECT_EQ(completions, c.afterSecond) << c.what;
        // The callback refers to this pass's locals, so the panel is destroyed and a frame run
        // before they go out of scope.
        Destroy(panel);
        Run(0.05);
    }
}

TEST_F(TweenTest, WidgetPropertyWithoutWidgetStopsWithAMessage) {
    GameObject& bare = Engine::Get().CreateObject("Bare");
    auto& t = bare.AddComponent<Tween>();
    // Keeps the tween from starting on its own, so the Restart below is its one start. The object
    // has no widget with a fill amount, and the tween must stop instead of playing on.
    t.autoPlay = false;
    t.property = TweenProperty::FillAmount;
    t.Restart();
    Run(0.2);
    EXPECT_FALSE(t.IsPlaying());
}

}  // namespace
}  // namespace lanehop
