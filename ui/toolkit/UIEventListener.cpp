/*
 * Passes the input messages of one object on to native callbacks and to Lua functions, the native
 * one first where both exist. RegisterMessages ties the handlers to their message names. Handlers
 * stay silent unless the object has an enabled BoxCollider, except for drag start, drag and drag
 * end. When two fingers drag on the same object, OnDrag reports a scroll made from the change in
 * their distance; it keeps its state in posArray and preDis, which OnPress resets.
 */
#include "ui/toolkit/UIEventListener.h"

#include <cmath>

#include "engine/core/Messages.h"
#include "engine/core/Physics.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "script/LuaFunction.h"
#include "script/LuaScriptMgr.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UIRoot.h"

namespace wc {

using engine::GameObject;
using engine::Vector2;

namespace {

// A function that is still referenced may no longer be alive on the Lua side, so the pointer test
// alone is not enough.
bool Callable(const LuaFunctionPtr& f) { return f && f->IsAlive(); }

LuaValue Obj(GameObject* go) { return LuaValue(HostObject::Engine(go)); }

}  // namespace

// Repeated calls for one object return the same listener, so callbacks set by different callers
// share its slots and the last one set wins.
UIEventListener* UIEventListener::Get(GameObject* go) {
    if (!go) return nullptr;
    if (auto* l = go->GetComponent<UIEventListener>()) return l;
    return go->AddComponent<UIEventListener>();
}

// The Lua slots go through ReplaceScriptFunction, while the native callbacks are simply emptied.
void UIEventListener::Clear() {
    for (LuaFunctionPtr UIEventListener::*slot :
         {&UIEventListener::on_click, &UIEventListener::on_press, &UIEventListener::on_scroll,
          &UIEventListener::on_dragStart, &UIEventListener::on_drag, &UIEventListener::on_dragEnd,
          &UIEventListener::on_longPress})
        ReplaceScriptFunction(this->*slot, nullptr);
    onSubmit = onClick = onDoubleClick = onDragStart = onDragOver = onDragOut = onDragEnd = nullptr;
    onHover = onPress = onSelect = onTooltip = nullptr;
    onScroll = nullptr;
    onDrag = nullptr;
    onDrop = nullptr;
    onKey = nullptr;
}

// Screen size in UI units, scaled by the first root: 1920 x 1080 with an adjustment of 0.5 gives
// 960 x 540. Without a root it equals the pixel size.
Vector2 UIEventListener::WindowSize() {
    UIRoot* root = UIRoot::list().empty() ? nullptr : UIRoot::list().front();
    const float adj = root ? root->pixelSizeAdjustment() : 1.0f;
    return RealSize() * adj;
}

Vector2 UIEventListener::RealSize() {
    return {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

// No object, no BoxCollider and a disabled one all count as false. Another kind of collider does
// not satisfy the test.
bool UIEventListener::isColliderEnabled() const {
    GameObject* go = gameObject();
    auto* c = go ? go->GetComponent<engine::BoxCollider>() : nullptr;
    return c && c->enabled();
}

void UIEventListener::OnSubmit() {
    if (!isColliderEnabled()) return;
    if (onSubmit) onSubmit(gameObject());
}

void UIEventListener::OnClick() {
    if (!isColliderEnabled()) return;
    GameObject* go = gameObject();
    if (onClick) onClick(go);
    if (Callable(on_click)) on_click->Call(LuaValues{Obj(go)});
    // Runs after both callbacks, and also when neither is set.
    if (UIHelper::is_open_hook) LuaScriptMgr::GetInstance().CallLuaFunction("HookOnClickHelp", engine::Ref<GameObject>(go));
}

void UIEventListener::OnDoubleClick() {
    if (isColliderEnabled() && onDoubleClick) onDoubleClick(gameObject());
}

void UIEventListener::OnHover(bool isOver) {
    if (isColliderEnabled() && onHover) onHover(gameObject(), isOver);
}

void UIEventListener::OnPress(bool isPressed) {
    if (!isColliderEnabled()) return;
    GameObject* go = gameObject();
    if (onPress) onPress(go, isPressed);
    if (Callable(on_press)) on_press->Call(LuaValues{Obj(go), LuaValue(isPressed)});
    // With at most one touch counted at release the pinch is over. Zero positions and a distance
    // of -1 make the next pinch measure afresh, instead of scrolling by the gap to an old value.
    if (!isPressed && engine::Input::touchCount() <= 1) {
        posArray[0] = posArray[1] = {};
        preDis = -1;
    }
}

void UIEventListener::OnSelect(bool selected) {
    if (isColliderEnabled() && onSelect) onSelect(gameObject(), selected);
}

void UIEventListener::OnScroll(float delta) {
    if (!isColliderEnabled()) return;
    GameObject* go = gameObject();
    if (onScroll) onScroll(go, delta);
    if (Callable(on_scroll)) on_scroll->Call(LuaValues{Obj(go), LuaValue(static_cast<double>(delta))});
}

// Without a collider test here, in OnDrag and in OnDragEnd, a drag is still reported to its end if
// the collider is switched off midway.
void UIEventListener::OnDragStart() {
    GameObject* go = gameObject();
    if (onDragStart) onDragStart(go);
    if (Callable(on_dragStart)) on_dragStart->Call(LuaValues{Obj(go)});
}

void UIEventListener::OnDrag() {
    GameObject* go = gameObject();
    const int id = UICamera::currentTouchID;
    if ((id == 0 || id == 1) && engine::Input::touchCount() == 2) {
        UICamera::MouseOrTouch* a = UICamera::GetTouch(0);
        UICamera::MouseOrTouch* b = UICamera::GetTouch(1);
        // Both fingers must be on the same object; otherwise the move counts as an ordinary drag.
        if (a && b && a->current.get() == b->current.get() && a->current.get()) {
            const Vector2 screen = RealSize(), window = WindowSize();
            const Vector2 p = UICamera::lastEventPosition();
            // Converts pixels to UI units: x = 960 on a screen 1920 wide with a window width of
            // 960 becomes 480. A screen size of zero gives 0 rather than a division by zero.
            posArray[id] = {screen.x > 0 ? p.x * window.x / screen.x : 0, screen.y > 0 ? p.y * window.y / screen.y : 0};
            const Vector2 zero{};
            // Zero marks a finger that has not moved yet, so the distance is first taken once both
            // have reported.
            if (posArray[0] != zero && posArray[1] != zero) {
                const Vector2 d2 = posArray[0] - posArray[1];
                const float d = std::sqrt(d2.x * d2.x + d2.y * d2.y);
                // The first distance is only stored. After that, growing from 300 to 350 scrolls
                // by 0.5, and fingers closing in give a negative value. OnScroll applies its own
                // collider test.
                if (preDis > 0) OnScroll((d - preDis) * 0.01f);
                preDis = d;
            }
            // Keeps a pinch from also being reported as a drag, including the moves that only
            // store a position.
            return;
        }
    }
    const Vector2 delta = UICamera::currentTouch ? UICamera::currentTouch->delta : Vector2{};
    if (onDrag) onDrag(go, delta);
    if (Callable(on_drag)) {
        on_drag->Call(LuaValues{Obj(go), LuaValue(LuaVector2{delta.x, delta.y})});
    }
}

// The callback receives this listener's object; the one passed with the message is ignored, here
// and in OnDragOut.
void UIEventListener::OnDragOver(GameObject*) {
    if (isColliderEnabled() && onDragOver) onDragOver(gameObject());
}

void UIEventListener::OnDragOut(GameObject*) {
    if (isColliderEnabled() && onDragOut) onDragOut(gameObject());
}

void UIEventListener::OnDragEnd() {
    GameObject* go = gameObject();
    if (onDragEnd) onDragEnd(go);
    if (Callable(on_dragEnd)) on_dragEnd->Call(LuaValues{Obj(go)});
}

// Here the other object does matter: the callback gets the receiver first, then what was dropped
// on it.
void UIEventListener::OnDrop(GameObject* dropped) {
    if (isColliderEnabled() && onDrop) onDrop(gameObject(), dropped);
}

void UIEventListener::OnKey(int key) {
    if (isColliderEnabled() && onKey) onKey(gameObject(), key);
}

void UIEventListener::OnTooltip(bool show) {
    if (isColliderEnabled() && onTooltip) onTooltip(gameObject(), show);
}

void UIEventListener::OnLongPress() {
    if (!isColliderEnabled()) return;
    // Called without arguments, so unlike the other Lua callbacks it is not told which object was
    // pressed.
    if (Callable(on_longPress)) on_longPress->Call();
}

void UIEventListener::RegisterMessages() {
    // Later calls return at once, so each handler is registered a single time.
    static bool done = false;
    if (done) return;
    done = true;
    using L = UIEventListener;
    using engine::Messages;
    // The strings are what a sender's message name is matched with, so a new handler needs its own
    // line here.
    Messages::Register<L>("OnSubmit", &L::OnSubmit);
    Messages::Register<L>("OnClick", &L::OnClick);
    Messages::Register<L>("OnDoubleClick", &L::OnDoubleClick);
    Messages::Register<L>("OnHover", &L::OnHover);
    Messages::Register<L>("OnPress", &L::OnPress);
    Messages::Register<L>("OnSelect", &L::OnSelect);
    Messages::Register<L>("OnScroll", &L::OnScroll);
    Messages::Register<L>("OnDragStart", &L::OnDragStart);
    Messages::Register<L>("OnDrag", &L::OnDrag);
    Messages::Register<L>("OnDragOver", &L::OnDragOver);
    Messages::Register<L>("OnDragOut", &L::OnDragOut);
    Messages::Register<L>("OnDragEnd", &L::OnDragEnd);
    Messages::Register<L>("OnDrop", &L::OnDrop);
    Messages::Register<L>("OnKey", &L::OnKey);
    Messages::Register<L>("OnTooltip", &L::OnTooltip);
    Messages::Register<L>("OnLongPress", &L::OnLongPress);
}

}  // namespace wc
