// Component kinds of the tweens and of the controls built on them (buttons,
// bars, scroll views, grids, springs and their companions), with their
// stored fields for window templates, and the event names they answer.
#include "engine/assets/ComponentRegistry.h"
#include "ui/toolkit/SpringPanel.h"
#include "ui/toolkit/TweenBlink.h"
#include "ui/toolkit/TweenLetters.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UIButton.h"
#include "ui/toolkit/UIButtonScale.h"
#include "ui/toolkit/UICenterOnChild.h"
#include "ui/toolkit/UIDragScrollView.h"
#include "ui/toolkit/UIGrid.h"
#include "ui/toolkit/UIKeyBinding.h"
#include "ui/toolkit/UIKeyNavigation.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIProgressBar.h"
#include "ui/toolkit/UIScrollView.h"

namespace wc {

namespace {

using engine::ComponentRegistry;
using engine::Describe;

// A base-class member as a member of T (the registry describes one type).
template <class T, class M, class B> M T::*As(M B::*m) { return static_cast<M T::*>(m); }

// Starts the description of a tween kind with the settings it inherits from UITweener and returns
// it, so that the caller can chain the kind's own fields before registering. The inherited members
// go through As because Describe<T> takes members of T, while these belong to the base class.
template <class T> Describe<T> Tweener(const char* name) {
    using TT = TweenType;
    // Pairs each enumerator with its name for the "method" field. A TweenType added to the enum
    // needs an entry here as well, or the field has no name for it.
    std::vector<std::pair<std::string, TT>> methods = {
        {"None", TT::None}, {"Linear", TT::Linear}, {"Sine_EaseIn", TT::Sine_EaseIn},
        {"Sine_EaseOut", TT::Sine_EaseOut}, {"Sine_EaseInOut", TT::Sine_EaseInOut},
        {"Quad_EaseIn", TT::Quad_EaseIn}, {"Quad_EaseOut", TT::Quad_EaseOut},
        {"Quad_EaseInOut", TT::Quad_EaseInOut}, {"Cubic_EaseIn", TT::Cubic_EaseIn},
        {"Cubic_EaseOut", TT::Cubic_EaseOut}, {"Cubic_EaseInOut", TT::Cubic_EaseInOut},
        {"Quart_EaseIn", TT::Quart_EaseIn}, {"Quart_EaseOut", TT::Quart_EaseOut},
        {"Quart_EaseInOut", TT::Quart_EaseInOut}, {"Quint_EaseIn", TT::Quint_EaseIn},
        {"Quint_EaseOut", TT::Quint_EaseOut}, {"Quint_EaseInOut", TT::Quint_EaseInOut},
        {"Expo_EaseIn", TT::Expo_EaseIn}, {"Expo_EaseOut", TT::Expo_EaseOut},
        {"Expo_EaseInOut", TT::Expo_EaseInOut}, {"Circ_EaseIn", TT::Circ_EaseIn},
        {"Circ_EaseOut", TT::Circ_EaseOut}, {"Circ_EaseInOut", TT::Circ_EaseInOut},
        {"Elastic_EaseIn", TT::Elastic_EaseIn}, {"Elastic_EaseOut", TT::Elastic_EaseOut},
        {"Elastic_EaseInOut", TT::Elastic_EaseInOut}, {"Back_EaseIn", TT::Back_EaseIn},
        {"Back_EaseOut", TT::Back_EaseOut}, {"Back_EaseInOut", TT::Back_EaseInOut},
        {"Bounce_EaseIn", TT::Bounce_EaseIn}, {"Bounce_EaseOut", TT::Bounce_EaseOut},
        {"Bounce_EaseInOut", TT::Bounce_EaseInOut}, {"Back_PowIn", TT::Back_PowIn}, {"Bezier", TT::Bezier},
        {"TWEEN_EASING_MAX", TT::TWEEN_EASING_MAX}};
    using S = UITweener::Style;
    Describe<T> d(name);
    // The default method is None, which Tween::tweenTo eases as Sine_EaseInOut, so a tween that
    // leaves the field out still moves along a curve. Range takes no field name and belongs to the
    // Field just before it, so a new field must not be put between the two. Delay and duration
    // share the upper limit kMaxSeconds.
    d.Enum("method", As<T>(&UITweener::method), TT::None, methods)
        .Enum("style", As<T>(&UITweener::style), S::Once,
              {{"Once", S::Once}, {"Loop", S::Loop}, {"PingPong", S::PingPong}, {"PingPongOnce", S::PingPongOnce}})
        .Field("ignoreTimeScale", As<T>(&UITweener::ignoreTimeScale), true)
        .Field("delay", As<T>(&UITweener::delay), 0.0f)
        .Range(0, UITweener::kMaxSeconds)
        .Field("duration", As<T>(&UITweener::duration), 1.0f)
        .Range(0, UITweener::kMaxSeconds)
        .Field("steeperCurves", As<T>(&UITweener::steeperCurves), false)
        .Field("tweenGroup", As<T>(&UITweener::tweenGroup), 0)
        .Field("callWhenFinished", As<T>(&UITweener::callWhenFinished), std::string());
    return d;
}

// For tweens whose only stored fields beyond the common ones are from and to. V is deduced from
// def and has to be exactly the value type of the tween's ValueTween base: 1.0f selects
// ValueTween<T, float>, whereas a plain 1 would name ValueTween<T, int> and not compile for a
// float tween. Both ends get the same default, so a tween with neither end stored holds one value.
template <class T, class V> void ValueTweenKind(const char* name, V def) {
    ComponentRegistry::Register(Tweener<T>(name)
                                    .Field("from", As<T>(&ValueTween<T, V>::from), def)
                                    .Field("to", As<T>(&ValueTween<T, V>::to), def));
}

}  // namespace

// Declared ahead because RegisterTweenComponents calls it before its definition. It stands outside
// the unnamed namespaces so that the declaration and the definition name the same function.
void RegisterControlComponents();

// Registers the tween kinds and then, through the call at the end, the controls, so one call
// covers both groups. Defaults given here are separate from the member initialisers in the
// classes; when one changes, check the other.
void RegisterTweenComponents() {
    ValueTweenKind<TweenAlpha>("TweenAlpha", 1.0f);
    ValueTweenKind<TweenColor>("TweenColor", engine::Color::white());
    // Written out instead of going through ValueTweenKind because a field of its own follows from
    // and to. Those two are inherited from ValueTween and need As, while worldSpace is named
    // through TweenPosition directly.
    ComponentRegistry::Register(Tweener<TweenPosition>("TweenPosition")
                                    .Field("from", As<TweenPosition>(&ValueTween<TweenPosition, engine::Vector3>::from),
                                           engine::Vector3{})
                                    .Field("to", As<TweenPosition>(&ValueTween<TweenPosition, engine::Vector3>::to),
                                           engine::Vector3{})
                                    .Field("worldSpace", &TweenPosition::worldSpace, false));
    ComponentRegistry::Register(Tweener<TweenRotation>("TweenRotation")
                                    .Field("from", As<TweenRotation>(&ValueTween<TweenRotation, engine::Vector3>::from),
                                           engine::Vector3{})
                                    .Field("to", As<TweenRotation>(&ValueTween<TweenRotation, engine::Vector3>::to),
                                           engine::Vector3{})
                                    .Field("quaternionLerp", &TweenRotation::quaternionLerp, false));
    // Scale defaults to one on each axis rather than to zero as for position and rotation, since a
    // scale of zero would shrink the object to nothing when a template leaves an end out.
    ComponentRegistry::Register(Tweener<TweenScale>("TweenScale")
                                    .Field("from", As<TweenScale>(&ValueTween<TweenScale, engine::Vector3>::from),
                                           engine::Vector3::one())
                                    .Field("to", As<TweenScale>(&ValueTween<TweenScale, engine::Vector3>::to),
                                           engine::Vector3::one())
                                    .Field("updateTable", &TweenScale::updateTable, false));
    // Widths and heights are whole numbers: the value type is int, and the default is the int
    // literal 100 to match. Writing 100.0f here would no longer fit the member's type.
    ComponentRegistry::Register(Tweener<TweenWidth>("TweenWidth")
                                    .Field("from", As<TweenWidth>(&ValueTween<TweenWidth, int>::from), 100)
                                    .Field("to", As<TweenWidth>(&ValueTween<TweenWidth, int>::to), 100)
                                    .Field("updateTable", &TweenWidth::updateTable, false));
    ComponentRegistry::Register(Tweener<TweenHeight>("TweenHeight")
                                    .Field("from", As<TweenHeight>(&ValueTween<TweenHeight, int>::from), 100)
                                    .Field("to", As<TweenHeight>(&ValueTween<TweenHeight, int>::to), 100)
                                    .Field("updateTable", &TweenHeight::updateTable, false));
    ValueTweenKind<TweenFOV>("TweenFOV", 45.0f);
    ValueTweenKind<TweenOrthoSize>("TweenOrthoSize", 1.0f);
    ValueTweenKind<TweenVolume>("TweenVolume", 1.0f);
    // Beyond the common tween settings only parentWhenFinished is stored for this kind; no from or
    // to is described.
    ComponentRegistry::Register(Tweener<TweenTransform>("TweenTransform")
                                    .Field("parentWhenFinished", &TweenTransform::parentWhenFinished, false));
    // TweenBlink declares its own from and to instead of inheriting them from ValueTween, so no As
    // is needed. The defaults are the class's own initial values. backColor is left out because
    // OnEnable overwrites it with the widget's current colour.
    ComponentRegistry::Register(Tweener<TweenBlink>("TweenBlink")
                                    .Field("from", &TweenBlink::from, engine::Color::white())
                                    .Field("to", &TweenBlink::to, engine::Color::white())
                                    .Field("fromIntensity", &TweenBlink::fromIntensity, 1.0f)
                                    .Field("toIntensity", &TweenBlink::toIntensity, 1.0f)
                                    .Field("changeIntensity", &TweenBlink::changeIntensity, false));
    // animationProp is not described, so a component made from a template starts with the defaults
    // of AnimationProperties: no offset, no turn, a scale of one and an alpha of 1. With those
    // each letter stays in place until code, such as BeginTween, sets something else.
    ComponentRegistry::Register(Tweener<TweenLetters>("TweenLetters").Field("PingPong", &TweenLetters::PingPong, false));
    using CO = TweenColorLetters::AnimationLetterOrder;
    // TweenColorLetters derives from Behaviour, not from UITweener, so it starts from a plain
    // Describe and has no method, style or delay. Its colour list is not a stored field; code has
    // to supply it, for instance through BeginColorTween, and with fewer than two colours
    // OnPostFill leaves the label's colours alone.
    ComponentRegistry::Register(Describe<TweenColorLetters>("TweenColorLetters")
                                    .Enum("animationOrder", &TweenColorLetters::animationOrder, CO::Random,
                                          {{"Forward", CO::Forward}, {"Reverse", CO::Reverse}, {"Random", CO::Random}})
                                    .Field("duration", &TweenColorLetters::duration, 1.0f)
                                    .Range(0, UITweener::kMaxSeconds)
                                    .Field("overlap", &TweenColorLetters::overlap, 0.5f)
                                    .Range(0, 1));
    RegisterControlComponents();
}

namespace {

// Adds the fields that the progress bar, the slider and the scroll bar have in common. The
// description is taken by reference, so the caller can go on adding fields to it and decides when
// to register it. Four members come in as pointers to members of UIProgressBar and are converted
// to members of T here.
template <class T>
void BarFields(Describe<T>& d, float UIProgressBar::*value, UIProgressBar::FillDirection UIProgressBar::*fill,
               engine::Ref<engine::Component> UIProgressBar::*bg, engine::Ref<engine::Component> UIProgressBar::*fg) {
    using F = UIProgressBar::FillDirection;
    // The value defaults to 1, the top of its range. The last two calls need the word template
    // because the type of d depends on T; without it the compiler would read the angle bracket as
    // less-than. The thumb is linked without a component type, whereas mBG and mFG ask for a
    // UIWidget.
    d.Field("mValue", As<T>(value), 1.0f)
        .Range(0, 1)
        .Enum("mFill", As<T>(fill), F::LeftToRight,
              {{"LeftToRight", F::LeftToRight}, {"RightToLeft", F::RightToLeft}, {"BottomToTop", F::BottomToTop},
               {"TopToBottom", F::TopToBottom}})
        .Field("numberOfSteps", As<T>(&UIProgressBar::numberOfSteps), 0)
        .Range(0, UIProgressBar::kMaxSteps)
        .ObjectField("thumb", As<T>(&UIProgressBar::thumb))
        .template ObjectField<UIWidget>("mBG", As<T>(bg), "UIWidget")
        .template ObjectField<UIWidget>("mFG", As<T>(fg), "UIWidget");
}

}  // namespace

// The message names of five control classes are registered first, then the kinds with their stored
// fields. The kinds further down without a RegisterMessages call here, such as UIGrid or
// SpringPanel, are only described.
void RegisterControlComponents() {
    UIButton::RegisterMessages();
    UISlider::RegisterMessages();
    UIDragScrollView::RegisterMessages();
    UIButtonScale::RegisterMessages();
    UIKeyNavigation::RegisterMessages();
    ComponentRegistry::Register(Describe<UIButton>("UIButton")
                                    .Field("pixelSnap", &UIButton::pixelSnap, false)
                                    .Field("isReaponseClose", &UIButton::isReaponseClose, false));
    // These pointers are formed once and serve all three bar kinds, since UISlider and UIScrollBar
    // take the same members from UIProgressBar. A field common to the bars belongs in BarFields,
    // so that the three stay alike.
    float UIProgressBar::*value = &UIProgressBar::mValue;
    UIProgressBar::FillDirection UIProgressBar::*fill = &UIProgressBar::mFill;
    engine::Ref<engine::Component> UIProgressBar::*bg = &UIProgressBar::mBG;
    engine::Ref<engine::Component> UIProgressBar::*fg = &UIProgressBar::mFG;
    Describe<UIProgressBar> bar("UIProgressBar");
    BarFields(bar, value, fill, bg, fg);
    ComponentRegistry::Register(bar);
    Describe<UISlider> slider("UISlider");
    BarFields(slider, value, fill, bg, fg);
    ComponentRegistry::Register(slider);
    Describe<UIScrollBar> scrollBar("UIScrollBar");
    BarFields(scrollBar, value, fill, bg, fg);
    // Only the scroll bar has this extra field, and it is added between BarFields and Register so
    // that the registered description contains it.
    scrollBar.Field("mSize", &UIScrollBar::mSize, 1.0f).Range(0, 1);
    ComponentRegistry::Register(scrollBar);

    using M = UIScrollView::Movement;
    using DE = UIScrollView::DragEffect;
    using SC = UIScrollView::ShowCondition;
    using P = UIWidget::Pivot;
    // One table of names for both contentPivot of the scroll view and pivot of the grid, so the
    // two fields accept the same nine spellings.
    const std::vector<std::pair<std::string, P>> pivots = {
        {"TopLeft", P::TopLeft}, {"Top", P::Top}, {"TopRight", P::TopRight}, {"Left", P::Left},
        {"Center", P::Center}, {"Right", P::Right}, {"BottomLeft", P::BottomLeft}, {"Bottom", P::Bottom},
        {"BottomRight", P::BottomRight}};
    // The limits differ in kind. scrollWheelFactor and customMovement may be negative,
    // momentumAmount starts at 0 and ends at kMaxMomentum, and dampenStrength starts at 0.1, which
    // keeps zero out of its range. The two scroll bar links ask for a UIProgressBar, the class
    // whose members the slider and scroll bar kinds above reuse.
    ComponentRegistry::Register(
        Describe<UIScrollView>("UIScrollView")
            .Enum("movement", &UIScrollView::movement, M::Horizontal,
                  {{"Horizontal", M::Horizontal}, {"Vertical", M::Vertical}, {"Unrestricted", M::Unrestricted},
                   {"Custom", M::Custom}})
            .Enum("dragEffect", &UIScrollView::dragEffect, DE::MomentumAndSpring,
                  {{"None", DE::None}, {"Momentum", DE::Momentum}, {"MomentumAndSpring", DE::MomentumAndSpring}})
            .Field("restrictWithinPanel", &UIScrollView::restrictWithinPanel, true)
            .Field("disableDragIfFits", &UIScrollView::disableDragIfFits, false)
            .Field("smoothDragStart", &UIScrollView::smoothDragStart, true)
            .Field("iOSDragEmulation", &UIScrollView::iOSDragEmulation, true)
            .Field("scrollWheelFactor", &UIScrollView::scrollWheelFactor, 0.25f)
            .Range(-1000, 1000)
            .Field("momentumAmount", &UIScrollView::momentumAmount, 35.0f)
            .Range(0, UIScrollView::kMaxMomentum)
            .Field("dampenStrength", &UIScrollView::dampenStrength, 9.0f)
            .Range(0.1, 999)
            .Enum("showScrollBars", &UIScrollView::showScrollBars, SC::OnlyIfNeeded,
                  {{"Always", SC::Always}, {"OnlyIfNeeded", SC::OnlyIfNeeded}, {"WhenDragging", SC::WhenDragging}})
            .Field("customMovement", &UIScrollView::customMovement, engine::Vector2{1, 0})
            .Range(-1000, 1000)
            .Enum("contentPivot", &UIScrollView::contentPivot, P::TopLeft, pivots)
            .ObjectField<UIProgressBar>("horizontalScrollBar", &UIScrollView::horizontalScrollBar, "UIProgressBar")
            .ObjectField<UIProgressBar>("verticalScrollBar", &UIScrollView::verticalScrollBar, "UIProgressBar"));
    ComponentRegistry::Register(Describe<UIDragScrollView>("UIDragScrollView")
                                    .ObjectField<UIScrollView>("scrollView", &UIDragScrollView::scrollView,
                                                               "UIScrollView"));
    using A = UIGrid::Arrangement;
    using S = UIGrid::Sorting;
    // Cell sizes may be negative as well as positive, within kMaxCell either way, while maxPerLine
    // starts at 0, which is also its default. The S used here is UIGrid::Sorting and has nothing
    // to do with the tween style of the same short name in Tweener.
    ComponentRegistry::Register(
        Describe<UIGrid>("UIGrid")
            .Enum("arrangement", &UIGrid::arrangement, A::Horizontal,
                  {{"Horizontal", A::Horizontal}, {"Vertical", A::Vertical}, {"CellSnap", A::CellSnap}})
            .Enum("sorting", &UIGrid::sorting, S::None,
                  {{"None", S::None}, {"Alphabetic", S::Alphabetic}, {"Horizontal", S::Horizontal},
                   {"Vertical", S::Vertical}, {"Custom", S::Custom}})
            .Enum("pivot", &UIGrid::pivot, P::TopLeft, pivots)
            .Field("maxPerLine", &UIGrid::maxPerLine, 0)
            .Range(0, 100000)
            .Field("cellWidth", &UIGrid::cellWidth, 200.0f)
            .Range(-UIGrid::kMaxCell, UIGrid::kMaxCell)
            .Field("cellHeight", &UIGrid::cellHeight, 200.0f)
            .Range(-UIGrid::kMaxCell, UIGrid::kMaxCell)
            .Field("animateSmoothly", &UIGrid::animateSmoothly, false)
            .Field("hideInactive", &UIGrid::hideInactive, false)
            .Field("keepWithinPanel", &UIGrid::keepWithinPanel, false)
            .Field("sorted", &UIGrid::sorted, false));
    // The strength range begins at 0.1, as it does for SpringPosition and for springStrength of
    // UICenterOnChild, so zero and negative strengths lie outside it. The three share the upper
    // limit of 1000 but not the default, which is 8 for UICenterOnChild and 10 for the others.
    ComponentRegistry::Register(Describe<SpringPanel>("SpringPanel")
                                    .Field("strength", &SpringPanel::strength, 10.0f)
                                    .Range(0.1, 1000)
                                    .Field("offset", &SpringPanel::offset, engine::Vector3{}));
    ComponentRegistry::Register(Describe<SpringPosition>("SpringPosition")
                                    .Field("target", &SpringPosition::target, engine::Vector3{})
                                    .Field("strength", &SpringPosition::strength, 10.0f)
                                    .Range(0.1, 1000)
                                    .Field("worldSpace", &SpringPosition::worldSpace, false)
                                    .Field("ignoreTimeScale", &SpringPosition::ignoreTimeScale, false)
                                    .Field("updateScrollView", &SpringPosition::updateScrollView, false)
                                    .Field("callWhenFinished", &SpringPosition::callWhenFinished, std::string()));
    ComponentRegistry::Register(Describe<UICenterOnChild>("UICenterOnChild")
                                    .Field("springStrength", &UICenterOnChild::springStrength, 8.0f)
                                    .Range(0.1, 1000)
                                    .Field("nextPageThreshold", &UICenterOnChild::nextPageThreshold, 0.0f)
                                    .Range(0, 100000));
    // The defaults make a hovered button the largest: 1.1 when hovered against 1.05 when pressed,
    // so pressing a hovered button brings it down by 0.05 but not back to 1. The duration uses the
    // tweeners' limit kMaxSeconds, so both accept the same span of time.
    ComponentRegistry::Register(Describe<UIButtonScale>("UIButtonScale")
                                    .Field("hover", &UIButtonScale::hover, engine::Vector3{1.1f, 1.1f, 1.1f})
                                    .Range(-1000, 1000)
                                    .Field("pressed", &UIButtonScale::pressed, engine::Vector3{1.05f, 1.05f, 1.05f})
                                    .Range(-1000, 1000)
                                    .Field("duration", &UIButtonScale::duration, 0.2f)
                                    .Range(0, UITweener::kMaxSeconds)
                                    .ObjectField("tweenTarget", &UIButtonScale::tweenTarget));
    using NC = UIKeyNavigation::Constraint;
    // The six links name no component type, unlike the scroll bar links above. Their field names
    // match the member names; renaming a member leaves stored data readable only if the string
    // stays as it is.
    ComponentRegistry::Register(Describe<UIKeyNavigation>("UIKeyNavigation")
                                    .Enum("constraint", &UIKeyNavigation::constraint, NC::None,
                                          {{"None", NC::None}, {"Vertical", NC::Vertical},
                                           {"Horizontal", NC::Horizontal}, {"Explicit", NC::Explicit}})
                                    .Field("startsSelected", &UIKeyNavigation::startsSelected, false)
                                    .ObjectField("onUp", &UIKeyNavigation::onUp)
                                    .ObjectField("onDown", &UIKeyNavigation::onDown)
                                    .ObjectField("onLeft", &UIKeyNavigation::onLeft)
                                    .ObjectField("onRight", &UIKeyNavigation::onRight)
                                    .ObjectField("onClick", &UIKeyNavigation::onClick)
                                    .ObjectField("onTab", &UIKeyNavigation::onTab));
    using KM = UIKeyBinding::Modifier;
    using KA = UIKeyBinding::Action;
    // The key is stored as a plain number, while modifier and action are stored by name. Any and
    // None are two separate modifier values, and Any is the default, so a template that wants None
    // has to say so.
    ComponentRegistry::Register(
        Describe<UIKeyBinding>("UIKeyBinding")
            .Field("keyCode", &UIKeyBinding::keyCode, 0)
            .Range(0, 100000)
            .Enum("modifier", &UIKeyBinding::modifier, KM::Any,
                  {{"Any", KM::Any}, {"Shift", KM::Shift}, {"Control", KM::Control}, {"Alt", KM::Alt}, {"None", KM::None}})
            .Enum("action", &UIKeyBinding::action, KA::PressAndClick,
                  {{"PressAndClick", KA::PressAndClick}, {"Select", KA::Select}, {"All", KA::All}}));
    // The panels ask whether one of their scroll views is being dragged.
    UIPanel::isDraggingScrollView = [](UIPanel* p) {
        // The scroll view is looked up on the panel's own object at each call rather than
        // remembered, so one added later is found. A null panel, or a panel without a scroll view,
        // counts as not being dragged. The lambda captures nothing, so it depends on no object
        // staying alive after registration.
        auto* sv = p ? p->GetComponent<UIScrollView>() : nullptr;
        return sv && sv->isDragging();
    };
}

}  // namespace wc
