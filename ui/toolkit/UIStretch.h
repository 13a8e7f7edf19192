#pragma once
// The anchor's twin: sizes an object (a sprite, a widget, a panel's clip
// region, else its local scale) to a share of the same kinds of reference
// rectangle.
#include "ui/toolkit/UIAnchor.h"

namespace wc {

class UISprite;

class UIStretch : public engine::Cloneable<UIStretch, engine::Behaviour> {
public:
    enum class Style { None = 0, Horizontal, Vertical, Both, BasedOnHeight, FillKeepingRatio, FitInternalKeepingRatio };

    engine::Ref<engine::CameraComponent> uiCamera;
    engine::Ref<engine::GameObject> container;
    Style style = Style::None;
    bool runOnlyOnce = true;
    engine::Vector2 relativeSize{1, 1};
    engine::Vector2 initialSize{1, 1};
    engine::Vector2 borderPadding{};
    engine::Ref<engine::Component> widgetContainer;

    engine::Rect mRect{};
    bool mStarted = false;

    void Awake() override;
    void OnDestroy() override;
    void Start() override;
    void Update() override;

private:
    void Stretch();
    engine::Ref<engine::Component> mRoot;
};

}  // namespace wc
