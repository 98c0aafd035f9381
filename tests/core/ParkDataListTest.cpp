/*
 * Checks the text form of a six-value perk record and its way through ParkDataList. The parser is
 * stricter than the one for items: it wants exactly six values, each closed by a colon, and
 * refuses extra ones.
 */
#include "core/ParkDataList.h"

#include <gtest/gtest.h>

namespace lanehop {
namespace {

TEST(ParkDataListTest, ReadsStoredTexts) {
    struct Case {
        std::string text;
        bool ok;
        ParkRecord expected;
    };
    // Empty penalty fields read as -1, meaning no penalty, while -2 is refused. Perk and ability
    // IDs end at 25, so 26 is the first one out of range.
    const Case cases[] = {
        {"2:0:0:210:5:-12:", true, {2, 0, 0, 210, 5, -12}},
        {"4:3:3:5:::", true, {4, 3, 3, 5, -1, -1}},
        {"2:0:0:210:5:", false, {}},        // five values
        {"2:0:0:210:5:-12", false, {}},     // no final colon
        {"2:0:0:210:5:-12:9:", false, {}},  // seven values
        {"2:0:0:210:5:-12:x", false, {}},
        {"", false, {}},
        {std::string(10000, ':'), false, {}},
        {"2:0:0:2147483648:5:-12:", false, {}},  // past 32 bits
        {"2:zero:0:210:5:-12:", false, {}},
        {"2:26:0:210:5:-12:", false, {}},  // no such perk
        {"2:0:26:210:5:-12:", false, {}},  // no such ability
        {"2:0:0:210:-2:-12:", false, {}},
    };
    for (const Case& c : cases) {
        ParkRecord out{};
        std::string why;
        EXPECT_EQ(ParseParkText(c.text, out, why), c.ok) << c.text.substr(0, 40) << " " << why;
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << c.text;
        }
    }
}

TEST(ParkDataListTest, TextRoundTrips) {
    const ParkRecord r = {2, 0, 0, 210, 5, -12};
    EXPECT_EQ(ParkText(r), "2:0:0:210:5:-12:");
    ParkRecord back{};
    std::string why;
    ASSERT_TRUE(ParseParkText(ParkText(r), back, why));
    EXPECT_EQ(back, r);
    // The 7 is the list index kept beside the record; it must not leak into ToRecord.
    EXPECT_EQ(ParkDataList(r, 7).ToRecord(), r);
    EXPECT_EQ(ParkDataList(r, 7).ToJson()["dataIndex"], 7);
}

}  // namespace
}  // namespace lanehop
