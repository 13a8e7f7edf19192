#pragma once
// What the scene subsystem takes from the layers around it, as one table of
// replaceable functions with working defaults (the driver and tests install
// their own):
// - findShader: a shader by name; default the engine's registry. The
//   resource hook hub's lookup takes its place once the hub carries one.
// - requestBundle: loads the bundle at a full address ("/assetbundle/...")
//   at a priority and hands it (or null) to the completion later, never
//   inside the call. Default: read at once through the resource service,
//   completion at the next DeliverBundles (PrefabSceneLoadManager::Update
//   runs it every frame). The bundle batch service takes its place once it
//   is built.
// - sceneTileResCacheTime: seconds an unshown tile keeps its texture
//   (CommonConst.SceneTileResCacheTime, installed by the driver; default 30).
// - randomRange: a uniform integer in [min, max).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class AssetBundle;
class Shader;
}  // namespace engine

namespace wc {

class SceneHooks {
public:
    using BundleDone = std::function<void(std::shared_ptr<engine::AssetBundle>)>;

    static inline std::function<std::shared_ptr<engine::Shader>(std::string_view name)> findShader;
    static inline std::function<void(const std::string& address, int priority, BundleDone done)> requestBundle;
    static inline std::function<float()> sceneTileResCacheTime;
    static inline std::function<int(int min, int max)> randomRange;

    // The calls, through the hook when set, else the default.
    static std::shared_ptr<engine::Shader> FindShader(std::string_view name);
    static void RequestBundle(const std::string& address, int priority, BundleDone done);
    static float SceneTileResCacheTime();
    static int RandomRange(int min, int max);

    // Runs the completions the default bundle loader has queued.
    static void DeliverBundles();
    // Reads the bundle at a full address through the resource service now;
    // null when it is missing or damaged.
    static std::shared_ptr<engine::AssetBundle> LoadBundleNow(const std::string& address);
};

}  // namespace wc
