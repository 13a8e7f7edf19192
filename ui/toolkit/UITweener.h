#pragma once
// The tween component base. Tweens never run their own engine update:
// every enabled tween sits in one static list that UpdateTweener walks once
// a frame (the window manager's update calls it, and the panel pass does
// when no window manager runs). A tween waits `delay` after its first
// update, then moves its factor by 1 / duration per second in the chosen
// style and samples the eased value into its target. Finish callbacks run
// once per pass; Play, ResetToBeginning and Begin re-arm them.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/log/ZLog.h"
#include "engine/assets/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "script/LuaFunction.h"
#include "ui/toolkit/EventDelegate.h"
#include "ui/toolkit/Tween.h"

namespace wc {

class UITweener : public engine::Behaviour {
public:
    enum class Style { Once = 0, Loop = 1, PingPong = 2, PingPongOnce = 3 };
    using OnFinishedCallBack = std::function<void(bool forward)>;

    // The fields each frame's step reads come first, together.
    TweenType method = TweenType::None;
    Style style = Style::Once;
    bool ignoreTimeScale = true;
    float delay = 0;
    float duration = 1;
    LuaFunctionPtr onValueChangeCallBack;

protected:
    bool mStarted = false;
    int mFrameCount = -1;
    float mStartTime = 0;
    float mDuration = 0;
    float mAmountPerDelta = 1000;
    float mFactor = 0;
    engine::Transform* mTrans = nullptr;

public:
    engine::AnimationCurve animationCurve = DefaultCurve();
    bool steeperCurves = false;
    int tweenGroup = 0;
    EventDelegate::List onFinished;
    LuaFunctionPtr onFinishedCallBack;
    OnFinishedCallBack onfinishedCallBack;
    std::function<void()> onfinishedDelegate;
    engine::Ref<engine::GameObject> eventReceiver;
    std::string callWhenFinished;
    bool callbackExcute = false;

    // The tween whose finish list is running.
    static inline UITweener* current = nullptr;

    // Keys (0, 0, in 0, out 1) and (1, 1, in 1, out 0).
    static engine::AnimationCurve DefaultCurve();
    // Longest duration or delay a script may set (a day); larger values,
    // infinities and NaN are held to 0..this.
    static constexpr float kMaxSeconds = 86400.0f;
    static float ClampSeconds(float v);

    UITweener() = default;
    UITweener(const UITweener& o);
    UITweener& operator=(const UITweener&) = delete;
    ~UITweener() override;

    // The per-frame entry; runs at most once per engine frame.
    static void UpdateTweener();
    static const std::vector<UITweener*>& tweenerList() { return sList; }
    // Empties the list and forgets the last frame (tests, new sessions).
    static void ResetStatics();

    // Reuses the first T of the object (of group 0 when the first is in
    // another group) or adds one, and starts it from the beginning.
    template <class T>
        requires std::is_base_of_v<UITweener, T>
    static T* Begin(engine::GameObject* go, float duration) {
        if (!go) return nullptr;
        T* comp = go->GetComponent<T>();
        if (comp && comp->tweenGroup != 0) {
            comp = nullptr;
            for (T* c : go->GetComponents<T>())
                if (c->tweenGroup == 0) {
                    comp = c;
                    break;
                }
        }
        if (!comp) {
            comp = go->AddComponent<T>();
            if (!comp) {
                LogAddFailure(go, T::kTypeName);
                return nullptr;
            }
        }
        comp->Restart(duration);
        return comp;
    }

    float tweenFactor() const { return mFactor; }
    void set_tweenFactor(float v);
    float amountPerDelta();
    // -1 while playing in reverse, else 1.
    float direction() { return amountPerDelta() < 0 ? -1.0f : 1.0f; }

    virtual void Play(bool forward);
    void Play() { Play(true); }
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void Toggle();
    void ResetToBeginning();
    // Before the first update: the current value becomes both ends.
    void Reset();
    void Sample(float factor, bool isFinished);
    virtual void SetStartToCurrentValue() {}
    virtual void SetEndToCurrentValue() {}

    void SetOnFinished(EventDelegate::Callback cb) { EventDelegate::Set(&onFinished, std::move(cb)); }
    void SetOnFinished(const EventDelegate& e) { EventDelegate::Set(&onFinished, e); }
    void AddOnFinished(EventDelegate::Callback cb) { EventDelegate::Add(&onFinished, std::move(cb)); }
    void AddOnFinished(const EventDelegate& e) { EventDelegate::Add(&onFinished, e); }
    // Removes from the live list and from the list being executed.
    void RemoveOnFinished(const EventDelegate& e);

    // Script functions: the replaced one is released when the tween was its
    // only owner.
    void set_onFinishedCallBack(LuaFunctionPtr f);
    void set_onValueChangeCallBack(LuaFunctionPtr f);

    // One step of the frame walk.
    void UpdateSelf(int frame);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The object's transform, taken once (a component never changes
    // objects).
    engine::Transform* cachedTransform() {
        if (!mTrans) mTrans = transform();
        return mTrans;
    }

    // Runtime state, visible to tests and tools.
    bool started() const { return mStarted; }
    int lastUpdateFrame() const { return mFrameCount; }

protected:
    virtual void OnUpdate(float value, bool isFinished) = 0;
    // Begin's common part: the tween starts over with a new duration.
    void Restart(float duration);
    void OnFinishExcute();
    void JoinList();
    void LeaveList();
    static void LogAddFailure(engine::GameObject* go, const char* typeName);

    bool inCallback = false;
    int stackDepth = 0;
    EventDelegate::List mTemp;

private:
    static inline std::vector<UITweener*> sList;
    static inline bool tweenerRemoved = false;
    static inline int currentFrame = -1;
    bool mListed = false;
};

}  // namespace wc
