#pragma once
// The shader registry: every shader a material made at run time asks for by
// name. Shaders come from shader bundles: dependency bundles (kept open for
// the process's life so bundles depending on them resolve their shaders), an
// optional packaged variant bundle, and the independent bundle "shaderEX"
// whose "ShaderEXConfig" maps names to asset paths. ShaderManager answers
// lookups with a fixed chain of fallbacks; AllShaderLoadManagerEx loads the
// bundles through the batch manager. Main thread only.
#include "core/util/RequiredHooks.h"
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/task/Task.h"

namespace engine {
class AssetBundle;
class Shader;
class TextAsset;
}  // namespace engine

namespace wc {

class WWWLoaderBatch;

using ShaderPtr = std::shared_ptr<engine::Shader>;

// The calls the registry makes upward, into the client and the effect
// manager; the driver installs them at start-up, and each has a default for
// a registry running without them. What lies below the registry (the engine
// clock, the resource service, the web flag, the labels' SDF shader) it
// calls directly.
struct ShaderHooks {
    // The driver's task host (default: engine::Tasks).
    std::function<engine::TaskHandle(engine::Task)> startTask;  // [required]
    std::function<void(const engine::TaskHandle&)> stopTask;  // [required]
    // The effect manager: re-read its dependency file, then its shader
    // bundle list (none when absent; default: {"dependencies_shader"}).
    std::function<void()> readEffectDependencyConfig;  // [required]
    std::function<std::optional<std::vector<std::string>>()> effectShaderDependencies;  // [required]
    // The bundle loader's concurrency limit (CommonConst.MaxConcurrentWWWCnt;
    // default: nothing).
    std::function<void(int)> setMaxConcurrentWWWCnt;  // [required]
    // The start-up error channel (first-screen error), naming the bundle
    // (default: nothing).
    std::function<void(const std::string& what)> startupError;  // [required]
};

class ShaderManager {
public:
    using ShaderLoadCompleteCallBack = std::function<void()>;

    static inline ShaderHooks hooks;
    // The [required] fields of `hooks`, each with its still-at-default probe.
    static RequiredHookList RequiredHooks();

    // Property ids, fixed when the class is first used.
    static int ColorId, MainTexId, AlphaTexId, AlphaTex2Id, MaskTexId, IntensityId, GrayPercentId, CutOffId,
        RimColorId, RimPower, NormalMapId, UVStrengthId, ColorIntensityId, TexAtlasTilingId, DissloveId, ZeroPosId,
        TintColorId;
    static inline float StartLoadShaderTime = 0;
    static constexpr const char* UpdateShaderBundleTag = "shaderUpdateTag";
    // The visible fallback shown where a lookup misses.
    static constexpr const char* DefaultShaderName = "Z/Fallback/Missing";

    ShaderManager();
    ~ShaderManager();
    static ShaderManager& GetInstance();
    // Forgets the process-wide instance (tests, shutdown).
    static void ResetInstance();

    void Init();
    void LoadShaderBundle(ShaderLoadCompleteCallBack LoadCompleteHandle,
                          ShaderLoadCompleteCallBack LoadCompleteHandleForUpdate, bool isClear);
    // The reference stays valid until the next registration or lookup;
    // callers keep a copy.
    const ShaderPtr& FindShader(const std::string& shaderName);
    ShaderPtr FindShaderWithoutDefault(const std::string& shaderName);
    void AddShader(const ShaderPtr& shader);
    ShaderPtr GetTransparentVersion(const ShaderPtr& shader);
    ShaderPtr GetDefaultShader() const { return mDefaultShader; }
    bool CheckAllShaderLoadComplete() const { return mAllShaderLoadComplete; }
    void SetGlobalShaderLOD(int level);
    static int GlobalShaderLOD();

    const ShaderPtr& SceneSpriteShaderOrder2() { return FindShader("Z/Scene/SpriteOrder2"); }
    const ShaderPtr& SceneSpriteAlphaShaderOrder5() { return FindShader("Z/Scene/SpriteAlphaOrder5"); }
    const ShaderPtr& SceneSpriteAlphaShaderOrder6() { return FindShader("Z/Scene/SpriteAlphaOrder6"); }
    const ShaderPtr& UITranspartColorShader() { return FindShader("Unlit/Transparent Colored"); }

    void LoadIndependentShaderComplete(const std::shared_ptr<engine::AssetBundle>& bundle,
                                       const std::string& updateTag);
    // No independent bundle anywhere: the engine's built-in library stands
    // in for it, so folders packaged without shader bundles still start.
    void RegisterBuiltinLibrary(const std::string& updateTag);
    // Adds the name-to-path entries of a "ShaderEXConfig" text; false when
    // it is not an object of two text lists.
    static bool ReadShaderEXConfig(std::string_view text, std::unordered_map<std::string, std::string>& table);

    ShaderLoadCompleteCallBack OnAllShaderLoadComplete;
    ShaderLoadCompleteCallBack OnAllShaderLoadCompleteForUpdate;
    std::unordered_map<std::string, ShaderPtr> mShaderDic;
    std::unordered_map<std::string, std::string> mTransparentDic;
    bool mAllShaderLoadComplete = false;
    ShaderPtr mDefaultShader;
    std::shared_ptr<engine::AssetBundle> _shaderBundle;
    engine::TaskHandle loadRestShaderCoroutine;
    std::unordered_map<std::string, std::string> shaderNamePath;

private:
    ShaderPtr engineHit_;  // the last answer of the engine's own lookup
    engine::Task LoadRestShader(std::string tag);
    void Complete(const std::string& updateTag);
    void FillTransparentTwins();
};

class AllShaderLoadManagerEx {
public:
    using IndependentShaderComplete =
        std::function<void(const std::shared_ptr<engine::AssetBundle>& bundle, const std::string& updateTag)>;

    static AllShaderLoadManagerEx& GetInstance();
    static void ResetInstance();

    std::optional<std::vector<std::string>> mAllShaderConfig;
    IndependentShaderComplete OnIndependentShaderComplete;
    std::vector<std::shared_ptr<engine::AssetBundle>> mAllDependencyShaderBundle;

    void ClearAllDependencyShaderBundle();
    void LoadDependencyShader();
    void LoadAllDependencyShaderConfig();
    std::optional<std::vector<std::string>> LoadModelDependencyShaderConfig();
    void AddWWWLoaderQueueToBatch(const std::vector<std::string>& paths, std::function<void(WWWLoaderBatch*)> callback,
                                  const std::string& batchName, int priority, bool immediate,
                                  const std::string& tag = std::string());
    void LoadDependencyShaderComplete(WWWLoaderBatch* batch);
    engine::Task WarmupBundleShaderVariantsCollection();
    void LoadPackageShaderVariantsCollection(const std::string& svcName);
    void LoadPackageSvcComplete(WWWLoaderBatch* batch);
    void LoadIndependentShader(const std::string& shaderAssetName, const std::string& updateTag);
    void LoadIndependentShaderComplete(WWWLoaderBatch* batch);

    // Shader variant collections: text assets named "*.shadervariants"
    // holding {"variants": [{"shader": name, "keywords": [...]}, ...]}.
    struct WarmupResult {
        std::string name;
        int shaderCount = 0;
        int variantCount = 0;
        float seconds = 0;
    };
    static std::vector<std::shared_ptr<engine::TextAsset>> VariantCollections(const engine::AssetBundle& bundle,
                                                                            bool mainOnly);
    static WarmupResult Warmup(const engine::TextAsset& collection);
    // The "shader" list of a model_shader.json text; none when it does not
    // parse or lacks the key (error set).
    static std::optional<std::vector<std::string>> ParseModelShaderList(const std::string& text, std::string& error);
};

}  // namespace wc
