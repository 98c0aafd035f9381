/*
 * Checks how keys turn into stored names, what reads and writes through StoredKey do at their
 * limits, and what a new game leaves in the store. Names come from patterns in a catalog, filled
 * with up to two numbers. The new-game tests compare whole snapshots, so a key too many fails just
 * like a missing one.
 */
#include "core/StoredKeys.h"

#include <limits>
#include <set>

#include "CoreFixture.h"

namespace lanehop {
namespace {

using StoredKeysTest = CoreFixture;

TEST_F(StoredKeysTest, NamesAppendNumbersInPlainDecimal) {
    struct Case {
        Key key;
        int a, b;
        const char* name;
    };
    // A pattern uses only the numbers it has room for: Gem ignores both 5s, and ItemData ignores
    // the second number. Negative numbers keep their sign.
    for (auto [key, a, b, name] : {Case{Key::ItemData, 7, 0, "ItemData7"},
                                   {Key::ItemData, 99, 0, "ItemData99"},
                                   {Key::ClearStage, 12, 2, "ClearStage_12_2"},
                                   {Key::Gem, 5, 5, "Gem"},
                                   {Key::EpuipeMaterial, 0, 0, "EpuipeMaterial_0"},
                                   {Key::EquipPark, 2, 0, "EquipPark2"},
                                   {Key::PlayerParts, 6, 1, "PlayerParts_6_1"},
                                   {Key::KyoukaItem, -1, 0, "KyoukaItem_-1"},
                                   {Key::TrainingTyutorealFlg, 37, 0, "TrainingTyutorealFlg37"}}) {
        EXPECT_EQ(StoredKeys::Name(key, a, b), name);
        EXPECT_EQ(StoredKey(key, a, b).name(), name);
    }
}

// A key keeps its name in room of its own: every pattern of the catalog fits, with the widest numbers.
TEST_F(StoredKeysTest, AKeyHoldsEveryNameWhole) {
    for (const KeyInfo& k : StoredKeys::Catalog())
        for (int n : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0}) {
            EXPECT_EQ(StoredKey(k.key, n, n).name(), StoredKeys::Name(k.key, n, n)) << k.pattern << " " << n;
        }
}

TEST_F(StoredKeysTest, CatalogSpellsEveryKeyOnce) {
    std::set<std::string_view> patterns;
    // insert reports false for a pattern already in the set. Two keys with one pattern would share
    // a stored value.
    for (const KeyInfo& k : StoredKeys::Catalog())
        EXPECT_TRUE(patterns.insert(k.pattern).second) << k.pattern;
}

TEST_F(StoredKeysTest, AbsentKeysReadTheCatalogDefault) {
    EXPECT_EQ(StoredKey(Key::Gem).GetInt(), 0);
    EXPECT_EQ(StoredKey(Key::BGMVol).GetFloat(), 0.0f);
    EXPECT_EQ(StoredKey(Key::Sound).GetString(), "");
    EXPECT_FALSE(StoredKey(Key::LastClearArea).Has());
    StoredKey(Key::LastClearArea).SetInt(0);
    EXPECT_TRUE(StoredKey(Key::LastClearArea).Has());  // a stored 0 differs from absent
}

TEST_F(StoredKeysTest, AddIntSaturates) {
    // One below the limit plus 5 would overflow a 32-bit integer; the sum stops at the limit
    // instead, and AddInt returns that clamped value.
    StoredKey(Key::Gem).SetInt(INT32_MAX - 1);
    EXPECT_EQ(StoredKey(Key::Gem).AddInt(5), INT32_MAX);
    StoredKey(Key::Gem).SetInt(INT32_MIN + 1);
    EXPECT_EQ(StoredKey(Key::Gem).AddInt(-5), INT32_MIN);
}

TEST_F(StoredKeysTest, NewGameWritesExactlyTheNewGameKeys) {
    GetState::GameDataInstance();
    // Adding a key to the new game means adding it here too. The value types matter as well: the
    // volumes are floats, the flags integers and the items texts. The three ItemData entries match
    // the GetItemNumCount of 3.
    std::map<std::string, StoredValue> expected = {
        {"ControoleType", 1},
        {"BGMVol", 100.0f},
        {"SEVol", 100.0f},
        {"Quarity", 1},
        {"GameDataInstanceFlg", 1},
        {"AutoItemSellRearty", -1},
        {"ItemData0", std::string("0:2:20:250:60:90:-1:0:-1:0:-1:0:0:0:0:0:0:")},
        {"ItemData1", std::string("13:4:0:250:0:55:-1:0:-1:0:-1:0:0:0:0:1:0:")},
        {"ItemData2", std::string("25:0:0:0:0:0:-1:0:-1:0:-1:0:0:0:50:2:0:")},
        {"EpuipeMaterial_0", 0},
        {"EpuipeMaterial_1", 1},
        {"EpuipeMaterial_2", 2},
        {"EquipPark0", -1},
        {"EquipPark1", -1},
        {"EquipPark2", -1},
        {"Gem", 100},
        {"GetItemNumCount", 3},
    };
    // Parts 0 to 4 start at -1 and parts 5 and 6 at 0, with two variants each, which makes 14
    // keys.
    for (int part = 0; part < 7; ++part)
        for (int variant = 0; variant < 2; ++variant)
            expected["PlayerParts_" + std::to_string(part) + "_" + std::to_string(variant)] =
                part < 5 ? -1 : 0;
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(StoredKeysTest, NewGameCutShortLeavesTheStoreAsItWas) {
    // One value is stored beforehand, so the check also shows that rolling back keeps older data
    // and does not simply empty the store.
    StoredKey(Key::OrderCoin).SetInt(4);
    auto before = Snapshot();
    {
        // A crash before the outer commit: the new game must vanish whole.
        StoredSettings::Transaction outer;
        GetState::GameDataInstance();
    }
    EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace lanehop
