// Avatars rendered into windows and the HUD texts as the scripts see them.
// A curve left nil leaves its channel alone; the model of an avatar comes
// as the script's model handle.
#include <cmath>
#include <memory>
#include <string>

#include "bindings/wraps/Wraps.h"
#include "engine/assets/AnimationClip.h"
#include "model/ModelData.h"
#include "script/LuaFunction.h"
#include "ui/ext/HUDText.h"
#include "ui/manager/AvatarManager.h"

namespace wc::bind {
namespace {

using Curve = std::shared_ptr<engine::AnimationCurve>;

// ---- AvatarManager
std::shared_ptr<AvatarManager> AmInstance() { return AvatarManager::GetInstance(); }
std::shared_ptr<AvatarManager> AmNew() { return std::make_shared<AvatarManager>(); }
// The digit counts the script's arguments after the manager. A function pointer carries no default
// arguments, so each accepted length needs a function of its own, and the shorter ones leave the
// missing values to CreateAvatar.
std::shared_ptr<MyAvatar> AmCreate7(AvatarManager& m, std::shared_ptr<ModelData> model, int width, int height,
                                    float size, bool use3D, bool useHDR, float scale) {
    // The manager gets a plain pointer; the parameter keeps the model alive for the length of the
    // call. An empty model is passed on as null.
    return m.CreateAvatar(model.get(), width, height, size, use3D, useHDR, scale);
}
std::shared_ptr<MyAvatar> AmCreate6(AvatarManager& m, std::shared_ptr<ModelData> model, int width, int height,
                                    float size, bool use3D, bool useHDR) {
    return m.CreateAvatar(model.get(), width, height, size, use3D, useHDR);
}
std::shared_ptr<MyAvatar> AmCreate5(AvatarManager& m, std::shared_ptr<ModelData> model, int width, int height,
                                    float size, bool use3D) {
    return m.CreateAvatar(model.get(), width, height, size, use3D);
}
// The parameter holds its own share of the avatar, so the object stays valid until the call
// returns even if the manager lets go of its share.
void AmDestroy(AvatarManager& m, std::shared_ptr<MyAvatar> avatar) { m.DestroyAvatar(avatar.get()); }

// ---- MyAvatar
void MaSetSingleColor(MyAvatar& a, bool v) { a.set_ShowSingleColor(v); }

// ---- HUDText
HUDText* HtBegin14(engine::GameObject* go, float duration, Curve x, Curve y, Curve z, Curve sx, Curve sy, Curve sz,
                   Curve rx, Curve ry, Curve rz, Curve alpha, Curve cam, LuaFunctionPtr cb) {
    // All the curves have the same type, so the compiler cannot notice two of them swapped. When
    // changing a signature, compare the order with HUDText::begin by hand.
    return HUDText::begin(go, duration, std::move(x), std::move(y), std::move(z), std::move(sx), std::move(sy),
                          std::move(sz), std::move(rx), std::move(ry), std::move(rz), std::move(alpha), std::move(cam),
                          std::move(cb));
}
// One scale curve stands in place of the three separate ones, and there is no camera curve.
HUDText* HtBegin11(engine::GameObject* go, float duration, Curve x, Curve y, Curve z, Curve scale, Curve rx, Curve ry,
                   Curve rz, Curve alpha, LuaFunctionPtr cb) {
    return HUDText::begin(go, duration, std::move(x), std::move(y), std::move(z), std::move(scale), std::move(rx),
                          std::move(ry), std::move(rz), std::move(alpha), std::move(cb));
}
// Here the third curve is the scale; in the form with six arguments below, the third curve is the
// camera's.
HUDText* HtBegin7(engine::GameObject* go, float duration, Curve x, Curve y, Curve scale, Curve alpha,
                  LuaFunctionPtr cb) {
    return HUDText::begin(go, duration, std::move(x), std::move(y), std::move(scale), std::move(alpha), std::move(cb));
}
HUDText* HtBegin6(engine::GameObject* go, float duration, Curve x, Curve y, Curve cam, LuaFunctionPtr cb) {
    return HUDText::begin(go, duration, std::move(x), std::move(y), std::move(cam), std::move(cb));
}
// Passes no duration, curves or callback, which leaves all of them to HUDText::begin.
HUDText* HtBegin1(engine::GameObject* go) { return HUDText::begin(go); }
void HtRestart(HUDText& h) { h.Restart(); }
void HtStop(HUDText& h) { h.stop(); }
std::string HtName(HUDText& h) { return h.animationName; }
void HtSetName(HUDText& h, const std::string& v) { h.animationName = v; }
float HtStart(HUDText& h) { return h.animationStartTime; }
// A NaN or an infinity is dropped without an error and the earlier start time stays, so a script's
// 0/0 cannot get into the time calculation.
void HtSetStart(HUDText& h, float v) {
    if (std::isfinite(v)) h.animationStartTime = v;
}

}  // namespace

// The type is declared on each call, not behind a run-once guard as the animation types are, so
// the declaration is repeated whenever the tables are built again. CreateAvatar is offered with
// five, six or seven arguments.
ClassReg AvatarManagerWrap() {
    using A = AvatarManager;
    LuaType::Declare<A>("AvatarManager");
    return {LuaType::Of<A>(),
            LuaType::Root(),
            "AvatarManager",
            false,
            {
                Fn<A, "GetInstance", &AmInstance>(),
                Fn<A, "CreateAvatar", &AmCreate5, &AmCreate6, &AmCreate7>(),
                Fn<A, "DestroyAvatar", &AmDestroy>(),
                Ctor<A, &AmNew>(),
                ToStringFn(),
                ClassTypeEntry<A>(),
            }};
}

// There is no constructor entry, since avatars come from AvatarManager's CreateAvatar.
// ShowSingleColor has a null getter and can only be written.
ClassReg MyAvatarWrap() {
    using M = MyAvatar;
    LuaType::Declare<M>("MyAvatar");
    return {LuaType::Of<M>(),
            LuaType::Root(),
            "MyAvatar",
            false,
            {
                ToStringFn(),
                Var<M, "ShowSingleColor", nullptr, &MaSetSingleColor>(),
                ClassTypeEntry<M>(),
            }};
}

// A HUDText is a component, so it has Behaviour as its base and no constructor entry; scripts get
// one from begin. The forms of begin take 14, 11, 7, 6 and 1 arguments, all different, so a new
// form with one of these counts would have to be told apart by its argument types.
ClassReg HUDTextWrap() {
    using H = HUDText;
    LuaType::Declare<H, engine::Behaviour>("HUDText");
    return {LuaType::Of<H>(),
            LuaType::Of<engine::Behaviour>(),
            "HUDText",
            false,
            {
                Fn<H, "Restart", &HtRestart>(),
                Fn<H, "begin", &HtBegin14, &HtBegin11, &HtBegin7, &HtBegin6, &HtBegin1>(),
                Fn<H, "stop", &HtStop>(),
                EqEntry<H>(),
                ToStringFn(),
                Var<H, "animationName", &HtName, &HtSetName>(),
                Var<H, "animationStartTime", &HtStart, &HtSetStart>(),
                ClassTypeEntry<H>(),
            }};
}

}  // namespace wc::bind
