// ScrollList: recycling (only the cells in view exist), refill on scroll, drag, momentum, elastic ends.
#include "platform/ScrollList.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Text.h"

namespace lanehop {
namespace {

// The test's data source. The counter fills goes up on each FillCell call, so a test can tell how
// many cells were filled, and count can be changed between calls because CellCount reads it
// afresh.
struct Rows : ScrollListDataSource {
    int count = 203;
    float size = 100;
    int fills = 0;
    int CellCount() override { return count; }
    float CellSize(int) override { return size; }
    void FillCell(GameObject& cell, int index) override {
        ++fills;
        Text* t = cell.GetComponent<Text>();
        // A recycled cell still carries its Text, so the components are added on the first fill
        // only and later fills just rewrite the text. Adding them each time would pile up
        // components on reused cells.
        if (!t) {
            cell.AddComponent<Image>();
            t = &cell.AddComponent<Text>();
        }
        t->text = "row " + std::to_string(index);
    }
};

// A source that is a component: the list lets go of it when it is destroyed.
struct ComponentRows : Component, Rows {
    LANEHOP_COMPONENT(ComponentRows)
};

class ScrollListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        UiEvents::Install();
        GameObject& canvas = Engine::Get().CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        GameObject& go = Engine::Get().CreateObject("List", &canvas.transform());
        auto& rt = go.AddComponent<RectTransform>();
        // With anchors and pivot in the lower left corner, anchoredPosition is that corner of the
        // list, which then spans y 200 to 850. ExpectCellsMatchRows and the pointer positions in
        // the drag tests depend on these numbers.
        rt.anchorMin = rt.anchorMax = rt.pivot = Vector2(0, 0);
        rt.anchoredPosition = Vector2(75, 200);
        rt.sizeDelta = Vector2(600, 650);  // 6.5 rows of 100 in view
        list_ = &go.AddComponent<ScrollList>();
        list_->SetDataSource(&rows_);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Engine::Get().Frame(1.0 / 60);
    }
    // Every row in view has a cell showing exactly that row, inside the list's rect.
    void ExpectCellsMatchRows() {
        // For an empty list lastVisible() is -1, so the loop checks nothing.
        for (int i = list_->firstVisible(); i <= list_->lastVisible(); ++i) {
            GameObject* cell = list_->CellFor(i);
            // A failed ASSERT leaves just this helper; the calling test carries on.
            ASSERT_NE(cell, nullptr) << "row " << i;
            EXPECT_EQ(cell->GetComponent<Text>()->text, "row " + std::to_string(i));
            Rect r = cell->GetComponent<RectTransform>()->rect();
            // y grows upwards and the list's top edge is at 850. Row 101 at position 10150 has its
            // top at 850 - (10100 - 10150) = 900, so its upper half lies above the edge.
            float top = 200 + 650 - (float(i) * 100 - list_->scrollPosition());
            EXPECT_NEAR(r.y + r.height, top, 0.01f) << "row " << i;
        }
    }
    Rows rows_;
    ScrollList* list_ = nullptr;
};

TEST_F(ScrollListTest, MakesOnlyTheVisibleCellsAndASpareFew) {
    EXPECT_EQ(list_->cellCount(), 203);
    EXPECT_EQ(list_->firstVisible(), 0);
    EXPECT_EQ(list_->lastVisible(), 6);
    EXPECT_LE(list_->createdCells(), 7 + list_->spareCells + 1);
    // Exactly seven fills: a spare cell is not filled before a row needs it.
    EXPECT_EQ(rows_.fills, 7);
    EXPECT_NEAR(list_->contentSize(), 20300, 0.01f);
    ExpectCellsMatchRows();
}

TEST_F(ScrollListTest, ScrollingRefillsRecycledCellsWithoutMakingMore) {
    const int made = list_->createdCells();
    struct Case {
        float position;
        int first, last;
    };
    // The content is 20300 long and the view 650, so the last position is 19650; 1e9 clamps to
    // that and -300 to 0. At 50 the view ends at 700, exactly where row 7 starts, so row 7 does
    // not count as in view.
    for (auto [position, first, last] : {Case{50, 0, 6},
                                         {1000, 10, 16},
                                         {10150, 101, 107},
                                         {1e9f, 196, 202},
                                         {19650, 196, 202},
                                         {-300, 0, 6}}) {
        list_->SetScrollPosition(position);
        EXPECT_EQ(list_->firstVisible(), first) << "position " << position;
        EXPECT_EQ(list_->lastVisible(), last) << "position " << position;
        ExpectCellsMatchRows();
        EXPECT_EQ(list_->createdCells(), made) << "position " << position;
    }
    // Each cell object shows one row at a time.
    std::set<GameObject*> cells;
    // The set drops repeats, so its size matches the number of rows only if no two rows share a
    // cell.
    for (int i = list_->firstVisible(); i <= list_->lastVisible(); ++i)
        cells.insert(list_->CellFor(i));
    EXPECT_EQ(int(cells.size()), list_->lastVisible() - list_->firstVisible() + 1);
}

TEST_F(ScrollListTest, ReloadReadsTheSourceAgainAndKeepsThePosition) {
    list_->SetScrollPosition(5000);
    rows_.count = 30;  // shorter now: the position clamps to the new end
    list_->Reload();
    EXPECT_NEAR(list_->scrollPosition(), 3000 - 650, 0.01f);
    EXPECT_EQ(list_->lastVisible(), 29);
    ExpectCellsMatchRows();
    rows_.count = 0;
    list_->Reload();
    EXPECT_EQ(list_->lastVisible(), -1);
    EXPECT_EQ(list_->CellFor(0), nullptr);
    rows_.count = -4;  // a broken source shows nothing
    list_->Reload();
    EXPECT_EQ(list_->cellCount(), 0);
}

TEST_F(ScrollListTest, DragScrollsThenMomentumCarriesOn) {
    Input::PointerDown(0, Vector2(375, 300));
    Frames(1);
    // Ten steps of 30 move the finger 300 in all, and the bound of 250 below leaves some slack.
    // One step per frame is 30 * 60 = 1800 units a second, well above the 500 asked for after
    // release.
    for (int i = 1; i <= 10; ++i) {
        Input::PointerMove(0, Vector2(375, 300 + float(i) * 30));  // finger up: later rows come in
        Frames(1);
    }
    EXPECT_TRUE(list_->dragging());
    const float atRelease = list_->scrollPosition();
    EXPECT_GT(atRelease, 250);
    Input::PointerUp(0, Vector2(375, 600));
    Frames(1);
    EXPECT_GT(list_->velocity(), 500);
    Frames(30);
    EXPECT_GT(list_->scrollPosition(), atRelease + 200) << "momentum carries the list on";
    // Ten seconds of frames: the velocity must come to exactly 0, not just close to it.
    Frames(600);
    EXPECT_EQ(list_->velocity(), 0);
    ExpectCellsMatchRows();
}

TEST_F(ScrollListTest, PulledPastTheTopItSpringsBack) {
    Input::PointerDown(0, Vector2(375, 800));
    Frames(1);
    // The finger travels 400 in all, so an undamped pull would end at -400.
    for (int i = 1; i <= 10; ++i) {
        Input::PointerMove(0, Vector2(375, 800 - float(i) * 40));  // finger down at the top
        Frames(1);
    }
    const float pulled = list_->scrollPosition();
    EXPECT_LT(pulled, 0);
    EXPECT_GT(pulled, -400) << "the pull is damped";
    Input::PointerUp(0, Vector2(375, 400));
    Frames(60);
    EXPECT_NEAR(list_->scrollPosition(), 0, 0.01f);
    ExpectCellsMatchRows();
}

TEST_F(ScrollListTest, ADestroyedSourceIsDropped) {
    GameObject& holder = Engine::Get().CreateObject("Holder");
    auto& source = holder.AddComponent<ComponentRows>();
    list_->SetDataSource(&source);
    // Setting the source fills the rows in view at once, with no frame in between.
    EXPECT_EQ(source.fills, 7);
    Destroy(holder);
    Frames(1);
    list_->Reload();  // reads nothing from the gone source
    EXPECT_EQ(list_->cellCount(), 0);
}

}  // namespace
}  // namespace lanehop
