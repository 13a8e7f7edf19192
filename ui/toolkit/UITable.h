#pragma once
// Lays the direct children of its object out in rows and columns whose
// widths and heights follow the children's own sizes. It lays out once at
// start and then only when asked (repositionNow, Reposition); between
// layouts the component is disabled.
#include <functional>
#include <vector>

#include "engine/core/Transform.h"
#include "ui/toolkit/UIWidget.h"
#include "ui/toolkit/UIWidgetContainer.h"

namespace wc {

class UIPanel;

// The child orders shared by the layout components.
struct ChildOrder {
    static bool ByName(engine::Transform* a, engine::Transform* b);
    static bool ByHorizontal(engine::Transform* a, engine::Transform* b);  // local x ascending
    static bool ByVertical(engine::Transform* a, engine::Transform* b);    // local y descending
};

class UITable : public engine::Cloneable<UITable, UIWidgetContainer> {
public:
    enum class Direction { Down = 0, Up = 1 };
    enum class Sorting { None = 0, Alphabetic, Horizontal, Vertical, Custom };
    using OnReposition = std::function<void()>;
    using CustomSort = std::function<bool(engine::Transform*, engine::Transform*)>;

    int columns = 0;
    Direction direction = Direction::Down;
    Sorting sorting = Sorting::None;
    UIWidget::Pivot pivot = UIWidget::Pivot::TopLeft;
    UIWidget::Pivot cellAlignment = UIWidget::Pivot::TopLeft;
    bool hideInactive = true;
    bool keepWithinPanel = false;
    engine::Vector2 padding{};
    OnReposition onReposition;
    CustomSort onCustomSort;

    bool mInitDone = false;
    bool mReposition = false;

    // Lets scale and size tweens below a table ask it to lay out again.
    static void InstallTweenHook();

    void set_repositionNow(bool v);
    std::vector<engine::Transform*> GetChildList();
    virtual void Sort(std::vector<engine::Transform*>& list);
    virtual void Init();
    virtual void Reposition();

    void Start() override;
    void LateUpdate() override;

private:
    void RepositionVariableSize(const std::vector<engine::Transform*>& children);
    engine::Ref<engine::Component> mPanel;
};

}  // namespace wc
