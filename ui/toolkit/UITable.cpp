/*
 * Arranges child transforms in a grid whose column widths and row heights come from measured
 * widget bounds. A layout request sets mReposition and enables the component; LateUpdate then runs
 * Reposition and disables it again. Reposition collects and sorts the children, places them,
 * optionally constrains the result to the owning panel, and calls onReposition last, so that the
 * callback sees the final positions.
 */
#include "ui/toolkit/UITable.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/SpringPanel.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIScrollView.h"

namespace wc {

using engine::Bounds;
using engine::Transform;
using engine::Vector3;

bool ChildOrder::ByName(Transform* a, Transform* b) { return a->name() < b->name(); }
bool ChildOrder::ByHorizontal(Transform* a, Transform* b) { return a->localPosition().x < b->localPosition().x; }
bool ChildOrder::ByVertical(Transform* a, Transform* b) { return a->localPosition().y > b->localPosition().y; }

void UITable::InstallTweenHook() {
    // The result tells the tween whether a table above the object took the request; the layout
    // itself waits for LateUpdate, so several tweens in one frame share one pass.
    tableRepositionHook = [](engine::GameObject* go) {
        auto* table = go ? go->GetComponentInParent<UITable>() : nullptr;
        if (!table) return false;
        table->set_repositionNow(true);
        return true;
    };
}

// Passing false does not cancel a pending request. Enabling is needed because LateUpdate does not
// run on a disabled component.
void UITable::set_repositionNow(bool v) {
    if (!v) return;
    mReposition = true;
    set_enabled(true);
}

// Starts from sibling order, which Sorting::None keeps. The sorts are stable, so children that
// compare equal, such as two with the same name, also stay in sibling order.
std::vector<Transform*> UITable::GetChildList() {
    std::vector<Transform*> list;
    Transform* myTrans = transform();
    if (!myTrans) return list;
    for (int i = 0; i < myTrans->childCount(); ++i) {
        Transform* t = myTrans->GetChild(i);
        if (!hideInactive || (t && t->gameObject() && t->gameObject()->activeSelf() && t->gameObject()->activeInHierarchy()))
            list.push_back(t);
    }
    switch (sorting) {
        case Sorting::None: break;
        case Sorting::Alphabetic: std::stable_sort(list.begin(), list.end(), ChildOrder::ByName); break;
        case Sorting::Horizontal: std::stable_sort(list.begin(), list.end(), ChildOrder::ByHorizontal); break;
        case Sorting::Vertical: std::stable_sort(list.begin(), list.end(), ChildOrder::ByVertical); break;
        case Sorting::Custom:
            // A comparator set from outside wins over the virtual Sort, which orders by name
            // unless a subclass overrides it.
            if (onCustomSort) std::stable_sort(list.begin(), list.end(), onCustomSort);
            else Sort(list);
            break;
    }
    return list;
}

void UITable::Sort(std::vector<Transform*>& list) { std::stable_sort(list.begin(), list.end(), ChildOrder::ByName); }

void UITable::Init() {
    mInitDone = true;
    engine::GameObject* go = gameObject();
    mPanel = go ? go->GetComponentInParent<UIPanel>() : nullptr;
}

void UITable::Start() {
    Init();
    Reposition();
    set_enabled(false);
}

void UITable::LateUpdate() {
    if (mReposition) Reposition();
    set_enabled(false);
}

// Works in two passes, because a cell can be aligned only once the largest extents of its column
// and row are known.
void UITable::RepositionVariableSize(const std::vector<Transform*>& children) {
    const int n = static_cast<int>(children.size());
    // The extra row takes the remainder: 7 children in 3 columns need 3 rows. With 6 children the
    // third row stays unused. Zero columns means a single row holding all n children.
    const int rowsOfCells = columns > 0 ? n / columns + 1 : 1;
    const int cellsPerRow = columns > 0 ? columns : n;
    std::vector<Bounds> cells(static_cast<std::size_t>(rowsOfCells * cellsPerRow));
    std::vector<Bounds> cols(static_cast<std::size_t>(cellsPerRow));
    std::vector<Bounds> rows(static_cast<std::size_t>(rowsOfCells));
    auto encapsulate = [](Bounds& into, const Bounds& b) {
        const Vector3 mn = into.min(), mx = into.max(), bmn = b.min(), bmx = b.max();
        const Vector3 lo{std::min(mn.x, bmn.x), std::min(mn.y, bmn.y), std::min(mn.z, bmn.z)};
        const Vector3 hi{std::max(mx.x, bmx.x), std::max(mx.y, bmx.y), std::max(mx.z, bmx.z)};
        into = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    };
    int x = 0, y = 0;
    for (Transform* t : children) {
        Bounds b = BrimMath::CalculateRelativeWidgetBounds(t, !hideInactive);
        const Vector3 s = t->localScale();
        // The bounds are in the child's own space; multiplying by its local scale brings them into
        // the table's units.
        const Vector3 mn = Vector3::Scale(b.min(), s), mx = Vector3::Scale(b.max(), s);
        b = {(mn + mx) * 0.5f, (mx - mn) * 0.5f};
        cells[static_cast<std::size_t>(y * cellsPerRow + x)] = b;
        encapsulate(cols[static_cast<std::size_t>(x)], b);
        encapsulate(rows[static_cast<std::size_t>(y)], b);
        if (++x >= cellsPerRow && columns > 0) {
            x = 0;
            ++y;
        }
    }
    const engine::Vector2 po = BrimMath::GetPivotOffset(cellAlignment);
    float ox = 0, oy = 0;
    x = y = 0;
    for (Transform* t : children) {
        const Bounds& b = cells[static_cast<std::size_t>(y * cellsPerRow + x)];
        const Bounds& col = cols[static_cast<std::size_t>(x)];
        const Bounds& row = rows[static_cast<std::size_t>(y)];
        Vector3 pos = t->localPosition();
        // Puts the child's left edge at ox, whatever its pivot. The next line adds the padding and
        // a share of the spare width: a 40 wide child in a 100 wide column with po.x 0.5 and
        // padding 5 moves right by 30 + 5.
        pos.x = ox + b.extents.x - b.center.x;
        pos.x -= po.x * (b.extents.x * 2 - col.extents.x * 2) - padding.x;
        if (direction == Direction::Down) {
            // Growing down, the top edge starts at -oy and spare row height is shared by 1 - po.y.
            // Growing up, the bottom edge starts at oy and the share is po.y.
            pos.y = -oy - b.extents.y - b.center.y;
            pos.y += (1 - po.y) * (b.extents.y * 2 - row.extents.y * 2) - padding.y;
        } else {
            pos.y = oy + b.extents.y - b.center.y;
            pos.y -= po.y * (b.extents.y * 2 - row.extents.y * 2) - padding.y;
        }
        ox += col.extents.x * 2 + padding.x * 2;
        t->set_localPosition(pos);
        if (++x >= cellsPerRow && columns > 0) {
            x = 0;
            ++y;
            ox = 0;
            oy += row.extents.y * 2 + padding.y * 2;
        }
    }
    if (pivot != UIWidget::Pivot::TopLeft) {
        const engine::Vector2 pv = BrimMath::GetPivotOffset(pivot);
        Transform* myTrans = transform();
        const Bounds bb = BrimMath::CalculateRelativeWidgetBounds(myTrans);
        const float fx = pv.x * bb.size().x;
        // For a block 200 high, pv.y 0 gives fy -200, and subtracting it raises the children by
        // 200; pv.y 0.5 raises them by 100.
        const float fy = -bb.size().y + pv.y * bb.size().y;
        for (int i = 0; i < myTrans->childCount(); ++i) {
            Transform* t = myTrans->GetChild(i);
            // A child moved by a spring keeps moving: its target shifts.
            auto* sp = t->gameObject()->GetComponent<SpringPosition>();
            if (sp && sp->enabled()) {
                sp->target.x -= fx;
                sp->target.y -= fy;
            } else {
                Vector3 p = t->localPosition();
                p.x -= fx;
                p.y -= fy;
                t->set_localPosition(p);
            }
        }
    }
}

void UITable::Reposition() {
    engine::GameObject* go = gameObject();
    // On an inactive object Init is put off, so a later Reposition can still look up the panel.
    if (!mInitDone && go && go->activeInHierarchy()) Init();
    mReposition = false;
    const std::vector<Transform*> children = GetChildList();
    if (!children.empty()) RepositionVariableSize(children);
    if (keepWithinPanel && mPanel) {
        auto* panel = static_cast<UIPanel*>(mPanel.get());
        panel->ConstrainTargetToBounds(transform(), true);
        // The scroll bars are refreshed after constraining, since that step can move the content.
        if (auto* sv = panel->GetComponent<UIScrollView>()) sv->UpdateScrollbars(true);
    }
    if (onReposition) onReposition();
}

}  // namespace wc
