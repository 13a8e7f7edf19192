#include "scene/ShaderManager.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>

#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Shader.h"
#include "engine/time/Time.h"
#include "resource/ResService.h"
#include "resource/bundle/BatchManager.h"
#include "resource/bundle/ResCommon.h"
#include "resource/bundle/WWWLoader.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UILabel.h"

namespace wc {

namespace {

ShaderHooks& H() { return ShaderManager::hooks; }

// StartTask and StopTask each test their own hook, so install both or neither; otherwise a handle
// made by one task runner would be handed to the other.
engine::TaskHandle StartTask(engine::Task task) {
    if (H().startTask) return H().startTask(std::move(task));
    return engine::Tasks::Start(std::move(task));
}

void StopTask(const engine::TaskHandle& handle) {
    if (H().stopTask) {
        H().stopTask(handle);
        return;
    }
    engine::Tasks::Stop(handle);
}

float Now() { return engine::Time::realtimeSinceStartup(); }

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The parameter is unsigned char because std::tolower is undefined for negative values other than
// EOF, which a plain char can hold.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Held in a function static rather than in the manager, so the level survives
// ShaderManager::ResetInstance.
int& GlobalLod() {
    static int lod = 0;
    return lod;
}

// The texts of a JSON array; false when it is not an array of texts.
bool TextList(const nlohmann::json& j, std::vector<std::string>& out) {
    if (!j.is_array()) return false;
    for (const auto& e : j) {
        // Texts read before the bad entry stay in out, so a caller must discard the list on false.
        if (!e.is_string()) return false;
        out.push_back(e.get<std::string>());
    }
    return true;
}

constexpr std::string_view kVariantsSuffix = ".shadervariants";

bool IsVariantCollection(const std::string& name) {
    // The strict size test keeps the subtraction from wrapping on short names and refuses the bare
    // suffix: ".shadervariants" has 15 characters and fails, "a.shadervariants" has 16 and passes.
    return name.size() > kVariantsSuffix.size() &&
           name.compare(name.size() - kVariantsSuffix.size(), kVariantsSuffix.size(), kVariantsSuffix) == 0;
}

// The visible fallback: plain magenta wherever a lookup missed.
ShaderPtr MakeDefaultShader() {
    auto s = std::make_shared<engine::Shader>(ShaderManager::DefaultShaderName);
    s->renderQueue = 2000;
    engine::ShaderProperty color;
    color.name = "_Color";
    color.type = engine::ShaderPropertyType::Color;
    color.defaultValue = {1, 0, 1, 1};
    color.id = engine::Shader::PropertyToID(color.name);
    s->AddProperty(color);
    return s;
}

// A holder rather than the object itself, so that ResetInstance can destroy the manager and the
// next GetInstance builds a fresh one.
std::unique_ptr<ShaderManager>& Instance() {
    static std::unique_ptr<ShaderManager> instance;
    return instance;
}

std::unique_ptr<AllShaderLoadManagerEx>& LoaderInstance() {
    static std::unique_ptr<AllShaderLoadManagerEx> instance;
    return instance;
}

}  // namespace

int ShaderManager::ColorId = engine::Shader::PropertyToID("_Color");
int ShaderManager::MainTexId = engine::Shader::PropertyToID("_MainTex");
int ShaderManager::AlphaTexId = engine::Shader::PropertyToID("_AlphaTex");
int ShaderManager::AlphaTex2Id = engine::Shader::PropertyToID("_AlphaTex2");
int ShaderManager::MaskTexId = engine::Shader::PropertyToID("_MaskTex");
int ShaderManager::IntensityId = engine::Shader::PropertyToID("_intensity");
int ShaderManager::GrayPercentId = engine::Shader::PropertyToID("_GrayPercent");
int ShaderManager::CutOffId = engine::Shader::PropertyToID("_Cutoff");
int ShaderManager::RimColorId = engine::Shader::PropertyToID("_RimColor");
int ShaderManager::RimPower = engine::Shader::PropertyToID("_RimPower");
int ShaderManager::NormalMapId = engine::Shader::PropertyToID("_Normal");
int ShaderManager::UVStrengthId = engine::Shader::PropertyToID("_UVStrength");
int ShaderManager::ColorIntensityId = engine::Shader::PropertyToID("_ColorIntensity");
int ShaderManager::TexAtlasTilingId = engine::Shader::PropertyToID("_TexAtlasTiling");
int ShaderManager::DissloveId = engine::Shader::PropertyToID("_Disslove");
int ShaderManager::ZeroPosId = engine::Shader::PropertyToID("_ZeroPos");
int ShaderManager::TintColorId = engine::Shader::PropertyToID("_TintColor");

// The fallback exists from construction on, so FindShader has something to return before any
// bundle has arrived.
ShaderManager::ShaderManager() : mDefaultShader(MakeDefaultShader()) {}
ShaderManager::~ShaderManager() = default;

RequiredHookList ShaderManager::RequiredHooks() {
    return {
        WC_REQUIRED_HOOK(ShaderManager::hooks, ShaderHooks{}, startTask),
        WC_REQUIRED_HOOK(ShaderManager::hooks, ShaderHooks{}, stopTask),
        WC_REQUIRED_HOOK(ShaderManager::hooks, ShaderHooks{}, readEffectDependencyConfig),
        WC_REQUIRED_HOOK(ShaderManager::hooks, ShaderHooks{}, effectShaderDependencies),
        WC_REQUIRED_HOOK(ShaderManager::hooks, ShaderHooks{}, setMaxConcurrentWWWCnt),
        WC_REQUIRED_HOOK(ShaderManager::hooks, ShaderHooks{}, startupError),
    };
}

ShaderManager& ShaderManager::GetInstance() {
    auto& p = Instance();
    if (!p) p = std::make_unique<ShaderManager>();
    return *p;
}

// Destroys the manager, so references taken from GetInstance earlier are dead afterwards. The
// running load task is stopped first, while its handle can still be reached.
void ShaderManager::ResetInstance() {
    if (Instance() && Instance()->loadRestShaderCoroutine) StopTask(Instance()->loadRestShaderCoroutine);
    Instance().reset();
}

void ShaderManager::Init() {
    // The lambda asks GetInstance on each call instead of capturing this, so it keeps working
    // after ResetInstance. It returns a copy of the pointer, which a later FindShader can't change
    // under the receiver.
    ResCommon::instance().findShader = [](const std::string& name) -> ShaderPtr { return GetInstance().FindShader(name); };
}

// Starts a load pass, first dropping the open bundle, the running task and the name table of the
// previous one. With isClear false the dictionary and the finished flag stay, so names already
// known keep their present shader and the new bundle adds the missing ones.
void ShaderManager::LoadShaderBundle(ShaderLoadCompleteCallBack LoadCompleteHandle,
                                     ShaderLoadCompleteCallBack LoadCompleteHandleForUpdate, bool isClear) {
    ZLog::Log("ShaderManager LoadShaderBundle, isclear = {0}, frame = {1},cur time={2}", isClear,
              engine::Time::frameCount(), Now());
    if (_shaderBundle) {
        _shaderBundle->Unload(false);
        _shaderBundle.reset();
    }
    if (loadRestShaderCoroutine) {
        StopTask(loadRestShaderCoroutine);
        loadRestShaderCoroutine = {};
    }
    shaderNamePath.clear();
    if (isClear) {
        mShaderDic.clear();
        mAllShaderLoadComplete = false;
    }
    OnAllShaderLoadComplete = std::move(LoadCompleteHandle);
    OnAllShaderLoadCompleteForUpdate = std::move(LoadCompleteHandleForUpdate);
    // The tag depends on whether an update callback was given, and Complete picks by the tag. When
    // both callbacks are passed, the update one runs and the other doesn't.
    loadRestShaderCoroutine = StartTask(LoadRestShader(OnAllShaderLoadCompleteForUpdate ? UpdateShaderBundleTag : ""));
}

// The tag is taken by value because a coroutine copies its parameters into its frame; a reference
// to the caller's temporary would be dead after the first suspension.
engine::Task ShaderManager::LoadRestShader(std::string tag) {
    AllShaderLoadManagerEx& loader = AllShaderLoadManagerEx::GetInstance();
    // Must be set before LoadIndependentShader is called, since the bundle's completion reaches
    // the manager through this function.
    loader.OnIndependentShaderComplete = [](const std::shared_ptr<engine::AssetBundle>& bundle,
                                            const std::string& updateTag) {
        GetInstance().LoadIndependentShaderComplete(bundle, updateTag);
    };
    loader.ClearAllDependencyShaderBundle();
    loader.LoadDependencyShader();
    loader.LoadPackageShaderVariantsCollection("shaderSVC");
    loader.LoadIndependentShader("shaderEX", tag);
    // This wait isn't for the loads requested above: they report through their batch callbacks,
    // whenever those come.
    co_await engine::NextFrame{};
}

// Looks in the dictionary, then in the open bundle through the name table, then in the engine
// while loading is unfinished, and last falls back to the magenta shader, so the result is never
// null. The result is a reference; one to engineHit_ changes with the next hit of that kind, so
// copy the pointer to keep it.
const ShaderPtr& ShaderManager::FindShader(const std::string& shaderName) {
    if (!shaderName.empty()) {
        if (auto it = mShaderDic.find(shaderName); it != mShaderDic.end()) return it->second;
        if (_shaderBundle) {
            if (auto p = shaderNamePath.find(shaderName); p != shaderNamePath.end()) {
                if (auto s = _shaderBundle->LoadAsset<engine::Shader>(p->second)) {
                    AddShader(s);
                    // AddShader files the shader under its own name, which can differ from the
                    // requested one, and may refuse it when that name is taken. The pointer
                    // comparison tells the cases apart: a refused shader is still returned,
                    // through engineHit_, instead of the older one of the same name.
                    if (auto it = mShaderDic.find(s->name()); it != mShaderDic.end() && it->second == s) return it->second;
                    engineHit_ = std::move(s);
                    return engineHit_;
                }
            }
        }
    }
    // Once the pass has finished, an unknown name gives the default shader even if the engine
    // would know it. Everything needed later must be in the dictionary or the open bundle by then.
    if (!mAllShaderLoadComplete) {
        if (auto s = engine::Shader::Find(shaderName)) {
            engineHit_ = std::move(s);
            return engineHit_;
        }
    }
    ZLog::LogWarning("cann't find {0} ! use defaultshader !", shaderName);
    return mDefaultShader;
}

// Searches the dictionary alone: it neither loads from the open bundle nor asks the engine, and a
// miss gives null, which the caller must handle.
ShaderPtr ShaderManager::FindShaderWithoutDefault(const std::string& shaderName) {
    if (auto it = mShaderDic.find(shaderName); it != mShaderDic.end()) return it->second;
    ZLog::LogWarning("FindShaderWithoutDefault cann't find shader = {0} !", shaderName);
    return nullptr;
}

// Files a shader under its own name. Names starting with one of the listed prefixes are
// overwritten by the newest arrival; for other names the first arrival stays and a later one is
// logged and dropped. A null shader is ignored.
void ShaderManager::AddShader(const ShaderPtr& shader) {
    if (!shader) return;
    const std::string& name = shader->name();
    static const char* kReplaceable[] = {"Hidden/Unlit/Text", "Hidden/Unlit/Transparent", "Unlit/Text",
                                         "Unlit/BMFont",      "Unlit/Transparent",        "Hidden/Unlit/BMFont"};
    for (const char* prefix : kReplaceable) {
        // A prefix test, not an equality test: "Unlit/Transparent Colored" matches
        // "Unlit/Transparent" and is replaceable too. This path returns before the device support
        // check.
        if (StartsWith(name, prefix)) {
            mShaderDic[name] = shader;
            return;
        }
    }
    if (mShaderDic.contains(name)) {
        ZLog::LogWarning("Shader have been contained in more than one dependency shader bundle! name = {0}", name);
        return;
    }
    mShaderDic.emplace(name, shader);
    engine::RenderDevice* device = engine::RenderDevice::Current();
    if (device && !device->IsShaderSupported(*shader))
        ZLog::LogWarning("Shader is not supported on this graphic card !!! shader = {0}", name);
}

// Gives the see-through counterpart of a shader. A name containing "transparent" in any letter
// case is returned as it is; "Z/Model/Scene/Toon" goes through the table to
// "Z/Model/Scene/ToonTransparent". Null comes back only for null input, because FindShader
// supplies the default shader when the twin is missing.
ShaderPtr ShaderManager::GetTransparentVersion(const ShaderPtr& shader) {
    if (!shader) return nullptr;
    const std::string& name = shader->name();
    if (Lower(name).find("transparent") != std::string::npos) return shader;
    // The table is filled in Complete; until the first pass has finished, the lookup misses and
    // the fixed scene shader below is used.
    if (auto it = mTransparentDic.find(name); it != mTransparentDic.end()) return FindShader(it->second);
    ZLog::LogWarning("can't find transparent version shader, shaderName = {0}", name);
    return FindShader("Z/Model/Scene/ToonTransparent");
}

void ShaderManager::SetGlobalShaderLOD(int level) {
    GlobalLod() = level;
    ZLog::Log("SetGlobalShaderLOD {0}", level);
}

int ShaderManager::GlobalShaderLOD() { return GlobalLod(); }

// Several keys may share one twin: the plain and the cutout form of FlowLight both lead to
// FlowLightTransparent. Assignment makes repeated passes harmless, as they write the same entries
// again.
void ShaderManager::FillTransparentTwins() {
    static const std::pair<const char*, const char*> kTwins[] = {
        {"Z/Character/Unlit/Texture", "Z/Character/Unlit/Transparent"},
        {"Z/Character/Unlit/Transparent", "Z/Character/Unlit/Transparent"},
        {"Z/Character/Unlit/Cutout", "Z/Character/Unlit/TransparentAndCutout"},
        {"Z/ModelEffect/FlowLight", "Z/ModelEffect/FlowLightTransparent"},
        {"Z/ModelEffect/FlowLightCutout", "Z/ModelEffect/FlowLightTransparent"},
        {"Z/ModelEffect/FlowLightOneMask", "Z/ModelEffect/FlowLightOneMaskTransparent"},
        {"Z/ModelEffect/FlowLightOneMaskCutout", "Z/ModelEffect/FlowLightOneMaskTransparent"},
        {"Z/ModelEffect/FlowLightTwoMask", "Z/ModelEffect/FlowLightTwoMaskTransparent"},
        {"Z/ModelEffect/FlowLightTwoMaskCutout", "Z/ModelEffect/FlowLightTwoMaskTransparent"},
        {"Z/ModelEffect/MatCap/TexturedAdd", "Z/ModelEffect/MatCap/TexturedAddTransparent"},
        {"Z/ModelEffect/MatCap/TextureAddOneMask", "Z/ModelEffect/MatCap/TextureAddOneMaskTransparent"},
        {"Z/ModelEffect/MatCap/TextureAddTwoMask", "Z/ModelEffect/MatCap/TextureAddTwoMaskTransparent"},
        {"Z/Model/Scene/Toon", "Z/Model/Scene/ToonTransparent"},
    };
    for (const auto& [key, twin] : kTwins) mTransparentDic[key] = twin;
}

// Flag, twins and the callback chosen by the tag: shared by the bundle and
// the built-in stand-in.
void ShaderManager::Complete(const std::string& updateTag) {
    if (!WebGL_Confing::IsWebglRuntime && H().setMaxConcurrentWWWCnt) H().setMaxConcurrentWWWCnt(3);
    ZLog::Log("LoadIndependentShaderComplete, updateTag = {0}, frame = {1}", updateTag, engine::Time::frameCount());
    // Twins and flag are set before the callbacks, so code started from them can already call
    // GetTransparentVersion and sees the pass as finished.
    FillTransparentTwins();
    mAllShaderLoadComplete = true;
    if (updateTag == UpdateShaderBundleTag) {
        if (OnAllShaderLoadCompleteForUpdate) OnAllShaderLoadCompleteForUpdate();
    } else if (OnAllShaderLoadComplete) {
        OnAllShaderLoadComplete();
    }
    if (!UIHelper::OnlyUseDynamicFont) {
        if (auto sdf = engine::Shader::Find("Shader/SdfText")) UILabel::UpdateSDFShader(sdf);
    }
}

// Ends a pass with the independent bundle. A missing bundle or an unreadable table is logged but
// doesn't stop it: Complete still runs, and lookups that find nothing then give the default
// shader.
void ShaderManager::LoadIndependentShaderComplete(const std::shared_ptr<engine::AssetBundle>& bundle,
                                                  const std::string& updateTag) {
    _shaderBundle = bundle;
    auto config = bundle ? bundle->LoadAsset<engine::TextAsset>("ShaderEXConfig") : nullptr;
    if (!config || !ReadShaderEXConfig(config->text(), shaderNamePath)) ZLog::LogError("加载ShaderEXConfig失败！");
    // The callbacks run here while the bundle is open and the name table is filled, so a
    // FindShader made inside them can still load on demand. Closing the bundle before this call
    // would take that away.
    Complete(updateTag);
    // Every named shader out of the bundle now, so it can close at once.
    std::vector<std::string> all;
    all.reserve(shaderNamePath.size());
    for (const auto& [name, path] : shaderNamePath) all.push_back(name);
    // Hash order is unspecified. Sorting fixes the load order, and with it which shader wins when
    // two assets carry the same name.
    std::sort(all.begin(), all.end());
    // Called for its side effect: a name missing from the dictionary is loaded from the bundle and
    // added. One already there, for instance from the package bundle, is kept and not loaded
    // again.
    for (const auto& name : all) FindShader(name);
    if (_shaderBundle) _shaderBundle->Unload(false);
    _shaderBundle.reset();
    loadRestShaderCoroutine = {};
    if (engine::RenderDevice* device = engine::RenderDevice::Current()) {
        // Covers the whole dictionary, including shaders that came from other bundles or earlier
        // passes.
        for (const auto& [name, shader] : mShaderDic) device->WarmUp(*shader);
    }
}

// Pairs the two lists of the configuration by position. Parsing runs without exceptions, so bad
// JSON yields a value that isn't an object and the result is false, as for a missing list. The
// table is touched only after both lists have been read in full.
bool ShaderManager::ReadShaderEXConfig(std::string_view text, std::unordered_map<std::string, std::string>& table) {
    std::vector<std::string> names, paths;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !TextList(j.value("shaderNames", nlohmann::json()), names) ||
        !TextList(j.value("shaderPaths", nlohmann::json()), paths))
        return false;
    if (names.size() != paths.size())
        ZLog::LogWarning("ShaderEXConfig: {0} shader names but {1} paths; the extra entries are ignored", names.size(),
                         paths.size());
    // With three names and two paths n is 2, and the third name is left out.
    const std::size_t n = std::min(names.size(), paths.size());
    for (std::size_t i = 0; i < n; ++i) table.emplace(names[i], paths[i]);  // of two equal names the first wins
    return true;
}

// Finishes a pass without a bundle. It is called directly from LoadIndependentShader, so the
// completion callbacks run before that call returns, not in a later frame.
void ShaderManager::RegisterBuiltinLibrary(const std::string& updateTag) {
    ZLog::LogWarning("No independent shader bundle in the client's files: the built-in shader library stands in for "
                     "\"shaderEX\"");
    engine::RegisterBuiltinShaders();
    // The shaders must be in the dictionary before Complete sets the flag, because FindShader no
    // longer asks the engine after that.
    for (const auto& info : engine::BuiltinShaderTable()) AddShader(engine::Shader::Find(info.name));
    Complete(updateTag);
    loadRestShaderCoroutine = {};
}

// ------------------------------------------------------------ the loader

AllShaderLoadManagerEx& AllShaderLoadManagerEx::GetInstance() {
    auto& p = LoaderInstance();
    if (!p) p = std::make_unique<AllShaderLoadManagerEx>();
    return *p;
}

void AllShaderLoadManagerEx::ResetInstance() { LoaderInstance().reset(); }

void AllShaderLoadManagerEx::ClearAllDependencyShaderBundle() {
    for (auto& b : mAllDependencyShaderBundle)
        if (b) b->Unload(false);
    mAllDependencyShaderBundle.clear();
}

// Submits one batch for a group of paths and hands it to the callback on completion. An empty path
// list still submits a batch.
void AllShaderLoadManagerEx::AddWWWLoaderQueueToBatch(const std::vector<std::string>& paths,
                                                      std::function<void(WWWLoaderBatch*)> callback,
                                                      const std::string& batchName, int priority, bool immediate,
                                                      const std::string& tag) {
    BatchManager& mgr = BatchManager::instance();
    WWWLoaderBatch* batch = mgr.CreateBatchLoader(std::move(callback), nullptr, immediate);
    batch->SetBatchName(batchName);
    batch->batchParams().push_back(std::any(tag));  // the update tag, read back on completion
    for (const auto& path : paths)
        mgr.AddDependentLoaderToBatch(batch, path, nullptr, nullptr, static_cast<AssetPRI>(priority), false);
    batch->CmpInsertElementToBatch();
}

void AllShaderLoadManagerEx::LoadDependencyShader() {
    LoadAllDependencyShaderConfig();
    std::vector<std::string> paths;
    if (mAllShaderConfig) {
        std::unordered_set<std::string> seen;
        for (const auto& name : *mAllShaderConfig)
            if (seen.insert(name).second) paths.push_back(Util::GetAssetPath(FormatText("/shader/{0}.mirel3d", name)));
        // Emptied but still set, which is what LoadAllDependencyShaderConfig tests; a
        // configuration read successfully is therefore not read again by this loader.
        mAllShaderConfig->clear();
    }
    AddWWWLoaderQueueToBatch(
        paths, [](WWWLoaderBatch* b) { GetInstance().LoadDependencyShaderComplete(b); }, "EffectShader",
        static_cast<int>(AssetPRI::DownloadPRI_Superlative), true);
}

// Joins the effect list and the model list, effect names first. A null effect list leaves
// mAllShaderConfig unset, so the next pass tries again; a missing model list is logged and the
// effect names are used alone.
void AllShaderLoadManagerEx::LoadAllDependencyShaderConfig() {
    if (mAllShaderConfig) return;
    const float begin = Now();
    ZLog::Log("GetEffectDependencyShader config,cur time={0}", begin);
    // Called before the list is fetched, so that a hook pair can read its file in the first call
    // and answer from it in the second.
    if (H().readEffectDependencyConfig) H().readEffectDependencyConfig();
    std::optional<std::vector<std::string>> list =
        H().effectShaderDependencies ? H().effectShaderDependencies()
                                     : std::optional<std::vector<std::string>>(std::vector<std::string>{"dependencies_shader"});
    if (!list) {
        ZLog::LogError("Effect dependency shader config is null !");
        return;
    }
    mAllShaderConfig = std::move(list);
    ZLog::Log("GetModelDependencyShader config");
    if (auto model = LoadModelDependencyShaderConfig()) {
        mAllShaderConfig->insert(mAllShaderConfig->end(), model->begin(), model->end());
    } else {
        ZLog::LogError("Model dependency shader config is null !");
    }
    ZLog::Log("[timeLog] Load Shdaer Dependency config complete. 耗时={0} ms", (Now() - begin) * 1000.0f);
}

// Tells a broken file from an empty list: {"shader":[]} gives an empty list and no error, while a
// missing key gives nullopt and a reason. {"shader":["a",3,""]} gives just "a".
std::optional<std::vector<std::string>> AllShaderLoadManagerEx::ParseModelShaderList(const std::string& text,
                                                                                    std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!j.is_object() || !j.contains("shader")) {
        error = "no \"shader\" list";
        return std::nullopt;
    }
    std::vector<std::string> out;
    if (!j["shader"].is_array()) {
        error = "\"shader\" is not a list";
        return std::nullopt;
    }
    // A stray non-text entry is skipped; the rest still loads.
    for (const auto& e : j["shader"])
        if (e.is_string() && !e.get<std::string>().empty()) out.push_back(e.get<std::string>());
    return out;
}

std::optional<std::vector<std::string>> AllShaderLoadManagerEx::LoadModelDependencyShaderConfig() {
    const std::string path = "/misc/" + Util::GetResPlatform() + "/model_shader.json";
    std::optional<std::string> text;
    if (auto bytes = ResService::GetInstance().ReadFileWithVersion(path)) text = std::string(bytes->begin(), bytes->end());
    if (!text) {
        ZLog::Log("Load File model_shader.json error: {0}", "cannot read " + path);
        return std::nullopt;
    }
    std::string error;
    auto list = ParseModelShaderList(*text, error);
    if (!list) ZLog::Log("Load File model_shader.json error: {0}", error);
    return list;
}

void AllShaderLoadManagerEx::LoadDependencyShaderComplete(WWWLoaderBatch* batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    ZLog::Log("KeyPath: LoadDependencyShaderComplete cur time={0}", Now());
    for (WWWLoader* loader : batch->dependentLoaderQueue()) {
        if (!loader) {
            batch->SetBatchRefCount(batch->BatchRefCount() - 1);
            return;
        }
        // The bundle pointer is taken before the loader is cleared. It may be null; the warm-up
        // and the clean-up both test for that.
        mAllDependencyShaderBundle.push_back(loader->assetBundle());
        loader->ClearWithoutUnLoadBundle();
    }
    StartTask(WarmupBundleShaderVariantsCollection());
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
    BatchManager::instance().TryReleaseBatchImmediate(batch);
    ZLog::Log("KeyPath: HandleDependencyShaderComplete cur time={0}", Now());
}

// With mainOnly the bundle's main asset is the one candidate, and a missing or non-text one gives
// an empty list. Otherwise its text assets are all checked by their suffix.
std::vector<std::shared_ptr<engine::TextAsset>> AllShaderLoadManagerEx::VariantCollections(
    const engine::AssetBundle& bundle, bool mainOnly) {
    std::vector<std::shared_ptr<engine::TextAsset>> out;
    if (mainOnly) {
        if (auto t = std::dynamic_pointer_cast<engine::TextAsset>(bundle.mainAsset()); t && IsVariantCollection(t->name()))
            out.push_back(t);
        return out;
    }
    for (auto& t : bundle.LoadAllAssets<engine::TextAsset>())
        if (IsVariantCollection(t->name())) out.push_back(t);
    return out;
}

// Counts each usable entry as a variant but warms each shader at most once: entries naming A, A
// and B give variantCount 3 and shaderCount 2. Without a device the counts are still made.
AllShaderLoadManagerEx::WarmupResult AllShaderLoadManagerEx::Warmup(const engine::TextAsset& collection) {
    WarmupResult r;
    r.name = collection.name();
    const float begin = Now();
    engine::RenderDevice* device = engine::RenderDevice::Current();
    nlohmann::json j = nlohmann::json::parse(collection.text(), nullptr, false);
    std::set<std::string> shaders;
    if (j.is_object() && j.contains("variants") && j["variants"].is_array()) {
        for (const auto& v : j["variants"]) {
            if (!v.is_object() || !v.contains("shader") || !v["shader"].is_string()) continue;
            const std::string name = v["shader"].get<std::string>();
            ++r.variantCount;
            if (shaders.insert(name).second && device) {
                // Asks the engine directly instead of FindShader, so an unknown name is skipped
                // rather than warming up the magenta fallback.
                if (auto s = engine::Shader::Find(name)) device->WarmUp(*s);
            }
        }
    } else {
        ZLog::LogError("Shader variant collection {0} is damaged; nothing warmed up from it", r.name);
    }
    r.shaderCount = static_cast<int>(shaders.size());
    r.seconds = Now() - begin;
    return r;
}

engine::Task AllShaderLoadManagerEx::WarmupBundleShaderVariantsCollection() {
    // A copy: a new pass may replace the list while this one waits.
    const auto bundles = mAllDependencyShaderBundle;
    for (const auto& bundle : bundles) {
        if (!bundle) continue;
        // The loop holds the returned list in the coroutine's frame, so c stays valid across the
        // wait below.
        for (const auto& c : VariantCollections(*bundle, false)) {
            const WarmupResult r = Warmup(*c);
            ZLog::Log("[KeyPath]not package shader variants end to warmup .name={0} shaderCount={1}, "
                      "variantCount={2}, Usedtime ={3},frameCount={4}",
                      r.name, r.shaderCount, r.variantCount, r.seconds, engine::Time::frameCount());
            // A slow collection gives the frame back before the next one.
            if (r.seconds >= 0.03f) co_await engine::NextFrame{};
        }
    }
}

void AllShaderLoadManagerEx::LoadPackageShaderVariantsCollection(const std::string& svcName) {
    const std::string path = Util::GetAssetPath(FormatText("shader/{0}.mirel3d", svcName));
    ZLog::Log("Begin to  load package shader variants,assetPath={0}", path);
    // With the error code the test doesn't throw. The collection is optional: a missing file ends
    // the request without an error.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(Util::GetReadablePath(path), ec)) return;
    AddWWWLoaderQueueToBatch({path}, [](WWWLoaderBatch* b) { GetInstance().LoadPackageSvcComplete(b); },
                             "ShaderSVCLoader", static_cast<int>(AssetPRI::DownloadPRI_FromFile), false);
}

// Adds the package's shaders to the dictionary and warms up its main collection. A loader without
// a bundle is passed over and the others are still handled.
void AllShaderLoadManagerEx::LoadPackageSvcComplete(WWWLoaderBatch* batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    ZLog::Log("KeyPath: package svc bundle load complete");
    for (WWWLoader* loader : batch->dependentLoaderQueue()) {
        auto bundle = loader ? loader->assetBundle() : nullptr;
        if (!bundle) continue;
        for (auto& shader : bundle->LoadAllAssets<engine::Shader>()) {
            ZLog::Log("add package shader to map,shaderName={0}", shader->name());
            // Arrival order matters: a shader added here before the independent bundle completes
            // is found in the dictionary then, so that bundle's own copy isn't loaded.
            ShaderManager::GetInstance().AddShader(shader);
        }
        for (const auto& c : VariantCollections(*bundle, true)) {
            const WarmupResult r = Warmup(*c);
            ZLog::Log("[KeyPath]package shader variants end to warmup .name={0} shaderCount={1}, variantCount={2}, "
                      "Usedtime ={3},frameCount={4}",
                      r.name, r.shaderCount, r.variantCount, r.seconds, engine::Time::frameCount());
        }
    }
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
}

// Requests the bundle that ends the pass. When the resource service doesn't know the file, the
// built-in library finishes the pass at once, without a batch.
void AllShaderLoadManagerEx::LoadIndependentShader(const std::string& shaderAssetName, const std::string& updateTag) {
    const std::string res = FormatText("shader/{0}.mirel3d", shaderAssetName);
    const std::string path = Util::GetAssetPath(res);
    ZLog::Log("KeyPath: begin to LoadIndependentShader. cur time={0}", Now());
    ZLog::Log("begin to Load {0}, path: {1}", res, path);
    const bool exists = ResService::GetInstance().GetResLoadInfo(path).Exist();
    if (!exists) {
        ShaderManager::GetInstance().RegisterBuiltinLibrary(updateTag);
        return;
    }
    AddWWWLoaderQueueToBatch({path}, [](WWWLoaderBatch* b) { GetInstance().LoadIndependentShaderComplete(b); },
                             "ShaderExLoader", static_cast<int>(AssetPRI::DownloadPRI_Superlative), false, updateTag);
}

void AllShaderLoadManagerEx::LoadIndependentShaderComplete(WWWLoaderBatch* batch) {
    // Worked out before the validity check because the failure message needs it, and batch may be
    // null at this point.
    std::string bundleName = batch && !batch->dependentLoaderQueue().empty() && batch->dependentLoaderQueue().front()
                                 ? batch->dependentLoaderQueue().front()->url()
                                 : std::string("shader/shaderEX.mirel3d");
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        // The scripts never start without it: say so where the player sees it.
        if (H().startupError) H().startupError("shader bundle failed to load: " + bundleName);
        return;
    }
    ZLog::Log("KeyPath: LoadIndependentShaderComplete.cur time={0}", Now());
    std::string tag;
    // The pointer form of any_cast gives null on another type instead of throwing; the tag then
    // stays empty and the ordinary callback is chosen.
    if (!batch->batchParams().empty())
        if (const auto* t = std::any_cast<std::string>(&batch->batchParams().front())) tag = *t;
    for (WWWLoader* loader : batch->dependentLoaderQueue()) {
        if (!loader) continue;
        // Runs the manager's whole completion before returning, callbacks included, so the loader
        // is cleared only after the shaders have been taken out.
        if (OnIndependentShaderComplete) OnIndependentShaderComplete(loader->assetBundle(), tag);
        loader->ClearWithoutUnLoadBundle();
    }
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
    ZLog::Log("KeyPath: parse IndependentShaderComplete.cur time={0}", Now());
}

}  // namespace wc
