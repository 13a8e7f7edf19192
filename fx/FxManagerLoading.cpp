// The loading side of the effect manager: the dependency file, one bundle
// group per effect name, held back while the first screen shows, the
// template built from "{name}_prefab", its texture bundles pinned while it
// lives, the waiting instances woken and the scripts' preloads finished.
#include <unordered_set>

#include "core/json/JsonHelper.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "core/helpers/StringUtil.h"
#include "fx/FxCallbacks.h"
#include "fx/FxHooks.h"
#include "fx/FxManager.h"
#include "resource/ResService.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaFunction.h"
#include "ui/manager/WebTexTool.h"

namespace wc {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(FxManager::EffectDependInfo, m_ResourcesInfo)

namespace {

// An effect or dependency name becomes a bundle path under root only through
// the one path helper; an absolute name or a backslash is refused as well,
// with the helper's own line.
std::string BundlePath(const std::string& root, const std::string& file) {
    if (!file.empty() && (file.front() == '/' || file.find('\\') != std::string::npos)) {
        ZLog::LogError("Path refused, it leaves its root: {0}", file);
        return {};
    }
    return Util::JoinRootPath(root, file);
}

}  // namespace

// ---------------------------------------------------------------- the dependency file

bool FxManager::ParseEffectDependency(std::string_view text, EffectDependInfo& out, std::string& error) {
    std::optional<EffectDependInfo> parsed = JsonHelper::ToObject<EffectDependInfo>(text, &error);
    if (!parsed) return false;
    out = std::move(*parsed);
    return true;
}

void FxManager::ReadEffectDependencyConfig() {
    ZLog::Log("FxManager ReadEffectDependencyConfig");
    FxdependInfo.m_ResourcesInfo.clear();
    const std::string path = "/misc/" + Util::GetResPlatform() + "/effect.json";
    std::optional<Bytes> bytes = ResService::GetInstance().ReadFileWithVersion(path);
    std::string error;
    if (!bytes) {
        ZLog::LogWarning("Load File effect.json error: {0}", "not found: " + path);
        return;
    }
    const std::string text(bytes->begin(), bytes->end());
    EffectDependInfo parsed;
    if (!ParseEffectDependency(text, parsed, error)) {
        ZLog::LogWarning("Load File effect.json error: {0}", error);
        return;
    }
    FxdependInfo = std::move(parsed);
    FxHooks::CollectGarbage();
}

std::optional<std::vector<std::string>> FxManager::GetShaderDependencyConfig() const {
    if (!m_EffectShader.empty()) return std::vector<std::string>{m_EffectShader};
    auto it = FxdependInfo.m_ResourcesInfo.find("Shader");
    if (it == FxdependInfo.m_ResourcesInfo.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> FxManager::ExpandDependencies(const EffectDependInfo& info, const std::string& key) {
    std::vector<std::string> out;
    std::unordered_set<std::string> expanded;
    // Each key is expanded once: a cycle ends, and a name reached again adds
    // its own entry but not its dependencies a second time.
    auto expand = [&](auto&& self, const std::string& k) -> void {
        if (!expanded.insert(k).second) return;
        auto it = info.m_ResourcesInfo.find(k);
        if (it == info.m_ResourcesInfo.end()) return;
        for (const std::string& entry : it->second) self(self, entry);
        out.insert(out.end(), it->second.begin(), it->second.end());
    };
    expand(expand, key);
    return out;
}

// ---------------------------------------------------------------- loads

WWWLoaderBatch::BatchComplete FxManager::CompletionCallBack() {
    return [](WWWLoaderBatch* batch) {
        if (FxManager* fx = Existing()) {
            fx->DelegateAddTemplete(batch);
            return;
        }
        if (WWWLoaderBatch::CheckBatchValid(batch)) batch->SetBatchRefCount(batch->BatchRefCount() - 1);
    };
}

void FxManager::CreateLoaderBatch(const std::string& rawName, WWWLoaderBatch::BatchComplete batchComplete,
                                  const std::string& mainRoleInstanceKey) {
    const std::string name = StringUtil::ToLowerAscii(rawName);
    if (mLoadingFxMap.count(name) != 0) return;
    mLoadingFxMap[name] = true;
    const std::string platform = Util::GetResPlatform(true);
    const std::string mainPath = BundlePath(Util::GetAssetPath("effect"), name + "_prefab.mirel3d");
    if (mainPath.empty()) {
        LoadFailed(name);
        return;
    }
    std::vector<std::string> deps;
    for (const std::string& dep : GetAllDepenList(name + "_prefab")) {
        std::string path = BundlePath("assetbundle/" + platform + "/effect", dep + ".mirel3d");
        if (!path.empty()) deps.push_back(Util::StripFirstSplash(path));
    }
    if (FxHooks::FirstScreenShowing()) {
        WaitingBatchQueue.push_back({mainPath, std::move(deps), std::move(batchComplete), name, mainRoleInstanceKey});
        return;
    }
    SubmitBatch(name, mainPath, deps, std::move(batchComplete), mainRoleInstanceKey);
}

void FxManager::SubmitBatch(const std::string& name, const std::string& mainPath,
                            const std::vector<std::string>& deps, WWWLoaderBatch::BatchComplete fun,
                            const std::string& mainRoleInstanceKey) {
    BatchManager& batches = BatchManager::instance();
    WWWLoaderBatch* batch = batches.CreateBatchLoader(std::move(fun), nullptr, false);
    batch->SetBatchName(name);
    batch->batchParams().push_back(name);
    batch->batchParams().push_back(mainRoleInstanceKey);
    batches.AddDependentLoaderToBatch(batch, mainPath, nullptr, nullptr, AssetPRI::DownloadPRI_Common, false);
    for (const std::string& dep : deps) {
        WWWLoader* loader =
            batches.AddDependentLoaderToBatch(batch, dep, nullptr, nullptr, AssetPRI::DownloadPRI_Common, false);
        if (!loader) continue;
        std::string file = dep.substr(dep.find_last_of('/') + 1);
        if (auto dot = file.find_last_of('.'); dot != std::string::npos) file.resize(dot);
        loader->assetParams().push_back(file);
    }
    batch->CmpInsertElementToBatch();
}

void FxManager::OnFirstScreenClose() {
    std::deque<WaitingBatchData> queued = std::move(WaitingBatchQueue);
    WaitingBatchQueue.clear();
    FxManager* fx = Existing();
    for (WaitingBatchData& d : queued) {
        if (fx && FxHooks::DriverRunning()) fx->SubmitBatch(d.name, d.MainAssetUrl, d.dependes, std::move(d.fun),
                                                           d.mainRoleInstanceKey);
        else if (fx) fx->mLoadingFxMap.erase(d.name);
    }
}

void FxManager::DelegateAddTemplete(WWWLoaderBatch* batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        if (batch && !batch->batchParams().empty()) {
            if (const std::string* name = std::any_cast<std::string>(&batch->batchParams()[0])) LoadFailed(*name);
        }
        return;
    }
    auto& params = batch->batchParams();
    const std::string* namePtr = params.empty() ? nullptr : std::any_cast<std::string>(&params[0]);
    const std::string name = namePtr ? *namePtr : std::string();
    const std::string* keyPtr = params.size() > 1 ? std::any_cast<std::string>(&params[1]) : nullptr;
    const std::string mainRoleKey = keyPtr ? *keyPtr : std::string();
    const auto& loaders = batch->dependentLoaderQueue();
    for (std::size_t i = 1; i < loaders.size(); ++i) {
        if (!loaders[i]) {
            LoadFailed(name);
            batch->SetBatchRefCount(batch->BatchRefCount() - 1);
            return;
        }
    }
    engine::GameObject* go = loaders.empty() || !loaders[0] ? nullptr : loaders[0]->InstantiateNew(name + "_prefab");
    if (!go) {
        ZLog::LogWarning("Error: Effect Prefab Gameobject is null!!: {0}", name);
        LoadFailed(name);
    } else {
        go->set_name(name);
        Util::SetObjectAndChildrenLayer(go, FxHooks::GetTuning().EffectLayer);
        if (!AddTemplate(go, EffectDecodeLevel::end, mainRoleKey, batch))
            AddGameObjectToPool(name, go, go->transform()->localRotation());
        TryLoadSuccessCallBack(name);
    }
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
}

void FxManager::LoadFailed(const std::string& name) {
    // The next request of the name loads again: the waiting instances keep
    // their placeholders (their owners may still destroy them), and a
    // script waiting on a preload is not left waiting.
    mLoadingFxMap.erase(name);
    LoadSuccessDic.erase(name);
    TryCallPreLoadCompleteCallBack(name, "");
}

bool FxManager::AddTemplate(engine::GameObject* go, EffectDecodeLevel decodeLevel,
                            const std::string& mainRoleInstanceKey, WWWLoaderBatch* loaderBatch) {
    if (!go || go->IsDestroyed() || mFxTemplateMap.count(go->name()) != 0) return false;
    const std::string name = go->name();
    engine::Object::DontDestroyOnLoad(go);
    go->SetActive(false);
    go->transform()->SetParent(Root(mFxTemplateRoot, "FxTemplatePool", false), false);
    mFxTemplateMap[name] = TemplateEffectInfo{go, decodeLevel, mainRoleInstanceKey};
    if (!mFxTemplateMap[name].go) ZLog::LogWarning("AddTemplate failed, {0}", name);
    mLastUseTimeStamp[name] = ResCommon::GlobalNowTime;
    mIsLastUseTimeCache[name] = true;
    if (decodeLevel == EffectDecodeLevel::end) {
        TryCallPreLoadCompleteCallBack(name, mainRoleInstanceKey);
        AddTempDependence(go, loaderBatch);
    }
    return true;
}

void FxManager::AddTempDependence(engine::GameObject* go, WWWLoaderBatch* loaderBatch) {
    if (!go || !loaderBatch) return;
    std::vector<WWWLoader*>& pinned = mFxTempToLoaderDict[go->name()];
    for (WWWLoader* loader : loaderBatch->dependentLoaderQueue()) {
        if (!loader || loader->url().find("_png") == std::string::npos) continue;
        loader->SetWWWLoaderRefCount(loader->WWWLoaderRefCount() + 1);
        pinned.push_back(loader);
    }
}

void FxManager::RemoveTempDependence(engine::GameObject* go) {
    if (!go) return;
    auto it = mFxTempToLoaderDict.find(go->name());
    if (it == mFxTempToLoaderDict.end()) return;
    for (WWWLoader* loader : it->second) loader->SetWWWLoaderRefCount(loader->WWWLoaderRefCount() - 1);
    mFxTempToLoaderDict.erase(it);
}

void FxManager::DeleteTemple(engine::GameObject* go) {
    if (!go) return;
    RemoveTempDependence(go);
    mFxTemplateMap.erase(go->name());
}

void FxManager::TryLoadSuccessCallBack(const std::string& name) {
    if (name.empty()) return;
    mLoadingFxMap.erase(name);
    auto it = LoadSuccessDic.find(name);
    if (it == LoadSuccessDic.end()) return;
    std::vector<LoadingEffectInfo> waiting = std::move(it->second);
    LoadSuccessDic.erase(it);
    for (const LoadingEffectInfo& e : waiting) {
        ParticleInstance* p = mParticleInstancePool.GetObjByKey(e.hashCode);
        if (!p || mParticleInstancePool.IsIdle(e.hashCode) || p->PSKey() != e.psKey) continue;
        if (e.loadCallBack) e.loadCallBack(p);
    }
}

void FxManager::TryCallPreLoadCompleteCallBack(const std::string& name, const std::string&) {
    mLoadingFxMap.erase(name);
    auto it = mPreLoadCallBackMap.find(name);
    if (it == mPreLoadCallBackMap.end()) return;
    LuaFunctionPtr cb = std::move(it->second);
    mPreLoadCallBackMap.erase(it);
    CallOnceAndRelease(cb);
}

// ---------------------------------------------------------------- preloads

bool FxManager::PreLoadFxTemplateInternal(const std::string& rawName, LuaFunctionPtr sucCallBack,
                                          FxWeight createWeight, const std::string& mainRoleInstanceKey) {
    if (rawName.empty()) {
        ReleaseCallback(sucCallBack);
        return false;
    }
    const std::string name = StringUtil::ToLowerAscii(rawName);
    mFxWeightMap[name] = createWeight;
    if (mFxTemplateMap.count(name) != 0 || mPreLoadCallBackMap.count(name) != 0) {
        // Neither kept nor called: released here, not left to the script.
        ReleaseCallback(sucCallBack);
        return false;
    }
    mPreLoadCallBackMap[name] = std::move(sucCallBack);
    CreateLoaderBatch(name, CompletionCallBack(), mainRoleInstanceKey);
    return true;
}

bool FxManager::PreLoadCommonFxTemplate(const std::string& name, LuaFunctionPtr sucCallBack, FxWeight createWeight) {
    return PreLoadFxTemplateInternal(name, std::move(sucCallBack), createWeight, "");
}

bool FxManager::PreLoadMainRoleFxTemplate(const std::string& name, LuaFunctionPtr sucCallBack, FxWeight createWeight,
                                          FxHideStrategy strategy) {
    return PreLoadFxTemplateInternal(name, std::move(sucCallBack), createWeight, GetFxPoolName(name, strategy));
}

bool FxManager::PreLoadMainRoleFxTemplate(const std::string& name, LuaFunctionPtr sucCallBack,
                                          FxWeight createWeight) {
    return PreLoadFxTemplateInternal(name, std::move(sucCallBack), createWeight, name);
}

void FxManager::DecodeCallBack(const TexDecoderResult& result) {
    const std::string& name = result.KeyName;
    if (name.empty()) return;
    auto it = mFxTemplateMap.find(name);
    if (it != mFxTemplateMap.end() && it->second.go) {
        if (it->second.decodedLevel == EffectDecodeLevel::begin) {
            it->second.decodedLevel = EffectDecodeLevel::end;
            TryCallPreLoadCompleteCallBack(name, it->second.mainRoleInstanceKey);
        }
        TryLoadSuccessCallBack(name);
    }
    mLoadingFxMap.erase(name);
}

// ---------------------------------------------------------------- state

bool FxManager::HasTemplate(const std::string& name) const {
    auto it = mFxTemplateMap.find(name);
    return it != mFxTemplateMap.end() && it->second.go;
}

int FxManager::WaitingCount(const std::string& name) const {
    auto it = LoadSuccessDic.find(name);
    return it == LoadSuccessDic.end() ? 0 : static_cast<int>(it->second.size());
}

std::optional<FxWeight> FxManager::WeightOf(const std::string& name) const {
    auto it = mFxWeightMap.find(name);
    if (it == mFxWeightMap.end()) return std::nullopt;
    return it->second;
}

const std::vector<WWWLoader*>* FxManager::PinnedLoaders(const std::string& name) const {
    auto it = mFxTempToLoaderDict.find(name);
    return it == mFxTempToLoaderDict.end() ? nullptr : &it->second;
}

}  // namespace wc
