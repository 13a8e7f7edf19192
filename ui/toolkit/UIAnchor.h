#pragma once
// Pins an object to a side or corner of a reference rectangle: a camera's
// pixel rectangle, a panel's clip region, or the bounds of a widget or of
// the widgets under an object. By default it places the object once at
// start and again whenever the screen size changes.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Math.h"

namespace wc {

class UIPanel;
class UIRoot;
class UIWidget;

// The screen-resize hook of the event system is one slot; anchors and
// stretches share it through this fan-out, which keeps whatever handler
// was there before and calls it first.
class ScreenResizeHandlers {
public:
    using Handler = std::function<void()>;
    // Adds a handler under a key (the component); Remove drops it.
    static void Add(const void* key, Handler h);
    static void Remove(const void* key);
};

// What the anchor and the stretch measure against.
struct UIReferenceRect {
    engine::Rect rect;
    bool cameraMode = false;  // rect is in the camera's screen pixels
    UIPanel* panel = nullptr;  // the container's panel, if any
};

class UIAnchor : public engine::Cloneable<UIAnchor, engine::Behaviour> {
public:
    enum class Side { BottomLeft = 0, Left, TopLeft, Top, TopRight, Right, BottomRight, Bottom, Center };

    engine::Ref<engine::CameraComponent> uiCamera;
    engine::Ref<engine::GameObject> container;
    Side side = Side::Center;
    bool runOnlyOnce = true;
    engine::Vector2 relativeOffset{};
    engine::Vector2 pixelOffset{};
    engine::Ref<engine::Component> widgetContainer;  // a UIWidget (older form of container)

    engine::Rect mRect{};
    bool mStarted = false;

    void Awake() override;
    void OnDestroy() override;
    void Start() override;
    void Update() override;

    // The rectangle of container (or camera) as both components see it:
    // widget and widget-group bounds relative to `boundsSpace` (the
    // container itself when null). False when there is neither a container
    // nor a camera. `root` scales a panel without clipping to the screen.
    static bool ReferenceRect(engine::GameObject* container, engine::Transform* boundsSpace,
                              engine::CameraComponent* cam, UIRoot* root, UIReferenceRect& out);
    // True while the object's own animation component is enabled and plays.
    static bool AnimationPlaying(engine::GameObject* go);
    // Moves the older widget field into container, finds the camera of the
    // object's layer when none is set, returns the root above the object.
    static UIRoot* StartCommon(engine::Behaviour& self, engine::Ref<engine::GameObject>& container,
                               engine::Ref<engine::Component>& widgetContainer,
                               engine::Ref<engine::CameraComponent>& uiCamera);

private:
    void Place();
    engine::Ref<engine::Component> mRoot;
};

}  // namespace wc
