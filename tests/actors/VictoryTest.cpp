// The victory: the landing on the clear panel, and the clear's rewards booked in one transaction.
#include <gtest/gtest.h>

#include <array>

#include <map>
#include <string>

#include "ActorFixture.h"
#include "core/GetState.h"
#include "core/StoredKeys.h"
#include "platform/Text.h"

namespace lanehop {

namespace {

// Books won battles and compares what StoreClearRewards returns with what the settings store holds
// afterwards. Battle puts area, difficulty and boss in place, Pick queues the items found, and
// StoreClearRewards turns them into gems, stars, progress and owned slots. The store and
// GlobalParam are shared by all of this, so a second booking sees what the first one recorded and
// pays only what is still owed. The last tests go through the landing instead, where the booking
// waits until frames have run past clearPoseTime.
const char* kOwnedText = "0:2:20:250:60:90:-1:0:-1:0:-1:0:0:1:0:0:0:";

// Fields not set here are zero from the r{} initialisation; the three kRecSpID fields are given -1
// explicitly. The index lets a test queue several items that differ in more than rarity.
MaterialDataList Found(int rearty, int index) {
    ItemRecord r{};
    r[kRecID] = 0;
    r[kRecATK] = 50;
    r[kRecSpID1] = r[kRecSpID2] = r[kRecSpID3] = -1;
    r[kRecRearty] = rearty;
    r[kRecLevel] = 3;
    r[kRecDataIndex] = index;
    return MaterialDataList(r);
}

// What makes this a tool is the special ATK value; the grade travels in ID. Such an entry is
// booked as a count under KyoukaItem for that grade and takes no item slot.
MaterialDataList Tool(int grade) {
    MaterialDataList m;
    m.ID = grade;
    m.ATK = kKyoukaToolATK;
    return m;
}

// Goes by whether the key exists, not by its text, so a slot holding an empty string would still
// count as owned.
int OwnedCount() {
    int n = 0;
    for (int i = 0; i < GlobalParam::haveMaxItemNum; ++i)
        n += StoredKey(Key::ItemData, i).Has() ? 1 : 0;
    return n;
}

}  // namespace

class VictoryTest : public ActorFixture {
protected:
    // A battle of an area and difficulty, started the way the controller starts one.
    void Battle(int area, int difficulty, int boss = -1) {
        // LoadBattleState takes no arguments, so area, difficulty and boss all have to be in place
        // before it is called.
        StoredKey(Key::NowArea).SetInt(area);
        StoredKey(Key::difficultNum).SetInt(difficulty);
        GlobalParam::bossBattleID = boss;
        GetState::LoadBattleState();
        GlobalParam::nowStep = STEP::GAMECLEAR;
    }
    void Pick(const MaterialDataList& m) {
        // The list and the count are separate globals; both are raised here so that they agree
        // when the clear is booked.
        GetState::getMaterialDataList.push_back(m);
        GlobalParam::getItemCount += 1;
    }
    int Gems() { return StoredKey(Key::Gem).GetInt(); }
};

TEST_F(VictoryTest, FirstClearsOfANormalAreaPayTheStarsNotYetEarned) {
    // The stars are worth 10, 20 and 30 gems, and a clear pays for its own star and all lower ones
    // not yet earned. With nothing cleared, difficulty 2 pays 10 + 20 + 30 = 60; after difficulty
    // 0 it pays 20 + 30 = 50.
    struct Case {
        int first;  // difficulty cleared before, -1 none
        int difficulty;
        int gems;
    };
    for (auto [first, difficulty, gems] :
         {Case{-1, 2, 60}, {-1, 0, 10}, {-1, 1, 30}, {0, 2, 50}, {1, 1, 0}, {2, 0, 0}, {2, 2, 0}}) {
        StoredSettings::Use(MakeMemoryStore());
        if (first >= 0) {
            Battle(4, first);
            PlayerScript::StoreClearRewards(nullptr, false);
        }
        // Read after the earlier clear has been paid, so the difference further down is the second
        // clear's alone.
        const int before = Gems();
        Battle(4, difficulty);
        auto r = PlayerScript::StoreClearRewards(nullptr, false);
        EXPECT_EQ(r.getGemNum, gems) << "first " << first << " then " << difficulty;
        EXPECT_EQ(Gems() - before, gems) << "first " << first << " then " << difficulty;
        EXPECT_EQ(GlobalParam::haveGem, Gems());
        // The higher of the two difficulties decides: every star up to it is set, even where a
        // lower difficulty was never played.
        for (int i = 0; i <= std::max(first, difficulty); ++i)
            EXPECT_EQ(StoredKey(Key::ClearStage, 4, i).GetInt(), 1) << "star " << i;
        EXPECT_EQ(StoredKey(Key::LastClearArea).GetInt(), 4);
        EXPECT_EQ(StoredKey(Key::GiftMissonProgress, 0).GetInt(), 4);
        EXPECT_EQ(r.hideClearButton, first < 0) << "first " << first;
    }
}

TEST_F(VictoryTest, AnAreaBelowTheLastClearedMovesNoProgress) {
    // Both keys hold the furthest point reached, so clearing area 3 after area 10 has to leave
    // them at 10.
    StoredKey(Key::LastClearArea).SetInt(10);
    StoredKey(Key::GiftMissonProgress, 0).SetInt(10);
    Battle(3, 0);
    PlayerScript::StoreClearRewards(nullptr, false);
    EXPECT_EQ(StoredKey(Key::LastClearArea).GetInt(), 10);
    EXPECT_EQ(StoredKey(Key::GiftMissonProgress, 0).GetInt(), 10);
}

TEST_F(VictoryTest, AFirstBossClearPaysOnceAndTheLastAreaHasNoNext) {
    Battle(20, 0, 2);
    // Exactly 100: the 10 gems of the area's unearned first star are not added to a boss battle.
    // The first call records boss 2, and the repeated call below finds it and pays nothing.
    EXPECT_EQ(PlayerScript::StoreClearRewards(nullptr, false).getGemNum, 100);
    EXPECT_EQ(StoredKey(Key::BossBattle).GetInt(), 2);
    EXPECT_EQ(PlayerScript::StoreClearRewards(nullptr, false).getGemNum, 0);

    Battle(99, 0);
    EXPECT_TRUE(PlayerScript::StoreClearRewards(nullptr, false).hideNextArea);
}

TEST_F(VictoryTest, InfernoFrontierPaysTwentyFive) {
    // With area 5 on record, area 6 is the next new one on difficulty 3. The booking moves the
    // record to 6, which is why the second call pays nothing.
    StoredKey(Key::LastClearArea_infelno).SetInt(5);
    Battle(6, 3);
    EXPECT_EQ(PlayerScript::StoreClearRewards(nullptr, false).getGemNum, 25);
    EXPECT_EQ(StoredKey(Key::LastClearArea_infelno).GetInt(), 6);
    EXPECT_EQ(StoredKey(Key::GiftMissonProgress, 7).GetInt(), 7);
    EXPECT_EQ(PlayerScript::StoreClearRewards(nullptr, false).getGemNum, 0);
}

TEST_F(VictoryTest, EmergencyWinCountStaysBetweenMinusSevenAndOne) {
    GlobalParam::emargencyMissionFlg = true;
    // A failure takes one off and a win adds one, held between -7 and 1: -6 goes to -7 and stays
    // there, 1 stays at 1, and -3 goes up to -2. A win pays 100 gems even when the count can't
    // rise.
    struct Case {
        bool failed;
        int start;
        int after;
    };
    for (auto [failed, start, after] :
         {Case{true, -6, -7}, {true, -7, -7}, {true, 0, -1}, {false, 0, 1}, {false, 1, 1}, {false, -3, -2}}) {
        StoredKey(Key::EmargencyWinCount).SetInt(start);
        auto r = PlayerScript::StoreClearRewards(nullptr, failed);
        EXPECT_EQ(StoredKey(Key::EmargencyWinCount).GetInt(), after)
            << "failed " << failed << " from " << start;
        EXPECT_EQ(r.getGemNum, failed ? 0 : 100);
    }
}

TEST_F(VictoryTest, PickedUpItemsAreStoredWithTheRewardsOnAFreshStore) {
    Battle(0, 0);
    Pick(Found(1, 0));
    Pick(Tool(2));
    PlayerScript::StoreClearRewards(nullptr, false);
    EXPECT_EQ(OwnedCount(), 1);
    EXPECT_EQ(StoredKey(Key::KyoukaItem, 2).GetInt(), 1);
    // Only the found item is counted here; the tool shows up in its own grade's count instead.
    EXPECT_EQ(StoredKey(Key::GetItemNumCount).GetInt(), 1);
    EXPECT_EQ(Gems(), 10);
}

TEST_F(VictoryTest, FullSlotsCountTheLostItemAndKeepEverythingElse) {
    for (int i = 0; i < GlobalParam::haveMaxItemNum; ++i)
        StoredKey(Key::ItemData, i).SetString(kOwnedText);
    Battle(0, 0);
    Pick(Found(3, 0));
    Pick(Found(2, 1));
    Pick(Tool(1));
    auto r = PlayerScript::StoreClearRewards(nullptr, false);
    // Both found items are counted although no slot was free for either. The tool is still kept,
    // since it needs no slot.
    EXPECT_EQ(StoredKey(Key::GetItemNumCount).GetInt(), 2);
    EXPECT_EQ(StoredKey(Key::KyoukaItem, 1).GetInt(), 1);
    // A fatal check, so one changed slot ends the test instead of reporting each slot in turn.
    for (int i = 0; i < GlobalParam::haveMaxItemNum; ++i)
        ASSERT_EQ(StoredKey(Key::ItemData, i).GetString(), kOwnedText) << "slot " << i;
    EXPECT_EQ(r.getGemNum, 10);
    EXPECT_EQ(Gems(), 10);
    EXPECT_EQ(StoredKey(Key::LastClearArea).GetInt(), 0);
}

TEST_F(VictoryTest, AutomaticSaleByRarity) {
    // The setting is the highest rarity sold, and -1 sells nothing. At 2 the items of rarity 0, 1
    // and 2 go for 1 + 2 + 3 = 6 gems and two are kept; at 4 all five go for 19.
    struct Case {
        int autoSell;
        int gems;  // from the sale of one item of each rarity 0 … 4
        int kept;
    };
    // Sale prices 1, 2, 3, 5, 8 by rarity.
    for (auto [autoSell, gems, kept] : {Case{-1, 0, 5}, {0, 1, 4}, {2, 6, 2}, {4, 19, 0}}) {
        StoredSettings::Use(MakeMemoryStore());
        StoredKey(Key::AutoItemSellRearty).SetInt(autoSell);
        StoredKey(Key::ClearStage, 0, 0).SetInt(1);  // no star to pay: the gems are the sale's
        StoredKey(Key::LastClearArea).SetInt(0);
        Battle(0, 0);
        for (int rearty = 0; rearty < 5; ++rearty)
            Pick(Found(rearty, rearty));
        PlayerScript::StoreClearRewards(nullptr, false);
        EXPECT_EQ(Gems(), gems) << "auto sale at " << autoSell;
        EXPECT_EQ(GlobalParam::haveGem, gems) << "auto sale at " << autoSell;
        EXPECT_EQ(OwnedCount(), kept) << "auto sale at " << autoSell;
    }
}

TEST_F(VictoryTest, ARolledBackClearLeavesTheStoreAsItWas) {
    StoredKey(Key::Gem).SetInt(40);
    StoredKey(Key::AutoItemSellRearty).SetInt(0);
    Battle(7, 1);
    // At sale setting 0 this item is sold, the next one takes a slot and the tool raises a count,
    // so the rollback has to undo each kind of write.
    Pick(Found(0, 0));
    Pick(Found(3, 1));
    Pick(Tool(0));
    const auto before = StoredSettings::Store().All();
    {
        StoredSettings::Transaction outer;
        auto r = PlayerScript::StoreClearRewards(nullptr, false);
        // The stars of difficulties 0 and 1, 10 + 20. The gem from the sale goes into the store
        // but isn't part of this figure.
        ASSERT_EQ(r.getGemNum, 30);
        // Shows that the booking really wrote something; without it the comparison after the
        // rollback could hold for an idle call.
        ASSERT_NE(StoredSettings::Store().All(), before);
    }  // never committed
    EXPECT_EQ(StoredSettings::Store().All(), before);
}

TEST_F(VictoryTest, TheLandingPosesHerAndThePoseEndBooksTheClearOnce) {
    Battle(2, 0);
    GameObject& gem = Engine::Get().CreateObject("GetGem");
    Engine::Get().CreateObject("Label", &gem.transform()).AddComponent<Text>();
    // Hidden at first, so finding it active at the end shows that the booking brought it up.
    gem.SetActive(false);
    player->getGemObj = gem;
    player->transform().SetPosition(Vector3(2.5f, 1, 30));
    std::string error;
    // Sent by name with JSON arguments: the landing point's x, y and z, then a flag. With the flag
    // true she ends up at x = 0 although she came down at 2.5; the last test passes false and she
    // stays at 2.5.
    ASSERT_TRUE(player->gameObject().SendMessage("StartClearAction", Json::array({2.5f, 0, 30, true}), error))
        << error;
    EXPECT_TRUE(player->deadFlg);
    EXPECT_FLOAT_EQ(player->transform().position().x, 0);
    EXPECT_EQ(Gems(), 0);  // nothing before the pose ends
    Run(player->clearPoseTime + 0.1f);
    EXPECT_EQ(player->getGemNum, 10);
    EXPECT_EQ(Gems(), 10);
    EXPECT_TRUE(gem.activeSelf());
    EXPECT_EQ(gem.GetComponentInChildren<Text>()->text, "+ 10");
    player->ClearStop();  // a late animation event pays nothing more
    EXPECT_EQ(Gems(), 10);
}

// Which exits the result offers: a first clear hides home and retry, the last area has no next one,
// and a clear that would hide all three keeps the way home.
TEST_F(VictoryTest, TheExitsTheClearLeavesShown) {
    struct Case {
        const char* what;
        int area, difficulty, boss;
        bool cleared;  // an earlier clear of this area (or its boss) is on record
        bool home, retry, next;
    };
    const Case cases[] = {
        {"first clear", 0, 0, -1, false, false, false, true},
        {"repeated clear", 3, 1, -1, true, true, true, true},
        {"last area", 99, 0, -1, true, true, true, false},
        {"first boss clear", 17, 2, 0, false, false, false, true},
        {"last area's first inferno boss", 99, 3, 15, false, true, false, false},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh player and store, or the clear booked by the case before would
        // count as an earlier one.
        SetUp();
        std::array<GameObject*, 3> buttons{};
        for (std::size_t i = 0; i < buttons.size(); ++i)
            buttons[i] = &Engine::Get().CreateObject("Exit" + std::to_string(i));
        // The result's hideClearButton is a flag, while the player's member of the same name lists
        // the objects to hide: home first, then retry.
        player->hideClearButton = {Ref<GameObject>(buttons[0]), Ref<GameObject>(buttons[1])};
        player->nextAreaButton = buttons[2];
        if (c.cleared) {
            StoredKey(Key::LastClearArea).SetInt(c.area);
            StoredKey(Key::BossBattle).SetInt(c.boss);
        }
        Battle(c.area, c.difficulty, c.boss);
        player->StartClearAction(0, 0, 30, false);
        // The exits are read after the pose has ended, because the booking that decides them
        // doesn't happen before then.
        Run(player->clearPoseTime + 0.1f);
        EXPECT_EQ(buttons[0]->activeSelf(), c.home) << c.what;
        EXPECT_EQ(buttons[1]->activeSelf(), c.retry) << c.what;
        EXPECT_EQ(buttons[2]->activeSelf(), c.next) << c.what;
    }
}

TEST_F(VictoryTest, AGroundLandingKeepsHerInHerLane) {
    player->transform().SetPosition(Vector3(2.5f, 1, 30));
    player->StartClearAction(2.5f, 0, 30, false);
    EXPECT_FLOAT_EQ(player->transform().position().x, 2.5f);
}

}  // namespace lanehop
