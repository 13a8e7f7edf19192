/*
 * Runs the animation state over the skeleton and then hands over to the renderer's late update.
 * Each step advances the state, resets the bones, applies the animation and computes world
 * transforms, with events between the stages where listeners can adjust the pose. Skin and
 * animation names set before the skeleton or state exists are stored for initialisation.
 */
#include "engine/skeletal/SkeletonAnimation.h"

#include "engine/core/GameObject.h"
#include "engine/skeletal/KovelGhostEffect.h"
#include "engine/time/Time.h"

namespace engine::skeletal {

// Only settings are carried over: the copy has no animation state and no event listeners until it
// gets its own.
SkeletonAnimation::SkeletonAnimation(const SkeletonAnimation& o)
    : Cloneable(o),
      loop(o.loop),
      timeScale(o.timeScale),
      updateTiming(o.updateTiming),
      unscaledTime(o.unscaledTime),
      startingAnimation(o.startingAnimation) {}

std::string SkeletonAnimation::AnimationName() const {
    if (!state) return startingAnimation;
    const TrackEntry* e = state->GetCurrent(0);
    return e && e->animation ? e->animation->name : std::string();
}

void SkeletonAnimation::set_AnimationName(const std::string& name) {
    // Too early to play anything, so the name waits for Initialize to start it.
    if (!valid || !state) {
        startingAnimation = name;
        return;
    }
    if (name.empty()) {
        state->ClearTrack(0);
        return;
    }
    state->SetAnimation(0, name, loop);
}

SkeletonAnimation* SkeletonAnimation::AddToGameObject(GameObject* go, std::shared_ptr<SkeletonData> data) {
    if (!go || !data) return nullptr;
    auto* a = go->AddComponent<SkeletonAnimation>();
    if (!a) return nullptr;
    // The data must be in place before Initialize, which builds the state from it.
    a->skeletonDataAsset = std::move(data);
    a->Initialize(false);
    return a;
}

SkeletonAnimation* SkeletonAnimation::NewSkeletonAnimationGameObject(std::shared_ptr<SkeletonData> data) {
    if (!data) return nullptr;
    GameObject* go = GameObject::Create("New Skeleton");
    return AddToGameObject(go, std::move(data));
}

void SkeletonAnimation::ClearState() {
    SkeletonRenderer::ClearState();
    if (state) state->ClearTracks();
}

void SkeletonAnimation::Initialize(bool overwrite) {
    if (valid && !overwrite) return;
    SkeletonRenderer::Initialize(overwrite);
    // A rebuild drops the old state even if the renderer then fails to become valid, so no state
    // outlives its skeleton here.
    state.reset();
    if (!valid) return;
    state = std::make_shared<AnimationState>(std::make_shared<AnimationStateData>(skeletonDataAsset));
    if (!startingAnimation.empty()) {
        if (state->SetAnimation(0, startingAnimation, loop)) Update(0);
    }
    // Cleared after the Update(0) above, which sets it, so that LateUpdate or OnBecameVisible
    // poses the skeleton once more, even under manual timing.
    wasUpdatedAfterInit_ = false;
    OnAnimationRebuild.Invoke(*this);
}

void SkeletonAnimation::Update(float delta) {
    if (!valid || !state || !skeleton) return;
    wasUpdatedAfterInit_ = true;
    // A 0.02 s frame at timeScale 0.5 advances the state by 0.01 s.
    delta *= timeScale;
    state->Update(delta);
    // Bones start from the setup pose so nothing left from the last frame remains in them. Slot
    // colours and attachments are not reset here.
    skeleton->SetBonesToSetupPose();
    BeforeApply.Invoke(*this);
    state->Apply(*skeleton);
    AfterAnimationApplied();
}

void SkeletonAnimation::AfterAnimationApplied() {
    if (!skeleton) return;  // the scripts may call it before the skeleton exists
    UpdateLocal.Invoke(*this);
    skeleton->UpdateWorldTransform();
    // Listeners may move bones after seeing world positions, so the transforms are computed again,
    // but only when someone listens.
    if (!UpdateWorld.empty()) {
        UpdateWorld.Invoke(*this);
        skeleton->UpdateWorldTransform();
    }
    UpdateComplete.Invoke(*this);
}

void SkeletonAnimation::OnBecameVisible() {
    if (!wasUpdatedAfterInit_) Update(0);
}

void SkeletonAnimation::Update() {
    if (updateTiming != UpdateTiming::InUpdate) return;
    Update(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void SkeletonAnimation::LateUpdate() {
    if (updateTiming == UpdateTiming::InLateUpdate) Update(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    // Catches a skeleton not posed since initialisation before its mesh is built below.
    if (valid && !wasUpdatedAfterInit_) Update(0);
    SkeletonRenderer::LateUpdate();
}

void SkeletonAnimation::SetRenderQueue(int queue) {
    set_renderQueue(queue);
    UpdateMaterialProp();
}

void SkeletonAnimation::SetShader(std::shared_ptr<Shader> shader) {
    set_KovelShader(std::move(shader));
    UpdateMaterialProp();
}

void SkeletonAnimation::SetSkin(const std::string& skinName) {
    if (!skeleton) {
        initialSkinName = skinName;
        return;
    }
    // Slots still point at the old skin's attachments, so they are looked up again; this also
    // resets slot colours and draw order.
    if (skeleton->SetSkin(skinName)) skeleton->SetSlotsToSetupPose();
}

void SkeletonAnimation::OpenGhostEffect(float interval, int maxGhostCount) {
    GameObject* go = gameObject();
    if (!go) return;
    auto* ghost = go->GetComponent<KovelGhostEffect>();
    // An existing effect is reused, so repeated calls don't pile up components.
    if (!ghost) ghost = go->AddComponent<KovelGhostEffect>();
    if (ghost) ghost->StartEffect(interval, maxGhostCount);
}

void SkeletonAnimation::CloseGhostEffect(bool smoothClose) {
    GameObject* go = gameObject();
    if (!go) return;
    if (auto* ghost = go->GetComponent<KovelGhostEffect>()) ghost->StopEffect(smoothClose);
}

}  // namespace engine::skeletal
