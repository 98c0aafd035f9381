/*
 * Checks the boss battle dialogue as data: how many lines each scene has, who speaks them and
 * whether their colour tags are well formed. It also pins down what the tables give for an unknown
 * battle and how TextLength counts characters. The expected line counts are written out here, so
 * adding or removing a line of dialogue means changing them too.
 */
#include "story/StoryTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "story/EventControoler.h"

namespace lanehop {
namespace {

TEST(StoryTextsTest, EveryBossBattleHasItsLinesAndSpeakers) {
    // Indexed by battle number: battle 3 has 13 opening lines and 19 defeat lines. If
    // kBossEventCount grows, the new entries are 0 and fail until filled in; if it shrinks, the
    // lists no longer compile.
    constexpr int kOpening[StoryTexts::kBossEventCount] = {18, 30, 22, 13, 36, 26, 30, 52,
                                                           14, 13, 14, 21, 11, 11, 24, 43};
    constexpr int kDefeat[StoryTexts::kBossEventCount] = {10, 7, 12, 19, 11, 11, 19, 5,
                                                          4,  7, 6,  8,  6,  9,  14, 20};
    for (int b = 0; b < StoryTexts::kBossEventCount; ++b) {
        struct Case {
            const PagedTextTable& table;
            int rows;
            std::string name;
        };
        for (const Case& c : {Case{StoryTexts::BossOpningTextJP(b), kOpening[b], "BossOpningTextJP_"},
                              Case{StoryTexts::BossEndingTextJP(b), kDefeat[b], "BossEndingTextJP_"}}) {
            std::string name = c.name + std::to_string(b);
            EXPECT_EQ(c.table.name(), name);
            EXPECT_EQ(c.table.rows(), c.rows) << name;
            bool speaks[2] = {false, false};
            for (int r = 0; r < c.table.rows(); ++r) {
                int who = c.table.Value(r);
                // Has to be an ASSERT, since the value is used next as an index into the
                // two-element array.
                ASSERT_TRUE(who == StoryTexts::kCommander || who == StoryTexts::kBoss)
                    << name << " row " << r;
                speaks[who] = true;
                EXPECT_GT(EventControoler::TextLength(c.table.Text(r)), 0) << name << " row " << r;
            }
            // A dialogue: both the commander and the boss have their say in every scene.
            EXPECT_TRUE(speaks[0] && speaks[1]) << name;
        }
    }
}

TEST(StoryTextsTest, HighlightsUseTheGameColoursAndClose) {
    for (int b = 0; b < StoryTexts::kBossEventCount; ++b) {
        for (const PagedTextTable* t : {&StoryTexts::BossOpningTextJP(b), &StoryTexts::BossEndingTextJP(b)}) {
            for (int r = 0; r < t->rows(); ++r) {
                std::string_view text = t->Text(r);
                int open = 0;
                for (std::size_t at = text.find("<color="); at != std::string_view::npos;
                     at = text.find("<color=", at + 1)) {
                    // "<color=" is 7 characters long, and the next 8 are the colour with its
                    // closing bracket. Comparing the bracket too rejects a longer value that
                    // merely starts with a known colour.
                    std::string_view colour = text.substr(at + 7, 8);
                    EXPECT_TRUE(colour == "#ffcc00>" || colour == "#ff0000>" || colour == "#00beff>")
                        << t->name() << " row " << r;
                    ++open;
                    std::size_t close = text.find("</color>", at);
                    // Ends the test here, because the next check needs a real closing position to
                    // measure from.
                    ASSERT_NE(close, std::string_view::npos) << t->name() << " row " << r;
                    // Looks between the opening tag's own bracket and its closing tag; another '<'
                    // in there would be a second tag inside the first.
                    EXPECT_EQ(text.substr(at + 1, close - at - 1).find('<'), std::string_view::npos)
                        << t->name() << " row " << r << ": tags nest";
                }
                // Counted separately to catch a closing tag with no opening one, which the loop
                // above never sees.
                int closed = 0;
                for (std::size_t at = text.find("</color>"); at != std::string_view::npos;
                     at = text.find("</color>", at + 1))
                    ++closed;
                EXPECT_EQ(open, closed) << t->name() << " row " << r;
            }
        }
    }
}

TEST(StoryTextsTest, AnIdOutsideTheBossBattlesHasNoLines) {
    for (int id : {-1, 16, 99}) {
        EXPECT_EQ(StoryTexts::BossOpningTextJP(id).rows(), 0) << id;
        EXPECT_EQ(StoryTexts::BossEndingTextJP(id).rows(), 0) << id;
        // With no rows at all, asking for a line still gives an empty string, not a null pointer.
        EXPECT_STREQ(StoryTexts::BossEndingTextJP(id).Text(0), "") << id;
    }
}

TEST(StoryTextsTest, ALineCountsEveryCharacterTagsAndBreaksIncluded) {
    struct Case {
        const char* text;
        int length;
    };
    // Characters are counted, not bytes: 司令官 is 3, though it takes 9 bytes in UTF-8. The last case
    // is 15 for the opening tag, 2 for the word and 8 for the closing tag, 25 in all.
    for (auto [text, length] : {Case{"", 0}, Case{"abc", 3}, Case{"司令官", 3}, Case{"作戦\n開始！", 6},
                                Case{"<color=#ffcc00>コア</color>", 25}}) {
        EXPECT_EQ(EventControoler::TextLength(text), length) << text;
    }
}

}  // namespace
}  // namespace lanehop
