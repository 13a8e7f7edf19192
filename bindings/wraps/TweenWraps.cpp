// Tweens, buttons, bars, scroll views and grids as the scripts see them,
// and the engine's key frames and curves. Adapters hold script values to
// what the host accepts (durations, factors, steps, vectors); the behaviour
// stays in the toolkit.
#include <algorithm>
#include <cmath>

#include "bindings/EngineNames.h"
#include "bindings/wraps/Wraps.h"
#include "engine/assets/AnimationClip.h"
#include "script/DelegateFactory.h"
#include "script/LuaFunction.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/TweenBlink.h"
#include "ui/toolkit/TweenLetters.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UIButton.h"
#include "ui/toolkit/UIButtonScale.h"
#include "ui/toolkit/UIDragScrollView.h"
#include "ui/toolkit/UIGrid.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIProgressBar.h"
#include "ui/toolkit/UIScrollView.h"
#include "ui/toolkit/UISprite.h"

namespace wc::bind {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

// Replaces NaN and the infinities with the fallback and passes finite numbers on unchanged,
// however large. The overloads share one name so that templates such as VtSetFrom can call Fin(v)
// and let the type of v pick the right one.
float Fin(float v, float fallback = 0) { return std::isfinite(v) ? v : fallback; }
// Works on each component by itself: {NaN, 2, 3} becomes {0, 2, 3}, so one bad number does not
// discard the rest of the vector.
Vector3 Fin(Vector3 v) { return {Fin(v.x), Fin(v.y), Fin(v.z)}; }
// Alpha falls back to 1 while the other channels fall back to 0, so a bad alpha gives an opaque
// colour rather than an invisible one: {NaN, 0.5, 0.5, NaN} becomes {0, 0.5, 0.5, 1}.
Color Fin(Color c) { return {Fin(c.r), Fin(c.g), Fin(c.b), Fin(c.a, 1)}; }
// Checks a script's integer before it becomes an enum value; both bounds are inclusive. When v is
// outside them, out is left untouched, which lets setters pass a live field as out and ignore the
// result. With bounds 0 and 3, a v of 3 is stored and a v of 4 changes nothing.
template <class E> bool In(int v, int lo, int hi, E& out) {
    if (v < lo || v > hi) return false;
    out = static_cast<E>(v);
    return true;
}

// ---- UITweener
void TwForward(UITweener& t) { t.PlayForward(); }
void TwReverse(UITweener& t) { t.PlayReverse(); }
void TwPlay(UITweener& t) { t.Play(); }
// Registered under the script name "Play" together with TwPlay; the extra bool tells the two
// apart.
void TwPlayDir(UITweener& t, bool forward) { t.Play(forward); }
void TwReset(UITweener& t) { t.ResetToBeginning(); }
// Enums cross to the scripts as plain integers, so their numeric values are part of what scripts
// depend on.
int TwMethod(UITweener& t) { return static_cast<int>(t.method); }
// Any number is kept: types without a curve of their own ease as
// Sine_EaseInOut.
void TwSetMethod(UITweener& t, int v) { t.method = static_cast<TweenType>(v); }
int TwStyle(UITweener& t) { return static_cast<int>(t.style); }
// A number outside 0 to 3 is dropped without an error and the tween keeps the style it had. If the
// enum gains a value, the upper bound here has to grow with it.
void TwSetStyle(UITweener& t, int v) { In(v, 0, 3, t.style); }
std::shared_ptr<engine::AnimationCurve> TwCurve(UITweener& t) {
    // The script gets a new curve copied from the tween's, not the tween's own. Adding a key to
    // the returned curve therefore leaves the tween as it was until the curve is assigned back
    // through TwSetCurve.
    return std::make_shared<engine::AnimationCurve>(t.animationCurve);
}
// Copies the curve's contents into the tween, so later changes to the script's curve do not reach
// it. A null pointer is accepted and leaves the tween with an empty curve.
void TwSetCurve(UITweener& t, std::shared_ptr<engine::AnimationCurve> c) {
    t.animationCurve = c ? *c : engine::AnimationCurve{};
}
bool TwIgnore(UITweener& t) { return t.ignoreTimeScale; }
void TwSetIgnore(UITweener& t, bool on) { t.ignoreTimeScale = on; }
float TwDelay(UITweener& t) { return t.delay; }
// Uses the same clamp as the duration setter and the Begin adapters, so a time is held to one rule
// whichever way a script sets it.
void TwSetDelay(UITweener& t, float v) { t.delay = UITweener::ClampSeconds(v); }
float TwDuration(UITweener& t) { return t.duration; }
void TwSetDuration(UITweener& t, float v) { t.duration = UITweener::ClampSeconds(v); }
LuaFunctionPtr TwFinish(UITweener& t) { return t.onFinishedCallBack; }
// The getter reads the field directly, but the write goes through the tween's own setter, so
// whatever that setter does besides storing the function also happens for scripts. The same holds
// for TwSetValue.
void TwSetFinish(UITweener& t, LuaFunctionPtr f) { t.set_onFinishedCallBack(std::move(f)); }
LuaFunctionPtr TwValue(UITweener& t) { return t.onValueChangeCallBack; }
void TwSetValue(UITweener& t, LuaFunctionPtr f) { t.set_onValueChangeCallBack(std::move(f)); }
float TwFactor(UITweener& t) { return t.tweenFactor(); }
void TwSetFactor(UITweener& t, float v) { t.set_tweenFactor(v); }

// ---- value tweens
float D(float duration) { return UITweener::ClampSeconds(duration); }
// The Begin adapters put the duration through D and the target through Fin before the toolkit sees
// either. A lone alpha that is not finite becomes 0 here, unlike the alpha inside a Color, which
// becomes 1.
TweenAlpha* TaBegin(GameObject* go, float d, float a) { return TweenAlpha::Begin(go, D(d), Fin(a)); }
TweenColor* TcBegin(GameObject* go, float d, Color c) { return TweenColor::Begin(go, D(d), Fin(c)); }
// A size that is not finite becomes 1 rather than the usual 0, because an orthographic view of
// size 0 has no extent. A finite 0 is passed on as given.
TweenOrthoSize* ToBegin(GameObject* go, float d, float s) { return TweenOrthoSize::Begin(go, D(d), Fin(s, 1)); }
TweenPosition* TpBegin(GameObject* go, float d, Vector3 p) { return TweenPosition::Begin(go, D(d), Fin(p)); }
// The four-argument form of "Begin" for positions. It is a separate adapter because the world flag
// selects another overload of TweenPosition::Begin; calls without the flag go through TpBegin and
// take the toolkit's own default.
TweenPosition* TpBeginWorld(GameObject* go, float d, Vector3 p, bool world) {
    return TweenPosition::Begin(go, D(d), Fin(p), world);
}
// A bad component becomes 0, not 1, so {NaN, 1, 1} tweens towards {0, 1, 1}, which is flat along
// x.
TweenScale* TsBegin(GameObject* go, float d, Vector3 s) { return TweenScale::Begin(go, D(d), Fin(s)); }
TweenBlink* TbBegin(GameObject* go, float d, Color c) { return TweenBlink::Begin(go, D(d), Fin(c)); }
// Shares the script name "Begin" with TbBegin: three arguments ending in a colour reach that one,
// four ending in two numbers reach this one. Both intensities fall back to 1.
TweenBlink* TbBeginIntensity(GameObject* go, float d, float from, float to) {
    return TweenBlink::Begin(go, D(d), Fin(from, 1), Fin(to, 1));
}
// These four templates serve the "from" and "to" entries of several tween classes. V is spelled
// out where the entry is registered, float or Vector3, and has to match the type of the field in
// T.
template <class T, class V> V VtFrom(T& t) { return t.from; }
// Writes the field directly, without restarting the tween or touching its duration. Fin is
// resolved by the type of v, so a V without a Fin overload does not compile.
template <class T, class V> void VtSetFrom(T& t, V v) { t.from = Fin(v); }
template <class T, class V> V VtTo(T& t) { return t.to; }
template <class T, class V> void VtSetTo(T& t, V v) { t.to = Fin(v); }

// ---- UIButton
UIButton* BtCreate(GameObject* go) { return UIButton::Create(go); }
// Registered under the same script name as BtCreate, which takes just the object. The names, sizes
// and scale flag are handed to the toolkit as they come; no range is applied to w or h here.
UIButton* BtCreateFull(std::string name, GameObject* go, std::string atlas, std::string sprite, std::string label,
                       int w, int h, bool scale) {
    return UIButton::Create(name, go, atlas, sprite, label, w, h, scale);
}
void BtClear(UIButton& b) { b.ClearAllEvent(); }
void BtEnableScale(UIButton& b) { b.EnableScale(); }
void BtDisableScale(UIButton& b) { b.DisableScale(); }
// Serves twice in UIButtonWrap: as the method "BindClickEvent" and as the setter of the
// "ClickEvent" variable. Calling the one and assigning the other therefore take the same path, and
// a change here affects both.
void BtBindClick(UIButton& b, LuaFunctionPtr f) { b.BindClickEvent(std::move(f)); }
void BtBindPress(UIButton& b, LuaFunctionPtr f) { b.BindPressEvent(std::move(f)); }
void BtBindSound(UIButton& b, LuaFunctionPtr f) { b.BindPlaySoundEvent(std::move(f)); }
void BtBindRelease(UIButton& b, LuaFunctionPtr f) { b.BindReleaseEvent(std::move(f)); }
LuaFunctionPtr BtDefaultSound() { return UIButton::onPlayDefaultSound; }
// The default sound function is a static of UIButton, so one script setting it replaces it for the
// buttons as a whole, not for one of them. It goes through ReplaceScriptFunction instead of a
// plain assignment, as the slot belongs to the class and no button's setter is involved.
void BtSetDefaultSound(LuaFunctionPtr f) { ReplaceScriptFunction(UIButton::onPlayDefaultSound, std::move(f)); }
UISprite* BtSprite(UIButton& b) { return b.sprite(); }
UILabel* BtLabel(UIButton& b) { return b.label(); }
std::string BtAtlas(UIButton& b) { return b.atlasName(); }
void BtSetAtlas(UIButton& b, std::string v) { b.set_atlasName(v); }
LuaFunctionPtr BtClick(UIButton& b) { return b.ClickEvent(); }
int BtDepth(UIButton& b) { return b.depth(); }
void BtSetDepth(UIButton& b, int d) { b.set_depth(d); }
bool BtEnabled(UIButton& b) { return b.isEnabled(); }
void BtSetEnabled(UIButton& b, bool on) { b.set_isEnabled(on); }
std::string BtNormal(UIButton& b) { return b.normalSprite(); }
void BtSetNormal(UIButton& b, std::string v) { b.set_normalSprite(v); }

// ---- UIButtonScale
Vector3 BsHover(UIButtonScale& s) { return s.hover; }
// Stored as a whole vector after Fin, so a bad component becomes 0 while the others keep their
// values; "pressed" below follows the same rule.
void BsSetHover(UIButtonScale& s, Vector3 v) { s.hover = Fin(v); }
Vector3 BsPressed(UIButtonScale& s) { return s.pressed; }
void BsSetPressed(UIButtonScale& s, Vector3 v) { s.pressed = Fin(v); }

// ---- UIProgressBar
void PbOnChange(UIProgressBar& b, LuaFunctionPtr f) { b.OnValueChange(std::move(f)); }
// The bar holds its thumb in a handle; the script is given the plain pointer taken out of it.
engine::Transform* PbThumb(UIProgressBar& b) { return b.thumb.get(); }
void PbSetThumb(UIProgressBar& b, engine::Transform* t) {
    // Assigning the field tells the bar nothing, so the update is requested straight afterwards.
    // The order matters: an update made before the assignment would still work with the old thumb.
    b.thumb = t;
    b.ForceUpdate();
}
UIWidget* PbFg(UIProgressBar& b) { return b.foregroundWidget(); }
void PbSetFg(UIProgressBar& b, UIWidget* w) { b.set_foregroundWidget(w); }
UIWidget* PbBg(UIProgressBar& b) { return b.backgroundWidget(); }
void PbSetBg(UIProgressBar& b, UIWidget* w) { b.set_backgroundWidget(w); }
int PbFill(UIProgressBar& b) { return static_cast<int>(b.fillDirection()); }
void PbSetFill(UIProgressBar& b, int v) {
    // The direction is set through a method, so In needs a local to write to. The test of its
    // result is what keeps a bad number harmless: without it, a v of 7 would leave f at its zero
    // value and switch the bar to direction 0 instead of keeping the current one.
    UIProgressBar::FillDirection f{};
    if (In(v, 0, 3, f)) b.set_fillDirection(f);
}
float PbValue(UIProgressBar& b) { return b.value(); }
void PbSetValue(UIProgressBar& b, float v) { b.set_value(v); }

// ---- UIScrollView, UIGrid
void SvReset(UIScrollView& s) { s.ResetPosition(); }
int SvMovement(UIScrollView& s) { return static_cast<int>(s.movement); }
// Writes straight into the field: 0 to 3 are taken, and any other number leaves the movement as it
// was.
void SvSetMovement(UIScrollView& s, int v) { In(v, 0, 3, s.movement); }
int GrArrangement(UIGrid& g) { return static_cast<int>(g.arrangement); }
// The range is one shorter than for the scroll view's movement: 0 to 2 are taken, and 3 is
// ignored.
void GrSetArrangement(UIGrid& g, int v) { In(v, 0, 2, g.arrangement); }
float GrCellHeight(UIGrid& g) { return g.cellHeight; }
void GrSetCellHeight(UIGrid& g, float v) {
    // The finite test has to come first, because std::clamp hands NaN back unchanged. It also
    // means that an infinite height is ignored rather than cut to kMaxCell. Negative heights are
    // allowed, down to -kMaxCell.
    if (std::isfinite(v)) g.cellHeight = std::clamp(v, -UIGrid::kMaxCell, UIGrid::kMaxCell);
}

// ---- Keyframe, AnimationCurve
using engine::AnimationCurve;
using engine::Keyframe;
// The three KfNew functions are the overloads of the script's constructor, told apart by taking
// zero, two or four numbers. This one gives a key with its fields at their defaults.
Keyframe KfNew() { return {}; }
// Both tangents are 0, so the curve is level where it passes through the key. AcAddKeyAt builds
// its key the same way.
Keyframe KfNew2(float time, float value) { return {Fin(time), Fin(value), 0, 0}; }
Keyframe KfNew4(float time, float value, float in, float out) { return {Fin(time), Fin(value), Fin(in), Fin(out)}; }
float KfIn(Keyframe& k) { return k.inTangent; }
// Changes the key object the script holds. A key read from a curve is a copy, so the new tangent
// has no effect on that curve until the key is written back through AcSetKey.
void KfSetIn(Keyframe& k, float v) { k.inTangent = Fin(v); }
float KfOut(Keyframe& k) { return k.outTangent; }
void KfSetOut(Keyframe& k, float v) { k.outTangent = Fin(v); }

// The keys given after "New", in time order; other values are skipped.
std::shared_ptr<AnimationCurve> AcNew(Rest keys) {
    auto c = std::make_shared<AnimationCurve>();
    // Two tests pick out the keys: Get gives null for a value that is not a host object, such as a
    // number, and As gives null for a host object of another type. With no arguments, or none that
    // pass, the result is an empty curve.
    for (const LuaValue& v : keys.values)
        if (const HostObject* h = v.Get<HostObject>())
            if (const Keyframe* k = h->As<Keyframe>()) c->AddKey(*k);
    return c;
}
// A time that is not finite is evaluated as time 0.
float AcEvaluate(AnimationCurve& c, float t) { return c.Evaluate(Fin(t)); }
int AcAddKey(AnimationCurve& c, Keyframe k) { return c.AddKey(k); }
// Spares the script from building a key first; the tangents are 0. The result of AddKey is
// returned as it is, as in AcAddKey.
int AcAddKeyAt(AnimationCurve& c, float time, float value) { return c.AddKey({Fin(time), Fin(value), 0, 0}); }
// Key frames by index (a copy; out of range gives a zero key).
Keyframe AcKey(AnimationCurve& c, int i) {
    // Indexes count from 0, not from 1 as in Lua tables. The size is cast to int so that the
    // comparison is signed, and the sign is tested before i becomes a size_t, where -1 would turn
    // into a huge index. With three keys, 0 to 2 give a key, while -1 and 3 give the zero key,
    // which a script cannot tell from a real key holding zeros.
    return i >= 0 && i < static_cast<int>(c.keys.size()) ? c.keys[static_cast<std::size_t>(i)] : Keyframe{};
}
// Replaces a key by removing the old one and adding the new one, so that the keys stay in time
// order even when the time changes. The new key may thus end up at another index: with keys at
// times 0, 1 and 2, setting index 0 to a key at 1.5 leaves 1, 1.5 and 2, with the new key at index
// 1. Loops that assign by index must allow for this.
void AcSetKey(AnimationCurve& c, int i, Keyframe k) {
    // Runs before the erase, so a refused call leaves the curve whole. The time has to be finite
    // because NaN has no place in an ordering by time.
    if (i < 0 || i >= static_cast<int>(c.keys.size()) || !std::isfinite(k.time)) return;
    c.keys.erase(c.keys.begin() + i);
    c.AddKey(k);
}

}  // namespace

// Names the script types of this group and links each to its base. Each wrap function below calls
// it first, so the types are declared whichever class is registered first.
void DeclareTweenTypes() {
    // The work sits in the initialiser of a function-local static, which C++ runs once, on the
    // first call, even if several threads arrive together. Later calls just pass over it.
    static const bool once = [] {
        // Comes first because types below build on bases that are not declared here, such as
        // UIWidgetContainer. The list keeps the same order, base before derived: UITweener before
        // the tweens, and UIProgressBar, then UISlider, then UIScrollBar. A new type belongs after
        // its base.
        DeclareToolkitTypes();
        LuaType::Declare<UITweener, engine::Behaviour>("UITweener");
        LuaType::Declare<TweenAlpha, UITweener>("TweenAlpha");
        LuaType::Declare<TweenColor, UITweener>("TweenColor");
        LuaType::Declare<TweenFOV, UITweener>("TweenFOV");
        LuaType::Declare<TweenOrthoSize, UITweener>("TweenOrthoSize");
        LuaType::Declare<TweenPosition, UITweener>("TweenPosition");
        LuaType::Declare<TweenRotation, UITweener>("TweenRotation");
        LuaType::Declare<TweenScale, UITweener>("TweenScale");
        LuaType::Declare<TweenBlink, UITweener>("TweenBlink");
        LuaType::Declare<TweenLetters, UITweener>("TweenLetters");
        LuaType::Declare<TweenLetters::AnimationProperties>("TweenLetters.AnimationProperties");
        LuaType::Declare<UIButton, UIWidgetContainer>("UIButton");
        LuaType::Declare<UIButtonScale, engine::Behaviour>("UIButtonScale");
        LuaType::Declare<UIProgressBar, UIWidgetContainer>("UIProgressBar");
        LuaType::Declare<UISlider, UIProgressBar>("UISlider");
        LuaType::Declare<UIScrollBar, UISlider>("UIScrollBar");
        LuaType::Declare<UIScrollView, engine::Behaviour>("UIScrollView");
        LuaType::Declare<UIDragScrollView, engine::Behaviour>("UIDragScrollView");
        LuaType::Declare<UIGrid, UIWidgetContainer>("UIGrid");
        // The nullptr_t base marks a type without a parent, and KeyframeWrap accordingly passes
        // nullptr as its base. The curve below takes the default base and is registered under
        // LuaType::Root(). The names of both are looked up by description instead of being written
        // out.
        LuaType::Declare<Keyframe, std::nullptr_t>(EngineFullName("animation key frame").c_str());
        LuaType::Declare<AnimationCurve>(EngineFullName("animation curve").c_str());
        // Gives this callback type a readable name without declaring a base for it.
        LuaType::Of<UIScrollView::OnPressCallback>()->SetName("UIScrollView.OnPressCallback");
        return true;
    }();
    (void)once;
}


// Holds what the tweens have in common. The wraps of the concrete tweens name UITweener as their
// base and list just their own entries, so a member meant for every tween belongs here. An Fn with
// two adapters is one script name with two overloads, and a Var pairs a getter with a setter.
ClassReg UITweenerWrap() {
    DeclareTweenTypes();
    using T = UITweener;
    return {LuaType::Of<T>(), LuaType::Of<engine::Behaviour>(), "UITweener", false,
            {
                Fn<T, "PlayForward", &TwForward>(),
                Fn<T, "PlayReverse", &TwReverse>(),
                Fn<T, "Play", &TwPlay, &TwPlayDir>(),
                Fn<T, "ResetToBeginning", &TwReset>(),
                EqEntry<T>(),
                ToStringFn(),
                Var<T, "method", &TwMethod, &TwSetMethod>(),
                Var<T, "style", &TwStyle, &TwSetStyle>(),
                Var<T, "animationCurve", &TwCurve, &TwSetCurve>(),
                Var<T, "ignoreTimeScale", &TwIgnore, &TwSetIgnore>(),
                Var<T, "delay", &TwDelay, &TwSetDelay>(),
                Var<T, "duration", &TwDuration, &TwSetDuration>(),
                Var<T, "onFinishedCallBack", &TwFinish, &TwSetFinish>(),
                Var<T, "onValueChangeCallBack", &TwValue, &TwSetValue>(),
                Var<T, "tweenFactor", &TwFactor, &TwSetFactor>(),
                ClassTypeEntry<T>(),
            }};
}

// "from" and "to" are the shared templates with V as float; writing them alters the end points
// without going through Begin.
ClassReg TweenAlphaWrap() {
    DeclareTweenTypes();
    using T = TweenAlpha;
    return {LuaType::Of<T>(), LuaType::Of<UITweener>(), "TweenAlpha", false,
            {
                Fn<T, "Begin", &TaBegin>(),
                EqEntry<T>(),
                ToStringFn(),
                Var<T, "from", &VtFrom<T, float>, &VtSetFrom<T, float>>(),
                Var<T, "to", &VtTo<T, float>, &VtSetTo<T, float>>(),
                ClassTypeEntry<T>(),
            }};
}

// The target colour is given through Begin; there are no "from" and "to" entries for this class.
ClassReg TweenColorWrap() {
    DeclareTweenTypes();
    using T = TweenColor;
    return {LuaType::Of<T>(), LuaType::Of<UITweener>(), "TweenColor", false,
            {Fn<T, "Begin", &TcBegin>(), EqEntry<T>(), ToStringFn(), ClassTypeEntry<T>()}};
}

// Adds no tween functions of its own; playing, delay and duration are registered on the base,
// UITweener.
ClassReg TweenFOVWrap() {
    DeclareTweenTypes();
    using T = TweenFOV;
    return {LuaType::Of<T>(), LuaType::Of<UITweener>(), "TweenFOV", false,
            {EqEntry<T>(), ToStringFn(), ClassTypeEntry<T>()}};
}

ClassReg TweenOrthoSizeWrap() {
    DeclareTweenTypes();
    using T = TweenOrthoSize;
    return {LuaType::Of<T>(), LuaType::Of<UITweener>(), "TweenOrthoSize", false,
            {
                Fn<T, "Begin", &ToBegin>(),
                EqEntry<T>(),
                ToStringFn(),
                Var<T, "from", &VtFrom<T, float>, &VtSetFrom<T, float>>(),
                Var<T, "to", &VtTo<T, float>, &VtSetTo<T, float>>(),
                ClassTypeEntry<T>(),
            }};
}

// Begin takes either three arguments or four, the fourth being the world flag of TpBeginWorld.
ClassReg TweenPositionWrap() {
    DeclareTweenTypes();
    using T = TweenPosition;
    return {LuaType::Of<T>(), LuaType::Of<UITweener>(), "TweenPosition", false,
            {
                Fn<T, "Begin", &TpBegin, &TpBeginWorld>(),
                EqEntry<T>(),
                ToStringFn(),
                Var<T, "from", &VtFrom<T, Vector3>, &VtSetFrom<T, Vector3>>(),
                Var<T, "to", &VtTo<T, Vector3>, &VtSetTo<T, Vector3>>(),
                ClassTypeEntry<T>(),
            }};
}

// Has the end points as vectors but no Begin, so a script sets "from" and "to" on an existing
// tween and plays it through the entries of the base.
ClassReg TweenRotationWrap() {
    DeclareTweenTypes();
    using T = TweenRotation;
    return {LuaType::Of<T>(), LuaType::Of<UITweener>(), "TweenRotation", false,
            {
                EqEntry<T>(),
                ToStringFn(),
                Var<T, "from", &VtFrom<T, Vector3>, &VtSetFrom<T, Vector3>>(),
                Var<T, "to", &VtTo<T, Vector3>, &VtSetTo<T, Vector3>>(),
                ClassTypeEntry<T>(),
            }};
}

ClassReg TweenScaleWrap() {
    DeclareTweenTypes();
    using T = TweenScale;
    return {LuaType::Of<T>(), LuaType::Of<UITweener>(), "TweenScale", false,
            {
                Fn<T, "Begin", &TsBegin>(),
                EqEntry<T>(),
                ToStringFn(),
                Var<T, "from", &VtFrom<T, Vector3>, &VtSetFrom<T, Vector3>>(),
                Var<T, "to", &VtTo<T, Vector3>, &VtSetTo<T, Vector3>>(),
                ClassTypeEntry<T>(),
            }};
}

ClassReg TweenBlinkWrap() {
    DeclareTweenTypes();
    using T = TweenBlink;
    return {LuaType::Of<T>(), LuaType::Of<UITweener>(), "TweenBlink", false,
            {Fn<T, "Begin", &TbBegin, &TbBeginIntensity>(), EqEntry<T>(), ToStringFn(), ClassTypeEntry<T>()}};
}

ClassReg TweenLettersWrap() {
    DeclareTweenTypes();
    using T = TweenLetters;
    return {LuaType::Of<T>(), LuaType::Of<UITweener>(), "TweenLetters", false,
            {EqEntry<T>(), ToStringFn(), ClassTypeEntry<T>()}};
}

// Each call makes a separate object with the type's default values, held by a shared pointer.
std::shared_ptr<TweenLetters::AnimationProperties> ApNew() { return std::make_shared<TweenLetters::AnimationProperties>(); }

// The class is registered under its short name, while DeclareTweenTypes gives the type the full
// one, "TweenLetters.AnimationProperties". It is not a component, hence the root as its base and a
// constructor entry.
ClassReg AnimationPropertiesWrap() {
    DeclareTweenTypes();
    using A = TweenLetters::AnimationProperties;
    return {LuaType::Of<A>(), LuaType::Root(), "AnimationProperties", false,
            {Ctor<A, &ApNew>(), ToStringFn(), ClassTypeEntry<A>()}};
}

// "sprite" and "label" have a getter and no setter, so they are for reading: a script changes the
// objects they return, not which objects the button uses. "onPlayDefaultSound" sits among the
// button's variables but reads and writes the static shared by the class.
ClassReg UIButtonWrap() {
    DeclareTweenTypes();
    using B = UIButton;
    return {LuaType::Of<B>(), LuaType::Of<UIWidgetContainer>(), "UIButton", false,
            {
                Fn<B, "ClearAllEvent", &BtClear>(),
                Fn<B, "EnableScale", &BtEnableScale>(),
                Fn<B, "DisableScale", &BtDisableScale>(),
                Fn<B, "BindClickEvent", &BtBindClick>(),
                Fn<B, "BindPressEvent", &BtBindPress>(),
                Fn<B, "BindPlaySoundEvent", &BtBindSound>(),
                Fn<B, "BindReleaseEvent", &BtBindRelease>(),
                Fn<B, "Create", &BtCreate, &BtCreateFull>(),
                EqEntry<B>(),
                ToStringFn(),
                Var<B, "onPlayDefaultSound", &BtDefaultSound, &BtSetDefaultSound>(),
                Var<B, "sprite", &BtSprite>(),
                Var<B, "atlasName", &BtAtlas, &BtSetAtlas>(),
                Var<B, "ClickEvent", &BtClick, &BtBindClick>(),
                Var<B, "label", &BtLabel>(),
                Var<B, "depth", &BtDepth, &BtSetDepth>(),
                Var<B, "isEnabled", &BtEnabled, &BtSetEnabled>(),
                Var<B, "normalSprite", &BtNormal, &BtSetNormal>(),
                ClassTypeEntry<B>(),
            }};
}

ClassReg UIButtonScaleWrap() {
    DeclareTweenTypes();
    using S = UIButtonScale;
    return {LuaType::Of<S>(), LuaType::Of<engine::Behaviour>(), "UIButtonScale", false,
            {
                EqEntry<S>(),
                ToStringFn(),
                Var<S, "hover", &BsHover, &BsSetHover>(),
                Var<S, "pressed", &BsPressed, &BsSetPressed>(),
                ClassTypeEntry<S>(),
            }};
}

// OnValueChange registers a script function for the bar, while the Delegate entry exposes the
// callback type OnDragFinished under its name. Sliders and scroll bars build on this class through
// their base links.
ClassReg UIProgressBarWrap() {
    DeclareTweenTypes();
    using P = UIProgressBar;
    return {LuaType::Of<P>(), LuaType::Of<UIWidgetContainer>(), "UIProgressBar", false,
            {
                Fn<P, "OnValueChange", &PbOnChange>(),
                EqEntry<P>(),
                ToStringFn(),
                Var<P, "thumb", &PbThumb, &PbSetThumb>(),
                Var<P, "foregroundWidget", &PbFg, &PbSetFg>(),
                Var<P, "backgroundWidget", &PbBg, &PbSetBg>(),
                Var<P, "fillDirection", &PbFill, &PbSetFill>(),
                Var<P, "value", &PbValue, &PbSetValue>(),
                Delegate<"OnDragFinished", UIProgressBar::OnDragFinished>(),
                ClassTypeEntry<P>(),
            }};
}

ClassReg UISliderWrap() {
    DeclareTweenTypes();
    return {LuaType::Of<UISlider>(), LuaType::Of<UIProgressBar>(), "UISlider", false,
            {EqEntry<UISlider>(), ToStringFn(), ClassTypeEntry<UISlider>()}};
}

// Its base is UISlider, not UIProgressBar directly, which matches the chain set up in
// DeclareTweenTypes. The two have to agree when either is changed.
ClassReg UIScrollBarWrap() {
    DeclareTweenTypes();
    return {LuaType::Of<UIScrollBar>(), LuaType::Of<UISlider>(), "UIScrollBar", false,
            {EqEntry<UIScrollBar>(), ToStringFn(), ClassTypeEntry<UIScrollBar>()}};
}

ClassReg UIScrollViewWrap() {
    DeclareTweenTypes();
    using S = UIScrollView;
    return {LuaType::Of<S>(), LuaType::Of<engine::Behaviour>(), "UIScrollView", false,
            {
                Fn<S, "ResetPosition", &SvReset>(),
                EqEntry<S>(),
                ToStringFn(),
                Var<S, "movement", &SvMovement, &SvSetMovement>(),
                Delegate<"OnDragCallback", S::OnDragCallback>(),
                Delegate<"OnPressCallback", S::OnPressCallback>(),
                Delegate<"OnDragNotification", S::OnDragNotification>(),
                ClassTypeEntry<S>(),
            }};
}

ClassReg UIDragScrollViewWrap() {
    DeclareTweenTypes();
    using D = UIDragScrollView;
    return {LuaType::Of<D>(), LuaType::Of<engine::Behaviour>(), "UIDragScrollView", false,
            {EqEntry<D>(), ToStringFn(), ClassTypeEntry<D>()}};
}

ClassReg UIGridWrap() {
    DeclareTweenTypes();
    using G = UIGrid;
    return {LuaType::Of<G>(), LuaType::Of<UIWidgetContainer>(), "UIGrid", false,
            {
                EqEntry<G>(),
                ToStringFn(),
                Var<G, "arrangement", &GrArrangement, &GrSetArrangement>(),
                Var<G, "cellHeight", &GrCellHeight, &GrSetCellHeight>(),
                Delegate<"OnReposition", UIGrid::OnReposition>(),
                ClassTypeEntry<G>(),
            }};
}

// The constructor is the way to give a key its time and value, as only the tangents have variable
// entries.
ClassReg KeyframeWrap() {
    DeclareTweenTypes();
    using K = Keyframe;
    return {LuaType::Of<K>(), nullptr, EngineName("animation key frame").data(), false,
            {
                Ctor<K, &KfNew, &KfNew2, &KfNew4>(),
                ToStringFn(),
                Var<K, "inTangent", &KfIn, &KfSetIn>(),
                Var<K, "outTangent", &KfOut, &KfSetOut>(),
                ClassTypeEntry<K>(),
            }};
}

// The indexer hands out copies, as does a tween's "animationCurve". To change one tangent of a
// tween's curve, a script reads the curve, reads the key, sets the tangent, writes the key back to
// the same index and then assigns the curve to the tween; leaving out either write loses the
// change.
ClassReg AnimationCurveWrap() {
    DeclareTweenTypes();
    using C = AnimationCurve;
    return {LuaType::Of<C>(), LuaType::Root(), EngineName("animation curve").data(), false,
            {
                Fn<C, "Evaluate", &AcEvaluate>(),
                Fn<C, "AddKey", &AcAddKey, &AcAddKeyAt>(),
                Ctor<C, &AcNew>(),
                Indexer<C, &AcKey, &AcSetKey>(),
                ToStringFn(),
                ClassTypeEntry<C>(),
            }};
}


}  // namespace wc::bind
