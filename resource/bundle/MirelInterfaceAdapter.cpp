/*
 * Takes assets out of loaded bundles and replaces the current scene by way of an asynchronous
 * operation. The loading functions check their arguments first, so a null bundle ends in a null
 * asset or an empty list and is never dereferenced. The scene change does its whole work in one
 * step of the operation, which callers can hold and wait on.
 */
#include "resource/bundle/MirelInterfaceAdapter.h"

#include "core/log/ZLog.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/SceneAsset.h"
#include "engine/core/Scene.h"
#include "engine/task/AsyncOperation.h"

namespace wc {

namespace {

// Shared by both Load overloads. The error line may be about either argument, so it prints "null"
// for a null bundle instead of asking it for its name.
bool CanLoad(const std::shared_ptr<engine::AssetBundle>& bundle, const std::string& name) {
    if (bundle && !name.empty()) return true;
    ZLog::LogError("Load asset failed, bundle or resName is null. bundle = {0}, resName = {1}",
                   bundle ? bundle->name() : std::string("null"), name);
    return false;
}

// A scene change spread over one frame.
class SceneLoadOperation final : public engine::AsyncOperation {
public:
    static std::shared_ptr<engine::AsyncOperation> Start(std::string scene) {
        auto op = std::make_shared<SceneLoadOperation>();
        // Set before Begin, so the name is in place whenever Advance runs.
        op->scene_ = std::move(scene);
        op->Begin();
        return op;
    }

private:
    // The scene's root objects come from the loaded bundle that holds a
    // scene of that name; persistent objects survive the change.
    void Advance() override {
        // Looked up before the change; the shared pointer keeps the scene asset alive while the
        // old scene is replaced.
        std::shared_ptr<engine::SceneAsset> content = engine::SceneAsset::Find(scene_);
        engine::Scene::Load(scene_);
        // Without a scene asset of that name nothing is instantiated, yet the operation still
        // finishes.
        if (content) content->Instantiate();
        Finish();
    }
    std::string scene_;
};

}  // namespace

std::shared_ptr<engine::AsyncOperation> MirelInterface2017::LoadLevelAsync(const std::string& scene) {
    return SceneLoadOperation::Start(scene);
}

std::shared_ptr<engine::Object> MirelInterface2017::Load(const std::shared_ptr<engine::AssetBundle>& bundle,
                                                         const std::string& resName) {
    return CanLoad(bundle, resName) ? bundle->LoadAsset(resName) : nullptr;
}

std::shared_ptr<engine::Object> MirelInterface2017::Load(const std::shared_ptr<engine::AssetBundle>& bundle,
                                                         const std::string& name, engine::AssetType type) {
    return CanLoad(bundle, name) ? bundle->LoadAsset(name, type) : nullptr;
}

std::vector<std::shared_ptr<engine::Object>> MirelInterface2017::LoadAll(
    const std::shared_ptr<engine::AssetBundle>& bundle) {
    // Unlike Load, a null bundle gives no error line here.
    if (!bundle) return {};
    return bundle->LoadAllAssets();
}

}  // namespace wc
