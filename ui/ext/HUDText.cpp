/*
 * Animates UI objects from curves sampled at the seconds since their run began. The begin
 * overloads store the curves and start the clock, and UpdateHudText then steps every listed
 * component through OnUpdate, which either applies the curves with DoCurve or ends the run and
 * calls the script. Position, rotation and camera size are added to a resting state read by
 * CacheAttr, so that state must be read before the first step. Enabling and disabling a component
 * keeps the shared list up to date.
 */
#include "ui/ext/HUDText.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "ui/toolkit/ScriptFunctionSlot.h"

namespace wc {

namespace {

// Compared with the component's frame field, which starts at -1 so that the first step is not
// skipped.
int PanelFrame() { return static_cast<int>(engine::Time::frameCount()); }

// Euler angles kept in 0..360 so the resting rotation reads the same
// however the transform stored it.
float NonNegativeDegrees(float d) {
    // fmod keeps the sign: 370 becomes 10, while -30 stays -30 and is then lifted to 330.
    d = std::fmod(d, 360.0f);
    return d < 0 ? d + 360.0f : d;
}

// The three axes of one channel at t: each axis with a curve takes its
// value, one without keeps the last; false when no axis has a curve.
bool Channels(const HUDText::Curve& cx, const HUDText::Curve& cy, const HUDText::Curve& cz, float t, float& x,
              float& y, float& z) {
    if (cx) x = cx->Evaluate(t);
    if (cy) y = cy->Evaluate(t);
    if (cz) z = cz->Evaluate(t);
    return cx || cy || cz;
}

}  // namespace

// Holds plain pointers that own nothing, so a component has to leave the list before it dies.
BetterList<HUDText*>& HUDText::sHUDTextList() {
    static BetterList<HUDText*> list;
    return list;
}

float HUDText::GetTime() { return engine::Time::time(); }

// ---------------------------------------------------------------- scripts

HUDText* HUDText::Prepare(engine::GameObject* go, float runLength, LuaFunctionPtr callback) {
    if (!go) return nullptr;
    HUDText* h = go->GetComponent<HUDText>();
    if (!h) h = go->AddComponent<HUDText>();
    // Forced, so the pose the object has at this moment becomes the resting one and the clock
    // starts now, even if an earlier run was cached.
    h->CacheAttr(true);
    h->callBack = false;
    h->stoped = false;
    ReplaceScriptFunction(h->luaCallBack, std::move(callback));
    h->duration = runLength;
    return h;
}

HUDText* HUDText::begin(engine::GameObject* go, float runLength, Curve xOffset, Curve yOffset, Curve zOffset,
                        Curve xScale, Curve yScale, Curve zScale, Curve xRot, Curve yRot, Curve zRot, Curve alpha,
                        Curve cameraScale, LuaFunctionPtr callback) {
    HUDText* h = Prepare(go, runLength, std::move(callback));
    if (!h) return nullptr;
    h->xoffsetCurveList = std::move(xOffset);
    h->yoffsetCurveList = std::move(yOffset);
    h->zoffsetCurveList = std::move(zOffset);
    h->xScaleCurveList = std::move(xScale);
    h->yScaleCurveList = std::move(yScale);
    h->zScaleCurveList = std::move(zScale);
    h->xrotCurveList = std::move(xRot);
    h->yrotCurveList = std::move(yRot);
    h->zrotCurveList = std::move(zRot);
    h->alphaCurveList = std::move(alpha);
    h->cameraScaleCurveList = std::move(cameraScale);
    // Poses the object at once instead of waiting for the next pass. If it was already stepped in
    // this frame, this does nothing and the pose follows in the next one.
    h->OnUpdate();
    return h;
}

HUDText* HUDText::begin(engine::GameObject* go, float runLength, Curve xOffset, Curve yOffset, Curve zOffset,
                        Curve scale, Curve xRot, Curve yRot, Curve zRot, Curve alpha, LuaFunctionPtr callback) {
    return begin(go, runLength, std::move(xOffset), std::move(yOffset), std::move(zOffset), std::move(scale),
                 std::move(xRot), std::move(yRot), std::move(zRot), std::move(alpha), nullptr, std::move(callback));
}

// One scale curve serves all three axes; it is copied rather than moved because it is needed three
// times.
HUDText* HUDText::begin(engine::GameObject* go, float runLength, Curve xOffset, Curve yOffset, Curve zOffset,
                        Curve scale, Curve xRot, Curve yRot, Curve zRot, Curve alpha, Curve cameraScale,
                        LuaFunctionPtr callback) {
    return begin(go, runLength, std::move(xOffset), std::move(yOffset), std::move(zOffset), scale, scale, scale,
                 std::move(xRot), std::move(yRot), std::move(zRot), std::move(alpha), std::move(cameraScale),
                 std::move(callback));
}

HUDText* HUDText::begin(engine::GameObject* go, float runLength, Curve x, Curve y, Curve scale, Curve alpha,
                        LuaFunctionPtr callback) {
    return begin(go, runLength, std::move(x), std::move(y), nullptr, scale, scale, scale, nullptr, nullptr, nullptr,
                 std::move(alpha), nullptr, std::move(callback));
}

// Moves in x and y and changes the camera size; the null curves leave depth, scale, rotation and
// alpha alone.
HUDText* HUDText::begin(engine::GameObject* go, float runLength, Curve x, Curve y, Curve cameraScale,
                        LuaFunctionPtr callback) {
    return begin(go, runLength, std::move(x), std::move(y), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, std::move(cameraScale), std::move(callback));
}

// Reuses the stored curves, duration and callback, and leaves the first pose to the next pass.
HUDText* HUDText::begin(engine::GameObject* go) {
    if (!go) return nullptr;
    HUDText* h = go->GetComponent<HUDText>();
    if (!h) h = go->AddComponent<HUDText>();
    const float now = GetTime();
    if (h->lerp > 0 && now - h->startTime <= h->duration) {
        // A run still going blends into the new one from where it stands.
        h->lastAnimationPassTime = now - h->startTime;
        // These values need the old startTime, which is overwritten below. A run begun at 10 with
        // duration 3 and started again at 11 has 1 second passed, its end at 13 and 2 seconds
        // left.
        h->lastDuration = h->duration;
        h->lastAnimationEndTime = h->startTime + h->duration;
        h->lastAnimationLeftTime = h->duration - h->lastAnimationPassTime;
        h->m_PrevXoffsetCurveList = h->xoffsetCurveList;
        h->m_PrevYoffsetCurveList = h->yoffsetCurveList;
        h->m_PrevZoffsetCurveList = h->zoffsetCurveList;
        h->m_PrevAlphaCurveList = h->alphaCurveList;
        h->m_PrevXrotCurveList = h->xrotCurveList;
        h->m_PrevYrotCurveList = h->yrotCurveList;
        h->m_PrevZrotCurveList = h->zrotCurveList;
        h->m_PrevScaleCurveList = h->scaleCurveList;
        h->m_PrevCameraScaleCurveList = h->cameraScaleCurveList;
        h->needLerp = true;
        h->needRecalLerp = true;
        h->startTime = now;
    } else {
        // Reads the resting pose anew. The branch above must not, since an object in mid-run is
        // away from its resting place.
        h->CacheAttr(true);
    }
    h->callBack = false;
    h->stoped = false;
    return h;
}

// Goes back to the resting state cached earlier, where begin would read a new one.
void HUDText::Restart() {
    ResetToBegin();
    callBack = false;
}

// ---------------------------------------------------------------- pass

void HUDText::UpdateHudText() {
    BetterList<HUDText*>& list = sHUDTextList();
    // Drops a mark left by removals between passes, which would only cause a needless second walk.
    hasRemoved = false;
    // Size and buffer are read again on each turn, because a callback may enable or disable
    // components.
    for (int i = 0; i < list.size; ++i) {
        list.buffer[i]->OnUpdate();
        if (hasRemoved) {
            // The ones stepped already return at once, so the walk from the
            // start only reaches those not yet stepped in this frame.
            hasRemoved = false;
            // The loop's increment turns this into index 0.
            i = -1;
        }
    }
}

void HUDText::OnUpdate() {
    if (stoped) return;
    const int panelFrame = PanelFrame();
    // Lets a component be stepped once per frame, whether by the pass or directly by begin or
    // ResetToBegin.
    if (frame == panelFrame) return;
    frame = panelFrame;
    const float now = GetTime();
    // Ends only when the previous step was past the duration too, so the curves are sampled once
    // beyond their end. With duration 3 and steps at 2.9, 3.1 and 3.2 seconds, 3.1 is still drawn
    // and 3.2 stops the run. After a new start lastCurveTime is not later than startTime, so an
    // old run cannot end the new one.
    if (duration < now - startTime && duration < lastCurveTime - startTime) {
        // Stopped before the call, so a callback that starts the run again
        // (Restart, begin) is not stopped behind its back.
        stoped = true;
        if (!callBack && luaCallBack && luaCallBack->IsAlive()) {
            // Set before the call: a callback that starts a new run clears this flag, and setting
            // it afterwards would silence that run's own callback.
            callBack = true;
            // Called through a local copy, since the callback may begin a new run and so replace
            // luaCallBack.
            LuaFunctionPtr fn = luaCallBack;
            fn->Call();
        }
        return;
    }
    lastCurveTime = now;
    DoCurve();
}

void HUDText::DoCurve() {
    engine::Transform* t = cacheTrans.get();
    if (!t) return;
    tm = lastCurveTime - startTime;
    if (Channels(xoffsetCurveList, yoffsetCurveList, zoffsetCurveList, tm, xo, yo, zo)) {
        // Negated only when freshly sampled; without an x curve the kept value would change sign
        // at every step.
        if (isSymmetricalPlay && xoffsetCurveList) xo = -xo;
        offset = {xo, yo, zo};
        // Added to the resting position, not the current one, so offsets do not pile up: resting x
        // 100 and curve value 20 give 120, or 80 when mirrored.
        t->set_localPosition(oriPos + offset);
    }
    if (Channels(xrotCurveList, yrotCurveList, zrotCurveList, tm, xr, yr, zr)) {
        rot = {xr, yr, zr};
        t->set_localEulerAngles(oriRot + rot);
    }
    if (UIWidget* w = widget.get(); w && alphaCurveList) {
        a = alphaCurveList->Evaluate(tm);
        // Replaces the widget's alpha outright; negative curve values count as 0.
        w->set_alpha(std::max(0.0f, a));
    }
    if (engine::CameraComponent* c = sceneCam.get(); c && cameraScaleCurveList) {
        cs = cameraScaleCurveList->Evaluate(tm);
        c->orthographicSize = oriCamScale + cs;
    }
    if (Channels(xScaleCurveList, yScaleCurveList, zScaleCurveList, tm, sx, sy, sz)) {
        scale = {sx, sy, sz};
        // Scale is absolute, unlike position: a curve value of 1 gives local scale 1 whatever the
        // resting scale was. An axis without a curve keeps its last value, at first 1.
        t->set_localScale(scale);
    }
}

// ---------------------------------------------------------------- state

void HUDText::CacheAttr(bool force) {
    // Start calls this unforced, so a run begun before Start keeps its clock and resting pose.
    if (cached && !force) return;
    cached = true;
    startTime = GetTime();
    engine::Transform* t = transform();
    cacheTrans = t;
    if (t) {
        oriPos = t->localPosition();
        oriScale = t->localScale();
        const engine::Vector3 e = t->localEulerAngles();
        oriRot = {NonNegativeDegrees(e.x), NonNegativeDegrees(e.y), NonNegativeDegrees(e.z)};
    }
    // Either of these may be missing; the steps that need them are then skipped.
    widget = GetComponent<UIWidget>();
    if (UIWidget* w = widget.get()) oriAlpha = w->alpha();
    sceneCam = GetComponentInChildren<engine::CameraComponent>(true);
    if (engine::CameraComponent* c = sceneCam.get()) oriCamScale = c->orthographicSize;
}

void HUDText::ResetToBegin() {
    stoped = false;
    callBack = false;
    startTime = GetTime();
    if (engine::Transform* t = cacheTrans.get()) {
        t->set_localPosition(oriPos);
        t->set_localScale(oriScale);
    }
    if (UIWidget* w = widget.get()) w->set_alpha(oriAlpha);
    if (engine::CameraComponent* c = sceneCam.get()) c->orthographicSize = oriCamScale;
    // Called from a finishing callback, this returns at once because the frame is already stamped,
    // and the run resumes in the next frame.
    OnUpdate();
}

void HUDText::OnEnable() {
    // Listed at most once, so that a single Remove leaves no pointer behind.
    if (!sHUDTextList().Contains(this)) sHUDTextList().Add(this);
}

void HUDText::OnDisable() {
    // Tells a pass in progress that indexes may have shifted and it must walk again.
    if (sHUDTextList().Remove(this)) hasRemoved = true;
}

void HUDText::OnDestroy() {
    // Covers a component still listed at this point; if OnDisable already took it out, the mark is
    // not raised again.
    if (sHUDTextList().Remove(this)) hasRemoved = true;
    ReplaceScriptFunction(luaCallBack, nullptr);
}

void RegisterHUDText() {
    // Defaults match the member initializers. Curves and the callback are not template fields;
    // they come through begin.
    engine::Describe<HUDText> d("HUDText");
    d.Field("animationName", &HUDText::animationName, std::string())
        .Field("animationStartTime", &HUDText::animationStartTime, 0.0f)
        .Range(-86400, 86400)
        .Field("lerp", &HUDText::lerp, 0.0f)
        .Range(0, 1)
        .Field("lerpSpeed", &HUDText::lerpSpeed, 1.0f)
        .Range(0, 1000)
        .Field("duration", &HUDText::duration, 3.0f)
        .Range(0, 86400)
        .Field("isSymmetricalPlay", &HUDText::isSymmetricalPlay, false);
    engine::ComponentRegistry::Register(d);
}

}  // namespace wc
