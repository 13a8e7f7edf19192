/*
 * Leaves a trail of fading copies behind an animated skeleton. While `opening` is set, Update
 * makes a ghost at each interval: CreateGhost takes an object from the pool or builds one, and
 * copies the source's transform, skin and animation time to it. UpdateGhosts fades ghosts by age
 * and hands expired ones back through ReturnGhost. activeGhosts runs from oldest to newest, and
 * both the count limit and the expiry rely on that.
 */
#include "engine/skeletal/KovelGhostEffect.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"

namespace engine::skeletal {

// Copies the settings only. The pool, the active ghosts, the timer and `opening` are left out, so
// two effects never share ghost objects.
KovelGhostEffect::KovelGhostEffect(const KovelGhostEffect& o)
    : Cloneable(o),
      skeletonAnimation(o.skeletonAnimation),
      ghostInterval(o.ghostInterval),
      maxGhostCount(o.maxGhostCount),
      ghostMaterial(o.ghostMaterial),
      prewarmPool(o.prewarmPool),
      ghostLifetime(o.ghostLifetime),
      startAlpha(o.startAlpha),
      endAlpha(o.endAlpha),
      ghostColor(o.ghostColor),
      autoStart(o.autoStart),
      smoothClose(o.smoothClose) {}

bool KovelGhostEffect::Init() {
    if (!skeletonAnimation)
        if (GameObject* go = gameObject()) skeletonAnimation = Ref<SkeletonAnimation>(go->GetComponent<SkeletonAnimation>());
    if (!skeletonAnimation) {
        Debug::LogError("KovelGhostEffect: no SkeletonAnimation on the object");
        set_enabled(false);
        return false;
    }
    // Replaces whatever lifetime was set: an interval of 0.1 and 5 ghosts give 0.5 seconds, so a
    // ghost fades out about when the count limit would remove it.
    ghostLifetime = ghostInterval * static_cast<float>(maxGhostCount);
    return true;
}

void KovelGhostEffect::Start() {
    if (!Init()) return;
    if (prewarmPool)
        while (static_cast<int>(ghostPool.size()) < maxGhostCount) {
            GameObject* g = MakeGhostObject();
            g->SetActive(false);
            ghostPool.emplace_back(g);
        }
    if (autoStart) {
        opening = true;
        set_enabled(true);
        // A full timer makes the next Update create a ghost without waiting an interval.
        timer = ghostInterval;
    }
}

void KovelGhostEffect::StartEffect(float interval, int maxCount) {
    // Both values must be in place before Init, which works out the lifetime from them.
    ghostInterval = interval;
    maxGhostCount = maxCount;
    if (!Init()) return;
    opening = true;
    set_enabled(true);
}

void KovelGhostEffect::StopEffect(bool smooth) {
    opening = false;
    smoothClose = smooth;
    // A smooth stop leaves the component enabled, so that Update can go on fading the ghosts and
    // disable it when none are left.
    if (!smooth) set_enabled(false);
}

void KovelGhostEffect::Update() {
    if (opening) {
        timer += Time::deltaTime();
        if (timer >= ghostInterval) {
            // Time beyond the interval is dropped, so a long frame yields one ghost and not
            // several.
            timer = 0;
            CreateGhost();
        }
        UpdateGhosts();
        return;
    }
    if (smoothClose && !activeGhosts.empty()) UpdateGhosts();
    else set_enabled(false);
}

GameObject* KovelGhostEffect::MakeGhostObject() {
    GameObject* g = GameObject::Create("Kovel_Ghost");
    g->AddComponent<SkeletonAnimation>();
    return g;
}

void KovelGhostEffect::CreateGhost() {
    SkeletonAnimation* source = skeletonAnimation.get();
    if (!source || !source->skeleton) return;
    GameObject* g = nullptr;
    // Pool entries whose object is gone yield null and are thrown away until a usable one turns
    // up.
    while (!g && !ghostPool.empty()) {
        g = ghostPool.back().get();
        ghostPool.pop_back();
    }
    if (!g) g = MakeGhostObject();
    Transform* from = source->transform();
    Transform* to = g->transform();
    to->set_position(from->position());
    to->set_rotation(from->rotation());
    to->set_localScale(from->localScale());
    g->SetActive(true);
    auto* anim = g->GetComponent<SkeletonAnimation>();
    if (!anim) anim = g->AddComponent<SkeletonAnimation>();
    // A pooled ghost that already has this asset keeps its skeleton; otherwise it is built anew.
    if (anim->skeletonDataAsset != source->skeletonDataAsset || !anim->valid) {
        anim->skeletonDataAsset = source->skeletonDataAsset;
        anim->Initialize(true);
    }
    if (!anim->skeleton) return;
    if (const Skin* skin = source->skeleton->skin()) {
        anim->SetSkin(skin->name);
    }
    anim->set_renderQueue(source->renderQueue() - 1);
    anim->pmaVertexColors = false;
    if (const TrackEntry* e = source->state ? source->state->GetCurrent(0) : nullptr; e && e->animation) {
        if (TrackEntry* ge = anim->state->SetAnimation(0, e->animation->name, false)) {
            // AnimationTime is already folded into one pass, so the ghost needs no looping: a
            // source at 2.5 in a loop of 1 gives 0.5.
            ge->trackTime = e->AnimationTime();
            ge->lastTime = ge->trackTime;  // the source already fired what lies before
        }
        anim->Update(0);
    }
    anim->skeleton->color = {ghostColor.r, ghostColor.g, ghostColor.b, startAlpha};
    anim->color = anim->skeleton->color;
    activeGhosts.push_back({Ref<GameObject>(g), Ref<SkeletonAnimation>(anim), Time::time()});
    // Over the limit the oldest ghosts go first, even if they have not fully faded.
    while (static_cast<int>(activeGhosts.size()) > maxGhostCount) {
        ReturnGhost(activeGhosts.front());
        activeGhosts.pop_front();
    }
}

void KovelGhostEffect::UpdateGhosts() {
    const float now = Time::time();
    std::size_t expired = 0;
    for (auto& g : activeGhosts) {
        const float age = now - g.createTime;
        if (age >= ghostLifetime) {
            // Ghosts share one lifetime and stand in order of creation, so the expired ones are at
            // the front and a count is enough. They are removed after the loop because popping
            // would disturb the iteration.
            ++expired;
            continue;
        }
        // At half the lifetime, alphas from 0.6 to 0 give 0.3.
        const float t = std::clamp(ghostLifetime > 0 ? age / ghostLifetime : 1.0f, 0.0f, 1.0f);
        if (SkeletonAnimation* a = g.skeletonRenderer.get())
            a->color = {ghostColor.r, ghostColor.g, ghostColor.b, startAlpha + t * (endAlpha - startAlpha)};
    }
    for (; expired > 0 && !activeGhosts.empty(); --expired) {
        ReturnGhost(activeGhosts.front());
        activeGhosts.pop_front();
    }
}

void KovelGhostEffect::ReturnGhost(const GhostInfo& ghost) {
    GameObject* g = ghost.ghostObject.get();
    if (!g) return;
    g->SetActive(false);
    ghostPool.push_back(ghost.ghostObject);
}

void KovelGhostEffect::ClearGhosts() {
    while (!activeGhosts.empty()) {
        ReturnGhost(activeGhosts.front());
        activeGhosts.pop_front();
    }
}

void KovelGhostEffect::OnDisable() { ClearGhosts(); }

void KovelGhostEffect::OnDestroy() {
    // Active ghosts go back to the pool first, so that the loop below destroys them as well.
    ClearGhosts();
    for (auto& g : ghostPool)
        if (GameObject* o = g.get()) Object::Destroy(o);
    ghostPool.clear();
    if (ghostMaterial) Object::Destroy(ghostMaterial.get());
}

}  // namespace engine::skeletal
