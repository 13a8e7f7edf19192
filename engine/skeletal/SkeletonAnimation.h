#pragma once
// The skeleton animation component: a skeleton renderer that also owns an
// animation state, advanced and applied each update before the renderer
// builds its mesh in the late update. The system adds render-queue, shader,
// skin and multiply-colour operations and the after-image (ghost) effect.
#include <memory>
#include <string>

#include "engine/skeletal/AnimationState.h"
#include "engine/skeletal/SkeletonRenderer.h"

namespace engine::skeletal {

enum class UpdateTiming { ManualUpdate = 0, InUpdate = 1, InFixedUpdate = 2, InLateUpdate = 3 };

class SkeletonAnimation : public Cloneable<SkeletonAnimation, SkeletonRenderer> {
public:
    // The callback types of the events: the update steps, and the rebuild
    // of the animation state.
    struct UpdateBonesDelegate : std::function<void(SkeletonAnimation&)> {
        using function::function;
    };
    struct AnimationDelegate : std::function<void(SkeletonAnimation&)> {
        using function::function;
    };

    SkeletonAnimation() = default;
    SkeletonAnimation(const SkeletonAnimation& other);

    // Set by the driver at start-up, cleared at quit.
    static inline bool GameRunning = false;

    // Settings.
    bool loop = false;
    float timeScale = 1;
    UpdateTiming updateTiming = UpdateTiming::InUpdate;
    bool unscaledTime = false;
    // The animation started on track 0 at initialisation.
    std::string startingAnimation;

    // Shared so the scripts may hold it past the component.
    std::shared_ptr<AnimationState> state;

    // The name of track 0's animation; setting starts it (with `loop`), an
    // empty name clears the track.
    std::string AnimationName() const;
    void set_AnimationName(const std::string& name);

    Delegates<SkeletonAnimation&> OnAnimationRebuild;
    Delegates<SkeletonAnimation&> BeforeApply;
    Delegates<SkeletonAnimation&> UpdateLocal;
    Delegates<SkeletonAnimation&> UpdateWorld;
    Delegates<SkeletonAnimation&> UpdateComplete;

    // A new component on `go` for the data; a new scene object with one.
    static SkeletonAnimation* AddToGameObject(GameObject* go, std::shared_ptr<SkeletonData> data);
    static SkeletonAnimation* NewSkeletonAnimationGameObject(std::shared_ptr<SkeletonData> data);

    void ClearState();
    void Initialize(bool overwrite) override;
    // Advances the state by `delta` seconds and poses the skeleton.
    void Update(float delta);
    void AfterAnimationApplied();
    void OnBecameVisible();

    void Update() override;
    void LateUpdate() override;

    // System additions.
    void SetRenderQueue(int queue);
    void SetShader(std::shared_ptr<Shader> shader);
    void SetSkin(const std::string& skinName);
    void OpenGhostEffect(float interval, int maxGhostCount);
    void CloseGhostEffect(bool smoothClose);

private:
    bool wasUpdatedAfterInit_ = true;
};

}  // namespace engine::skeletal
