/*
 * Finds the active child nearest to where the content is heading and starts a SpringPanel that
 * brings it to the middle of the panel. Recenter chooses the child, by distance or by paging, and
 * passes it to the private CenterOn, which turns it into a panel movement and reports it through
 * onCenter. OnEnable, Recenter and the public CenterOn each fill the cached mScrollView when it is
 * empty, and the rest of the work relies on it.
 */
#include "ui/toolkit/UICenterOnChild.h"

#include <vector>

#include "core/log/ZLog.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/SpringPanel.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIGrid.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIProgressBar.h"
#include "ui/toolkit/UIScrollView.h"

namespace wc {

using engine::Transform;
using engine::Vector3;

namespace {

UIScrollView* ScrollAbove(engine::GameObject* go) { return go ? go->GetComponentInParent<UIScrollView>() : nullptr; }

}  // namespace

void UICenterOnChild::OnEnable() {
    if (auto* sv = static_cast<UIScrollView*>(mScrollView.get())) sv->centerOnChild = this;
    else if (auto* above = ScrollAbove(gameObject())) {
        mScrollView = above;
        above->centerOnChild = this;
    }
}

// Clears the view's link only while it still points here, so another component that registered
// itself in the meantime keeps its place.
void UICenterOnChild::OnDisable() {
    if (auto* sv = static_cast<UIScrollView*>(mScrollView.get()); sv && sv->centerOnChild.get() == this)
        sv->centerOnChild = nullptr;
}

void UICenterOnChild::OnDragFinished() {
    if (enabled()) Recenter();
}

void UICenterOnChild::Recenter() {
    auto* sv = static_cast<UIScrollView*>(mScrollView.get());
    if (!sv) {
        sv = ScrollAbove(gameObject());
        if (!sv) {
            ZLog::Log("{0}", std::string("UICenterOnChild requires UIScrollView on a parent object in order to work"));
            set_enabled(false);
            return;
        }
        mScrollView = sv;
        // The callbacks are stored in other components, so they capture a Ref and test it on each
        // call instead of holding a bare this.
        engine::Ref<UICenterOnChild> self(this);
        sv->onDragFinished = [self] {
            if (UICenterOnChild* c = self.get()) c->OnDragFinished();
        };
        for (engine::Component* bar : {sv->horizontalScrollBar.get(), sv->verticalScrollBar.get()})
            if (auto* b = dynamic_cast<UIProgressBar*>(bar)) b->onDragFinished = [self] {
                if (UICenterOnChild* c = self.get()) c->OnDragFinished();
            };
    }
    UIPanel* panel = sv->panel();
    Transform* trans = transform();
    if (!panel || !trans || trans->childCount() == 0) return;
    Corners corners = panel->worldCorners();
    // Corners 0 and 2 are opposite, so their mean is the middle: (0,0) and (400,200) give
    // (200,100).
    const Vector3 center = (corners[2] + corners[0]) * 0.5f;
    Vector3 momentum = sv->currentMomentum() * sv->momentumAmount;
    Vector3 moveDelta = BrimMath::SpringDampen(momentum, 9, 2);
    // Content drifting one way brings in children from the opposite side, hence the minus. The
    // momentum is a local copy, so damping it leaves the scroll view's own value alone.
    const Vector3 picking = center - moveDelta * 0.01f;

    std::vector<Transform*> candidates;
    if (auto* grid = GetComponent<UIGrid>()) candidates = grid->GetChildList();
    else
        for (int i = 0; i < trans->childCount(); ++i) candidates.push_back(trans->GetChild(i));
    // Inactive children are dropped first, so index below counts active children and paging cannot
    // land on a hidden one.
    std::vector<Transform*> active;
    for (Transform* t : candidates)
        if (t && t->gameObject()->activeInHierarchy()) active.push_back(t);
    if (active.empty()) return;
    float best = 3.4e38f;
    int index = 0;
    for (std::size_t i = 0; i < active.size(); ++i) {
        float d = (active[i]->position() - picking).sqrMagnitude();
        // The strict comparison lets the earlier child win a tie.
        if (d < best) {
            best = d;
            index = static_cast<int>(i);
        }
    }
    Transform* closest = active[static_cast<std::size_t>(index)];
    UICamera::MouseOrTouch* touch = UICamera::currentTouch;
    // Paging applies only if the nearest child is still the centred one. When the drag has already
    // brought another child closest, stepping again would skip a page. Without a current touch no
    // paging happens.
    if (nextPageThreshold > 0 && touch && mCenteredObject && mCenteredObject.get() == closest->gameObject()) {
        Vector3 total = panel->transform()->InverseTransformDirection({touch->totalDelta.x, touch->totalDelta.y, 0});
        float delta = 0;
        switch (sv->movement) {
            case UIScrollView::Movement::Horizontal: delta = total.x; break;
            case UIScrollView::Movement::Vertical: delta = total.y; break;
            default: delta = total.magnitude(); break;
        }
        const int last = static_cast<int>(active.size()) - 1;
        const bool wraps = hasWrapContent && hasWrapContent(gameObject());
        if (std::abs(delta) > nextPageThreshold) {
            // With five children, a threshold of 50 and index 2, a delta of 80 selects index 1 and
            // -80 selects index 3. From index 0, a delta of 80 stays at 0, or goes to 4 when
            // wrapping.
            if (delta > nextPageThreshold) index = index > 0 ? index - 1 : (wraps ? last : 0);
            else index = index < last ? index + 1 : (wraps ? 0 : last);
            closest = active[static_cast<std::size_t>(index)];
        }
    }
    CenterOn(closest, center);
}

void UICenterOnChild::CenterOn(Transform* target, Vector3 panelCenter) {
    auto* sv = static_cast<UIScrollView*>(mScrollView.get());
    UIPanel* panel = sv ? sv->panel() : nullptr;
    if (target && panel) {
        Transform* pt = panel->transform();
        mCenteredObject = target->gameObject();
        // Both points are taken into panel space before subtracting. A child at x 300 with the
        // centre at 100 gives offset 200, so a panel at local x -50 springs to -250. Axes the view
        // cannot scroll keep their position.
        Vector3 offset = pt->InverseTransformPoint(target->position()) - pt->InverseTransformPoint(panelCenter);
        if (!sv->canMoveHorizontally()) offset.x = 0;
        if (!sv->canMoveVertically()) offset.y = 0;
        offset.z = 0;
        if (SpringPanel* sp = SpringPanel::Begin(panel->gameObject(), pt->localPosition() - offset, springStrength))
            sp->onFinished = onFinished;
    } else {
        mCenteredObject = nullptr;
    }
    // Runs as the spring starts, not when it arrives, and receives null if there was no target or
    // panel.
    if (onCenter) onCenter(mCenteredObject.get());
}

// Unlike Recenter, this installs no drag callbacks and does not disable the component when no view
// is found; it returns without calling onCenter.
void UICenterOnChild::CenterOn(Transform* target) {
    auto* sv = static_cast<UIScrollView*>(mScrollView.get());
    if (!sv) sv = ScrollAbove(gameObject());
    if (sv) mScrollView = sv;
    UIPanel* panel = sv ? sv->panel() : nullptr;
    if (!panel) return;
    Corners c = panel->worldCorners();
    CenterOn(target, (c[2] + c[0]) * 0.5f);
}

}  // namespace wc
