// The scripts' view of anchors, drag objects, toggles and input fields.
// Texts cross as UTF-8; the delegate constructors hand back the script
// function they are given (no script-visible member installs them).
#include "bindings/wraps/Wraps.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/UIAnchor.h"
#include "ui/toolkit/UIDragObject.h"
#include "ui/toolkit/UIInput.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIPopupList.h"
#include "ui/toolkit/UIToggle.h"

namespace wc::bind {

namespace {

// Runs the declarations behind a function-local static, so they happen on the first call only and
// later calls skip them. All five registration functions below call it first, which lets them run
// in any order. DeclareToolkitTypes sits outside the guard and runs on each call, ahead of the
// form types.
void DeclareFormTypes() {
    DeclareToolkitTypes();
    static const bool once = [] {
        LuaType::Declare<UIAnchor, engine::Behaviour>("UIAnchor");
        LuaType::Declare<UIDragObject, engine::Behaviour>("UIDragObject");
        LuaType::Declare<UIToggle, UIWidgetContainer>("UIToggle");
        LuaType::Declare<UIInput, engine::Behaviour>("UIInput");
        LuaType::Declare<UIPopupList, UIWidgetContainer>("UIPopupList");
        // Named for the binding layer's refusal: neither is among the delegate
        // types it can make from a script function.
        LuaType::Of<UIInput::OnValidate>()->SetName("UIInput.OnValidate");
        LuaType::Of<UIToggle::Validate>()->SetName("UIToggle.Validate");
        return true;
    }();
    (void)once;
}

// The field holds a wrapper rather than a bare pointer, so get() unwraps it for the script and the
// setter relies on its assignment from a raw Transform.
engine::Transform* DoTarget(UIDragObject& d) { return d.target.get(); }
void DoSetTarget(UIDragObject& d, engine::Transform* t) { d.target = t; }
// Reading goes through panel() while DoSetPanel writes the panelRegion field directly, so a script
// reads whatever panel() answers, not the raw field.
UIPanel* DoPanel(UIDragObject& d) { return d.panel(); }
void DoSetPanel(UIDragObject& d, UIPanel* p) { d.panelRegion = p; }
bool DoRestrict(UIDragObject& d) { return d.restrictWithinPanel; }
void DoSetRestrict(UIDragObject& d, bool v) { d.restrictWithinPanel = v; }
engine::Vector3 DoMovement(UIDragObject& d) { return d.dragMovement(); }
// Goes through the widget's setter, unlike target and restrictWithinPanel, which are plain field
// writes.
void DoSetMovement(UIDragObject& d, engine::Vector3 v) { d.set_dragMovement(v); }

LuaFunctionPtr TgOnValueChange(UIToggle& t) { return t.onValueChange(); }
// The function handle arrives by value and is moved on, so this wrapper keeps no reference of its
// own once the toggle has it.
void TgSetOnValueChange(UIToggle& t, LuaFunctionPtr f) { t.set_onValueChange(std::move(f)); }
bool TgValue(UIToggle& t) { return t.value(); }
void TgSetValue(UIToggle& t, bool v) { t.set_value(v); }

void InBindMove(UIInput& i, engine::GameObject* go) { i.BindInputMoveObj(go); }
UILabel* InLabel(UIInput& i) { return i.labelWidget(); }
void InSetLabel(UIInput& i, UILabel* l) { i.set_label(l); }
int InLimit(UIInput& i) { return i.characterLimit; }
// Writes the field directly, so the number arrives as the script gave it, with zero and negative
// values passed through.
void InSetLimit(UIInput& i, int v) { i.characterLimit = v; }
engine::Color InColor(UIInput& i) { return i.activeTextColor; }
void InSetColor(UIInput& i, engine::Color c) { i.activeTextColor = c; }
LuaFunctionPtr InOnChange(UIInput& i) { return i.onChangeCallBack(); }
void InSetOnChange(UIInput& i, LuaFunctionPtr f) { i.set_onChangeCallBack(std::move(f)); }
// The default text is converted here with the input's own UTF-8 helpers, while InValue and
// InSetValue leave the conversion to the widget's Utf8 accessors. Either way the script sees only
// UTF-8.
std::string InDefault(UIInput& i) { return UIInput::ToUtf8(i.defaultText()); }
void InSetDefault(UIInput& i, std::string v) { i.set_defaultText(UIInput::FromUtf8(v)); }
std::string InValue(UIInput& i) { return i.valueUtf8(); }
void InSetValue(UIInput& i, std::string v) { i.set_valueUtf8(v); }

void PlClear(UIPopupList& p) { p.Clear(); }
void PlAdd(UIPopupList& p, std::string text) { p.AddItem(text); }
// Close is a static of the popup class, so this wrapper takes no instance, unlike PlClear and
// PlAdd; it cannot be aimed at one particular list.
void PlClose() { UIPopupList::Close(); }
LuaFunctionPtr PlOnChange(UIPopupList& p) { return p.onChangeCallBack(); }
void PlSetOnChange(UIPopupList& p, LuaFunctionPtr f) { p.set_onChangeCallBack(std::move(f)); }
std::string PlValue(UIPopupList& p) { return p.value(); }
void PlSetValue(UIPopupList& p, std::string v) { p.set_value(v); }

}  // namespace

// The registration carries the type, its base, the script name, a flag and the member table. The
// base repeats the one given in DeclareFormTypes, so a change of parent has to be made in both
// places. With no constructor entry, this table gives scripts no way to make a popup list
// themselves.
ClassReg UIPopupListWrap() {
    DeclareFormTypes();
    using P = UIPopupList;
    return {LuaType::Of<P>(), LuaType::Of<UIWidgetContainer>(), "UIPopupList", false,
            {
                Fn<P, "Clear", &PlClear>(),
                Fn<P, "AddItem", &PlAdd>(),
                Fn<P, "Close", &PlClose>(),
                EqEntry<P>(),
                ToStringFn(),
                Var<P, "onChangeCallBack", &PlOnChange, &PlSetOnChange>(),
                Var<P, "value", &PlValue, &PlSetValue>(),
                ClassTypeEntry<P>(),
            }};
}

// Registers no members beyond equality, string form and class type, so a script can hold and
// compare anchors but finds none of the anchor's own settings here.
ClassReg UIAnchorWrap() {
    DeclareFormTypes();
    using A = UIAnchor;
    return {LuaType::Of<A>(), LuaType::Of<engine::Behaviour>(), "UIAnchor", false,
            {EqEntry<A>(), ToStringFn(), ClassTypeEntry<A>()}};
}

// Each Var pairs a getter with a setter from the Do group above. The script name is the string, so
// renaming a C++ wrapper is harmless, while changing the string breaks scripts that use it.
ClassReg UIDragObjectWrap() {
    DeclareFormTypes();
    using D = UIDragObject;
    return {LuaType::Of<D>(), LuaType::Of<engine::Behaviour>(), "UIDragObject", false,
            {
                EqEntry<D>(),
                ToStringFn(),
                Var<D, "target", &DoTarget, &DoSetTarget>(),
                Var<D, "panelRegion", &DoPanel, &DoSetPanel>(),
                Var<D, "restrictWithinPanel", &DoRestrict, &DoSetRestrict>(),
                Var<D, "dragMovement", &DoMovement, &DoSetMovement>(),
                ClassTypeEntry<D>(),
            }};
}

// The Delegate entry puts Validate in the class table under its short name, while the full name
// UIToggle.Validate comes from DeclareFormTypes. That makes the call at the top a precondition for
// the name to be set.
ClassReg UIToggleWrap() {
    DeclareFormTypes();
    using T = UIToggle;
    return {LuaType::Of<T>(), LuaType::Of<UIWidgetContainer>(), "UIToggle", false,
            {
                Delegate<"Validate", UIToggle::Validate>(),
                EqEntry<T>(),
                ToStringFn(),
                Var<T, "onValueChange", &TgOnValueChange, &TgSetOnValueChange>(),
                Var<T, "value", &TgValue, &TgSetValue>(),
                ClassTypeEntry<T>(),
            }};
}

// The script's label property is served by labelWidget() for reading and set_label() for writing,
// so the script name matches only one of the two C++ names. OnValidate depends on DeclareFormTypes
// for its full name, as the toggle's Validate does.
ClassReg UIInputWrap() {
    DeclareFormTypes();
    using I = UIInput;
    return {LuaType::Of<I>(), LuaType::Of<engine::Behaviour>(), "UIInput", false,
            {
                Fn<I, "BindInputMoveObj", &InBindMove>(),
                Delegate<"OnValidate", UIInput::OnValidate>(),
                EqEntry<I>(),
                ToStringFn(),
                Var<I, "label", &InLabel, &InSetLabel>(),
                Var<I, "characterLimit", &InLimit, &InSetLimit>(),
                Var<I, "activeTextColor", &InColor, &InSetColor>(),
                Var<I, "onChangeCallBack", &InOnChange, &InSetOnChange>(),
                Var<I, "defaultText", &InDefault, &InSetDefault>(),
                Var<I, "value", &InValue, &InSetValue>(),
                ClassTypeEntry<I>(),
            }};
}

}  // namespace wc::bind
