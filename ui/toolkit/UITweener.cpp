/*
 * Advances the enabled tweens once per frame from one static list. UpdateTweener walks the list
 * and UpdateSelf turns the time passed into a factor, which Sample shapes by curve or easing and
 * hands to OnUpdate. The style decides what happens at the ends: wrap, turn round, or stop and run
 * the finish callbacks. Enabling a tween joins the list and disabling leaves it, so callbacks can
 * change the list during the walk.
 */
#include "ui/toolkit/UITweener.h"

#include <algorithm>
#include <cmath>

#include "engine/time/Time.h"
#include "script/LuaScriptMgr.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ScriptFunctionSlot.h"

namespace wc {

namespace {

bool Callable(const LuaFunctionPtr& f) { return f && f->IsAlive(); }

}  // namespace

engine::AnimationCurve UITweener::DefaultCurve() {
    engine::AnimationCurve c;
    c.keys = {{0, 0, 0, 1}, {1, 1, 1, 0}};
    return c;
}

float UITweener::ClampSeconds(float v) {
    // NaN compares false with both bounds and would otherwise come through the clamp unchanged.
    if (std::isnan(v)) return 0;
    return std::clamp(v, 0.0f, kMaxSeconds);
}

// A copy (a template instance) takes the settings, never the list slot or
// the progress of the original.
UITweener::UITweener(const UITweener& o)
    : engine::Behaviour(o),
      method(o.method),
      style(o.style),
      ignoreTimeScale(o.ignoreTimeScale),
      delay(o.delay),
      duration(o.duration),
      animationCurve(o.animationCurve),
      steeperCurves(o.steeperCurves),
      tweenGroup(o.tweenGroup),
      onFinished(o.onFinished),
      eventReceiver(o.eventReceiver),
      callWhenFinished(o.callWhenFinished) {}

// The list holds raw pointers, so a tween must be out of it before its memory goes.
UITweener::~UITweener() { LeaveList(); }

void UITweener::ResetStatics() {
    sList.clear();
    tweenerRemoved = false;
    currentFrame = -1;
    current = nullptr;
}

void UITweener::LogAddFailure(engine::GameObject* go, const char* typeName) {
    ZLog::Log("{0}", std::string("Unable to add ") + typeName + " to " + BrimTools::GetHierarchy(go));
}

void UITweener::JoinList() {
    if (mListed) return;
    mListed = true;
    sList.push_back(this);
}

void UITweener::LeaveList() {
    if (!mListed) return;
    mListed = false;
    auto it = std::find(sList.begin(), sList.end(), this);
    // The entry can be gone already if ResetStatics cleared the list.
    if (it != sList.end()) sList.erase(it);
    tweenerRemoved = true;
}

void UITweener::UpdateTweener() {
    const int frame = static_cast<int>(engine::Time::frameCount());
    if (frame == currentFrame) return;
    currentFrame = frame;
    for (std::size_t i = 0; i < sList.size();) {
        sList[i]->UpdateSelf(frame);
        // A finishing tween disables itself and leaves the list. With A, B, C and A removed at
        // index 0, B slides to 0 and a plain step would skip it. A removal made outside the walk
        // also sets the flag and costs just one extra restart.
        if (tweenerRemoved) {
            // Already updated tweens return at once, so the walk only
            // reaches the ones not yet updated this frame.
            tweenerRemoved = false;
            i = 0;
            continue;
        }
        ++i;
    }
}

float UITweener::amountPerDelta() {
    // The rate is cached until duration changes, and a new rate keeps the old direction: 0.5
    // seconds gives 2 per second, or -2 when running backwards. Zero, negative and NaN durations
    // use 1000, so a frame of 0.016 seconds adds 16 and passes the end at once.
    if (duration != mDuration || std::isnan(duration)) {
        float d = std::isnan(duration) ? 0.0f : duration;
        mDuration = duration;
        float rate = d > 0 ? std::abs(1.0f / d) : 1000.0f;
        mAmountPerDelta = rate * (mAmountPerDelta < 0 ? -1.0f : 1.0f);
    }
    return mAmountPerDelta;
}

void UITweener::set_tweenFactor(float v) { mFactor = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

void UITweener::UpdateSelf(int frame) {
    if (mFrameCount == frame) return;
    mFrameCount = frame;
    const float delta = ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    const float time = ignoreTimeScale ? engine::Time::unscaledTime() : engine::Time::time();
    if (!mStarted) {
        mStarted = true;
        // The delay counts from the first update, not from the moment of enabling; negative or
        // non-finite delays count as none.
        mStartTime = time + (std::isfinite(delay) ? std::max(delay, 0.0f) : 0.0f);
    }
    if (time < mStartTime) return;
    mFactor += amountPerDelta() * delta;
    switch (style) {
        case Style::Loop:
            if (mFactor > 1) mFactor -= std::floor(mFactor);
            Sample(mFactor, false);
            break;
        case Style::PingPong:
            if (mFactor > 1) {
                // The overshoot is carried into the way back: 1.25 becomes 0.75 and the rate
                // changes sign.
                mFactor = 1 - (mFactor - std::floor(mFactor));
                mAmountPerDelta = -mAmountPerDelta;
            } else if (mFactor < 0) {
                mFactor = -mFactor;
                mFactor -= std::floor(mFactor);
                mAmountPerDelta = -mAmountPerDelta;
            }
            Sample(mFactor, false);
            break;
        case Style::PingPongOnce:
            if (mFactor > 1) {
                mFactor = 1 - (mFactor - std::floor(mFactor));
                mAmountPerDelta = -mAmountPerDelta;
                Sample(mFactor, false);
            } else if (mFactor < 0) {
                mFactor = 0;
                Sample(0, true);
                // This end calls only the script function, not OnFinishExcute. Disabling comes
                // first, so a callback that calls Play leaves the tween enabled.
                set_enabled(false);
                if (Callable(onFinishedCallBack)) onFinishedCallBack->Call();
                Sample(0, false);
            } else {
                Sample(mFactor, false);
            }
            break;
        case Style::Once:
            if (duration == 0 || mFactor > 1 || mFactor < 0) {
                mFactor = std::clamp(mFactor, 0.0f, 1.0f);
                Sample(mFactor, true);
                OnFinishExcute();
            } else {
                Sample(mFactor, false);
            }
            break;
        default: Sample(mFactor, false); break;
    }
}

void UITweener::OnFinishExcute() {
    set_enabled(false);
    if (inCallback) {
        // Counts finishes raised from within this tween's own callbacks; the third nested one logs
        // and stops there.
        if (++stackDepth >= 3) {
            LuaScriptMgr::GetInstance().DoString(
                "ZLog.LuaLog(1,\"[Key path! error!] In UITweener , there are infinite loop Possible, break "
                "callback!\" .. debug.traceback())");
            return;
        }
    }
    inCallback = true;
    // Limits the script function and delegate to one call per run. Play, Restart, Reset and
    // ResetToBeginning arm them again.
    if (!callbackExcute) {
        callbackExcute = true;
        if (Callable(onFinishedCallBack)) onFinishedCallBack->Call();
        if (onfinishedDelegate) onfinishedDelegate();
    }
    if (current == nullptr) {
        UITweener* before = current;
        current = this;
        // The list is moved aside so callbacks can add to onFinished while it runs. Lasting
        // entries are then put back and one-shots are not: with a and one-shot b, where a callback
        // adds c, the result is c, a.
        mTemp = std::move(onFinished);
        onFinished.clear();
        EventDelegate::Execute(mTemp);
        for (const EventDelegate::Entry& e : mTemp)
            if (e && !e->oneShot && std::find(onFinished.begin(), onFinished.end(), e) == onFinished.end())
                onFinished.push_back(e);
        mTemp.clear();
        if (engine::GameObject* receiver = eventReceiver.get(); receiver && !callWhenFinished.empty())
            receiver->SendMessage(callWhenFinished, engine::Ref<engine::Object>(this));
        current = before;
        if (onfinishedCallBack) onfinishedCallBack(amountPerDelta() >= 0);
    }
    inCallback = false;
    stackDepth = 0;
}

void UITweener::Sample(float factor, bool isFinished) {
    float value;
    // The curve counts only when method is None and it has keys; otherwise the easing function
    // gets the factor unclamped.
    if (method == TweenType::None && !animationCurve.keys.empty())
        value = animationCurve.Evaluate(std::clamp(factor, 0.0f, 1.0f));
    else
        value = Tween::tweenTo(factor, method);
    OnUpdate(value, isFinished);
    if (Callable(onValueChangeCallBack)) onValueChangeCallBack->Call(value);
}

void UITweener::Play(bool forward) {
    callbackExcute = false;
    // The factor is kept, so a tween at 0.3 played backwards runs from 0.3 down to 0.
    float rate = std::abs(amountPerDelta());
    mAmountPerDelta = forward ? rate : -rate;
    set_enabled(true);
}

void UITweener::Toggle() {
    float rate = amountPerDelta();
    // At 0 there is nothing to run back over, so the tween goes forwards whatever its last
    // direction.
    mAmountPerDelta = mFactor > 0 ? -rate : std::abs(rate);
    set_enabled(true);
}

void UITweener::ResetToBeginning() {
    callbackExcute = false;
    mStarted = false;
    // A backward tween begins at 1. This shows the first value but does not enable the tween.
    mFactor = amountPerDelta() < 0 ? 1.0f : 0.0f;
    Sample(mFactor, false);
}

void UITweener::Reset() {
    callbackExcute = false;
    if (!mStarted) {
        SetStartToCurrentValue();
        SetEndToCurrentValue();
    }
}

void UITweener::Restart(float d) {
    callbackExcute = false;
    mStarted = false;
    duration = ClampSeconds(d);
    mFactor = 0;
    // Must follow the new duration, from which amountPerDelta works out the rate. The onFinished
    // list and the script functions stay in place.
    mAmountPerDelta = std::abs(amountPerDelta());
    style = Style::Once;
    animationCurve = DefaultCurve();
    eventReceiver = nullptr;
    callWhenFinished.clear();
    set_enabled(true);
}

void UITweener::RemoveOnFinished(const EventDelegate& e) {
    EventDelegate::Remove(&onFinished, e);
    // While callbacks run, the entries sit in mTemp; one left there would be put back afterwards.
    EventDelegate::Remove(&mTemp, e);
}

void UITweener::set_onFinishedCallBack(LuaFunctionPtr f) { ReplaceScriptFunction(onFinishedCallBack, std::move(f)); }
void UITweener::set_onValueChangeCallBack(LuaFunctionPtr f) {
    ReplaceScriptFunction(onValueChangeCallBack, std::move(f));
}

void UITweener::Start() { callbackExcute = false; }

void UITweener::OnEnable() { JoinList(); }

void UITweener::OnDisable() {
    // The delay counts again after the next enable, while mFactor stays, so the tween resumes
    // where it stopped.
    mStarted = false;
    LeaveList();
}

void UITweener::OnDestroy() {
    LeaveList();
    ReplaceScriptFunction(onFinishedCallBack, nullptr);
    ReplaceScriptFunction(onValueChangeCallBack, nullptr);
}

}  // namespace wc
