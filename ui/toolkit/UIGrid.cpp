/*
 * Places a grid's children cell by cell and then shifts the block by its pivot. Start lays out at
 * once without animation; afterwards set_repositionNow enables the component, and Update does one
 * layout and disables it again. Reposition drives a full pass: it builds the filtered and sorted
 * child list, assigns positions, constrains the panel if asked and calls the callback. AddChild
 * and RemoveChild enter at ResetPosition, so they skip the last two steps.
 */
#include "ui/toolkit/UIGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/SpringPanel.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIScrollView.h"

namespace wc {

using engine::Transform;
using engine::Vector3;

namespace {

// NaN or infinity gives the fallback; finite sizes are clamped on both sides, so 250000 becomes
// 100000.
float Cell(float v, float fallback) { return std::isfinite(v) ? std::clamp(v, -UIGrid::kMaxCell, UIGrid::kMaxCell) : fallback; }

}  // namespace

// Enabling the component is what makes Update run. False is ignored: a pending layout cannot be
// called off this way.
void UIGrid::set_repositionNow(bool v) {
    if (!v) return;
    mReposition = true;
    set_enabled(true);
}

void UIGrid::Init() {
    mInitDone = true;
    mPanel = UIPanel::Find(transform());
}

void UIGrid::Start() {
    if (!mInitDone) Init();
    // The first layout must not glide, so smoothing is switched off around it and then restored.
    const bool smooth = animateSmoothly;
    animateSmoothly = false;
    Reposition();
    animateSmoothly = smooth;
    set_enabled(false);
}

void UIGrid::Update() {
    Reposition();
    set_enabled(false);
}

std::vector<Transform*> UIGrid::GetChildList() {
    std::vector<Transform*> list;
    Transform* t = transform();
    if (!t) return list;
    for (int i = 0; i < t->childCount(); ++i) {
        Transform* c = t->GetChild(i);
        if (!hideInactive || (c && c->gameObject()->activeSelf())) list.push_back(c);
    }
    // CellSnap skips sorting because its cells follow from the children's present positions.
    // Stable sorts keep hierarchy order among equals.
    if (sorting != Sorting::None && arrangement != Arrangement::CellSnap) {
        switch (sorting) {
            case Sorting::Alphabetic:
                std::stable_sort(list.begin(), list.end(), [](Transform* a, Transform* b) {
                    return a->gameObject()->name() < b->gameObject()->name();
                });
                break;
            case Sorting::Horizontal:
                std::stable_sort(list.begin(), list.end(), [](Transform* a, Transform* b) {
                    return a->localPosition().x < b->localPosition().x;
                });
                break;
            case Sorting::Vertical:
                std::stable_sort(list.begin(), list.end(), [](Transform* a, Transform* b) {
                    // Larger y first, so the topmost child leads.
                    return a->localPosition().y > b->localPosition().y;
                });
                break;
            case Sorting::Custom:
                if (onCustomSort)
                    std::stable_sort(list.begin(), list.end(),
                                     [this](Transform* a, Transform* b) { return onCustomSort(a, b) < 0; });
                break;
            default: break;
        }
    }
    return list;
}

// The index counts in the filtered, sorted list, which is rebuilt on each call.
Transform* UIGrid::GetChild(int index) {
    std::vector<Transform*> list = GetChildList();
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : nullptr;
}

int UIGrid::GetIndex(Transform* t) {
    std::vector<Transform*> list = GetChildList();
    auto it = std::find(list.begin(), list.end(), t);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void UIGrid::AddChild(Transform* t, bool sort) {
    if (!t || !transform()) return;
    t->SetParent(transform(), false);
    if (sort) ResetPosition(GetChildList());
}

// Lays out the others without t but leaves it parented here; the caller must detach it or the next
// layout picks it up again.
bool UIGrid::RemoveChild(Transform* t) {
    std::vector<Transform*> list = GetChildList();
    auto it = std::find(list.begin(), list.end(), t);
    if (it == list.end()) return false;
    list.erase(it);
    ResetPosition(list);
    return true;
}

void UIGrid::Reposition() {
    if (!mInitDone) Init();
    if (sorted) {
        // The older flag is turned into a sorting mode once, and an explicit mode wins.
        sorted = false;
        if (sorting == Sorting::None) sorting = Sorting::Alphabetic;
    }
    ResetPosition(GetChildList());
    if (keepWithinPanel) ConstrainWithinPanel();
    if (onReposition) onReposition();
}

void UIGrid::ResetPosition(const std::vector<Transform*>& list) {
    mReposition = false;
    const float cw = Cell(cellWidth, 200), ch = Cell(cellHeight, 200);
    int x = 0, y = 0, maxX = 0, maxY = 0;
    const int perLine = maxPerLine;
    for (Transform* t : list) {
        if (!t) continue;
        Vector3 pos = t->localPosition();
        const float z = pos.z;
        if (arrangement == Arrangement::CellSnap) {
            // With a width of 200, x = 290 gives 1.45 and snaps to 200. A size of zero or less
            // leaves that axis alone.
            if (cw > 0) pos.x = ui::RoundHalfEven(pos.x / cw) * cw;
            if (ch > 0) pos.y = ui::RoundHalfEven(pos.y / ch) * ch;
        } else if (arrangement == Arrangement::Horizontal) {
            // With three per line, the fourth child has x = 0, y = 1: one row down here, one
            // column right in the Vertical case.
            pos = {cw * x, -ch * y, z};
        } else {
            pos = {cw * y, -ch * x, z};
        }
        if (animateSmoothly) {
            if (SpringPosition* sp = SpringPosition::Begin(t->gameObject(), pos, 15)) {
                sp->updateScrollView = true;
                sp->ignoreTimeScale = true;
            }
        } else {
            t->set_localPosition(pos);
        }
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        // A maxPerLine of 0 never wraps, giving a single line.
        if (++x >= perLine && perLine > 0) {
            x = 0;
            ++y;
        }
    }
    if (pivot == UIWidget::Pivot::TopLeft) return;
    engine::Vector2 po = BrimMath::GetPivotOffset(pivot);
    const float px = std::clamp(po.x, 0.0f, 1.0f), py = std::clamp(po.y, 0.0f, 1.0f);
    float cx, cy;
    if (arrangement == Arrangement::Horizontal) cx = static_cast<float>(maxX), cy = static_cast<float>(maxY);
    else cx = static_cast<float>(maxY), cy = static_cast<float>(maxX);
    // Three columns and two rows of 200 by 100 with offset (0.5, 0.5) give fx = 200 and fy = -50,
    // so columns land at -200, 0, 200 and rows at 50, -50.
    const float fx = px * cw * cx;
    const float fy = -ch * cy * (1 - py);
    Transform* me = transform();
    for (int i = 0; i < me->childCount(); ++i) {
        Transform* t = me->GetChild(i);
        auto* sp = t->GetComponent<SpringPosition>();
        // A child still gliding has its target shifted, as the spring would override a moved
        // position.
        if (sp && sp->enabled()) {
            sp->target.x -= fx;
            sp->target.y -= fy;
        } else {
            Vector3 pos = t->localPosition();
            t->set_localPosition({pos.x - fx, pos.y - fy, pos.z});
        }
    }
}

void UIGrid::ConstrainWithinPanel() {
    auto* p = static_cast<UIPanel*>(mPanel.get());
    if (!p) return;
    p->ConstrainTargetToBounds(transform(), true);
    if (auto* sv = p->GetComponent<UIScrollView>()) sv->UpdateScrollbars(true);
}

}  // namespace wc
