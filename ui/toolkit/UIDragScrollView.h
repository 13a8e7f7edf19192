#pragma once
// The relay on child widgets of a scroll view: touches on the child are
// forwarded to the scroll view above it (press, drag, wheel) and to the
// recycling list view above it (press, drag start, drag, drag end).
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace wc {

class UIScrollView;

class UIDragScrollView : public engine::Cloneable<UIDragScrollView, engine::Behaviour> {
public:
    engine::Ref<engine::Component> scrollView;      // UIScrollView
    engine::Ref<engine::Component> draggablePanel;  // older name of the same reference
    // The recycling list view's relay: set by the list view's component
    // kind when it exists (it receives press, drag start, drag and drag end
    // of the object). Null while no such view is above the object.
    struct RecyclingRelay {
        std::function<engine::Component*(engine::GameObject*)> find;
        std::function<void(engine::Component*, bool)> press;
        std::function<void(engine::Component*)> dragStart, drag, dragEnd;
    };
    static inline RecyclingRelay recycling;

    UIScrollView* scroll() const;

    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

    void OnPress(bool pressed);
    void OnDragStart();
    void OnDrag();
    void OnDragEnd();
    void OnScroll(float delta);

    static void RegisterMessages();

private:
    void FindScrollView();
    bool Active() const;
    engine::Ref<engine::Component> mScroll;  // the scroll view found automatically
    engine::Ref<engine::Component> scrollSystem;
    bool mAutoFind = false;
    bool mStarted = false;
};

}  // namespace wc
