/*
 * Keeps a small set of child items laid out along one axis and reuses them as a scroll view's
 * panel moves. Start lays the items out once and then hooks the panel's onClipMove, so each clip
 * move runs WrapContent again. An item's position is its only record of which list entry it shows:
 * UpdateItem derives the real index from the coordinate. The axis comes from the scroll view's
 * movement, so CacheScrollView has to succeed before any layout.
 */
#include "ui/toolkit/UIWrapContent.h"

#include <algorithm>

#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIScrollView.h"
#include "ui/toolkit/UITable.h"

namespace wc {

using engine::Transform;
using engine::Vector3;

// mScroll is cleared first and set only on success. A missing scroll view, or one that moves in
// neither plain direction, therefore leaves WrapContent returning early.
bool UIWrapContent::CacheScrollView() {
    engine::GameObject* go = gameObject();
    if (!go) return false;
    auto* panel = UIPanel::Find(go->transform());
    mPanel = panel;
    mScroll = nullptr;
    auto* sv = panel ? panel->GetComponent<UIScrollView>() : nullptr;
    if (!sv) return false;
    if (sv->movement == UIScrollView::Movement::Horizontal) mHorizontal = true;
    else if (sv->movement == UIScrollView::Movement::Vertical) mHorizontal = false;
    else return false;
    mScroll = sv;
    return true;
}

void UIWrapContent::Start() {
    SortBasedOnScrollMovement();
    WrapContent();
    if (mScroll) {
        if (auto* panel = static_cast<UIPanel*>(mPanel.get()))
            panel->onClipMove = [this](UIPanel* p) { OnMove(p); };
    }
    // Cleared only after the first WrapContent, which thus also fills the items that did not need
    // to move.
    mFirstTime = false;
}

void UIWrapContent::OnMove(UIPanel*) { WrapContent(); }

void UIWrapContent::SortBasedOnScrollMovement() {
    if (!CacheScrollView()) return;
    Transform* t = transform();
    mChildren.clear();
    for (int i = 0; i < t->childCount(); ++i) mChildren.push_back(t->GetChild(i));
    std::stable_sort(mChildren.begin(), mChildren.end(), mHorizontal ? ChildOrder::ByHorizontal : ChildOrder::ByVertical);
    ResetChildPositions();
}

// Does not wrap by itself: items stay in the row built from index 0 until the next WrapContent.
void UIWrapContent::SortAlphabetically() {
    if (!CacheScrollView()) return;
    Transform* t = transform();
    mChildren.clear();
    for (int i = 0; i < t->childCount(); ++i) mChildren.push_back(t->GetChild(i));
    std::stable_sort(mChildren.begin(), mChildren.end(), ChildOrder::ByName);
    ResetChildPositions();
}

void UIWrapContent::ResetChildPositions() {
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        Transform* t = mChildren[i];
        // Vertical lists grow downwards, so with itemSize 100 the third item sits at y -200 and
        // its real index is -2.
        const float d = static_cast<float>(i) * static_cast<float>(itemSize);
        t->set_localPosition(mHorizontal ? Vector3{d, 0, 0} : Vector3{0, -d, 0});
        UpdateItem(t, static_cast<int>(i));
    }
}

void UIWrapContent::WrapContent() {
    auto* panel = static_cast<UIPanel*>(mPanel.get());
    Transform* mTrans = transform();
    if (!panel || !mScroll || !mTrans) return;
    const float size = static_cast<float>(itemSize);
    // Half the length of the whole row. Five items of 100 give 250: with the centre at 260, the
    // item at 0 has d = -260 and moves to 500, becoming real index 5. One call shifts an item by
    // one row length at most.
    const float extents = size * static_cast<float>(mChildren.size()) * 0.5f;
    const float ext2 = extents * 2;
    Corners corners = panel->worldCorners();
    for (Vector3& v : corners) v = mTrans->InverseTransformPoint(v);
    const Vector3 center = (corners[0] + corners[2]) * 0.5f;
    // Equal limits mean an endless list. A limited vertical list needs negative indexes, for
    // example -9 to 0 for ten entries.
    const bool limited = minIndex != maxIndex;
    auto inRange = [&](float coord) {
        const int realIndex = ui::RoundToInt(coord / size);
        return !limited || (minIndex <= realIndex && realIndex <= maxIndex);
    };
    bool allWithinRange = true;
    const int axis = mHorizontal ? 0 : 1;
    const float lo = (axis == 0 ? corners[0].x : corners[0].y) - size;
    const float hi = (axis == 0 ? corners[2].x : corners[2].y) + size;
    const float clip = axis == 0 ? panel->clipOffset().x : panel->clipOffset().y;
    const float own = axis == 0 ? mTrans->localPosition().x : mTrans->localPosition().y;
    const float c = axis == 0 ? center.x : center.y;
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        Transform* t = mChildren[i];
        if (!t || !t->gameObject()) continue;
        Vector3 pos = t->localPosition();
        float& coord = axis == 0 ? pos.x : pos.y;
        float d = coord - c;
        if (d < -extents || d > extents) {
            const float moved = coord + (d < -extents ? ext2 : -ext2);
            if (inRange(moved)) {
                coord = moved;
                t->set_localPosition(pos);
                UpdateItem(t, static_cast<int>(i));
            } else {
                allWithinRange = false;
            }
            d = coord - c;
        } else if (mFirstTime) {
            UpdateItem(t, static_cast<int>(i));
        }
        if (cullContent) {
            // lo and hi are positions in this object's space, but d is a distance from the centre,
            // so the centre's place is added back.
            d += clip - own;
            engine::GameObject* go = t->gameObject();
            // Only a change of state is worth the activation pass (it walks
            // the item's widgets); a drag frame mostly changes nothing.
            const bool show = d > lo && d < hi;
            if (go->activeSelf() != show && !UICamera::IsPressed(go)) BrimTools::SetActive(go, show, false);
        }
    }
    // One refused move means an end of the list is reached, so the scroll view is told to hold its
    // content within the panel.
    static_cast<UIScrollView*>(mScroll.get())->restrictWithinPanel = !allWithinRange;
}

void UIWrapContent::UpdateItem(Transform* item, int index) {
    if (!onInitializeItem || !item) return;
    const Vector3 p = item->localPosition();
    const float coord = mHorizontal ? p.x : p.y;
    onInitializeItem(item->gameObject(), index, ui::RoundToInt(coord / static_cast<float>(itemSize)));
}

}  // namespace wc
