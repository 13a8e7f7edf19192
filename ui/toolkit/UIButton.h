#pragma once
// A button: an atlas sprite with a fitted collider, an optional label, a
// press-and-release scale animation and script functions for press,
// release, the press sound and the click. With the animation on, the click
// reaches the script when the button has popped back (about 0.2 s after
// the release); a second press before that delivers the pending click at
// once; a drag step longer than 10 pixels cancels the click.
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "script/LuaFunction.h"
#include "ui/toolkit/EventDelegate.h"
#include "ui/toolkit/UIWidgetContainer.h"

namespace engine {
struct AnimationCurve;
}

namespace wc {

class TweenScale;
class UISprite;
class UILabel;

class UIButton : public engine::Cloneable<UIButton, UIWidgetContainer> {
public:
    bool pixelSnap = false;
    // Every delivered click also calls the script function
    // "OverallOnClickCall" with the button's object.
    bool isReaponseClose = false;
    EventDelegate::List onClick;

    // The button whose click list runs.
    static inline UIButton* current = nullptr;
    // The press sound of buttons without their own.
    static inline LuaFunctionPtr onPlayDefaultSound;
    static constexpr engine::Vector3 from{1, 1, 1};
    static constexpr engine::Vector3 to{0.9f, 0.9f, 1};
    // The release curve: played in reverse from the pressed scale it
    // overshoots to about 1.1 before settling at 1.
    static const engine::AnimationCurve& animationCurve();

    UIButton() = default;
    UIButton(const UIButton& o);
    ~UIButton() override;

    // A sprite named "button" under go (pivot Center) with a button and a
    // switched-off press animation of 0.1 s.
    static UIButton* Create(engine::GameObject* go);
    // A pooled or new button under go; a width or height of 0 or less makes
    // it 100 x 100 until its sprite's atlas gives the pixel size.
    static UIButton* Create(const std::string& name, engine::GameObject* go, const std::string& atlas,
                            const std::string& spriteName, const std::string& labelString, int width, int height,
                            bool enableScale);

    UISprite* sprite();
    const std::string& atlasName() const { return mAtlasName; }
    void set_atlasName(const std::string& name);
    const std::string& normalSprite();
    void set_normalSprite(const std::string& name);
    int depth();
    void set_depth(int d);
    int LogicTag();
    bool isEnabled() const;
    void set_isEnabled(bool on);
    TweenScale* tweenScale();
    const LuaFunctionPtr& ClickEvent() const { return mClickCallBack; }

    // Bind keeps the function; a replaced one is released when the button
    // was its only owner. UnBind and ClearAllEvent release theirs.
    void BindClickEvent(LuaFunctionPtr fn);
    void BindPressEvent(LuaFunctionPtr fn);
    void BindReleaseEvent(LuaFunctionPtr fn);
    void BindPlaySoundEvent(LuaFunctionPtr fn);
    void UnBindClickEvent();
    void UnBindPressEvent();
    void UnBindReleaseEvent();
    void UnBindPlaySoundEvent();
    void ClearAllEvent();
    void EnableScale();
    void DisableScale();

    // Events.
    void OnPress(bool pressed);
    void OnClick();
    void OnDrag(engine::Vector2 delta);
    void OnDragStart() {}
    // "OnDrag" arrives without an argument: the step is the current touch's.
    void OnDragEvent();

    void Start() override { OnInit(); }
    void OnEnable() override;
    void OnDestroy() override;

    static void RegisterMessages();

    // State, for tests and tools.
    bool pressed() const { return mPressed; }
    bool pendingClick() const { return multiClick; }

private:
    void OnInit();
    void SetSprite(const std::string& name);
    void DeliverClick();
    void OnReleaseComplete(bool forward);
    bool PressAnimation();
    void ClearFinish();

    engine::Ref<engine::Component> mSprite;  // UISprite
    engine::Ref<engine::Component> mTweenScale;
    std::string mNormalSprite;
    std::string mAtlasName;
    bool mInitDone = false, mBLoaded = false;
    LuaFunctionPtr onPress, onRelease, onPlaySound, mClickCallBack;
    bool mEnableScale = true;
    bool mPressed = false, mExcute = false, mMultiExcute = false, multiClick = false;
};

}  // namespace wc
