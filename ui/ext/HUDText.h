#pragma once
// Floating text and popups over the scene: a UI object moved, turned,
// scaled and faded along script-given keyframe curves of the time since
// its run began, for a set duration, with a script function told once when
// the run is over. Every enabled component is stepped once per panel frame
// by one static pass (UpdateHudText) that the window manager's late pass
// runs before the panels, against the global clock rather than through
// each object's own update.
#include <memory>
#include <string>

#include "engine/assets/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "script/LuaFunction.h"
#include "ui/toolkit/BetterList.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

class HUDText : public engine::Cloneable<HUDText, engine::Behaviour> {
public:
    using Curve = std::shared_ptr<engine::AnimationCurve>;

    LuaFunctionPtr luaCallBack;
    Curve xoffsetCurveList, yoffsetCurveList, zoffsetCurveList;
    Curve alphaCurveList;
    Curve scaleCurveList;  // kept for the scripts; the animation reads the three
                           // below
    Curve xrotCurveList, yrotCurveList, zrotCurveList;
    Curve cameraScaleCurveList;
    Curve xScaleCurveList, yScaleCurveList, zScaleCurveList;
    // The previous run's curves, recorded when a run blends into the next.
    Curve m_PrevXoffsetCurveList, m_PrevYoffsetCurveList, m_PrevZoffsetCurveList, m_PrevAlphaCurveList,
        m_PrevXrotCurveList, m_PrevYrotCurveList, m_PrevZrotCurveList, m_PrevScaleCurveList, m_PrevCameraScaleCurveList;
    std::string animationName;
    float animationStartTime = 0;
    float lerp = 0;
    float lerpSpeed = 1;
    float startTime = 0;
    float duration = 3;
    bool isSymmetricalPlay = false;
    engine::Vector3 oriPos{}, oriScale{1, 1, 1}, oriRot{};
    float oriAlpha = 1;
    engine::Ref<UIWidget> widget;
    engine::Ref<engine::CameraComponent> sceneCam;
    float oriCamScale = 0;
    bool callBack = false;
    engine::Ref<engine::Transform> cacheTrans;
    bool stoped = false;
    float lastCurveTime = 0;
    float lastAnimationPassTime = 0, lastDuration = 0, lastAnimationEndTime = 0, lastAnimationLeftTime = 0;
    bool needLerp = false, needRecalLerp = false, pause = false;
    bool cached = false;
    float tm = 0;
    float xo = 0, yo = 0, zo = 0, xr = 0, yr = 0, zr = 0, a = 1, sx = 1, sy = 1, sz = 1, cs = 1;
    engine::Vector3 offset{}, rot{}, scale{};
    int frame = -1;

    // ---- scripts
    static HUDText* begin(engine::GameObject* go, float duration, Curve xOffset, Curve yOffset, Curve zOffset,
                          Curve xScale, Curve yScale, Curve zScale, Curve xRot, Curve yRot, Curve zRot, Curve alpha,
                          Curve cameraScale, LuaFunctionPtr callback);
    static HUDText* begin(engine::GameObject* go, float duration, Curve xOffset, Curve yOffset, Curve zOffset,
                          Curve scale, Curve xRot, Curve yRot, Curve zRot, Curve alpha, LuaFunctionPtr callback);
    static HUDText* begin(engine::GameObject* go, float duration, Curve xOffset, Curve yOffset, Curve zOffset,
                          Curve scale, Curve xRot, Curve yRot, Curve zRot, Curve alpha, Curve cameraScale,
                          LuaFunctionPtr callback);
    static HUDText* begin(engine::GameObject* go, float duration, Curve x, Curve y, Curve scale, Curve alpha,
                          LuaFunctionPtr callback);
    static HUDText* begin(engine::GameObject* go, float duration, Curve x, Curve y, Curve cameraScale,
                          LuaFunctionPtr callback);
    // Starts the stored run again (blending when `lerp` asks for it).
    static HUDText* begin(engine::GameObject* go);
    void Restart();
    void stop() { stoped = true; }
    void ReverseX(bool flag) { isSymmetricalPlay = flag; }
    static float GetTime();

    // ---- host
    // The per-frame pass over every enabled component.
    static void UpdateHudText();
    void OnUpdate();
    // Reads the resting state (skipped when read before, unless forced).
    void CacheAttr(bool force);
    void ResetToBegin();
    static BetterList<HUDText*>& sHUDTextList();
    static inline bool hasRemoved = false;

    void Start() override { CacheAttr(false); }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static HUDText* Prepare(engine::GameObject* go, float duration, LuaFunctionPtr callback);
    void DoCurve();
};

// Template fields of the component, for bundle templates.
void RegisterHUDText();

}  // namespace wc
