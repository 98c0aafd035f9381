/*
 * Exercises the path of one item record between its stored text, a JSON value, the 17-value
 * ItemRecord and the MaterialDataList entry. ParseItemText fills an out record and a reason
 * string, ItemText writes the same colon-separated form back, and ItemRecordFromJson takes an
 * array or an object. The table-driven cases draw the line between texts that are repaired, such
 * as those with empty pieces, and texts that are refused.
 */
#include "core/MaterialDataList.h"

#include <gtest/gtest.h>

namespace lanehop {
namespace {

TEST(MaterialDataListTest, ReadsStoredTexts) {
    const ItemRecord sub = {13, 4, 0, 250, 0, 55, -1, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0};
    struct Case {
        std::string text;
        bool ok;
        ItemRecord expected;
    };
    const std::string tenThousandColons(10000, ':');
    // An empty piece reads as -1, which is why a text of 16 values passes with a final colon (the
    // 17th piece is empty) but fails without it (only 16 pieces). Bad digits, a space or an
    // overflow refuse the whole text instead of falling back to -1.
    const Case cases[] = {
        {"13:4:0:250:0:55:-1:0:-1:0:-1:0:0:0:0:1:0:", true, sub},
        {"13:4:0:250:0:55:-1:0:-1:0:-1:0:0:0:0:1:0", true, sub},       // no final colon
        {"13:4:0:250:0:55:-1:0:-1:0:-1:0:0:0:0:1:0:7:8:", true, sub},  // extra values ignored
        {"13:4:0:250:0:55:::::::0:0:0:1:0:",
         true,
         {13, 4, 0, 250, 0, 55, -1, -1, -1, -1, -1, -1, 0, 0, 0, 1, 0}},
        {"13:+4:0:250:0:55:-1:0:-1:0:-1:0:0:0:0:1:0:", true, sub},
        {"13:9000000000000000000:0:0:0:0:-1:0:-1:0:-1:0:0:0:0:0:0:",
         true,
         {13, 9000000000000000000, 0, 0, 0, 0, -1, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0}},
        {"13:4:0:250:0:55:-1:0:-1:0:-1:0:0:0:0:1:",
         true,
         {13, 4, 0, 250, 0, 55, -1, 0, -1, 0, -1, 0, 0, 0, 0, 1, -1}},
        {"13:4:0:250:0:55:-1:0:-1:0:-1:0:0:0:0:1", false, {}},  // 16 pieces
        {"", false, {}},
        {tenThousandColons, false, {}},  // every ID -1
        {"13:four:0:250:0:55:-1:0:-1:0:-1:0:0:0:0:1:0:", false, {}},
        {"13:4 :0:250:0:55:-1:0:-1:0:-1:0:0:0:0:1:0:", false, {}},
        {"13:99999999999999999999:0:250:0:55:-1:0:-1:0:-1:0:0:0:0:1:0:", false, {}},  // past 64 bits
        {"76:4:0:250:0:55:-1:0:-1:0:-1:0:0:0:0:1:0:", false, {}},                     // no such item
        {"-1:4:0:250:0:55:-1:0:-1:0:-1:0:0:0:0:1:0:", false, {}},
        {"13:4:0:250:0:55:++1:0:-1:0:-1:0:0:0:0:1:0:", false, {}},
        // An ability outside the vocabulary is dropped, the item kept.
        {"25:0:0:0:0:0:99:5:4:7:-1:0:0:0:50:2:0:",
         true,
         {25, 0, 0, 0, 0, 0, -1, 0, 4, 7, -1, 0, 0, 0, 50, 2, 0}},
    };
    for (const Case& c : cases) {
        ItemRecord out{};
        std::string why;
        EXPECT_EQ(ParseItemText(c.text, out, why), c.ok) << c.text.substr(0, 60) << " " << why;
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << c.text.substr(0, 60);
        }
        if (!c.ok) {
            // A refusal has to come with a reason.
            EXPECT_FALSE(why.empty()) << c.text.substr(0, 60);
        }
    }
}

TEST(MaterialDataListTest, TextRoundTrips) {
    // Both 64-bit extremes and negative values go through the text, so a narrower integer or a
    // lost sign on either side would show up here.
    const ItemRecord r = {75, INT64_MAX, 20, 250, 60, 90, 3, 12, -1, 0, 25, -4, 4, 130, INT64_MIN, 99, 7};
    EXPECT_EQ(ItemText({0, 2, 20, 250, 60, 90, -1, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0}),
              "0:2:20:250:60:90:-1:0:-1:0:-1:0:0:0:0:0:0:");
    ItemRecord back{};
    std::string why;
    ASSERT_TRUE(ParseItemText(ItemText(r), back, why)) << why;
    EXPECT_EQ(back, r);
}

TEST(MaterialDataListTest, ListEntryKeepsRecordOrder) {
    const ItemRecord r = {13, 4, 0, 250, 0, 55, 6, 10, 7, 11, 18, 12, 3, 9, 0, 42, 2};
    MaterialDataList m(r);
    EXPECT_EQ(m.Sp_id2, 7);
    EXPECT_EQ(m.Sp_id_kouka3, 12);
    EXPECT_EQ(m.dataIndex, 42);
    EXPECT_EQ(m.kyoukakaisuu, 2);
    EXPECT_EQ(m.ToRecord(), r);
    // The record holds 64 bits and the entry 32, so the value is clamped. Plain truncation of
    // INT64_MAX would give -1.
    EXPECT_EQ(MaterialDataList(ItemRecord{0, 0, 0, 0, INT64_MAX}).BulletNum, INT32_MAX);
}

TEST(MaterialDataListTest, RecordFromJson) {
    struct Case {
        Json j;
        bool ok;
    };
    // The accepted array has 15 values, two short of a full record, and the accepted object names
    // just two fields. An array of two values is too short.
    for (auto& [j, ok] : {Case{Json::array({0, 2, 20, 250, 60, 90, -1, 0, -1, 0, -1, 0, 0, 0, 0}), true},
                          {Json{{"ID", 13}, {"ATK", 4}}, true},
                          {Json::array({1, 2}), false},
                          {Json{{"ID", "x"}}, false},
                          {Json(3), false}}) {
        ItemRecord r{};
        std::string error;
        EXPECT_EQ(ItemRecordFromJson(j, r, error), ok) << j.dump();
    }
}

}  // namespace
}  // namespace lanehop
