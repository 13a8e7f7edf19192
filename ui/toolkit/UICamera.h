#pragma once
// The touch event system: a component on every camera that renders UI.
// Enabled event cameras form one list (highest camera depth first); once a
// frame the first of them (the event handler) reads the frame's touches,
// mouse and keys, casts rays against the widgets' box colliders of all
// event cameras and delivers named events ("OnPress", "OnClick", ...) to
// the components of the hit objects through the engine's message registry.
//
// Event arguments: "OnPress", "OnHover", "OnSelect", "OnTooltip" a bool;
// "OnScroll" a number; "OnKey" the key code; "OnDrop" the dragged object;
// "OnDragOver"/"OnDragOut" the dragged object; "OnDrag" none (the movement
// is currentTouch->delta); "OnClick", "OnDoubleClick", "OnDragStart",
// "OnDragEnd", "OnLongPress" none.
//
// Key codes are the engine's (printable keys lower-case ASCII, KeyCode
// names) plus the toolkit's own below (docs/ui/touch-events.md).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/core/Physics.h"
#include "engine/render/CameraComponent.h"
#include "script/LuaValue.h"

namespace wc {

namespace UIKey {
inline constexpr int None = 0, Alpha0 = 48, KeypadEnter = 271;
inline constexpr int Mouse0 = 323, Mouse1 = 324, Mouse2 = 325, Mouse6 = 329, JoystickButton0 = 330;
}  // namespace UIKey

class UICamera : public engine::Cloneable<UICamera, engine::Behaviour> {
public:
    enum class ControlScheme { Mouse = 0, Touch = 1, Controller = 2 };
    enum class ClickNotification { None = 0, Always = 1, BasedOnDelta = 2 };
    enum class EventType { World_3D = 0, UI_3D = 1, World_2D = 2, UI_2D = 3 };

    struct MouseOrTouch {
        int key = UIKey::None;
        engine::Vector2 pos, lastPos, delta, totalDelta;
        engine::Ref<engine::CameraComponent> pressedCam;
        engine::Ref<engine::GameObject> last, current, pressed, dragged;
        // clickTime starts long before any clock reading, so the first click
        // of a young process is no double click.
        float pressTime = 0, clickTime = -1e6f;
        ClickNotification clickNotification = ClickNotification::Always;
        bool touchBegan = true, pressStarted = false, dragStarted = false;
        int ignoreDelta = 0;
        float deltaTime() const;
        bool isOverUI() const;
    };

    struct DepthEntry {
        int depth = 0;
        engine::RaycastHit hit;
        engine::Vector3 point;
        engine::GameObject* go = nullptr;
        engine::CameraComponent* currentCamera = nullptr;
        int cameraOrder = 0;  // position of the camera in the list
    };

    using VoidDelegate = std::function<void(engine::GameObject*)>;
    using BoolDelegate = std::function<void(engine::GameObject*, bool)>;
    using FloatDelegate = std::function<void(engine::GameObject*, float)>;
    using VectorDelegate = std::function<void(engine::GameObject*, engine::Vector2)>;
    using ObjectDelegate = std::function<void(engine::GameObject*, engine::GameObject*)>;
    using KeyCodeDelegate = std::function<void(engine::GameObject*, int)>;
    using MoveDelegate = std::function<void(engine::Vector2)>;
    // The press filter: false keeps a press from happening.
    using PressFilter = std::function<bool(engine::GameObject*)>;

    // Settings.
    EventType eventType = EventType::UI_3D;
    int eventReceiverMask = -1;
    bool debug = false;
    bool useMouse = true, useTouch = true, allowMultiTouch = true, onlyAllowTwoTouches = true, useKeyboard = true;
    bool useController = false;
    bool stickyTooltip = true;
    float tooltipDelay = 1;
    bool longPressTooltip = false;
    float mouseDragThreshold = 4, mouseClickThreshold = 10;
    float touchDragThreshold = 40, touchClickThreshold = 40;
    float rangeDistance = -1;
    std::string scrollAxisName = "Mouse ScrollWheel";
    // Controller axes read through GetAxis: navigation (a value beyond 0.75
    // either way is one step, at most one each 0.25 s) and pan (empty names
    // are not read).
    std::string horizontalAxisName = "Horizontal", verticalAxisName = "Vertical";
    std::string horizontalPanAxisName, verticalPanAxisName;
    // left, bottom, right, top in screen pixels.
    float raycastRect[4] = {-3.4028235e38f, -3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    int submitKey0 = 13, submitKey1 = UIKey::JoystickButton0;
    engine::Ref<engine::CameraComponent> inputCamera;

    // Static state.
    static std::vector<UICamera*>& list();
    static inline UICamera* current = nullptr;
    static inline engine::CameraComponent* currentCamera = nullptr;
    static inline MouseOrTouch* currentTouch = nullptr;
    static inline int currentTouchID = -100;
    static inline bool showTooltips = true;
    static inline bool isDragging = false;
    static inline bool inputHasFocus = false;
    static inline engine::RaycastHit lastHit;
    static inline engine::Vector3 lastWorldPosition;
    static inline engine::Vector2 lastTouchPosition;
    static inline engine::Ref<engine::GameObject> fallThrough, genericEventHandler;
    static inline VoidDelegate onClick, onDoubleClick, onDragStart, onDragEnd;
    static inline BoolDelegate onHover, onPress, onSelect, onTooltip;
    static inline FloatDelegate onScroll;
    static inline VectorDelegate onDrag;
    static inline ObjectDelegate onDragOver, onDragOut, onDrop;
    static inline KeyCodeDelegate onKey;
    static inline MoveDelegate onMouseMove;
    static inline KeyCodeDelegate onNavigate;
    static inline VectorDelegate onPan;
    // The axis reader by axis name; the engine has no named axes, so the
    // default reads 0 (hosts and tests replace it).
    static inline std::function<float(const std::string&)> GetAxis;
    // The pan amount of the last "OnPan" (pan axes times the unscaled frame
    // time), which the event also carries as its argument.
    static inline engine::Vector2 lastPanDelta;
    static inline bool mDisableController = false;
    static inline std::function<void()> onSchemeChange, onScreenResize, onCustomInput;
    // Script function called with every touch position that is cast.
    static inline LuaFunctionPtr TouchCallback;
    // Host form of TouchCallback (tests, tools).
    static inline MoveDelegate touchObserver;
    // Runs script text (the filter's unlock); the script manager by default.
    static inline std::function<void(const std::string&)> runScript;
    static inline float wxPCScrollStep = 0.1f;
    static inline float scrollAxisValue = 0;  // per-frame wheel input, set by the frame step
    // The desktop mini-game host pushes its wheel and pointer here (platform
    // messages "OnMouseWheel" and "OnMouseMove"); on that host they replace
    // the engine's wheel and pointer (the hook hub's IsWxPCRuntime).
    static inline float wxPCScrollDelta = 0;
    static inline float wxPCMouseX = 0, wxPCMouseY = 0, wxPCMouseDeltaX = 0, wxPCMouseDeltaY = 0;
    // Whether any key or mouse button went down this frame; the engine's by
    // default (hosts and tests replace it).
    static inline std::function<bool()> GetAnyKeyDown;

    static ControlScheme currentScheme();
    static void set_currentScheme(ControlScheme s);
    static int currentKey() { return mCurrentKey; }
    static void set_currentKey(int key);
    static engine::Vector2 lastEventPosition();
    static engine::GameObject* hoveredObject() { return mHover.get(); }
    // The object under the desktop mini-game host's pointer, which takes the
    // wheel before the hovered object.
    static engine::GameObject* wxPCHoveredObject() { return mWXPCHover.get(); }
    static void set_hoveredObject(engine::GameObject* go);
    static engine::GameObject* selectedObject() { return mSelected.get(); }
    static void set_selectedObject(engine::GameObject* go);
    static engine::GameObject* tooltipObject() { return mTooltip.get(); }
    static engine::GameObject* controllerNavigationObject();
    // The old object (when another) loses its hover; the new one becomes the
    // controller's object and the hovered object.
    static void set_controllerNavigationObject(engine::GameObject* go);
    static bool isOverUI();
    static int touchCount();
    static int dragCount();
    static UICamera* eventHandler();
    static engine::CameraComponent* mainCamera();
    bool handlesEvents() const { return eventHandler() == this; }
    engine::CameraComponent* cachedCamera() const;

    static bool IsPressed(engine::GameObject* go);
    static bool IsHighlighted(engine::GameObject* go) { return go && mHover.get() == go; }
    static UICamera* FindCameraForLayer(int layer);
    static int CalculateRaycastDepth(engine::GameObject* go);
    static bool Raycast(engine::Vector3 screenPoint);
    static engine::GameObject* rayHitObject() { return mRayHitObject.get(); }
    static void Notify(engine::GameObject* go, std::string_view eventName, const engine::MessageArg& arg = {});
    // The same with the name resolved ahead of time (engine::Messages::Id):
    // the event flow's own path, one table load per component.
    static void Notify(engine::GameObject* go, engine::MessageId eventId, const engine::MessageArg& arg = {});
    static void ShowTooltip(engine::GameObject* go);
    static void HideTooltip() { ShowTooltip(nullptr); }
    static MouseOrTouch* GetTouch(int id, bool create = false);
    static void RemoveTouch(int id);
    static MouseOrTouch* GetMouse(int button);
    static engine::GameObject* FirstUICameraObject();

    // The press filter; set by scripts through the binding (a function
    // called with the pressed object whose first result must be true). It
    // clears itself 3 s of real time after it was set.
    static void set_filter(PressFilter f);
    // A script function as the filter: called with the pressed object (and
    // nil); the filter owns it until replaced or unlocked.
    static void set_filter(LuaFunctionPtr f);
    static bool hasFilter() { return static_cast<bool>(mFilter); }
    static constexpr float kFilterUnlockSeconds = 3.0f;

    // Clears all static state (tests, new sessions).
    static void ResetStatics();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    static void ProcessTouches();
    static void ProcessMouse();
    static void ProcessWxPCMouse();
    static void ProcessOthers();
    static void RaycastRecord(MouseOrTouch* t);
    void ProcessTouch(bool pressed, bool released);
    void ProcessPress(bool pressed, float click, float drag);
    void ProcessRelease(bool isMouse, float drag);
    static void StepFilter();
    // One navigation axis: +1 or -1 once it passes 0.75 either way (and
    // the step is due), else 0.
    static int GetDirection(const std::string& axis);

    static inline engine::Ref<engine::GameObject> mHover, mSelected, mTooltip, mRayHitObject, mWXPCHover;
    static inline int mCurrentKey = UIKey::Alpha0;
    static inline float mTooltipTime = 0;
    static inline int mNotifying = 0;
    static inline int lastPhase = 4;  // Canceled
    static inline bool mUsingTouchEvents = true;
    static inline PressFilter mFilter;
    static inline LuaFunctionPtr mScriptFilter;
    static inline float unlockTime = 0;
    static inline float mNextEvent = 0;  // the next controller navigation step is due
    static inline int screenW = 0, screenH = 0;
};

}  // namespace wc
