#pragma once
// Playing keyframe clips on scene objects.
//
// Animation: a clip-state player. Each clip added gets a state (time, speed,
// enabled); Play starts one state and stops the others; while the
// component is enabled it advances its playing states by the scaled frame
// delta and writes the curves into the objects (Sample). A driver that
// steps the states itself disables the component and calls Sample.
//
// Animator: a minimal state player over named clips. Play(state,
// normalizedTime) jumps to a state; while enabled it advances by the frame
// delta; Update(dt) steps it by hand (a negative dt plays backwards).
// Curves that address a property nobody registered are skipped; transform
// properties ("localPosition.x", "localScale.y", "localEulerAngles.z") are
// built in, other subsystems add theirs (a widget's alpha, say).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AnimationClip.h"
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

class Animator : public Cloneable<Animator, Behaviour> {
public:
    struct StateInfo {
        std::string name;
        float normalizedTime = 0;
        float length = 0;
    };
    float speed = 1;
    // 0: always animate; 1: the transforms are not written while the
    // object is off screen (read by the model wrapper; this player animates
    // either way).
    int cullingMode = 0;

    void AddState(const std::string& name, std::shared_ptr<AnimationClip> clip);
    bool HasState(const std::string& name) const;
    // Jumps to the state at a normalized time (0 start, 1 end); an empty
    // name replays the current state; false when the state is missing.
    bool Play(const std::string& name, int layer = -1, float normalizedTime = 0);
    // Advances the current state by dt (negative: backwards) and writes it.
    void Update(float dt);
    StateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    const std::string& currentState() const { return mCurrent; }

    void Update() override;

private:
    struct Entry {
        std::string name;
        std::shared_ptr<AnimationClip> clip;
    };
    const Entry* Find(const std::string& name) const;
    std::vector<Entry> mStates;
    std::string mCurrent;
    float mTime = 0;
};

}  // namespace engine
