/*
 * Runs a sprite button: it turns press, release and drag messages into script calls and a scale
 * animation. A press arms a click, and the release either delivers it directly or leaves it to the
 * end of the reverse tween, while a long drag step disarms it. Four flags carry this state between
 * messages and are cleared on enable. Script calls can destroy the button, so the handlers hold a
 * weak self reference and test it before going on. The sprite and tween are looked up on demand,
 * and the setup that adds the collider happens once.
 */
#include "ui/toolkit/UIButton.h"

#include "engine/assets/AnimationClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/core/Physics.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaScriptMgr.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UISprite.h"

namespace wc {

using engine::GameObject;

namespace {

// A function object can outlast the script function behind it, so both the pointer and its
// liveness are tested.
bool Callable(const LuaFunctionPtr& f) { return f && f->IsAlive(); }
LuaValue Obj(GameObject* go) { return LuaValue(HostObject::Engine(go)); }

}  // namespace

const engine::AnimationCurve& UIButton::animationCurve() {
    // Built once on first use. The tween runs from 1 to 0.9, so a curve value v stands for the
    // scale 1 - 0.1 * v: the key near the middle, -0.9956, gives about 1.1, and the end keys 0 and
    // 1 give 1 and 0.9.
    static const engine::AnimationCurve curve = [] {
        engine::AnimationCurve c;
        c.keys = {{0, 0, -1.606284f, -1.606284f},
                  {0.4998975f, -0.9955795f, -1.960803f, -1.960803f},
                  {0.5030023f, -0.9954962f, 3.801933f, 3.801933f},
                  {1, 1, 4.453877f, 4.453877f}};
        return c;
    }();
    return curve;
}

// A copy takes the settings; its script functions stay with the original.
UIButton::UIButton(const UIButton& o)
    : engine::Cloneable<UIButton, UIWidgetContainer>(o),
      pixelSnap(o.pixelSnap),
      isReaponseClose(o.isReaponseClose),
      onClick(o.onClick),
      mNormalSprite(o.mNormalSprite),
      mAtlasName(o.mAtlasName),
      mEnableScale(o.mEnableScale) {}

UIButton::~UIButton() = default;

void UIButton::RegisterMessages() {
    static bool done = false;
    if (done) return;
    done = true;
    using B = UIButton;
    engine::Messages::Register<B>("OnPress", &B::OnPress);
    engine::Messages::Register<B>("OnClick", &B::OnClick);
    engine::Messages::Register<B>("OnDrag", &B::OnDragEvent);
    engine::Messages::Register<B>("OnDragStart", &B::OnDragStart);
}

// The button and the tween are added to the object UISprite::Create made, so all three share one
// object. Storing both references here spares the later component lookups. Returns null when no
// sprite could be made.
UIButton* UIButton::Create(GameObject* go) {
    UISprite* sp = UISprite::Create("button", go);
    if (!sp) return nullptr;
    sp->set_pivot(UIWidget::Pivot::Center);
    GameObject* obj = sp->gameObject();
    auto* b = obj->AddComponent<UIButton>();
    b->mSprite = sp;
    auto* ts = obj->AddComponent<TweenScale>();
    ts->duration = 0.1f;
    ts->set_enabled(false);
    b->mTweenScale = ts;
    return b;
}

UIButton* UIButton::Create(const std::string& name, GameObject* go, const std::string& atlas,
                           const std::string& spriteName, const std::string& /*labelString*/, int width, int height,
                           bool enableScale) {
    if (!go) return nullptr;
    ResCommon& hub = ResCommon::instance();
    // The pool hook may be unset or may return null; both cases fall through to building a new
    // button.
    UIButton* b = hub.getButtonFromPool ? hub.getButtonFromPool() : nullptr;
    if (!b) b = Create(go);
    if (!b) return nullptr;
    GameObject* obj = b->gameObject();
    obj->set_name(name);
    b->set_atlasName(atlas);
    engine::Transform* t = obj->transform();
    t->SetParent(go->transform(), false);
    // A pooled button can still carry the scale and position of its last use, so both are reset
    // after it is attached to the new parent.
    t->set_localScale(engine::Vector3::one());
    t->set_localPosition(engine::Vector3::zero());
    if (UISprite* sp = b->sprite()) {
        sp->RemoveFromPanel();
        sp->set_depth(BrimTools::CalculateNextDepth(go));
        if (width <= 0 || height <= 0) {
            sp->SetDimensions(100, 100);
            sp->PerfectAfterLoad = true;
        } else {
            sp->SetDimensions(width, height);
            sp->PerfectAfterLoad = false;
        }
    }
    b->set_normalSprite(spriteName);
    if (enableScale) b->EnableScale();
    else b->DisableScale();
    return b;
}

// Looks the component up again whenever the reference is empty. The cast relies on nothing but a
// UISprite ever being stored in mSprite.
UISprite* UIButton::sprite() {
    if (!mSprite) mSprite = GetComponent<UISprite>();
    return static_cast<UISprite*>(mSprite.get());
}

void UIButton::set_atlasName(const std::string& name) {
    mAtlasName = name;
    if (UISprite* sp = sprite()) sp->set_AtlasName(name);
}

TweenScale* UIButton::tweenScale() {
    if (!mTweenScale) mTweenScale = GetComponent<TweenScale>();
    return static_cast<TweenScale*>(mTweenScale.get());
}

// The flag is set before the sprite is looked up, so the setup is tried once: a button that has no
// sprite at that moment gets neither the collider nor a stored sprite name from a later call.
void UIButton::OnInit() {
    if (mInitDone) return;
    mInitDone = true;
    UISprite* sp = sprite();
    if (!sp) return;
    BrimTools::AddWidgetCollider(gameObject());
    mBLoaded = true;
    mNormalSprite = sp->spriteName();
}

// Reading the name may trigger the setup, which adds the collider and takes the name from the
// sprite.
const std::string& UIButton::normalSprite() {
    OnInit();
    return mNormalSprite;
}

// On first use OnInit must come before the assignment, because it overwrites mNormalSprite with
// the sprite's present name. Afterwards, shown must be worked out before mNormalSprite changes,
// since it compares the picture on screen with the old name.
void UIButton::set_normalSprite(const std::string& name) {
    UISprite* sp = sprite();
    if (!mInitDone) {
        OnInit();
        mNormalSprite = name;
        SetSprite(name);
        return;
    }
    const bool shown = sp && sp->spriteName() == mNormalSprite;
    mNormalSprite = name;
    SetSprite(name);
    if (shown && sp) sp->MarkAsChanged();
}

// An empty name leaves the picture as it is, although set_normalSprite has stored the empty name
// by then.
void UIButton::SetSprite(const std::string& name) {
    UISprite* sp = sprite();
    if (!sp || name.empty() || sp->spriteName() == name) return;
    sp->set_spriteName(name);
    if (pixelSnap) sp->MakePixelPerfect();
}

int UIButton::depth() {
    UISprite* sp = sprite();
    return sp ? sp->depth() : 0;
}

void UIButton::set_depth(int d) {
    if (UISprite* sp = sprite()) sp->set_depth(d);
}

int UIButton::LogicTag() {
    UISprite* sp = sprite();
    return sp ? sp->LogicTag : 0;
}

// Needs both the component and its box collider to be on; a button without a collider reports
// false.
bool UIButton::isEnabled() const {
    if (!enabled()) return false;
    GameObject* go = gameObject();
    auto* c = go ? go->GetComponent<engine::BoxCollider>() : nullptr;
    return c && c->enabled();
}

// With a collider only the collider is switched and the component keeps its own state; without one
// the component itself is switched.
void UIButton::set_isEnabled(bool on) {
    GameObject* go = gameObject();
    if (auto* c = go ? go->GetComponent<engine::BoxCollider>() : nullptr) c->set_enabled(on);
    else set_enabled(on);
}

void UIButton::BindClickEvent(LuaFunctionPtr fn) { ReplaceScriptFunction(mClickCallBack, std::move(fn)); }
void UIButton::BindPressEvent(LuaFunctionPtr fn) { ReplaceScriptFunction(onPress, std::move(fn)); }
void UIButton::BindReleaseEvent(LuaFunctionPtr fn) { ReplaceScriptFunction(onRelease, std::move(fn)); }
void UIButton::BindPlaySoundEvent(LuaFunctionPtr fn) { ReplaceScriptFunction(onPlaySound, std::move(fn)); }
void UIButton::UnBindClickEvent() { ReplaceScriptFunction(mClickCallBack, nullptr); }
void UIButton::UnBindPressEvent() { ReplaceScriptFunction(onPress, nullptr); }
void UIButton::UnBindReleaseEvent() { ReplaceScriptFunction(onRelease, nullptr); }
void UIButton::UnBindPlaySoundEvent() { ReplaceScriptFunction(onPlaySound, nullptr); }

void UIButton::ClearAllEvent() {
    UnBindClickEvent();
    UnBindPressEvent();
    UnBindReleaseEvent();
    UnBindPlaySoundEvent();
    onClick.clear();
}

// Has no effect on a button without a TweenScale, so the stored setting stays as it was.
void UIButton::EnableScale() {
    if (tweenScale()) mEnableScale = true;
}

void UIButton::DisableScale() {
    if (tweenScale()) mEnableScale = false;
}

bool UIButton::PressAnimation() { return mEnableScale && tweenScale(); }

void UIButton::ClearFinish() {
    if (TweenScale* ts = tweenScale()) ts->onfinishedCallBack = nullptr;
}

// Dropping the finish callback matters as much as the flags: one left from a release before the
// button was disabled could otherwise deliver an old click when the tween ends.
void UIButton::OnEnable() {
    mPressed = mExcute = mMultiExcute = multiClick = false;
    if (TweenScale* ts = tweenScale()) {
        if (mEnableScale) {
            ts->set_tweenFactor(0);
            ts->PlayReverse();
        }
        ts->onfinishedCallBack = nullptr;
    }
}

void UIButton::OnDestroy() { ClearAllEvent(); }

// The click function is tested after the global call, so one that was unbound during that call is
// not run.
void UIButton::DeliverClick() {
    GameObject* go = gameObject();
    if (isReaponseClose) LuaScriptMgr::GetInstance().CallLuaFunction("OverallOnClickCall", engine::Ref<GameObject>(go));
    if (Callable(mClickCallBack)) mClickCallBack->Call(LuaValues{Obj(go)});
}

void UIButton::OnPress(bool isPressed) {
    if (!enabled()) return;
    // Becomes empty if a script call destroys the button; members may be touched after such a call
    // only while it still holds.
    engine::Ref<UIButton> self(this);
    if (isPressed) {
        // multiClick still being set means the click of the previous press is waiting for its
        // tween. It is delivered now and its callback removed. mMultiExcute then keeps the next
        // OnReleaseComplete from calling the click function again, so two quick taps give one
        // call, at the second press.
        if (multiClick && Callable(mClickCallBack)) {
            DeliverClick();
            mMultiExcute = true;
            if (!self || !gameObject()) return;
            ClearFinish();
        }
        multiClick = true;
        mPressed = true;
        mExcute = false;
        if (PressAnimation()) {
            TweenScale* ts = tweenScale();
            ts->from = from;
            ts->to = to;
            ts->duration = 0.1f;
            ts->method = TweenType::Linear;
            ts->PlayForward();
        }
        if (Callable(onPlaySound)) onPlaySound->Call();
        else if (Callable(onPlayDefaultSound)) onPlayDefaultSound->Call();
        if (!self) return;
        if (Callable(onPress)) onPress->Call(LuaValues{Obj(gameObject())});
        return;
    }
    // A drag clears mPressed, so such a release skips the click but still plays the tween and
    // calls the release function below. With the animation on, the click is handed to the tween's
    // finish callback, set before PlayReverse starts the tween.
    if (mPressed) {
        if (PressAnimation()) {
            tweenScale()->onfinishedCallBack = [self](bool forward) {
                if (UIButton* b = self.get()) b->OnReleaseComplete(forward);
            };
        } else if (!mExcute) {
            mExcute = true;
            if (Callable(mClickCallBack)) {
                DeliverClick();
                if (!self || !gameObject()) return;
            }
            multiClick = false;
        }
    }
    mPressed = false;
    if (PressAnimation()) {
        TweenScale* ts = tweenScale();
        ts->duration = 0.2f;
        ts->method = TweenType::None;
        ts->animationCurve = animationCurve();
        ts->PlayReverse();
    }
    if (Callable(onRelease)) onRelease->Call(LuaValues{Obj(gameObject())});
}

// Acts on the end of a reverse run that has not delivered yet; mExcute keeps the click to one
// delivery per press. The reference is tested again after each script call.
void UIButton::OnReleaseComplete(bool forward) {
    engine::Ref<UIButton> self(this);
    if (!forward && !mExcute) {
        mExcute = true;
        if (Callable(mClickCallBack)) {
            GameObject* go = gameObject();
            if (isReaponseClose)
                LuaScriptMgr::GetInstance().CallLuaFunction("OverallOnClickCall", engine::Ref<GameObject>(go));
            if (!mMultiExcute && self && Callable(mClickCallBack)) mClickCallBack->Call(LuaValues{Obj(go)});
            if (!self || !gameObject()) return;
        }
        multiClick = false;
        ClearFinish();
    }
    mMultiExcute = false;
}

void UIButton::OnDrag(engine::Vector2 delta) {
    if (!enabled()) return;
    // Compares squared lengths, and per step rather than summed: a step of (6, 8) gives exactly
    // 100 and keeps the click, (8, 8) gives 128 and cancels it.
    if (delta.sqrMagnitude() > 100) {
        mPressed = false;
        multiClick = false;
    }
}

void UIButton::OnDragEvent() {
    if (UICamera::currentTouch) OnDrag(UICamera::currentTouch->delta);
}

void UIButton::OnClick() {
    // current doubles as a guard: a click that arrives while any button's list is running is
    // dropped, so lists never nest.
    if (current != nullptr || !isEnabled()) return;
    current = this;
    EventDelegate::Execute(onClick);
    current = nullptr;
}

}  // namespace wc
