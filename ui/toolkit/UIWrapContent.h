#pragma once
// A few child items standing for a long list inside a scroll view: items
// that leave one end of the visible region move to the other end and are
// filled again through onInitializeItem; items outside the region are
// switched off (never one that is pressed).
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace wc {

class UIPanel;

class UIWrapContent : public engine::Cloneable<UIWrapContent, engine::Behaviour> {
public:
    using OnInitializeItem = std::function<void(engine::GameObject*, int wrapIndex, int realIndex)>;

    int itemSize = 100;
    bool cullContent = true;
    int minIndex = 0, maxIndex = 0;
    OnInitializeItem onInitializeItem;

    bool mHorizontal = false;
    bool mFirstTime = true;
    std::vector<engine::Transform*> mChildren;

    void Start() override;
    virtual void OnMove(UIPanel* panel);
    virtual void UpdateItem(engine::Transform* item, int index);
    void SortBasedOnScrollMovement();
    void SortAlphabetically();
    void WrapContent();
    bool CacheScrollView();

private:
    void ResetChildPositions();
    engine::Ref<engine::Component> mPanel;
    engine::Ref<engine::Component> mScroll;  // UIScrollView
};

}  // namespace wc
