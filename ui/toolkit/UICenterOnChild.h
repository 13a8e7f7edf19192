#pragma once
// Snaps the scroll view above it to one of its children: after every drag
// (and at start) the child nearest to where the content would come to rest
// is centred by a panel spring; a drag beyond `nextPageThreshold` pages to
// the neighbour instead.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace wc {

class UIScrollView;

class UICenterOnChild : public engine::Cloneable<UICenterOnChild, engine::Behaviour> {
public:
    using OnCenterCallback = std::function<void(engine::GameObject* centered)>;

    float springStrength = 8;
    float nextPageThreshold = 0;
    std::function<void()> onFinished;
    OnCenterCallback onCenter;

    engine::GameObject* centeredObject() const { return mCenteredObject.get(); }
    // Whether the object carries the wrapping content component (paging
    // then wraps around); set by that component's kind when it exists.
    static inline std::function<bool(engine::GameObject*)> hasWrapContent;

    void Recenter();
    void CenterOn(engine::Transform* target);

    void Start() override { Recenter(); }
    void OnEnable() override;
    void OnDisable() override;

private:
    void CenterOn(engine::Transform* target, engine::Vector3 panelCenter);
    void OnDragFinished();
    engine::Ref<engine::Component> mScrollView;  // UIScrollView
    engine::Ref<engine::GameObject> mCenteredObject;
};

}  // namespace wc
