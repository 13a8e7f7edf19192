#pragma once
// Springs: SpringPanel moves a clipped panel's content towards a target
// (the panel's object moves while its clip offset moves the other way, so
// the clip region stays in place); SpringPosition moves any object. Both
// step once a frame while enabled and switch off on arrival.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace wc {

class UIPanel;
class UIScrollView;

// Spring strengths a script may set: NaN gives the default, the rest is
// held to this range (0 would never arrive).
float ClampSpringStrength(float v, float fallback);

class SpringPanel : public engine::Cloneable<SpringPanel, engine::Behaviour> {
public:
    static constexpr const char* kTypeName = "SpringPanel";
    float strength = 10;
    // Added to every target (a template's setting).
    engine::Vector3 offset{};
    std::function<void()> onFinished;

    // The spring whose finish callback runs.
    static inline SpringPanel* current = nullptr;

    engine::Vector3 target() const { return mTarget; }
    void set_target(engine::Vector3 v) { mTarget = v + offset; }

    // Takes or adds the spring on the object, aims it and switches it on.
    static SpringPanel* Begin(engine::GameObject* go, engine::Vector3 pos, float strength);

    void Start() override;
    void Update() override;
    // One step of `deltaTime` real seconds.
    void AdvanceTowardsPosition(float deltaTime);

private:
    engine::Vector3 mTarget{};
    engine::Ref<engine::Component> mPanel, mDrag;  // UIPanel, UIScrollView
};

class SpringPosition : public engine::Cloneable<SpringPosition, engine::Behaviour> {
public:
    static constexpr const char* kTypeName = "SpringPosition";
    engine::Vector3 target{};
    float strength = 10;
    bool worldSpace = false;
    bool ignoreTimeScale = false;
    bool updateScrollView = false;
    std::function<void()> onFinished;
    engine::Ref<engine::GameObject> eventReceiver;
    std::string callWhenFinished;

    static inline SpringPosition* current = nullptr;

    // Takes or adds the spring on the object, aims it and switches it on;
    // the finish callback is cleared.
    static SpringPosition* Begin(engine::GameObject* go, engine::Vector3 pos, float strength);

    void Start() override;
    void Update() override;

private:
    void NotifyListeners();
    float mThreshold = 0;
    engine::Ref<engine::Component> mSv;  // UIScrollView
};

}  // namespace wc
