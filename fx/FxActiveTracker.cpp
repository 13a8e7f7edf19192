/*
 * Forwards the activation callbacks of a game object to the effect instance that owns it. Attach
 * reports the current state once, and later changes arrive through OnEnable and OnDisable.
 */
#include "fx/FxActiveTracker.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "fx/ParticleInstance.h"

namespace wc {

FxActiveTracker* FxActiveTracker::AddTo(engine::GameObject* go) {
    // No per-frame calls: only the activation callbacks matter.
    return static_cast<FxActiveTracker*>(go->AddComponent(std::make_shared<FxActiveTracker>(), 0));
}

void FxActiveTracker::Attach(ParticleInstance* owner) {
    owner_ = owner;
    engine::GameObject* go = gameObject();
    if (owner_) owner_->SetTrackedActive(go && go->activeInHierarchy());
}

void FxActiveTracker::OnEnable() {
    if (owner_) owner_->SetTrackedActive(true);
}

void FxActiveTracker::OnDisable() {
    if (owner_) owner_->SetTrackedActive(false);
}

void FxActiveTracker::OnDestroy() {
    if (!owner_) return;
    owner_->SetTrackedActive(false);
    // Clears the instance's pointer back to this component, which would otherwise outlive it.
    owner_->mTracker = nullptr;
    owner_ = nullptr;
}

}  // namespace wc
