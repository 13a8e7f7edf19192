#pragma once
// Forwards a skeleton animation's events (as nil, event name) and
// completions to script functions.
#include "engine/core/Component.h"
#include "engine/skeletal/SkeletonAnimation.h"
#include "script/LuaFunction.h"

namespace wc {

class KovelEventHandler : public engine::Cloneable<KovelEventHandler, engine::Behaviour> {
public:
    KovelEventHandler() = default;
    // A copy forwards to no function until the scripts register one.
    KovelEventHandler(const KovelEventHandler& o) : Cloneable(o), skeletonAnimation(o.skeletonAnimation) {}

    engine::Ref<engine::skeletal::SkeletonAnimation> skeletonAnimation;
    LuaFunctionPtr eventCallBack;
    LuaFunctionPtr completeCallBack;

    void RegisterCompleteEvent(LuaFunctionPtr callback);
    void UnRegisterCompleteCallBack();
    void ResisterEventCallBack(LuaFunctionPtr callback);
    void UnRegisterEventCallBack();

    void Start() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CopyMap& map) override;

private:
    int eventListener_ = 0;
    int completeListener_ = 0;
};

}  // namespace wc

namespace wc {
// Registers KovelEventHandler for templates (no fields: it finds its
// animation on its object).
void RegisterKovelEventHandler();
}  // namespace wc
