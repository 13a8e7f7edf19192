#pragma once
// After-images of an animated skeleton: every `ghostInterval` seconds a
// pooled copy ("Kovel_Ghost") takes the source's place, pose and animation
// time, drawn one render queue behind it, and fades from `startAlpha` to
// `endAlpha` over `ghostLifetime` before it goes back to the pool.
#include <deque>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/skeletal/SkeletonAnimation.h"

namespace engine::skeletal {

class KovelGhostEffect : public Cloneable<KovelGhostEffect, Behaviour> {
public:
    struct GhostInfo {
        Ref<GameObject> ghostObject;
        Ref<SkeletonAnimation> skeletonRenderer;
        float createTime = 0;
    };

    KovelGhostEffect() = default;
    // A copy starts with no ghosts of its own.
    KovelGhostEffect(const KovelGhostEffect& o);

    Ref<SkeletonAnimation> skeletonAnimation;
    float ghostInterval = 1.0f;
    int maxGhostCount = 5;
    std::shared_ptr<Material> ghostMaterial;
    bool prewarmPool = true;
    float ghostLifetime = 5.0f;
    float startAlpha = 1;
    float endAlpha = 0;
    Color ghostColor{1, 1, 1, 1};
    bool autoStart = true;
    bool smoothClose = true;
    bool opening = false;
    float timer = 0;
    std::deque<GhostInfo> activeGhosts;
    std::vector<Ref<GameObject>> ghostPool;

    void StartEffect(float interval, int maxCount);
    void StopEffect(bool smooth);
    void ClearGhosts();

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool Init();
    GameObject* MakeGhostObject();
    void CreateGhost();
    void UpdateGhosts();
    void ReturnGhost(const GhostInfo& ghost);
};

}  // namespace engine::skeletal
