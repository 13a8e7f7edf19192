#pragma once
// What an animator plays: a controller lists clips, each a state named
// after its clip. An override controller plays another controller's states
// with some clips replaced, found by the original clip's name, so one
// controller serves many models whose clips differ (or arrive late).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AnimationClip.h"
#include "engine/render/Asset.h"

namespace engine {

class RuntimeAnimatorController : public Asset {
public:
    // The clips in state order (an override controller's with its
    // replacements); a clip may be null where a state has none.
    virtual std::vector<std::shared_ptr<AnimationClip>> animationClips() const = 0;
    // The state names in order: the original clips' names.
    virtual std::vector<std::string> stateNames() const = 0;

protected:
    explicit RuntimeAnimatorController(std::string name) : Asset(AssetType::AnimatorController, std::move(name)) {}
};

class AnimatorController : public RuntimeAnimatorController {
public:
    explicit AnimatorController(std::string name = {}) : RuntimeAnimatorController(std::move(name)) {}
    std::vector<std::shared_ptr<AnimationClip>> clips;

    std::vector<std::shared_ptr<AnimationClip>> animationClips() const override { return clips; }
    std::vector<std::string> stateNames() const override {
        std::vector<std::string> out;
        for (const auto& c : clips) out.push_back(c ? c->name() : std::string());
        return out;
    }
};

class AnimatorOverrideController : public RuntimeAnimatorController {
public:
    explicit AnimatorOverrideController(std::shared_ptr<RuntimeAnimatorController> controller = nullptr)
        : RuntimeAnimatorController(controller ? controller->name() : std::string()),
          runtimeAnimatorController(std::move(controller)) {}

    // The controller whose states are played.
    std::shared_ptr<RuntimeAnimatorController> runtimeAnimatorController;

    // The clip that replaces the original clip of that name (null: none).
    std::shared_ptr<AnimationClip> Get(const std::string& originalName) const {
        for (const auto& [n, c] : overrides_)
            if (n == originalName) return c;
        return nullptr;
    }
    // Replaces (or, with null, restores) the clip of a state by the
    // original clip's name; names the base does not have are kept for when
    // it does.
    void Set(const std::string& originalName, std::shared_ptr<AnimationClip> clip) {
        for (auto& [n, c] : overrides_)
            if (n == originalName) {
                c = std::move(clip);
                return;
            }
        overrides_.emplace_back(originalName, std::move(clip));
    }
    int overridesCount() const { return static_cast<int>(overrides_.size()); }

    std::vector<std::string> stateNames() const override {
        return runtimeAnimatorController ? runtimeAnimatorController->stateNames() : std::vector<std::string>{};
    }
    std::vector<std::shared_ptr<AnimationClip>> animationClips() const override {
        std::vector<std::shared_ptr<AnimationClip>> out;
        if (!runtimeAnimatorController) return out;
        out = runtimeAnimatorController->animationClips();
        const auto names = runtimeAnimatorController->stateNames();
        for (std::size_t i = 0; i < out.size() && i < names.size(); ++i)
            if (auto o = Get(names[i])) out[i] = std::move(o);
        return out;
    }

private:
    std::vector<std::pair<std::string, std::shared_ptr<AnimationClip>>> overrides_;
};

}  // namespace engine
