#pragma once
// Lays out its children in cells: rows first (Horizontal), columns first
// (Vertical) or each child snapped to its nearest cell (CellSnap), in a
// chosen order, with the block placed by its pivot at the grid's origin.
// It lays out once at start and whenever `repositionNow` is set, then
// switches itself off.
#include <functional>
#include <vector>

#include "engine/core/Transform.h"
#include "ui/toolkit/UIWidget.h"
#include "ui/toolkit/UIWidgetContainer.h"

namespace wc {

class UIPanel;

class UIGrid : public engine::Cloneable<UIGrid, UIWidgetContainer> {
public:
    enum class Arrangement { Horizontal = 0, Vertical = 1, CellSnap = 2 };
    enum class Sorting { None = 0, Alphabetic = 1, Horizontal = 2, Vertical = 3, Custom = 4 };
    using OnReposition = std::function<void()>;
    // Negative when a comes before b.
    using Comparison = std::function<int(engine::Transform* a, engine::Transform* b)>;

    Arrangement arrangement = Arrangement::Horizontal;
    Sorting sorting = Sorting::None;
    UIWidget::Pivot pivot = UIWidget::Pivot::TopLeft;
    int maxPerLine = 0;
    float cellWidth = 200, cellHeight = 200;
    bool animateSmoothly = false;
    bool hideInactive = false;
    bool keepWithinPanel = false;
    OnReposition onReposition;
    Comparison onCustomSort;
    bool sorted = false;  // older flag: Alphabetic sorting

    // Cell sizes a script may set.
    static constexpr float kMaxCell = 100000.0f;

    bool repositionNow() const { return mReposition; }
    // True: a layout is due on the next frame.
    void set_repositionNow(bool v);

    std::vector<engine::Transform*> GetChildList();
    engine::Transform* GetChild(int index);
    int GetIndex(engine::Transform* t);
    void AddChild(engine::Transform* t) { AddChild(t, true); }
    void AddChild(engine::Transform* t, bool sort);
    bool RemoveChild(engine::Transform* t);
    void Reposition();
    void ConstrainWithinPanel();

    void Start() override;
    void Update() override;

private:
    void Init();
    void ResetPosition(const std::vector<engine::Transform*>& list);
    bool mReposition = false;
    bool mInitDone = false;
    engine::Ref<engine::Component> mPanel;
};

}  // namespace wc
