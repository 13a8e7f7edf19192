// Registration of the layout, drag, toggle, input and event-triggered
// components: their answered messages and their stored template fields.
#include "engine/anim/Animation.h"
#include "engine/assets/ComponentRegistry.h"
#include "ui/toolkit/ActiveAnimation.h"
#include "ui/toolkit/UIAnchor.h"
#include "ui/toolkit/UIDragDrop.h"
#include "ui/toolkit/UIDragObject.h"
#include "ui/toolkit/UIEventTriggered.h"
#include "ui/toolkit/UIInput.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIPlayAnimation.h"
#include "ui/toolkit/UIPlaySound.h"
#include "ui/toolkit/UIPopupList.h"
#include "ui/toolkit/UIPlayTween.h"
#include "ui/toolkit/UISavedOption.h"
#include "ui/toolkit/UIStretch.h"
#include "ui/toolkit/UITable.h"
#include "ui/toolkit/UIToggle.h"
#include "ui/toolkit/UIWrapContent.h"

namespace wc {

namespace {

// Pairs the nine pivot names with the values of any enum that has enumerators of these names; one
// that lacks a name does not compile. There is no argument to deduce P from, so callers must write
// it out, as in PivotNames<P>().
template <class P>
std::vector<std::pair<std::string, P>> PivotNames() {
    // The strings are the spellings a template stores. Changing one here changes what both pivot
    // fields of UITable accept.
    return {{"TopLeft", P::TopLeft}, {"Top", P::Top}, {"TopRight", P::TopRight}, {"Left", P::Left},
            {"Center", P::Center}, {"Right", P::Right}, {"BottomLeft", P::BottomLeft}, {"Bottom", P::Bottom},
            {"BottomRight", P::BottomRight}};
}

// Runs the message registrations on the first call and returns at once on later ones, so
// RegisterFormComponents can be called again without repeating them.
void RegisterMessagesOnce() {
    // The flag is local to the function and lives as long as the process; nothing resets it, so
    // there is no way to run the registrations a second time.
    static bool done = false;
    if (done) return;
    // Set before the calls below and not after them, so a nested call made while they run would
    // return instead of starting over.
    done = true;
    // This list is separate from the descriptions in RegisterFormComponents. A new component that
    // answers messages needs a call here as well as a Describe there; kinds such as UIAnchor,
    // UIStretch and UITable have just the second.
    UIDragObject::RegisterMessages();
    UIDragDropItem::RegisterMessages();
    UIToggle::RegisterMessages();
    UIPlaySound::RegisterMessages();
    UIPlayAnimation::RegisterMessages();
    UIButtonMessage::RegisterMessages();
    UIEventTrigger::RegisterMessages();
    UIForwardEvents::RegisterMessages();
    UIImageButton::RegisterMessages();
    UIPlayTween::RegisterMessages();
    UIInput::RegisterMessages();
    UIPopupList::RegisterMessages();
    UIButtonOffset::RegisterMessages();
    UIButtonRotation::RegisterMessages();
}

}  // namespace

// Messages come first, then the tween hook of the tables, then one description per component kind.
// In a description the string is the stored name, the member pointer is where the value goes, and
// the next argument is the default. A Range bounds the field right before it, so the two must stay
// together.
void RegisterFormComponents() {
    RegisterMessagesOnce();
    // Stands outside the guard of RegisterMessagesOnce, so it runs on every call of this function,
    // as do the registrations below.
    UITable::InstallTweenHook();
    using engine::ComponentRegistry;
    using engine::Describe;
    using Side = UIAnchor::Side;
    // `container` is declared without a component kind, while `widgetContainer` gives both the
    // type and the kind name "UIWidget". The two are separate stored fields, and a template may
    // set either. Offsets may be negative, down to -100000.
    ComponentRegistry::Register(
        Describe<UIAnchor>("UIAnchor")
            .Enum("side", &UIAnchor::side, Side::Center,
                  {{"BottomLeft", Side::BottomLeft}, {"Left", Side::Left}, {"TopLeft", Side::TopLeft},
                   {"Top", Side::Top}, {"TopRight", Side::TopRight}, {"Right", Side::Right},
                   {"BottomRight", Side::BottomRight}, {"Bottom", Side::Bottom}, {"Center", Side::Center}})
            .Field("runOnlyOnce", &UIAnchor::runOnlyOnce, true)
            .Field("relativeOffset", &UIAnchor::relativeOffset, engine::Vector2{})
            .Range(-100000, 100000)
            .Field("pixelOffset", &UIAnchor::pixelOffset, engine::Vector2{})
            .Range(-100000, 100000)
            .ObjectField("container", &UIAnchor::container)
            .ObjectField<UIWidget>("widgetContainer", &UIAnchor::widgetContainer, "UIWidget"));
    using St = UIStretch::Style;
    // Both sizes default to {1, 1} and not to an empty vector, so a template that leaves them out
    // starts with a factor of one on each axis. The ranges let sizes and padding be negative. As
    // with UIAnchor, runOnlyOnce is on unless the template turns it off.
    ComponentRegistry::Register(
        Describe<UIStretch>("UIStretch")
            .Enum("style", &UIStretch::style, St::None,
                  {{"None", St::None}, {"Horizontal", St::Horizontal}, {"Vertical", St::Vertical}, {"Both", St::Both},
                   {"BasedOnHeight", St::BasedOnHeight}, {"FillKeepingRatio", St::FillKeepingRatio},
                   {"FitInternalKeepingRatio", St::FitInternalKeepingRatio}})
            .Field("runOnlyOnce", &UIStretch::runOnlyOnce, true)
            .Field("relativeSize", &UIStretch::relativeSize, engine::Vector2{1, 1})
            .Range(-100000, 100000)
            .Field("initialSize", &UIStretch::initialSize, engine::Vector2{1, 1})
            .Range(-100000, 100000)
            .Field("borderPadding", &UIStretch::borderPadding, engine::Vector2{})
            .Range(-100000, 100000)
            .ObjectField("container", &UIStretch::container));
    using DE = UIDragObject::DragEffect;
    // The default scale is {1, 1, 0}, so the z part is zero until a template sets it.
    // momentumAmount is the one number here that may not be negative; scrollMomentum, scale and
    // scrollWheelFactor accept both signs. The wheel factor starts at 0.
    ComponentRegistry::Register(
        Describe<UIDragObject>("UIDragObject")
            .Field("scrollMomentum", &UIDragObject::scrollMomentum, engine::Vector3{})
            .Range(-100000, 100000)
            .Field("restrictWithinPanel", &UIDragObject::restrictWithinPanel, false)
            .Enum("dragEffect", &UIDragObject::dragEffect, DE::MomentumAndSpring,
                  {{"None", DE::None}, {"Momentum", DE::Momentum}, {"MomentumAndSpring", DE::MomentumAndSpring}})
            .Field("momentumAmount", &UIDragObject::momentumAmount, 35.0f)
            .Range(0, 100000)
            .Field("scale", &UIDragObject::scale, engine::Vector3{1, 1, 0})
            .Range(-100000, 100000)
            .Field("scrollWheelFactor", &UIDragObject::scrollWheelFactor, 0.0f)
            .Range(-100000, 100000)
            .ObjectField("target", &UIDragObject::target)
            .ObjectField<UIRect>("contentRect", &UIDragObject::contentRect, "UIRect"));
    using R = UIDragDropItem::Restriction;
    // pressAndHoldDelay is stored whatever the restriction is, so a template can hold a delay
    // together with "None". A delay of 0 is in range, a negative one is not.
    ComponentRegistry::Register(
        Describe<UIDragDropItem>("UIDragDropItem")
            .Enum("restriction", &UIDragDropItem::restriction, R::None,
                  {{"None", R::None}, {"Horizontal", R::Horizontal}, {"Vertical", R::Vertical},
                   {"PressAndHold", R::PressAndHold}})
            .Field("cloneOnDrag", &UIDragDropItem::cloneOnDrag, false)
            .Field("pressAndHoldDelay", &UIDragDropItem::pressAndHoldDelay, 1.0f)
            .Range(0, 100000)
            .Field("interactable", &UIDragDropItem::interactable, true));
    // No fields to store, but the kind still has to be registered so that it can be found by its
    // name. The same goes for UIDragDropRoot below.
    ComponentRegistry::Register(Describe<UIDragDropContainer>("UIDragDropContainer"));
    ComponentRegistry::Register(Describe<UIDragDropRoot>("UIDragDropRoot"));
    using TD = UITable::Direction;
    using TS = UITable::Sorting;
    using P = UIWidget::Pivot;
    // pivot and cellAlignment share one enum and one name list, so both accept the same nine
    // spellings and both default to TopLeft. P is the alias for UIWidget::Pivot made just above,
    // not the template parameter of PivotNames. `columns` starts at 0, and its range also admits
    // negative numbers.
    ComponentRegistry::Register(
        Describe<UITable>("UITable")
            .Field("columns", &UITable::columns, 0)
            .Range(-100000, 100000)
            .Enum("direction", &UITable::direction, TD::Down, {{"Down", TD::Down}, {"Up", TD::Up}})
            .Enum("sorting", &UITable::sorting, TS::None,
                  {{"None", TS::None}, {"Alphabetic", TS::Alphabetic}, {"Horizontal", TS::Horizontal},
                   {"Vertical", TS::Vertical}, {"Custom", TS::Custom}})
            .Enum("pivot", &UITable::pivot, P::TopLeft, PivotNames<P>())
            .Enum("cellAlignment", &UITable::cellAlignment, P::TopLeft, PivotNames<P>())
            .Field("hideInactive", &UITable::hideInactive, true)
            .Field("keepWithinPanel", &UITable::keepWithinPanel, false)
            .Field("padding", &UITable::padding, engine::Vector2{})
            .Range(-100000, 100000));
    // itemSize starts at 1, so a template cannot give items a size of zero. minIndex and maxIndex
    // have no range, may be negative, and both default to 0; their order is not checked here.
    ComponentRegistry::Register(Describe<UIWrapContent>("UIWrapContent")
                                    .Field("itemSize", &UIWrapContent::itemSize, 100)
                                    .Range(1, 100000)
                                    .Field("cullContent", &UIWrapContent::cullContent, true)
                                    .Field("minIndex", &UIWrapContent::minIndex, 0)
                                    .Field("maxIndex", &UIWrapContent::maxIndex, 0));
    using IT = UIInput::InputType;
    using RK = UIInput::OnReturnKey;
    using IV = UIInput::Validation;
    using EA = UIInput::EditboxAlign;
    // characterLimit reaches down to -1 while its default is 0, so the two are distinct values a
    // template can store. The editBoxAlign names are in capitals, unlike the other enum names
    // here, and must be stored that way. The label reference uses the kind name "UILabel", under
    // which RegisterFontComponents registers labels. The default selection colour equals 223, 141
    // and 255 parts: red 255, green 223, blue 141 of 255, at half alpha.
    ComponentRegistry::Register(
        Describe<UIInput>("UIInput")
            .Enum("inputType", &UIInput::inputType, IT::Standard,
                  {{"Standard", IT::Standard}, {"AutoCorrect", IT::AutoCorrect}, {"Password", IT::Password}})
            .Enum("onReturnKey", &UIInput::onReturnKey, RK::Default,
                  {{"Default", RK::Default}, {"Submit", RK::Submit}, {"NewLine", RK::NewLine}})
            .Field("hideInput", &UIInput::hideInput, false)
            .Field("selectAllTextOnFocus", &UIInput::selectAllTextOnFocus, true)
            .Enum("validation", &UIInput::validation, IV::None,
                  {{"None", IV::None}, {"Integer", IV::Integer}, {"Float", IV::Float},
                   {"Alphanumeric", IV::Alphanumeric}, {"Username", IV::Username}, {"Name", IV::Name},
                   {"Filename", IV::Filename}})
            .Field("characterLimit", &UIInput::characterLimit, 0)
            .Range(-1, 1000000)
            .Field("savedAs", &UIInput::savedAs, std::string())
            .Field("activeTextColor", &UIInput::activeTextColor, engine::Color::white())
            .Range(0, 1)
            .Field("caretColor", &UIInput::caretColor, engine::Color{1, 1, 1, 0.8f})
            .Range(0, 1)
            .Field("selectionColor", &UIInput::selectionColor, engine::Color{1, 0.8745098f, 0.5529412f, 0.5f})
            .Range(0, 1)
            .Enum("editBoxAlign", &UIInput::editBoxAlign, EA::CENTER,
                  {{"TOP", EA::TOP}, {"CENTER", EA::CENTER}, {"BOTTOM", EA::BOTTOM}})
            .ObjectField<UILabel>("label", &UIInput::label, "UILabel"));
    using PP = UIPopupList::Position;
    using PO = UIPopupList::OpenOn;
    using TA = BrimText::Alignment;
    // fontSize starts at 1, whereas a label's mFontSize also accepts 0. The alignment names are
    // those of the labels, but the default is Left instead of Automatic. Text defaults are wrapped
    // in std::string so that they have a string type and not that of a character array. The
    // default highlight colour equals 225, 200 and 150 of 255.
    ComponentRegistry::Register(
        Describe<UIPopupList>("UIPopupList")
            .Field("trueTypeFont", &UIPopupList::trueTypeFont, std::string())
            .Field("fontSize", &UIPopupList::fontSize, 16)
            .Range(1, 256)
            .Field("backgroundSprite", &UIPopupList::backgroundSprite, std::string())
            .Field("highlightSprite", &UIPopupList::highlightSprite, std::string())
            .Enum("position", &UIPopupList::position, PP::Auto, {{"Auto", PP::Auto}, {"Above", PP::Above}, {"Below", PP::Below}})
            .Enum("alignment", &UIPopupList::alignment, TA::Left,
                  {{"Automatic", TA::Automatic}, {"Left", TA::Left}, {"Center", TA::Center}, {"Right", TA::Right},
                   {"Justified", TA::Justified}})
            .Field("items", &UIPopupList::items, std::vector<std::string>())
            .Field("padding", &UIPopupList::padding, engine::Vector2{4, 4})
            .Range(0, 100000)
            .Field("textColor", &UIPopupList::textColor, engine::Color::white())
            .Range(0, 1)
            .Field("backgroundColor", &UIPopupList::backgroundColor, engine::Color::white())
            .Range(0, 1)
            .Field("highlightColor", &UIPopupList::highlightColor, engine::Color{0.88235295f, 0.78431374f, 0.5882353f, 1})
            .Range(0, 1)
            .Field("isAnimated", &UIPopupList::isAnimated, true)
            .Field("isLocalized", &UIPopupList::isLocalized, false)
            .Enum("openOn", &UIPopupList::openOn, PO::ClickOrTap,
                  {{"ClickOrTap", PO::ClickOrTap}, {"RightClick", PO::RightClick}, {"DoubleClick", PO::DoubleClick},
                   {"Manual", PO::Manual}})
            .Field("functionName", &UIPopupList::functionName, std::string("OnSelectionChange")));
    // The engine's own class is registered under the short name "Animation". UIToggle and
    // UIPlayAnimation below use this same string as the kind of their references, so it has to be
    // changed in all three places or in none.
    ComponentRegistry::Register(Describe<engine::Animation>("Animation")
                                    .Field("playAutomatically", &engine::Animation::playAutomatically, true));
    // The stored field is the name to call at the end, empty by default; nothing else of a running
    // animation is part of a template.
    ComponentRegistry::Register(Describe<ActiveAnimation>("ActiveAnimation")
                                    .Field("callWhenFinished", &ActiveAnimation::callWhenFinished, std::string()));
    // startsActive and startsChecked are two separate fields, and setting one in a template does
    // not set the other here. functionName defaults to "OnActivate", so leaving it out is not the
    // same as storing an empty name. A group may be negative; the default is 0.
    ComponentRegistry::Register(Describe<UIToggle>("UIToggle")
                                    .Field("group", &UIToggle::group, 0)
                                    .Range(-1000000, 1000000)
                                    .Field("startsActive", &UIToggle::startsActive, false)
                                    .Field("startsChecked", &UIToggle::startsChecked, false)
                                    .Field("instantTween", &UIToggle::instantTween, false)
                                    .Field("optionCanBeNone", &UIToggle::optionCanBeNone, false)
                                    .Field("functionName", &UIToggle::functionName, std::string("OnActivate"))
                                    .ObjectField<UIWidget>("activeSprite", &UIToggle::activeSprite, "UIWidget")
                                    .ObjectField("activeAnimation", &UIToggle::activeAnimation, "Animation"));
    // UIToggledObjects and UIToggledComponents each store a flag of the same name, but they are
    // separate classes and need a description each.
    ComponentRegistry::Register(Describe<UIToggledObjects>("UIToggledObjects")
                                    .Field("inverse", &UIToggledObjects::inverse, false));
    ComponentRegistry::Register(Describe<UIToggledComponents>("UIToggledComponents")
                                    .Field("inverse", &UIToggledComponents::inverse, false));
    // The key defaults to an empty string and has no check, so a template without keyName is
    // accepted.
    ComponentRegistry::Register(
        Describe<UISavedOption>("UISavedOption").Field("keyName", &UISavedOption::keyName, std::string()));
    using PS = UIPlaySound::Trigger;
    // Uses the class's own Trigger and not the AnimationOrTween one below. The spellings overlap
    // just in part: the pointer entering is "OnMouseOver" here but "OnHover" there, so a trigger
    // name cannot be carried over blindly. Pitch may be negative, from -3 to 3, while volume stays
    // within 0 to 1.
    ComponentRegistry::Register(
        Describe<UIPlaySound>("UIPlaySound")
            .AssetField("audioClip", &UIPlaySound::audioClip)
            .Enum("trigger", &UIPlaySound::trigger, PS::OnClick,
                  {{"OnClick", PS::OnClick}, {"OnMouseOver", PS::OnMouseOver}, {"OnMouseOut", PS::OnMouseOut},
                   {"OnPress", PS::OnPress}, {"OnRelease", PS::OnRelease}, {"Custom", PS::Custom},
                   {"OnEnable", PS::OnEnable}, {"OnDisable", PS::OnDisable}})
            .Field("volume", &UIPlaySound::volume, 1.0f)
            .Range(0, 1)
            .Field("pitch", &UIPlaySound::pitch, 1.0f)
            .Range(-3, 3));
    using AT = AnimationOrTween::Trigger;
    // Shared by UIPlayAnimation and UIPlayTween, so both kinds accept the same spellings. Hover,
    // press, activate and select each have a plain form and a True and a False form; click and
    // double click have the plain form alone. A new enumerator needs an entry here before a
    // template can name it.
    const std::vector<std::pair<std::string, AT>> triggers = {
        {"OnClick", AT::OnClick}, {"OnHover", AT::OnHover}, {"OnPress", AT::OnPress},
        {"OnHoverTrue", AT::OnHoverTrue}, {"OnHoverFalse", AT::OnHoverFalse}, {"OnPressTrue", AT::OnPressTrue},
        {"OnPressFalse", AT::OnPressFalse}, {"OnActivate", AT::OnActivate}, {"OnActivateTrue", AT::OnActivateTrue},
        {"OnActivateFalse", AT::OnActivateFalse}, {"OnDoubleClick", AT::OnDoubleClick}, {"OnSelect", AT::OnSelect},
        {"OnSelectTrue", AT::OnSelectTrue}, {"OnSelectFalse", AT::OnSelectFalse}};
    using AD = AnimationOrTween::Direction;
    // The lists from here to `disables` are shared in the same way. Values are paired by name, so
    // the order of the entries does not have to follow the numbers of the enum.
    const std::vector<std::pair<std::string, AD>> directions = {
        {"Reverse", AD::Reverse}, {"Toggle", AD::Toggle}, {"Forward", AD::Forward}};
    using EC = AnimationOrTween::EnableCondition;
    // Both users default to DoNothing, so a template has to ask for "EnableThenPlay" or
    // "IgnoreDisabledState" itself.
    const std::vector<std::pair<std::string, EC>> enables = {
        {"DoNothing", EC::DoNothing}, {"EnableThenPlay", EC::EnableThenPlay},
        {"IgnoreDisabledState", EC::IgnoreDisabledState}};
    using DC = AnimationOrTween::DisableCondition;
    // Both users default to DoNotDisable, the middle entry; the default is passed with the field
    // and does not come from the first place in the list.
    const std::vector<std::pair<std::string, DC>> disables = {{"DisableAfterReverse", DC::DisableAfterReverse},
                                                              {"DoNotDisable", DC::DoNotDisable},
                                                              {"DisableAfterForward", DC::DisableAfterForward}};
    // `target` names the kind "Animation" registered above, while the tweenTarget of UIPlayTween
    // has no kind. clearSelection exists in this description and not in that of UIPlayTween, so
    // the two field lists cannot simply be merged.
    ComponentRegistry::Register(
        Describe<UIPlayAnimation>("UIPlayAnimation")
            .Field("clipName", &UIPlayAnimation::clipName, std::string())
            .Enum("trigger", &UIPlayAnimation::trigger, AT::OnClick, triggers)
            .Enum("playDirection", &UIPlayAnimation::playDirection, AD::Forward, directions)
            .Field("resetOnPlay", &UIPlayAnimation::resetOnPlay, false)
            .Field("clearSelection", &UIPlayAnimation::clearSelection, false)
            .Enum("ifDisabledOnPlay", &UIPlayAnimation::ifDisabledOnPlay, EC::DoNothing, enables)
            .Enum("disableWhenFinished", &UIPlayAnimation::disableWhenFinished, DC::DoNotDisable, disables)
            .Field("callWhenFinished", &UIPlayAnimation::callWhenFinished, std::string())
            .ObjectField("target", &UIPlayAnimation::target, "Animation"));
    // Follows UIPlayAnimation with the same triggers, directions, conditions and defaults, and
    // adds tweenGroup, resetIfDisabled and includeChildren. tweenGroup has no range, so any
    // integer may be stored as a group, negative ones included.
    ComponentRegistry::Register(
        Describe<UIPlayTween>("UIPlayTween")
            .Field("tweenGroup", &UIPlayTween::tweenGroup, 0)
            .Enum("trigger", &UIPlayTween::trigger, AT::OnClick, triggers)
            .Enum("playDirection", &UIPlayTween::playDirection, AD::Forward, directions)
            .Field("resetOnPlay", &UIPlayTween::resetOnPlay, false)
            .Field("resetIfDisabled", &UIPlayTween::resetIfDisabled, false)
            .Enum("ifDisabledOnPlay", &UIPlayTween::ifDisabledOnPlay, EC::DoNothing, enables)
            .Enum("disableWhenFinished", &UIPlayTween::disableWhenFinished, DC::DoNotDisable, disables)
            .Field("includeChildren", &UIPlayTween::includeChildren, false)
            .Field("callWhenFinished", &UIPlayTween::callWhenFinished, std::string())
            .ObjectField("tweenTarget", &UIPlayTween::tweenTarget));
    // `pressed` has a visible default of {2, -2, 0}, so a template that wants no shift on a press
    // has to store a zero vector; leaving the field out is not enough. A duration of 0 is in
    // range.
    ComponentRegistry::Register(Describe<UIButtonOffset>("UIButtonOffset")
                                    .Field("hover", &UIButtonOffset::hover, engine::Vector3{})
                                    .Range(-100000, 100000)
                                    .Field("pressed", &UIButtonOffset::pressed, engine::Vector3{2, -2, 0})
                                    .Range(-100000, 100000)
                                    .Field("duration", &UIButtonOffset::duration, 0.2f)
                                    .Range(0, 86400)
                                    .ObjectField("tweenTarget", &UIButtonOffset::tweenTarget));
    // Has the same field names, ranges and duration as UIButtonOffset, but `pressed` defaults to
    // an empty vector instead of a preset one, so a template has to give the pressed rotation
    // itself.
    ComponentRegistry::Register(Describe<UIButtonRotation>("UIButtonRotation")
                                    .Field("hover", &UIButtonRotation::hover, engine::Vector3{})
                                    .Range(-100000, 100000)
                                    .Field("pressed", &UIButtonRotation::pressed, engine::Vector3{})
                                    .Range(-100000, 100000)
                                    .Field("duration", &UIButtonRotation::duration, 0.2f)
                                    .Range(0, 86400)
                                    .ObjectField("tweenTarget", &UIButtonRotation::tweenTarget));
    using BM = UIButtonMessage::Trigger;
    // Another Trigger enum of its own. It shares the mouse and press names with UIPlaySound, but
    // has "OnDoubleClick" and lacks "Custom", "OnEnable" and "OnDisable". functionName is empty by
    // default, unlike in UIToggle and UIPopupList, so a template has to name the function.
    ComponentRegistry::Register(
        Describe<UIButtonMessage>("UIButtonMessage")
            .Field("functionName", &UIButtonMessage::functionName, std::string())
            .Enum("trigger", &UIButtonMessage::trigger, BM::OnClick,
                  {{"OnClick", BM::OnClick}, {"OnMouseOver", BM::OnMouseOver}, {"OnMouseOut", BM::OnMouseOut},
                   {"OnPress", BM::OnPress}, {"OnRelease", BM::OnRelease}, {"OnDoubleClick", BM::OnDoubleClick}})
            .Field("includeChildren", &UIButtonMessage::includeChildren, false));
    // Registered without fields, so a template can add the component but store no settings for it.
    ComponentRegistry::Register(Describe<UIEventTrigger>("UIEventTrigger"));
    // Each event has a flag of its own and each one defaults to false, so a template has to switch
    // on the events it wants one by one. Setting onClick, for example, leaves onDoubleClick off.
    ComponentRegistry::Register(Describe<UIForwardEvents>("UIForwardEvents")
                                    .Field("onHover", &UIForwardEvents::onHover, false)
                                    .Field("onPress", &UIForwardEvents::onPress, false)
                                    .Field("onClick", &UIForwardEvents::onClick, false)
                                    .Field("onDoubleClick", &UIForwardEvents::onDoubleClick, false)
                                    .Field("onSelect", &UIForwardEvents::onSelect, false)
                                    .Field("onDrag", &UIForwardEvents::onDrag, false)
                                    .Field("onDrop", &UIForwardEvents::onDrop, false)
                                    .Field("onSubmit", &UIForwardEvents::onSubmit, false)
                                    .Field("onScroll", &UIForwardEvents::onScroll, false));
    // The four sprite names are independent and default to empty strings; no check here asks for
    // one of them or fills one in from normalSprite. pixelSnap is on unless a template turns it
    // off.
    ComponentRegistry::Register(Describe<UIImageButton>("UIImageButton")
                                    .Field("normalSprite", &UIImageButton::normalSprite, std::string())
                                    .Field("hoverSprite", &UIImageButton::hoverSprite, std::string())
                                    .Field("pressedSprite", &UIImageButton::pressedSprite, std::string())
                                    .Field("disabledSprite", &UIImageButton::disabledSprite, std::string())
                                    .Field("pixelSnap", &UIImageButton::pixelSnap, true));
}

}  // namespace wc
