#pragma once
// The one place where the client takes assets out of a bundle, lists its
// scenes, starts a scene load and names the streaming-assets folder. Every
// loader of the client goes through it.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Asset.h"

namespace engine {
class AssetBundle;
class AsyncOperation;
class Object;
}  // namespace engine

namespace wc {

class MirelInterface2017 {
public:
    static std::shared_ptr<engine::Object> Load(const std::shared_ptr<engine::AssetBundle>& bundle,
                                                const std::string& resName);
    static std::shared_ptr<engine::Object> Load(const std::shared_ptr<engine::AssetBundle>& bundle,
                                                const std::string& name, engine::AssetType type);
    static std::vector<std::shared_ptr<engine::Object>> LoadAll(const std::shared_ptr<engine::AssetBundle>& bundle);
    // Starts replacing the current scene by the scene of that name; the
    // change happens when the operation finishes, in the next frame.
    static std::shared_ptr<engine::AsyncOperation> LoadLevelAsync(const std::string& scene);
    // Our bundles hold no scenes: there are no scene paths to ask for.
    static void GetAllScenePaths(const std::shared_ptr<engine::AssetBundle>&) {}
    static std::string GetStreamingAssets() { return "StreamingAssets"; }
};

class MirelInterfaceAdapter {
public:
    // The asset of that name; null with an error line when the bundle is
    // null or the name empty.
    static std::shared_ptr<engine::Object> Load(const std::shared_ptr<engine::AssetBundle>& bundle,
                                                const std::string& resName) {
        return MirelInterface2017::Load(bundle, resName);
    }
    static std::shared_ptr<engine::Object> Load(const std::shared_ptr<engine::AssetBundle>& bundle,
                                                const std::string& name, engine::AssetType type) {
        return MirelInterface2017::Load(bundle, name, type);
    }
    // Every asset; empty for a null bundle.
    static std::vector<std::shared_ptr<engine::Object>> LoadAll(const std::shared_ptr<engine::AssetBundle>& bundle) {
        return MirelInterface2017::LoadAll(bundle);
    }
    static std::shared_ptr<engine::AsyncOperation> LoadLevelAsync(const std::string& scene) {
        return MirelInterface2017::LoadLevelAsync(scene);
    }
    static void GetAllScenePaths(const std::shared_ptr<engine::AssetBundle>& bundle) {
        MirelInterface2017::GetAllScenePaths(bundle);
    }
    static std::string GetStreamingAssets() { return MirelInterface2017::GetStreamingAssets(); }
};

}  // namespace wc
