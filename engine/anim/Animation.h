#pragma once
// Playing keyframe clips on scene objects.
//
// Animation: a clip-state player. Each clip added gets a state (time, speed,
// enabled); Play starts one state and stops the others; while the
// component is enabled it advances its playing states by the scaled frame
// delta and writes the curves into the objects (Sample). A driver that
// steps the states itself disables the component and calls Sample.
//
// Animator: a state player over a controller's clips (below).
// Curves that address a property nobody registered are skipped; transform
// properties ("localPosition.x", "localScale.y", "localEulerAngles.z") are
// built in, other subsystems add theirs (a widget's alpha, say).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AnimationClip.h"
#include "engine/assets/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {

class AnimationState {
public:
    std::shared_ptr<AnimationClip> clip;
    std::string name;
    float time = 0;
    float speed = 1;
    float weight = 1;
    bool enabled = false;  // playing
    WrapMode wrapMode = WrapMode::Default;
    float length() const { return clip ? clip->length : 0; }
    float normalizedTime() const { return length() > 0 ? time / length() : 1; }
};

// Writes one sampled curve value into an object.
using AnimatedProperty = std::function<void(GameObject&, float)>;

class AnimationSampling {
public:
    static void RegisterProperty(const std::string& name, AnimatedProperty setter);
    // Writes every curve of `clip` at `time` into `root` and the objects
    // under it that the curves name.
    static void Sample(GameObject* root, const AnimationClip& clip, float time);
};

class Animation : public Cloneable<Animation, Behaviour> {
public:
    bool playAutomatically = true;
    WrapMode wrapMode = WrapMode::Default;

    // The default clip (the first added when none is chosen).
    std::shared_ptr<AnimationClip> clip() const { return mClip; }
    void set_clip(std::shared_ptr<AnimationClip> c);
    void AddClip(std::shared_ptr<AnimationClip> c, const std::string& name);
    void AddClip(std::shared_ptr<AnimationClip> c) {
        if (c) AddClip(c, c->name());
    }
    // The state of a clip by name; null when missing.
    AnimationState* operator[](const std::string& name);
    std::vector<AnimationState>& states() { return mStates; }
    int GetClipCount() const { return static_cast<int>(mStates.size()); }

    // Starts the default (or named) clip from where its state stands and
    // stops the others; false when there is no such clip.
    bool Play();
    bool Play(const std::string& name);
    void Stop();
    bool isPlaying() const;
    bool IsPlaying(const std::string& name) const;
    // Writes the enabled states at their times into the objects.
    void Sample();

    void Start() override;
    void Update() override;

private:
    AnimationState* DefaultState();
    std::shared_ptr<AnimationClip> mClip;
    std::vector<AnimationState> mStates;
};

// The animator: states are the clips of its controller (each named after
// its original clip less a placeholder's "_tmp", playing an override's
// replacement when there is one)
// plus states added by hand. One layer (0; -1 means it too). Play jumps to
// a state at a normalised time; CrossFadeInFixedTime blends from the
// current state to another over seconds, the new one starting at a time
// offset in seconds; while enabled it advances by the frame delta times
// `speed`, and Update(dt) steps it by hand (a negative dt plays backwards;
// Update(0) writes the current pose). A looping clip wraps; any other holds
// its last pose while its time runs on, so callers see it ended.
class Animator : public Cloneable<Animator, Behaviour> {
public:
    struct StateInfo {
        std::string name;
        int shortNameHash = 0;
        float normalizedTime = 0;
        float length = 0;
        float speed = 1;
        bool loop = false;
        bool IsName(std::string_view n) const { return name == n; }
    };
    enum CullingMode { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };

    float speed = 1;
    // AlwaysAnimate; CullUpdateTransforms: time runs on but the pose is not
    // written while no renderer below the animator draws; CullCompletely:
    // nothing moves then.
    int cullingMode = AlwaysAnimate;
    // The controller whose clips are the states; the animator takes a new
    // one (its first state current) the next time it is used.
    std::shared_ptr<RuntimeAnimatorController> controller;

    Animator() = default;
    Animator(const Animator& o);

    const std::shared_ptr<RuntimeAnimatorController>& runtimeAnimatorController() const { return controller; }
    // Takes the controller's states (its first becomes current) or, with
    // null, drops them; hand-added states stay.
    void set_runtimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> controller);
    // Takes the controller's clips again (an override controller that was
    // changed), keeping the current and next states and their times.
    void Rebind();

    void AddState(const std::string& name, std::shared_ptr<AnimationClip> clip);
    bool HasState(const std::string& name) const;
    bool HasState(int layer, int stateHash) const;
    int layerCount() const { return 1; }
    static int StringToHash(std::string_view name);
    // A controller clip's state: its name, less a trailing "_tmp" (the
    // placeholder of a clip that arrives later as an override, so the
    // state is played by the late clip's own name).
    static std::string StateNameOf(const std::string& clipName);

    // Jumps to the state at a normalized time (0 start, 1 end); an empty
    // name replays the current state; false when the state or the layer is
    // missing (one warning line).
    bool Play(const std::string& name, int layer = -1, float normalizedTime = 0);
    bool Play(int stateHash, int layer = -1, float normalizedTime = 0);
    // Blends to the state over `seconds`, starting it at `offsetSeconds`;
    // without a current state (or over no time) it plays at once.
    bool CrossFadeInFixedTime(const std::string& name, float seconds, int layer = -1, float offsetSeconds = 0);
    // Advances the current state (and a running blend) by dt and writes the pose.
    void Update(float dt);
    StateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    StateInfo GetNextAnimatorStateInfo(int layer = 0) const;
    bool IsInTransition(int layer = 0) const { return layer == 0 && mNext >= 0; }
    // The share of the next state in the pose while a blend runs (0 else).
    float transitionWeight() const;
    const std::string& currentState() const;
    const std::shared_ptr<AnimationClip>& ClipOf(const std::string& state) const;

    void Update() override;

private:
    struct Binding {
        Ref<Transform> target;
        const AnimatedProperty* setter = nullptr;
        const AnimationCurve* curve = nullptr;
    };
    struct Entry {
        std::string name;
        int hash = 0;
        std::shared_ptr<AnimationClip> clip;
        bool own = false;  // added by hand
        bool bound = false;
        std::vector<Binding> bindings;
    };
    int Find(const std::string& name) const;
    int FindHash(int hash) const;
    bool CheckLayer(int layer, const char* what) const;
    void BindEntry(Entry& e);
    void WritePose();
    void MatchBlend();
    StateInfo Info(int state, float time) const;
    bool Visible() const;
    float SampleTime(int state, float time) const;
    // Takes `controller` when it changed since the states were made.
    void Sync() const;
    void Adopt();
    std::vector<Entry> mStates;
    std::shared_ptr<RuntimeAnimatorController> mAdopted;
    int mCurrent = -1;
    float mTime = 0;
    int mNext = -1;
    float mNextTime = 0;
    float mFadeElapsed = 0;
    float mFadeDuration = 0;
    // For each binding of the next state, the current state's binding of
    // the same property (-1: none); the current's bindings the next lacks.
    std::vector<int> mBlendMatch;
    std::vector<int> mBlendOnlyFrom;
};

}  // namespace engine
