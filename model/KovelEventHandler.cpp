/*
 * Passes a skeleton animation's named events and completions on to two script functions. Start
 * finds the animation and adds one listener for each kind; a listener looks up the current
 * function when it fires, so scripts may register, replace or remove functions before or after
 * Start. OnDestroy removes the listeners first and then disposes the functions.
 */
#include "model/KovelEventHandler.h"

#include "engine/core/GameObject.h"

namespace wc {
namespace {

// Disposes the held function and empties the slot; an empty slot is left alone. Registering goes
// through here too, so a replaced function is disposed before the new one takes its place.
void Drop(LuaFunctionPtr& f) {
    if (f) f->Dispose();
    f.reset();
}

}  // namespace

void KovelEventHandler::RegisterCompleteEvent(LuaFunctionPtr callback) {
    Drop(completeCallBack);
    completeCallBack = std::move(callback);
}
void KovelEventHandler::UnRegisterCompleteCallBack() { Drop(completeCallBack); }
void KovelEventHandler::ResisterEventCallBack(LuaFunctionPtr callback) {
    Drop(eventCallBack);
    eventCallBack = std::move(callback);
}
void KovelEventHandler::UnRegisterEventCallBack() { Drop(eventCallBack); }

// After a copy the reference still points at the source's animation. If that animation was copied
// too, the reference moves to its copy; otherwise it stays as it is.
void KovelEventHandler::RemapReferences(const engine::CopyMap& map) {
    if (auto it = map.find(skeletonAnimation.get()); it != map.end())
        skeletonAnimation = engine::Ref<engine::skeletal::SkeletonAnimation>(
            dynamic_cast<engine::skeletal::SkeletonAnimation*>(it->second));
}

void KovelEventHandler::Start() {
    using engine::skeletal::SkeletonAnimation;
    if (!skeletonAnimation)
        if (engine::GameObject* go = gameObject())
            skeletonAnimation = engine::Ref<SkeletonAnimation>(go->GetComponent<SkeletonAnimation>());
    SkeletonAnimation* a = skeletonAnimation.get();
    if (!a) return;
    a->Initialize(false);
    if (!a->valid || !a->state) return;
    engine::Ref<KovelEventHandler> self(this);
    eventListener_ = a->state->AddEventListener([self](engine::skeletal::TrackEntry&, const engine::skeletal::EventData& e) {
        KovelEventHandler* h = self.get();
        if (h && h->eventCallBack && h->eventCallBack->IsAlive()) h->eventCallBack->Call(nullptr, e.name);
    });
    completeListener_ = a->state->AddCompleteListener([self](engine::skeletal::TrackEntry&) {
        KovelEventHandler* h = self.get();
        if (h && h->completeCallBack && h->completeCallBack->IsAlive()) h->completeCallBack->Call();
    });
}

void KovelEventHandler::OnDestroy() {
    if (auto* a = skeletonAnimation.get(); a && a->state) {
        a->state->RemoveListener(eventListener_);
        a->state->RemoveListener(completeListener_);
    }
    Drop(eventCallBack);
    Drop(completeCallBack);
}

}  // namespace wc

#include "engine/assets/ComponentRegistry.h"

namespace wc {
void RegisterKovelEventHandler() {
    engine::ComponentRegistry::Register(engine::Describe<KovelEventHandler>("KovelEventHandler"));
}
}  // namespace wc
