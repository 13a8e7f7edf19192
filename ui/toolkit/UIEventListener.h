#pragma once
// The per-object receiver of the touch event system's named events: each
// handler calls its host callback first, then its script function, with the
// listener's object first. Most need the object's collider to be enabled.
// Two fingers on one object pinch: the change of their distance, in window
// units x 0.01, goes out as "OnScroll" instead of drag steps.
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "script/LuaValue.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/UICamera.h"

namespace wc {

class UIEventListener : public engine::Cloneable<UIEventListener, engine::Behaviour> {
public:
    using VoidDelegate = UICamera::VoidDelegate;
    using BoolDelegate = UICamera::BoolDelegate;
    using FloatDelegate = UICamera::FloatDelegate;
    using VectorDelegate = UICamera::VectorDelegate;
    using ObjectDelegate = UICamera::ObjectDelegate;
    using KeyCodeDelegate = UICamera::KeyCodeDelegate;

    engine::MessageArg parameter;
    VoidDelegate onSubmit, onClick, onDoubleClick, onDragStart, onDragOver, onDragOut, onDragEnd;
    BoolDelegate onHover, onPress, onSelect, onTooltip;
    FloatDelegate onScroll;
    VectorDelegate onDrag;
    ObjectDelegate onDrop;
    KeyCodeDelegate onKey;

    // Script functions, owned by the listener.
    LuaFunctionPtr on_click, on_press, on_scroll, on_dragStart, on_drag, on_dragEnd, on_longPress;
    void set_script(LuaFunctionPtr UIEventListener::*slot, LuaFunctionPtr fn) { ReplaceScriptFunction(this->*slot, std::move(fn)); }

    engine::Vector2 posArray[2];
    float preDis = -1;

    static UIEventListener* Get(engine::GameObject* go);
    void Clear();
    // The first UI root's view in UI units; the screen in pixels.
    static engine::Vector2 WindowSize();
    static engine::Vector2 RealSize();

    void OnSubmit();
    void OnClick();
    void OnDoubleClick();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnSelect(bool selected);
    void OnScroll(float delta);
    void OnDragStart();
    void OnDrag();
    void OnDragOver(engine::GameObject* dragged);
    void OnDragOut(engine::GameObject* dragged);
    void OnDragEnd();
    void OnDrop(engine::GameObject* dropped);
    void OnKey(int key);
    void OnTooltip(bool show);
    void OnLongPress();

    void OnDestroy() override { Clear(); }

    // Registers the event names the listener answers.
    static void RegisterMessages();

private:
    bool isColliderEnabled() const;
};

}  // namespace wc
