// platform/ScrollList.h — a recycling list: however long the list, only the cells in view (and a
// spare few) exist; as it scrolls, cells leaving the view are filled again with the rows coming in.
//
//   struct Rows : ScrollListDataSource {
//       int CellCount() override { return 203; }
//       float CellSize(int) override { return 120; }
//       void FillCell(GameObject& cell, int index) override { ... }
//   };
//   list.SetDataSource(&rows);  // reloads
//
// Position 0 shows the first cell at the top (left, for a horizontal list); the position grows
// as the list scrolls on. Drags move it, with momentum after release, and past either end it
// stretches and springs back.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/UiEvents.h"

namespace lanehop {

class ScrollList;

class ScrollListDataSource {
public:
    virtual ~ScrollListDataSource() = default;
    virtual int CellCount() = 0;
    virtual float CellSize(int index) = 0;  // height (width, when horizontal), reference units
    virtual void FillCell(GameObject& cell, int index) = 0;
    // A new, empty cell under content; null: the list makes one from its cellTemplate, or a bare
    // object with a RectTransform.
    virtual GameObject* CreateCell(Transform& /*content*/) { return nullptr; }
};

class ScrollList final : public Component, public PointerHandler {
    LANEHOP_COMPONENT(ScrollList)
public:
    enum class Axis { Vertical, Horizontal };
    Axis axis = Axis::Vertical;
    float spacing = 0;         // between cells
    int spareCells = 2;        // made beyond what fills the view, so scrolling never has to make more
    std::string cellTemplate;  // template for new cells, when the data source makes none
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    float elasticity = 0.1f;          // seconds to spring back from past an end

    // The source is not owned. A source that is also a component or object is dropped when it
    // goes; any other must outlive the list or be replaced first.
    void SetDataSource(ScrollListDataSource* source);
    // Reads the count and sizes again and refills the cells in view (keeps the position, clamped).
    void Reload();

    float scrollPosition() const { return position_; }
    void SetScrollPosition(float position);  // clamped to the ends, stops any motion
    float maxScrollPosition() const;
    float contentSize() const { return contentSize_; }
    void ScrollToCell(int index);  // that cell at the top
    float velocity() const { return velocity_; }
    bool dragging() const { return dragging_; }

    int cellCount() const { return count_; }
    int createdCells() const { return int(cells_.size()); }
    // The object showing a row, or null when that row is not in view.
    GameObject* CellFor(int index) const;
    int firstVisible() const { return first_; }
    int lastVisible() const { return last_; }  // < firstVisible when none
    Transform* content() const;

    void Awake() override;
    void LateUpdate() override;
    void Describe(Json& out) const override;

    bool TakesDrags() const override { return true; }
    void OnPointerDown(const PointerEvent&) override { velocity_ = 0; }
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent&) override { dragging_ = false; }

private:
    struct Cell {
        Ref<GameObject> go;
        int index = -1;      // the row shown; -1 spare
        bool stale = false;  // the rows changed (Reload): fill again
    };
    ScrollListDataSource* source() const;
    float ViewSize() const;
    float AlongPointer(Vector2 p) const;
    void SetPositionRaw(float position);
    void Refresh();
    void EnsureContent();
    GameObject* MakeCell();
    void Place(GameObject& cell, int index);

    ScrollListDataSource* source_ = nullptr;
    std::shared_ptr<LifeToken> sourceLife_;  // set when the source is an Object
    std::uint32_t sourceOf_ = 0;             // the life of it that was given
    Ref<GameObject> content_;
    std::vector<float> offsets_;  // start of each row; one more entry: the end
    std::vector<Cell> cells_;
    int count_ = 0;
    float contentSize_ = 0;
    float position_ = 0;
    float velocity_ = 0;
    float lastPosition_ = 0;
    bool dragging_ = false;
    float dragStartPosition_ = 0, dragStartPointer_ = 0;
    int first_ = 0, last_ = -1;
};

}  // namespace lanehop
