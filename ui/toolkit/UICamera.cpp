/*
 * Turns touch, mouse, key and axis input into events for UI objects. Each frame the handling
 * camera polls the devices, casts a ray through the cameras in the list to find the object under
 * each pointer, and runs a press and release state machine on that pointer's record. Events go out
 * twice, through static callbacks and as messages to the object. Nearly all state is static and
 * shared by the cameras, so the passes rely on current, currentTouch and currentCamera being set
 * before handlers run. A record keeps its pressed and dragged objects from the press until the
 * release.
 */
#include "ui/toolkit/UICamera.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "core/log/ZLog.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaFunction.h"
#include "script/LuaScriptMgr.h"
#include "ui/toolkit/UIKeyNavigation.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRect.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

namespace {
// The event names, resolved once.
struct EventIds {
    engine::MessageId OnNavigate = engine::Messages::Id("OnNavigate");
    engine::MessageId OnPan = engine::Messages::Id("OnPan");
    engine::MessageId OnClick = engine::Messages::Id("OnClick");
    engine::MessageId OnDoubleClick = engine::Messages::Id("OnDoubleClick");
    engine::MessageId OnDrag = engine::Messages::Id("OnDrag");
    engine::MessageId OnDragEnd = engine::Messages::Id("OnDragEnd");
    engine::MessageId OnDragOut = engine::Messages::Id("OnDragOut");
    engine::MessageId OnDragOver = engine::Messages::Id("OnDragOver");
    engine::MessageId OnDragStart = engine::Messages::Id("OnDragStart");
    engine::MessageId OnDrop = engine::Messages::Id("OnDrop");
    engine::MessageId OnHover = engine::Messages::Id("OnHover");
    engine::MessageId OnKey = engine::Messages::Id("OnKey");
    engine::MessageId OnLongPress = engine::Messages::Id("OnLongPress");
    engine::MessageId OnPress = engine::Messages::Id("OnPress");
    engine::MessageId OnScroll = engine::Messages::Id("OnScroll");
    engine::MessageId OnSelect = engine::Messages::Id("OnSelect");
    engine::MessageId OnTooltip = engine::Messages::Id("OnTooltip");
};
// Created on first call, so the names are resolved when an event is first sent and not during
// static initialisation.
const EventIds& Ev() {
    static const EventIds ids;
    return ids;
}
}  // namespace


using engine::GameObject;
using engine::Input;
using engine::Vector2;
using engine::Vector3;

namespace {

// Unscaled time keeps tooltip delays, double clicks and key repeat running at normal speed when
// game time is slowed or stopped.
float Now() { return engine::Time::unscaledTime(); }


// A std::map keeps its elements in place, so a pointer such as currentTouch survives the insertion
// of other touches. Erasing the record itself ends it.
std::map<int, UICamera::MouseOrTouch>& TouchRecords() {
    static std::map<int, UICamera::MouseOrTouch> m;
    return m;
}
// Finger ids of the live touch records, in creation order.
std::vector<int>& TouchIds() {
    static std::vector<int> v;
    return v;
}
// The index is not checked here; GetMouse does that for ids that come from outside.
UICamera::MouseOrTouch& MouseRecord(int i) {
    static UICamera::MouseOrTouch m[3];
    return m[i];
}
UICamera::MouseOrTouch& ControllerRecord() {
    static UICamera::MouseOrTouch c;
    return c;
}
// Shared across casts: one candidate list, one hit list.
std::vector<UICamera::DepthEntry>& Candidates() {
    static std::vector<UICamera::DepthEntry> v;
    return v;
}
std::vector<engine::RaycastHit>& Hits() {
    static std::vector<engine::RaycastHit> v;
    return v;
}


// A null object, a missing collider and a disabled one all count as false.
bool HasEnabledCollider(GameObject* go) {
    auto* c = go ? go->GetComponent<engine::BoxCollider>() : nullptr;
    return c && c->enabled();
}

UIPanel* PanelAbove(GameObject* go) { return go ? go->GetComponentInParent<UIPanel>() : nullptr; }

}  // namespace

// The order of a hit among UI objects: panel depth first, then the widget's
// own depth, in one integer. Widget depths stay within ±2^18, so the panel
// depth is scaled by 2^18 and the sum is held inside the int range; INT_MAX
// itself means "no UI object here".
int UICamera::CalculateRaycastDepth(GameObject* go) {
    if (!go) return INT_MAX;
    auto depthOf = [](UIWidget* w) {
        long long panelDepth = w->panel ? w->panel->depth() : 0;
        // The widget may not have been assigned to a panel yet; the nearest panel above it then
        // supplies the depth.
        if (!w->panel)
            if (UIPanel* p = PanelAbove(w->gameObject())) panelDepth = p->depth();
        // Panel depth 2 and widget depth 5 give 2 * 262144 + 5 = 524293. The sum is made in long
        // long because a panel depth of 10000 already gives 2621440000, beyond int, and has to be
        // clamped.
        long long d = panelDepth * (1LL << 18) + w->depth();
        return static_cast<int>(std::clamp<long long>(d, INT_MIN, INT_MAX - 1));
    };
    if (UIWidget* w = go->GetComponent<UIWidget>()) return depthOf(w);
    // An object without a widget of its own takes the lowest depth among the widgets below it.
    // With none there, INT_MAX remains and Raycast drops the hit.
    int best = INT_MAX;
    for (UIWidget* w : go->GetComponentsInChildren<UIWidget>()) best = std::min(best, depthOf(w));
    return best;
}

float UICamera::MouseOrTouch::deltaTime() const { return Now() - pressTime; }

// The fall-through object is excluded because RaycastRecord puts it in current when the ray has
// hit nothing.
bool UICamera::MouseOrTouch::isOverUI() const {
    GameObject* c = current.get();
    return c && c != fallThrough.get() && PanelAbove(c) != nullptr;
}

// Kept sorted by OnEnable with the highest camera depth first, so a search that takes the first
// match finds the topmost camera.
std::vector<UICamera*>& UICamera::list() {
    static std::vector<UICamera*> l;
    return l;
}

void UICamera::ResetStatics() {
    // Cameras join the list in OnEnable alone, so one that stays enabled across this reset takes
    // part again only after it is enabled anew.
    list().clear();
    GetAxis = nullptr;
    onNavigate = nullptr;
    onPan = nullptr;
    lastPanDelta = {};
    mDisableController = false;
    mNextEvent = 0;
    current = nullptr;
    currentCamera = nullptr;
    currentTouch = nullptr;
    currentTouchID = -100;
    showTooltips = true;
    isDragging = inputHasFocus = false;
    lastHit = {};
    lastWorldPosition = {};
    lastTouchPosition = {};
    fallThrough.reset();
    genericEventHandler.reset();
    onClick = onDoubleClick = onDragStart = onDragEnd = nullptr;
    onHover = onPress = onSelect = onTooltip = nullptr;
    onScroll = nullptr;
    onDrag = nullptr;
    onDragOver = onDragOut = onDrop = nullptr;
    onKey = nullptr;
    onMouseMove = nullptr;
    onSchemeChange = onScreenResize = onCustomInput = nullptr;
    TouchCallback.reset();
    touchObserver = nullptr;
    runScript = nullptr;
    wxPCScrollStep = 0.1f;
    wxPCScrollDelta = 0;
    wxPCMouseX = wxPCMouseY = wxPCMouseDeltaX = wxPCMouseDeltaY = 0;
    GetAnyKeyDown = nullptr;
    mWXPCHover.reset();
    mHover.reset();
    mSelected.reset();
    mTooltip.reset();
    mRayHitObject.reset();
    mCurrentKey = UIKey::Alpha0;
    mTooltipTime = 0;
    mNotifying = 0;
    // Any value but 0 will do: ProcessTouches reads a Began that follows a Began as Stationary,
    // and the first touch after a reset must not be taken for one.
    lastPhase = 4;
    // Starting as true makes the first frame without touches clear the flag instead of running a
    // mouse pass.
    mUsingTouchEvents = true;
    mFilter = nullptr;
    mScriptFilter.reset();
    unlockTime = 0;
    TouchRecords().clear();
    TouchIds().clear();
    for (int i = 0; i < 3; ++i) MouseRecord(i) = {};
    ControllerRecord() = {};
    Candidates().clear();
}

// ---- scheme, hover, selection --------------------------------------------

UICamera::ControlScheme UICamera::currentScheme() {
    // The scheme is not stored but derived from the last key: None means touch, keys above Mouse6
    // mean controller, and the rest, keyboard keys included, mean mouse.
    if (mCurrentKey == UIKey::None) return ControlScheme::Touch;
    if (mCurrentKey > UIKey::Mouse6) return ControlScheme::Controller;
    return ControlScheme::Mouse;
}

void UICamera::set_currentScheme(ControlScheme s) {
    set_currentKey(s == ControlScheme::Mouse   ? UIKey::Mouse0
                   : s == ControlScheme::Touch ? UIKey::None
                                               : UIKey::JoystickButton0);
}

// Going from Mouse0 to Mouse1 changes the key alone; the tooltip is hidden and the callback run
// only when the derived scheme differs.
void UICamera::set_currentKey(int key) {
    if (mCurrentKey == key) return;
    ControlScheme before = currentScheme();
    mCurrentKey = key;
    if (before != currentScheme()) {
        HideTooltip();
        if (onSchemeChange) onSchemeChange();
    }
}

Vector2 UICamera::lastEventPosition() {
    // A controller has no pointer, so the centre of the hovered widget stands in for it: the mean
    // of two opposite corners, (0, 0) and (100, 40) giving (50, 20), projected to the screen. If
    // the object, widget or camera is missing, the last pointer position is returned.
    if (currentScheme() == ControlScheme::Controller) {
        if (GameObject* go = hoveredObject()) {
            if (UIWidget* w = go->GetComponent<UIWidget>()) {
                if (UICamera* cam = FindCameraForLayer(go->layer())) {
                    if (engine::CameraComponent* cc = cam->cachedCamera()) {
                        Corners c = w->worldCorners();
                        Vector3 mid = (c[0] + c[2]) * 0.5f;
                        Vector3 s = cc->WorldToScreenPoint(mid, engine::Screen::width(), engine::Screen::height());
                        return {s.x, s.y};
                    }
                }
            }
        }
    }
    return lastTouchPosition;
}

void UICamera::set_hoveredObject(GameObject* go) {
    // Hovering the same object again sends nothing, so handlers see one true and one false per
    // visit. The old object hears false before mHover changes, and the new one hears true
    // afterwards.
    if (mHover.get() == go) return;
    HideTooltip();
    // With a controller the hovered object takes over from the selected one, so the selection is
    // dropped first. mSelected is emptied before the notice goes out.
    if (currentScheme() == ControlScheme::Controller && mSelected.get()) {
        GameObject* sel = mSelected.get();
        mSelected.reset();
        Notify(sel, Ev().OnSelect, false);
        if (onSelect) onSelect(sel, false);
    }
    if (GameObject* old = mHover.get()) {
        if (onHover) onHover(old, false);
        Notify(old, Ev().OnHover, false);
    }
    mHover = go;
    // Keys navigate from the hovered object: the controller presses it.
    if (currentScheme() == ControlScheme::Controller) ControllerRecord().current = go;
    if (go) {
        // Handlers of the new object should see the camera that shows its layer. The previous pair
        // is restored afterwards because the calling pass goes on using it.
        UICamera* saved = current;
        engine::CameraComponent* savedCam = currentCamera;
        if (UICamera* cam = FindCameraForLayer(go->layer())) {
            current = cam;
            currentCamera = cam->cachedCamera();
        }
        if (onHover) onHover(go, true);
        Notify(go, Ev().OnHover, true);
        current = saved;
        currentCamera = savedCam;
    }
}

// The old object is told while mSelected still points to it, the new one after the switch. Passing
// null just deselects.
void UICamera::set_selectedObject(GameObject* go) {
    if (mSelected.get() == go) return;
    inputHasFocus = false;
    if (GameObject* old = mSelected.get()) {
        Notify(old, Ev().OnSelect, false);
        if (onSelect) onSelect(old, false);
    }
    mSelected = go;
    if (go) {
        if (onSelect) onSelect(go, true);
        Notify(go, Ev().OnSelect, true);
    }
}

GameObject* UICamera::controllerNavigationObject() {
    // Returns the remembered object while it is active. Otherwise it may pick a new one, which
    // also becomes the hovered object, so this getter can send hover events. When nothing
    // qualifies, the record is emptied.
    MouseOrTouch& c = ControllerRecord();
    GameObject* go = c.current.get();
    if (go && go->activeInHierarchy()) return go;
    // In the controller scheme the key-navigation components offer a first
    // object: one that starts selected, else (with nothing hovered) the
    // first that is not explicit-only.
    UICamera* handler = eventHandler();
    if (currentScheme() == ControlScheme::Controller && handler && handler->useController) {
        UIKeyNavigation* pick = nullptr;
        for (UIKeyNavigation* nav : UIKeyNavigation::list())
            if (nav->constraint != UIKeyNavigation::Constraint::Explicit && nav->startsSelected) {
                pick = nav;
                break;
            }
        if (!pick && !hoveredObject())
            for (UIKeyNavigation* nav : UIKeyNavigation::list())
                if (nav->constraint != UIKeyNavigation::Constraint::Explicit) {
                    pick = nav;
                    break;
                }
        if (pick && pick->gameObject()) {
            go = pick->gameObject();
            set_hoveredObject(go);
            c.current = go;
            return go;
        }
    }
    c.current.reset();
    return nullptr;
}

void UICamera::set_controllerNavigationObject(GameObject* go) {
    MouseOrTouch& c = ControllerRecord();
    if (GameObject* old = c.current.get(); old && old != go) {
        Notify(old, Ev().OnHover, false);
        if (onHover) onHover(old, false);
        c.current.reset();
    }
    c.current = go;
    set_hoveredObject(go);
}

bool UICamera::isOverUI() {
    // While a pointer is being processed the answer concerns that pointer alone; at other times
    // any record over the UI is enough.
    if (currentTouch) return currentTouch->isOverUI();
    for (auto& [id, t] : TouchRecords())
        if (t.isOverUI()) return true;
    for (int i = 0; i < 3; ++i)
        if (MouseRecord(i).isOverUI()) return true;
    return ControllerRecord().isOverUI();
}

// Counts records that hold a pressed object, so a finger that pressed nothing is not included.
int UICamera::touchCount() {
    int n = 0;
    for (auto& [id, t] : TouchRecords()) n += t.pressed.get() ? 1 : 0;
    for (int i = 0; i < 3; ++i) n += MouseRecord(i).pressed.get() ? 1 : 0;
    return n + (ControllerRecord().pressed.get() ? 1 : 0);
}

int UICamera::dragCount() {
    int n = 0;
    for (auto& [id, t] : TouchRecords()) n += t.dragged.get() ? 1 : 0;
    for (int i = 0; i < 3; ++i) n += MouseRecord(i).dragged.get() ? 1 : 0;
    return n + (ControllerRecord().dragged.get() ? 1 : 0);
}

// The list is sorted, so this is the enabled camera of highest depth whose object is active in the
// hierarchy.
UICamera* UICamera::eventHandler() {
    for (UICamera* c : list()) {
        GameObject* go = c ? c->gameObject() : nullptr;
        if (c && c->enabled() && go && go->activeInHierarchy()) return c;
    }
    return nullptr;
}

engine::CameraComponent* UICamera::mainCamera() {
    UICamera* h = eventHandler();
    return h ? h->cachedCamera() : nullptr;
}

engine::CameraComponent* UICamera::cachedCamera() const {
    GameObject* go = gameObject();
    return go ? go->GetComponent<engine::CameraComponent>() : nullptr;
}

bool UICamera::IsPressed(GameObject* go) {
    if (!go) return false;
    for (auto& [id, t] : TouchRecords())
        if (t.pressed.get() == go) return true;
    for (int i = 0; i < 3; ++i)
        if (MouseRecord(i).pressed.get() == go) return true;
    return ControllerRecord().pressed.get() == go;
}

UICamera* UICamera::FindCameraForLayer(int layer) {
    for (UICamera* c : list()) {
        engine::CameraComponent* cc = c ? c->cachedCamera() : nullptr;
        if (cc && cc->SeesLayer(layer)) return c;
    }
    return nullptr;
}

GameObject* UICamera::FirstUICameraObject() { return list().empty() ? nullptr : list().front()->gameObject(); }

UICamera::MouseOrTouch* UICamera::GetTouch(int id, bool create) {
    // Negative ids stand for mouse buttons: -1 is button 0 and -3 is button 2. Others such as -100
    // fall outside the range and give null.
    if (id < 0) return GetMouse(-id - 1);
    auto& recs = TouchRecords();
    auto it = recs.find(id);
    if (it != recs.end()) return &it->second;
    if (!create) return nullptr;
    MouseOrTouch& t = recs[id];
    t = {};
    t.pressTime = Now();
    // Marks the record as new, so ProcessTouches treats its first event as a press whatever phase
    // that event reports.
    t.touchBegan = true;
    TouchIds().push_back(id);
    return &t;
}

// Pointers to the record are invalid after this, so a caller that has one in currentTouch must
// clear it.
void UICamera::RemoveTouch(int id) {
    auto& ids = TouchIds();
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    TouchRecords().erase(id);
}

UICamera::MouseOrTouch* UICamera::GetMouse(int button) {
    return button >= 0 && button < 3 ? &MouseRecord(button) : nullptr;
}

// ---- delivery ---------------------------------------------------------------

void UICamera::Notify(GameObject* go, std::string_view eventName, const engine::MessageArg& arg) {
    Notify(go, engine::Messages::Find(eventName), arg);
}

void UICamera::Notify(GameObject* go, engine::MessageId eventId, const engine::MessageArg& arg) {
    // Handlers may cause further events from inside an event. Eleven nested levels are delivered
    // and deeper ones dropped, which stops two objects from notifying each other without end.
    if (mNotifying > 10) return;
    ++mNotifying;
    if (go && go->activeInHierarchy()) go->SendMessage(eventId, arg);
    // The generic handler hears every event that gets this far, even one whose target is null or
    // inactive. The comparison avoids a second delivery when it is the target itself.
    GameObject* generic = genericEventHandler.get();
    if (generic && generic != go) generic->SendMessage(eventId, arg);
    --mNotifying;
}

// Null hides the current tooltip. The old object is told first, then the new one; setting
// mTooltipTime to 0 means that no tooltip is waiting to appear.
void UICamera::ShowTooltip(GameObject* go) {
    if (mTooltip.get() != go) {
        if (GameObject* old = mTooltip.get()) {
            if (onTooltip) onTooltip(old, false);
            Notify(old, Ev().OnTooltip, false);
        }
        mTooltip = go;
        mTooltipTime = 0;
        if (go) {
            if (onTooltip) onTooltip(go, true);
            Notify(go, Ev().OnTooltip, true);
        }
    } else if (go) {
        mTooltipTime = 0;
    } else {
        mTooltip.reset();
    }
}

// ---- ray casts ----------------------------------------------------------------

bool UICamera::Raycast(Vector3 p) {
    // Hits of all cameras are collected before one is chosen, since the topmost object may belong
    // to a camera later in the list.
    auto& cands = Candidates();
    cands.clear();
    const int sw = engine::Screen::width(), sh = engine::Screen::height();
    int order = 0;
    for (UICamera* cam : list()) {
        ++order;
        if (!cam) continue;
        // Holds the limits in the order left, bottom, right, top, in the same units as p; points
        // on the edge are inside.
        const float* r = cam->raycastRect;
        if (p.y > r[3] || p.y < r[1] || p.x < r[0] || p.x > r[2]) continue;
        GameObject* cgo = cam->gameObject();
        if (!cam->enabled() || !cgo || !cgo->activeInHierarchy()) continue;
        engine::CameraComponent* own = cam->cachedCamera();
        engine::CameraComponent* cc = cam->inputCamera.get() ? cam->inputCamera.get() : own;
        // An event camera without a camera casts no ray.
        if (!cc || !own) continue;
        // Set before the hit tests, so after a miss it remains on the last camera that got this
        // far.
        currentCamera = cc;
        // Converts the point to the camera's own 0 to 1 range. On a screen 1000 wide with rect.x
        // and rect.width both 0.5, x = 750 gives (750 - 500) / 500 = 0.5, while x = 250 gives -0.5
        // and is skipped. A rect without area yields NaN and is skipped too.
        const float vw = static_cast<float>(sw) * cc->rect.width, vh = static_cast<float>(sh) * cc->rect.height;
        const float vx = vw > 0 ? (p.x - cc->rect.x * static_cast<float>(sw)) / vw : NAN;
        const float vy = vh > 0 ? (p.y - cc->rect.y * static_cast<float>(sh)) / vh : NAN;
        if (std::isnan(vx) || std::isnan(vy) || vx < 0 || vx > 1 || vy < 0 || vy > 1) continue;
        if (cam->eventType != EventType::UI_3D) continue;
        const engine::Ray ray = cc->ScreenPointToRay({p.x, p.y, 0}, sw, sh);
        // Written as a negated comparison so that a NaN direction is rejected along with a zero
        // one.
        if (!(ray.direction.magnitude() > 0)) continue;
        // The layers come from the event camera's own culling mask even when inputCamera supplies
        // the ray.
        const int mask = own->cullingMask & cam->eventReceiverMask;
        // Without a positive range the ray covers the depth between the clip planes: near -10 and
        // far 10 give 20.
        const float dist = cam->rangeDistance > 0 ? cam->rangeDistance : own->farClipPlane - own->nearClipPlane;
        engine::Physics::RaycastAll(ray, dist, mask, Hits());
        for (const engine::RaycastHit& h : Hits()) {
            GameObject* go = h.collider ? h.collider->gameObject() : nullptr;
            if (!go) continue;
            // A widget decides by its own visibility and its optional hit test. Any other object
            // is skipped when the nearest rect at or above it is practically transparent.
            if (UIWidget* w = go->GetComponent<UIWidget>()) {
                if (!w->isVisible()) continue;
                if (w->hitCheck && !w->hitCheck(h.point)) continue;
            } else {
                UIRect* rect = go->GetComponentInParent<UIRect>();
                if (rect && rect->finalAlpha() < 0.001f) continue;
            }
            const int depth = CalculateRaycastDepth(go);
            if (depth == INT_MAX) continue;
            cands.push_back({depth, h, h.point, go, cc, order});
        }
    }
    // Highest depth first; equal depths by camera order, then distance.
    std::stable_sort(cands.begin(), cands.end(), [](const DepthEntry& a, const DepthEntry& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.cameraOrder != b.cameraOrder) return a.cameraOrder < b.cameraOrder;
        return a.hit.distance < b.hit.distance;
    });
    for (const DepthEntry& e : cands) {
        bool visible = true;
        // Climbs through all enclosing panels, since each one can clip the point. The search
        // resumes at the panel's parent because looking from the panel itself would find the same
        // panel again.
        for (UIPanel* panel = PanelAbove(e.go); panel && visible;) {
            visible = panel->IsVisible(e.point);
            engine::Transform* up = panel->transform() ? panel->transform()->parent() : nullptr;
            panel = up ? PanelAbove(up->gameObject()) : nullptr;
        }
        if (!visible) continue;
        // The shared results are written for an accepted hit alone. A miss leaves the values of an
        // earlier cast, so callers must test the return value before reading them.
        lastHit = e.hit;
        mRayHitObject = e.go;
        lastWorldPosition = e.point;
        currentCamera = e.currentCamera;
        // Has to come after the copies above: e refers to an element of this list.
        cands.clear();
        return true;
    }
    cands.clear();
    return false;
}

void UICamera::RaycastRecord(MouseOrTouch* t) {
    if (TouchCallback && TouchCallback->IsAlive())
        TouchCallback->Call(LuaValues{LuaValue(LuaVector2{t->pos.x, t->pos.y})});
    if (touchObserver) touchObserver(t->pos);
    GameObject* hit = nullptr;
    if (Raycast({t->pos.x, t->pos.y, 0})) hit = mRayHitObject.get();
    // A miss still gets a target, first the fall-through object and then the generic handler, so
    // presses on empty space are delivered when either is set.
    if (!hit) hit = fallThrough.get();
    if (!hit) hit = genericEventHandler.get();
    // The previous target moves to last before being replaced; the drag and hover code detects a
    // change by comparing the two.
    t->last = t->current;
    t->current = hit;
    lastTouchPosition = t->pos;
}

// ---- life -----------------------------------------------------------------------

void UICamera::Awake() {
    screenW = engine::Screen::width();
    screenH = engine::Screen::height();
    Vector3 m = Input::mousePosition();
    // Starting the records at the real pointer position keeps the first mouse pass from seeing a
    // large jump.
    for (int i = 0; i < 3; ++i) {
        MouseRecord(i).pos = {m.x, m.y};
        MouseRecord(i).lastPos = {m.x, m.y};
    }
}

void UICamera::OnEnable() {
    auto& l = list();
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
    // Stable, so cameras of equal depth stay in the order they were enabled. Depth is read at this
    // moment; a later change has no effect on the order until some camera is enabled again.
    std::stable_sort(l.begin(), l.end(), [](UICamera* a, UICamera* b) {
        engine::CameraComponent* ca = a->cachedCamera();
        engine::CameraComponent* cb = b->cachedCamera();
        return (ca ? ca->depth : 0.0f) > (cb ? cb->depth : 0.0f);
    });
}

void UICamera::OnDisable() {
    auto& l = list();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void UICamera::Start() {
    // The fall-through object is shared, so the first camera to start chooses it: the enclosing
    // UIRoot, else its parent object, else its own object.
    if (!fallThrough.get()) {
        GameObject* go = gameObject();
        UIRoot* root = go ? go->GetComponentInParent<UIRoot>() : nullptr;
        if (root) fallThrough = root->gameObject();
        else if (go && go->transform() && go->transform()->parent())
            fallThrough = go->transform()->parent()->gameObject();
        else fallThrough = go;
    }
}

void UICamera::set_filter(PressFilter f) {
    // Setting a filter restarts the unlock period, so each new filter gets the full time.
    unlockTime = Now();
    ReplaceScriptFunction(mScriptFilter, nullptr);
    mFilter = std::move(f);
}

void UICamera::set_filter(LuaFunctionPtr f) {
    if (!f || !f->IsAlive()) {
        set_filter(PressFilter{});
        return;
    }
    set_filter(PressFilter{});
    ReplaceScriptFunction(mScriptFilter, f);
    // The pressed object and nothing, as the filter's two arguments; only a
    // first result of true lets the press happen (a failing call does not).
    mFilter = [fn = std::weak_ptr<LuaFunction>(f)](GameObject* go) {
        // The lambda holds a weak pointer while mScriptFilter is the owner, so the filter does not
        // keep the function alive. If the function is gone, presses are refused until the filter
        // is cleared.
        LuaFunctionPtr call = fn.lock();
        if (!call || !call->IsAlive()) return false;
        auto results = call->Call(LuaValues{go ? LuaValue(HostObject::Engine(go)) : LuaValue(), LuaValue()});
        return results && !results->empty() && (*results)[0].Is<bool>() && (*results)[0].Bool();
    };
}

// The unlock is counted by whichever camera handles events this frame, so
// it outlives any one camera.
void UICamera::StepFilter() {
    // A filter lasts at most kFilterUnlockSeconds, so a script that never removes its own cannot
    // block presses for good.
    if (!mFilter || Now() - unlockTime < kFilterUnlockSeconds) return;
    mFilter = nullptr;
    ReplaceScriptFunction(mScriptFilter, nullptr);
    // Resets the script side's counter too, so that it agrees with the filter having been dropped
    // here.
    const std::string text = "BaseUIPanel.__filter_ref = 0";
    if (runScript) runScript(text);
    else LuaScriptMgr::GetInstance().DoString(text);
}

void UICamera::Update() {
    if (!handlesEvents()) return;
    // The passes below read their settings from current, so it must be set before any of them
    // runs.
    current = this;
    StepFilter();
    // ProcessTouches falls back to the mouse itself when there are no touches, which is why the
    // two are alternatives here.
    if (useTouch) ProcessTouches();
    else if (useMouse) ProcessMouse();
    if (onCustomInput) onCustomInput();
    if ((useKeyboard || useController) && !mDisableController) ProcessOthers();
    if (useMouse && (mHover.get() || mWXPCHover.get())) {
        float amount = 0;
        if (ResCommon::instance().IsWxPCRuntime) {
            // The host's wheel moves by one step a turn, against its sign.
            amount = wxPCScrollDelta > 0.001f ? -wxPCScrollStep : wxPCScrollDelta < -0.001f ? wxPCScrollStep : 0.0f;
            // Consumed here, so one pushed wheel movement scrolls once and not in every following
            // frame.
            wxPCScrollDelta = 0;
        } else if (!scrollAxisName.empty()) {
            amount = Input::mouseScrollDelta().y;
        }
        if (amount != 0) {
            GameObject* h = mWXPCHover.get() ? mWXPCHover.get() : mHover.get();
            if (onScroll) onScroll(h, amount);
            Notify(h, Ev().OnScroll, static_cast<double>(amount));
        }
        // A nonzero time means a tooltip is waiting; it appears when that time has passed or at
        // once while Shift is held.
        if (showTooltips && mTooltipTime != 0 &&
            (mTooltipTime < Now() || Input::GetKey(engine::KeyCode::LeftShift) ||
             Input::GetKey(engine::KeyCode::RightShift))) {
            currentTouch = &MouseRecord(0);
            currentTouchID = -1;
            ShowTooltip(mHover.get());
        }
    }
    if (GameObject* tip = mTooltip.get(); tip && !tip->activeInHierarchy()) ShowTooltip(nullptr);
    current = nullptr;
    currentTouchID = -100;
}

void UICamera::LateUpdate() {
    if (!handlesEvents()) return;
    const int w = engine::Screen::width(), h = engine::Screen::height();
    if (w != screenW || h != screenH) {
        // The new size is stored before anyone is told, and anchors are updated before the
        // callback, so its code can read the new layout.
        screenW = w;
        screenH = h;
        UIRoot::Broadcast("UpdateAnchors");
        if (onScreenResize) onScreenResize();
    }
}

// ---- passes -------------------------------------------------------------------------

void UICamera::ProcessTouches() {
    UICamera* self = current;
    const auto& touches = Input::touches();
    const int count = static_cast<int>(touches.size());
    for (int i = 0; i < count; ++i) {
        const engine::Touch& touch = touches[static_cast<std::size_t>(i)];
        int phase = static_cast<int>(touch.phase);
        const int own = phase;
        // A Began right after another Began (two fingers in one frame) is
        // read as Stationary so that it is not skipped below.
        if (phase == 0 && lastPhase == 0) phase = 2;
        // Stores the phase as reported, not the rewritten one. With three fingers landing
        // together, the second and third both follow a Began and both become Stationary.
        lastPhase = own;
        // A later finger that is still in phase Began is left out here. Its press comes with its
        // next event, because the record created then has touchBegan set.
        if (i > 0 && (touch.position.x < 0 || touch.position.y < 0 || phase == 0)) continue;
        // Without multi-touch every finger shares record 1, and the loop ends after the first one
        // handled.
        const int id = self->allowMultiTouch ? touch.fingerId : 1;
        currentTouchID = id;
        currentTouch = GetTouch(id, true);
        const bool pressed = phase == 0 || currentTouch->touchBegan;
        const bool released = phase == 3 || phase == 4;
        currentTouch->touchBegan = false;
        currentTouch->delta = touch.position - currentTouch->pos;
        currentTouch->pos = touch.position;
        set_currentKey(UIKey::None);
        RaycastRecord(currentTouch);
        // The cast may have moved currentCamera to another camera. While an object is held, the
        // camera of the press is put back so the whole drag uses one camera.
        if (pressed) currentTouch->pressedCam = currentCamera;
        else if (currentTouch->pressed.get()) currentCamera = currentTouch->pressedCam.get();
        // The platform has already counted several taps, so clickTime is moved to now and the
        // release falls inside the double-click window.
        if (touch.tapCount > 1) currentTouch->clickTime = Now();
        self->ProcessTouch(pressed, released);
        // The record is destroyed here, which is why currentTouch is cleared straight afterwards.
        if (released) RemoveTouch(id);
        else currentTouch->last.reset();
        currentTouch = nullptr;
        if (!self->allowMultiTouch || (self->onlyAllowTwoTouches && i == 1)) break;
    }
    if (count > 0) {
        // The first frame after the last touch only clears this flag; mouse handling starts in the
        // frame after that.
        mUsingTouchEvents = true;
    } else if (mUsingTouchEvents) {
        mUsingTouchEvents = false;
    } else if (ResCommon::instance().IsWxPCRuntime) {
        ProcessWxPCMouse();
    } else if (self->useMouse) {
        ProcessMouse();
    }
}

// The desktop mini-game host: button 0 of the engine presses record 0, at the
// position the host pushed; a pushed movement casts again, and the object
// hit is the one the wheel goes to.
void UICamera::ProcessWxPCMouse() {
    UICamera* self = current;
    const bool down = Input::GetMouseButtonDown(0), up = Input::GetMouseButtonUp(0);
    const bool held = Input::GetMouseButton(0);
    if (down || held) set_currentKey(UIKey::Mouse0);
    MouseOrTouch& m0 = MouseRecord(0);
    // The position is pushed in from outside, so NaN or infinite values are replaced by 0 before
    // they reach the deltas and the cast.
    const Vector2 pos{std::isfinite(wxPCMouseX) ? wxPCMouseX : 0.0f, std::isfinite(wxPCMouseY) ? wxPCMouseY : 0.0f};
    const bool moved = wxPCMouseDeltaX != 0 || wxPCMouseDeltaY != 0;
    // The record's own delta is the change of the pushed position, so a
    // pushed movement read again in a later frame does not drag further.
    m0.lastPos = m0.pos;
    m0.delta = pos - m0.pos;
    m0.pos = pos;
    lastTouchPosition = pos;
    currentTouch = &m0;
    currentTouchID = -1;
    // With no movement and no button activity the previous target stays, which saves a cast in
    // idle frames.
    if (moved || down || held || up) {
        RaycastRecord(&m0);
        mWXPCHover = m0.current;
    }
    if (down) {
        m0.pressedCam = currentCamera;
        m0.pressTime = Now();
    } else if (m0.pressed.get()) {
        currentCamera = m0.pressedCam.get();
    }
    self->ProcessTouch(down, up);
    // Makes last equal to current again, so the next frame does not see the same change of target
    // twice.
    m0.last = m0.current;
    currentTouch = nullptr;
}

void UICamera::ProcessMouse() {
    UICamera* self = current;
    bool isPressed = false, justPressed = false;
    for (int i = 0; i < 3; ++i) {
        if (Input::GetMouseButtonDown(i)) {
            set_currentKey(UIKey::Mouse0 + i);
            justPressed = isPressed = true;
        } else if (Input::GetMouseButton(i)) {
            set_currentKey(UIKey::Mouse0 + i);
            isPressed = true;
        }
    }
    // After a touch the mouse takes over only by a button, which has changed the scheme above;
    // movement alone is ignored.
    if (currentScheme() == ControlScheme::Touch) return;
    MouseOrTouch& m0 = MouseRecord(0);
    const Vector3 mp = Input::mousePosition();
    const Vector2 pos{mp.x, mp.y};
    Vector2 delta = pos - m0.pos;
    // Swallows the movement of a set number of frames while the position is still updated, so the
    // skipped distance does not turn up later.
    if (m0.ignoreDelta > 0) {
        --m0.ignoreDelta;
        delta = {};
    }
    m0.lastPos = m0.pos;
    m0.delta = delta;
    m0.pos = pos;
    lastTouchPosition = pos;
    bool moved = false;
    const float sq = delta.x * delta.x + delta.y * delta.y;
    // Coming from the controller, the mouse must really move before it takes over; a resting mouse
    // leaves the pass here.
    if (currentScheme() != ControlScheme::Mouse) {
        if (sq < 0.001f) return;
        set_currentKey(UIKey::Mouse0);
        moved = true;
    } else if (sq > 0.001f) {
        moved = true;
    }
    // The ray is cast for button 0 only. The other buttons share its position and, below, its
    // target.
    for (int i = 1; i < 3; ++i) {
        MouseRecord(i).pos = m0.pos;
        MouseRecord(i).delta = m0.delta;
    }
    if (isPressed || moved) {
        currentTouch = &m0;
        RaycastRecord(&m0);
        for (int i = 1; i < 3; ++i) MouseRecord(i).current = m0.current;
    }
    const bool highlightChanged = m0.last.get() != m0.current.get();
    const bool wasPressed = m0.pressed.get() != nullptr;
    // While the left button holds an object, hover does not follow the pointer.
    if (!wasPressed) set_hoveredObject(m0.current.get());
    currentTouchID = -1;
    if (highlightChanged) set_currentKey(UIKey::Mouse0);
    if (!isPressed && moved && (!self->stickyTooltip || highlightChanged)) {
        // Movement pushes a waiting tooltip back by the full delay; if none is waiting, a visible
        // one is hidden.
        if (mTooltipTime != 0) mTooltipTime = Now() + self->tooltipDelay;
        else if (mTooltip.get()) ShowTooltip(nullptr);
    }
    if (moved && onMouseMove) onMouseMove(m0.delta);
    // When a press begins or ends in the same frame as the target changes, the old hover is
    // dropped before the buttons are processed.
    if (highlightChanged && (justPressed || (wasPressed && !isPressed))) set_hoveredObject(nullptr);
    for (int i = 0; i < 3; ++i) {
        const bool down = Input::GetMouseButtonDown(i), up = Input::GetMouseButtonUp(i);
        MouseOrTouch& m = MouseRecord(i);
        currentTouch = &m;
        currentTouchID = -1 - i;
        set_currentKey(UIKey::Mouse0 + i);
        // Each button remembers the camera of its own press, and gets it back while it holds an
        // object.
        if (down) {
            m.pressedCam = currentCamera;
            m.pressTime = Now();
        } else if (m.pressed.get()) {
            currentCamera = m.pressedCam.get();
        }
        self->ProcessTouch(down, up);
    }
    // Done after the buttons, so a release is delivered before the new object is hovered and its
    // tooltip delay starts.
    if (!isPressed && highlightChanged) {
        currentTouch = &m0;
        mTooltipTime = Now() + self->tooltipDelay;
        currentTouchID = -1;
        set_currentKey(UIKey::Mouse0);
        set_hoveredObject(m0.current.get());
    }
    currentTouch = nullptr;
    // All three take button 0's target, so the next frame compares against what was under the
    // pointer in this one.
    for (int i = 0; i < 3; ++i) MouseRecord(i).last = m0.current;
}

int UICamera::GetDirection(const std::string& axis) {
    const float now = Now();
    // One timer serves both axes. When the vertical axis steps at time 10, the next event is set
    // to 10.25, so the horizontal axis, read right after it, returns 0.
    if (mNextEvent >= now || !GetAxis) return 0;
    float v = GetAxis(axis);
    // The negated comparisons treat NaN as no input, like any value from -0.75 to 0.75.
    if (!(v > 0.75f) && !(v < -0.75f)) return 0;
    set_currentKey(UIKey::JoystickButton0);
    mNextEvent = now + 0.25f;
    return v > 0 ? 1 : -1;
}

void UICamera::ProcessOthers() {
    UICamera* self = current;
    MouseOrTouch& c = ControllerRecord();
    currentTouchID = -100;
    currentTouch = &c;
    auto down = [](int k) { return k != UIKey::None && Input::GetKeyDown(k); };
    auto up = [](int k) { return k != UIKey::None && Input::GetKeyUp(k); };
    bool submitDown = false, submitUp = false;
    // 13 is the main Enter key; when it submits, the keypad's Enter does too and is reported as
    // submitKey0.
    const bool enterIsSubmit = self->submitKey0 == 13 || self->submitKey1 == 13;
    if (down(self->submitKey0)) set_currentKey(self->submitKey0), submitDown = true;
    if (down(self->submitKey1)) set_currentKey(self->submitKey1), submitDown = true;
    if (enterIsSubmit && down(UIKey::KeypadEnter)) set_currentKey(self->submitKey0), submitDown = true;
    if (up(self->submitKey0)) set_currentKey(self->submitKey0), submitUp = true;
    if (up(self->submitKey1)) set_currentKey(self->submitKey1), submitUp = true;
    if (enterIsSubmit && up(UIKey::KeypadEnter)) set_currentKey(self->submitKey0), submitUp = true;
    if (submitDown) c.pressTime = Now();
    // set_currentKey has already changed the scheme to suit the key, so a submit key from the
    // keyboard range does not press the navigated object here.
    if ((submitDown || submitUp) && currentScheme() == ControlScheme::Controller) {
        c.current = controllerNavigationObject();
        self->ProcessTouch(submitDown, submitUp);
        c.last = c.current;
    }
    int navigationKey = UIKey::None;
    if (self->useController) {
        if (!mDisableController && currentScheme() == ControlScheme::Controller &&
            (!c.current.get() || !c.current->activeInHierarchy()))
            c.current = controllerNavigationObject();
        int vertical = self->verticalAxisName.empty() ? 0 : GetDirection(self->verticalAxisName);
        int horizontal = self->horizontalAxisName.empty() ? 0 : GetDirection(self->horizontalAxisName);
        if (vertical != 0 || horizontal != 0) {
            HideTooltip();
            set_currentScheme(ControlScheme::Controller);
            c.current = controllerNavigationObject();
            if (GameObject* go = c.current.get()) {
                // Vertical wins if both directions are set, so one frame sends one navigation
                // step.
                navigationKey = vertical > 0     ? engine::KeyCode::UpArrow
                                : vertical < 0   ? engine::KeyCode::DownArrow
                                : horizontal > 0 ? engine::KeyCode::RightArrow
                                                 : engine::KeyCode::LeftArrow;
                if (onNavigate) onNavigate(go, navigationKey);
                Notify(go, Ev().OnNavigate, static_cast<std::int64_t>(navigationKey));
            }
        }
        auto axis = [](const std::string& name) {
            if (name.empty() || !GetAxis) return 0.0f;
            float v = GetAxis(name);
            return std::isfinite(v) ? v : 0.0f;
        };
        engine::Vector2 pan{axis(self->horizontalPanAxisName), axis(self->verticalPanAxisName)};
        if (pan.x != 0 || pan.y != 0) {
            HideTooltip();
            set_currentScheme(ControlScheme::Controller);
            c.current = controllerNavigationObject();
            if (GameObject* go = c.current.get()) {
                // The axis is a speed, so it is multiplied by the frame time: 0.5 over 0.02
                // seconds pans by 0.01.
                lastPanDelta = pan * engine::Time::unscaledDeltaTime();
                if (onPan) onPan(go, lastPanDelta);
                Notify(go, Ev().OnPan, lastPanDelta);
            }
        }
    }
    // A cheap test that spares polling the 123 keys of the list in frames without a key press.
    if (GetAnyKeyDown ? GetAnyKeyDown() : Input::anyKeyDown()) {
        // The keys the toolkit reports through "OnKey": navigation, editing
        // and function keys, and the printable ASCII range.
        static const std::vector<int> keys = [] {
            std::vector<int> k{8, 9, 13, 27, 127, 273, 274, 275, 276, 278, 279, 280, 281};
            for (int i = 32; i < 127; ++i) k.push_back(i);
            for (int f = 282; f < 297; ++f) k.push_back(f);
            return k;
        }();
        for (int key : keys) {
            // An arrow key already sent as OnNavigate in this frame is not reported again as
            // OnKey.
            if (key == navigationKey || !Input::GetKeyDown(key)) continue;
            if (!self->useMouse) continue;
            if (key < UIKey::Mouse0 && !self->useKeyboard) continue;
            if (key >= UIKey::JoystickButton0 && !self->useController) continue;
            set_currentKey(key);
            if (onKey) onKey(c.current.get(), key);
            Notify(c.current.get(), Ev().OnKey, static_cast<std::int64_t>(key));
        }
    }
    currentTouch = nullptr;
}

// ---- press and release ---------------------------------------------------------------

void UICamera::ProcessTouch(bool pressed, bool released) {
    // currentTouch must point to a record before this is called. A press starts the tooltip delay,
    // which also serves as the long-press time below.
    if (pressed) mTooltipTime = Now() + tooltipDelay;
    const bool mouse = currentScheme() == ControlScheme::Mouse;
    float drag = mouse ? mouseDragThreshold : touchDragThreshold;
    float click = mouse ? mouseClickThreshold : touchClickThreshold;
    // Squared once here, because the distances are compared as squares: a threshold of 4 becomes
    // 16, and a movement of (3, 3) gives 18 and passes it.
    drag *= drag;
    click *= click;
    MouseOrTouch* t = currentTouch;
    // With an object held, the release comes first and empties the record, so the press step then
    // starts a fresh press or does nothing. With nothing held, the press comes first, so a press
    // and release within one frame still make a complete tap.
    if (t->pressed.get()) {
        if (released) ProcessRelease(mouse, drag);
        ProcessPress(pressed, click, drag);
        // A long press needs the pointer to stay on the pressed object, undragged, for longer than
        // the delay. Clearing clickNotification then keeps the release from also counting as a
        // click.
        if (t->pressed.get() && t->pressed.get() == t->current.get() && mTooltipTime != 0 &&
            t->clickNotification != ClickNotification::None && !t->dragStarted && t->deltaTime() > tooltipDelay) {
            mTooltipTime = 0;
            t->clickNotification = ClickNotification::None;
            if (longPressTooltip) ShowTooltip(t->pressed.get());
            Notify(t->current.get(), Ev().OnLongPress);
        }
    } else if (mouse || pressed || released) {
        ProcessPress(pressed, click, drag);
        if (released) ProcessRelease(mouse, drag);
    }
}

void UICamera::ProcessPress(bool pressed, float click, float drag) {
    MouseOrTouch* t = currentTouch;
    // The filter is asked on presses and on movement alike, so a refusal also holds back drag
    // events. Releases do not pass through here.
    if (mFilter && !mFilter(t->current.get())) return;
    if (pressed) {
        if (mTooltip.get()) ShowTooltip(nullptr);
        t->pressStarted = true;
        // A record that still holds an object releases it before taking a new one, so each object
        // sees its presses paired.
        if (GameObject* old = t->pressed.get()) {
            if (onPress) onPress(old, false);
            Notify(old, Ev().OnPress, false);
        }
        t->pressed = t->current;
        t->dragged = t->current;
        t->clickNotification = ClickNotification::BasedOnDelta;
        t->totalDelta = {};
        t->dragStarted = false;
        if (GameObject* p = t->pressed.get()) {
            if (onPress) onPress(p, true);
        }
        Notify(t->pressed.get(), Ev().OnPress, true);
        if (mTooltip.get()) ShowTooltip(nullptr);
        // Selection follows the press, and pressing nothing clears it. The old object is told
        // before mSelected changes.
        if (mSelected.get() != t->pressed.get()) {
            inputHasFocus = false;
            if (GameObject* old = mSelected.get()) {
                Notify(old, Ev().OnSelect, false);
                if (onSelect) onSelect(old, false);
            }
            mSelected = t->pressed;
            if (GameObject* sel = mSelected.get()) {
                inputHasFocus = false;  // input fields arrive with the controls
                if (onSelect) onSelect(sel, true);
                Notify(sel, Ev().OnSelect, true);
            }
        }
        return;
    }
    if (!t->pressed.get()) return;
    const bool movedOrChanged = t->delta.x != 0 || t->delta.y != 0 || t->last.get() != t->current.get();
    if (!movedOrChanged) return;
    t->totalDelta += t->delta;
    const float mag = t->totalDelta.x * t->totalDelta.x + t->totalDelta.y * t->totalDelta.y;
    bool justStarted = false;
    // Leaving the pressed object starts a drag even below the threshold. Moving from A to B sends
    // OnDragStart and OnDragOver to A here, then OnDragOut to A, OnDragOver to B and OnDrag to A
    // further down.
    if (!t->dragStarted && t->last.get() != t->current.get()) {
        t->dragStarted = true;
        t->delta = t->totalDelta;
        isDragging = true;
        if (onDragStart) onDragStart(t->dragged.get());
        Notify(t->dragged.get(), Ev().OnDragStart);
        if (onDragOver) onDragOver(t->last.get(), t->dragged.get());
        Notify(t->last.get(), Ev().OnDragOver, engine::Ref<engine::Object>(t->dragged.get()));
        isDragging = false;
    } else if (!t->dragStarted && mag > drag) {
        justStarted = true;
        t->dragStarted = true;
        // The first drag step carries all movement since the press, so the distance used up by the
        // threshold is not lost.
        t->delta = t->totalDelta;
    }
    if (t->dragStarted) {
        if (mTooltip.get()) ShowTooltip(nullptr);
        isDragging = true;
        const engine::Ref<engine::Object> dragged(t->dragged.get());
        if (justStarted) {
            if (onDragStart) onDragStart(t->dragged.get());
            Notify(t->dragged.get(), Ev().OnDragStart);
            if (onDragOver) onDragOver(t->current.get(), t->dragged.get());
            Notify(t->current.get(), Ev().OnDragOver, dragged);
        } else if (t->last.get() != t->current.get()) {
            if (onDragOut) onDragOut(t->last.get(), t->dragged.get());
            Notify(t->last.get(), Ev().OnDragOut, dragged);
            if (onDragOver) onDragOver(t->current.get(), t->dragged.get());
            Notify(t->current.get(), Ev().OnDragOver, dragged);
        }
        if (onDrag) onDrag(t->dragged.get(), t->delta);
        Notify(t->dragged.get(), Ev().OnDrag);
        // Marks the new target as handled, so entering and leaving are each reported once per
        // change.
        t->last = t->current;
        isDragging = false;
        // Movement past the click threshold cancels the click for good, even if the pointer
        // returns to where it started.
        if (t->clickNotification == ClickNotification::BasedOnDelta && mag > click)
            t->clickNotification = ClickNotification::None;
    }
}

void UICamera::ProcessRelease(bool isMouse, float drag) {
    MouseOrTouch* t = currentTouch;
    t->pressStarted = false;
    if (GameObject* pressed = t->pressed.get()) {
        // Taken before any handler runs, so the later messages carry the same object even if the
        // record changes in between.
        const engine::Ref<engine::Object> dragged(t->dragged.get());
        if (t->dragStarted) {
            if (onDragOut) onDragOut(t->last.get(), t->dragged.get());
            Notify(t->last.get(), Ev().OnDragOut, dragged);
            if (onDragEnd) onDragEnd(t->dragged.get());
            Notify(t->dragged.get(), Ev().OnDragEnd);
        }
        if (onPress) onPress(pressed, false);
        Notify(pressed, Ev().OnPress, false);
        // Hover was frozen while the button was held. It is now sent again to the same object or
        // moved to the one under the pointer.
        if (isMouse && HasEnabledCollider(pressed)) {
            if (mHover.get() == t->current.get()) {
                if (GameObject* h = mHover.get()) {
                    if (onHover) onHover(h, true);
                    Notify(h, Ev().OnHover, true);
                }
            } else {
                set_hoveredObject(t->current.get());
            }
        }
        // The length of the net movement, not of the path: 10 to the right and 10 back give 0.
        const float mag = t->totalDelta.x * t->totalDelta.x + t->totalDelta.y * t->totalDelta.y;
        // Either the release is over the dragged object or, outside the controller scheme, the
        // movement stayed small with the click still allowed. The click itself also needs the
        // pressed object under the pointer. Other releases after a drag count as a drop.
        if (t->dragged.get() == t->current.get() ||
            (currentScheme() != ControlScheme::Controller && t->clickNotification != ClickNotification::None &&
             mag < drag)) {
            if (t->clickNotification != ClickNotification::None && t->pressed.get() == t->current.get()) {
                ShowTooltip(nullptr);
                const float now = Now();
                if (onClick) onClick(pressed);
                Notify(pressed, Ev().OnClick);
                // Clicks at 10.0 and 10.3 seconds make a double click, since 10.35 > 10.3.
                // clickTime is then set to 10.3, so a third click at 10.6 sends another one.
                if (t->clickTime + 0.35f > now) {
                    if (onDoubleClick) onDoubleClick(pressed);
                    Notify(pressed, Ev().OnDoubleClick);
                }
                t->clickTime = now;
            }
        } else if (t->dragStarted) {
            // A drag released over another object drops onto it.
            if (onDrop) onDrop(t->current.get(), t->dragged.get());
            Notify(t->current.get(), Ev().OnDrop, dragged);
        }
    }
    // Cleared last, because the handlers above and the tests between them still read the drag
    // state and both objects.
    t->dragStarted = false;
    t->pressed.reset();
    t->dragged.reset();
}

}  // namespace wc
