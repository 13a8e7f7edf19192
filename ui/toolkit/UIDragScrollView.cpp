/*
 * Passes a widget's touch events on to a scroll view and, through the optional recycling hooks, to
 * a second scroll system. FindScrollView settles both references. mAutoFind records whether the
 * view was found by searching the parents, and mScroll remembers that result, so OnPress can
 * notice a reference assigned since. Handlers forward only while the component is enabled and its
 * object active.
 */
#include "ui/toolkit/UIDragScrollView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "ui/toolkit/UIScrollView.h"

namespace wc {

namespace {

// A component of another type gives null and counts as no view.
UIScrollView* AsScroll(const engine::Ref<engine::Component>& r) { return dynamic_cast<UIScrollView*>(r.get()); }

// The nearest scroll view on the object's parents (the object itself is a
// child widget, never the view).
UIScrollView* ScrollAbove(engine::GameObject* go) {
    if (!go) return nullptr;
    // The walk begins at the object's own transform and stops at the first view, so the innermost
    // of nested views wins.
    for (engine::Transform* t = go->transform(); t; t = t->parent())
        if (auto* sv = t->gameObject()->GetComponent<UIScrollView>()) return sv;
    return nullptr;
}

}  // namespace

UIScrollView* UIDragScrollView::scroll() const { return AsScroll(scrollView); }

void UIDragScrollView::RegisterMessages() {
    // Repeated calls register nothing further.
    static bool done = false;
    if (done) return;
    done = true;
    using D = UIDragScrollView;
    engine::Messages::Register<D>("OnPress", &D::OnPress);
    engine::Messages::Register<D>("OnDragStart", &D::OnDragStart);
    engine::Messages::Register<D>("OnDrag", &D::OnDrag);
    engine::Messages::Register<D>("OnDragEnd", &D::OnDragEnd);
    engine::Messages::Register<D>("OnScroll", &D::OnScroll);
}

void UIDragScrollView::FindScrollView() {
    UIScrollView* sv = AsScroll(scrollView);
    // A view given in draggablePanel is moved to scrollView once, and only if scrollView holds
    // none.
    if (!sv && draggablePanel) {
        scrollView = draggablePanel;
        draggablePanel = nullptr;
        sv = AsScroll(scrollView);
    }
    // An automatic reference is replaced when the object now sits under another view; one set by
    // hand is kept.
    if (!sv || (mAutoFind && sv != ScrollAbove(gameObject()))) {
        scrollView = ScrollAbove(gameObject());
        mAutoFind = true;
    } else if (scrollView) {
        mAutoFind = false;
    }
    mScroll = scrollView;
    if (recycling.find) scrollSystem = recycling.find(gameObject());
}

void UIDragScrollView::OnEnable() {
    // Before Start this does nothing; later enables look again, as the parents may have changed.
    if (mStarted) FindScrollView();
}

void UIDragScrollView::Start() {
    mStarted = true;
    FindScrollView();
}

void UIDragScrollView::OnDestroy() {
    scrollView = nullptr;
    draggablePanel = nullptr;
    mScroll = nullptr;
    scrollSystem = nullptr;
}

bool UIDragScrollView::Active() const {
    engine::GameObject* go = gameObject();
    return enabled() && go && go->activeInHierarchy();
}

void UIDragScrollView::OnPress(bool pressed) {
    // References that no longer match what was found automatically were set
    // by hand: keep them.
    if (mAutoFind && mScroll.get() != scrollView.get()) {
        mScroll = scrollView;
        mAutoFind = false;
    }
    if (UIScrollView* sv = AsScroll(scrollView); sv && Active()) {
        sv->Press(pressed);
        // The view that got the press must also get the release, so the new search waits until
        // after it.
        if (!pressed && mAutoFind) {
            scrollView = ScrollAbove(gameObject());
            mScroll = scrollView;
        }
    }
    if (engine::Component* sys = scrollSystem.get(); sys && Active() && recycling.press) recycling.press(sys, pressed);
}

// The scroll view has no part in drag start or end; it works from Press and Drag alone.
void UIDragScrollView::OnDragStart() {
    if (engine::Component* sys = scrollSystem.get(); sys && Active() && recycling.dragStart) recycling.dragStart(sys);
}

void UIDragScrollView::OnDrag() {
    if (UIScrollView* sv = AsScroll(scrollView); sv && Active()) sv->Drag();
    if (engine::Component* sys = scrollSystem.get(); sys && Active() && recycling.drag) recycling.drag(sys);
}

void UIDragScrollView::OnDragEnd() {
    if (engine::Component* sys = scrollSystem.get(); sys && Active() && recycling.dragEnd) recycling.dragEnd(sys);
}

// The wheel goes to the scroll view only, not to the recycling system.
void UIDragScrollView::OnScroll(float delta) {
    if (UIScrollView* sv = AsScroll(scrollView); sv && Active()) sv->Scroll(delta);
}

}  // namespace wc
