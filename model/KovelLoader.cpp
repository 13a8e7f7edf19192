/*
 * Loads skeleton bundles through a chain of batch callbacks over static state. LoadManifest queues
 * the manifest bundle, OnManifestLoaded reads it and queues the shader bundles, and
 * OnShadersLoaded hands the shaders to ShaderManager. LoadKovel needs the manifest: a cached name
 * is instantiated at once, an uncached one goes through LoadKovrelBundle and OnKovelLoaded, which
 * fills kovelCache. Instances raise their entry's count and lower it through Release when their
 * renderer is destroyed; Update evicts entries that have stayed at zero long enough.
 */
#include "model/KovelLoader.h"

#include <algorithm>
#include <set>

#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "engine/assets/AssetBundle.h"
#include "engine/skeletal/SkeletonRenderer.h"
#include "engine/time/Time.h"
#include "resource/ResService.h"
#include "resource/bundle/BatchManager.h"
#include "scene/ShaderManager.h"

namespace wc {
namespace {

constexpr const char* kManifestBundle = "kovel/kovel.xxx";

// Counts, for each texture, the cache entries that list it. The keys are bare pointers, so a count
// must be removed no later than the last entry holding the texture.
std::map<const engine::Texture2D*, int>& TextureCounts() {
    static std::map<const engine::Texture2D*, int> counts;
    return counts;
}

// A bundle name of the manifest stays inside "kovel/": the one path helper
// refuses "..", NUL and drive letters (with an error line); an absolute
// name or a backslash is refused here.
bool SafeBundleName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) {
        ZLog::LogError("KovelLoader: bundle name refused: {0}", name);
        return false;
    }
    // The helper answers with an empty path when it refuses a name. The slash is added here
    // because a name with its own leading slash was turned away above.
    return !Util::JoinRootPath("kovel", "/" + name).empty();
}

std::string PathOf(const std::string& asset) { return KovelLoader::NormalizePath(Util::GetAssetPath(asset)); }

// Walks the dependencies depth first, so a bundle's own dependencies enter the list before it
// does: if A needs B and B needs C, the list becomes C, B. The visited set ends cycles. Names
// containing "shader" are left out, since the shader batch loads those, but their dependencies are
// still followed.
void Collect(const engine::BundleManifest& m, const std::string& bundle, std::vector<std::string>& list,
             std::set<std::string>& visited) {
    if (!visited.insert(bundle).second) return;
    for (const auto& dep : m.GetAllDependencies(bundle)) {
        Collect(m, dep, list, visited);
        if (std::find(list.begin(), list.end(), dep) == list.end() && dep.find("shader") == std::string::npos)
            list.push_back(dep);
    }
}

}  // namespace

float KovelLoader::Now() { return engine::Time::realtimeSinceStartup(); }

void KovelLoader::Start(engine::Task task) {
    if (hooks.startTask) hooks.startTask(std::move(task));
    else engine::Tasks::Start(std::move(task));
}

// Folds the first "/.." together with the folder before it: "a/b/../c" has it at index 3 and the
// slash before "b" at 1, which gives "a" + "/c". Later ones stay. A path with no slash before that
// folder, such as "b/../c", comes back unchanged.
std::string KovelLoader::NormalizePath(std::string_view url) {
    const auto up = url.find("/..");
    if (up == std::string_view::npos || up == 0) return std::string(url);
    const auto slash = url.rfind('/', up - 1);
    if (slash == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, slash));
    out += url.substr(up + 3);
    return out;
}

// Appends to the list and skips names already in it. Without a manifest the list is left
// untouched.
void KovelLoader::CollectDepends(const std::string& bundleName, std::vector<std::string>& list) {
    if (!manifest) return;
    std::set<std::string> visited;
    Collect(*manifest, bundleName, list, visited);
    // In a cyclic manifest the bundle depends on itself; it is loaded last
    // by its request, never as its own dependency.
    std::erase(list, bundleName);
}

WWWLoaderBatch* KovelLoader::CreateBatch(const std::string& batchName, std::function<void(WWWLoaderBatch*)> done) {
    WWWLoaderBatch* batch = BatchManager::instance().CreateBatchLoader(std::move(done), nullptr, true);
    batch->batchParams().clear();
    batch->batchParams().emplace_back();
    batch->SetBatchName(FormatText("Kovel Load {0}", batchName));
    return batch;
}

// Returns true only when the batch gave back a loader for the asset; OnManifestLoaded counts these
// to learn whether there is anything to wait for.
bool KovelLoader::AddDependToBatch(WWWLoaderBatch* batch, const std::string& asset, AssetPRI priority) {
    return BatchManager::instance().AddDependentLoaderToBatch(batch, PathOf(asset), nullptr, nullptr, priority, false) !=
           nullptr;
}

void KovelLoader::LoadManifest() {
    kovelShaderLoadered = false;
    ZLog::Log("[CSKeyPath] Load Kovel Manifest Start");
    WWWLoaderBatch* batch = CreateBatch("Kovel Manifest", &KovelLoader::OnManifestLoaded);
    const std::string path = PathOf(kManifestBundle);
    // A missing resource ends the attempt here. The batch already exists by now, so each early
    // exit has to clear it.
    if (!ResService::GetInstance().GetResLoadInfo(path).Exist()) {
        WWWLoaderBatch::ClearBatch(batch);
        const bool onDemand = BatchManager::hooks.playResDownload && BatchManager::hooks.playResDownload();
        if (onDemand && ResService::GetInstance().CheckIsNeedUpdate(path))
            ZLog::LogError("KovelLoader: Load kovel.xxx failed. Res not exist. resName = {0}", path);
        return;
    }
    AddDependToBatch(batch, kManifestBundle, AssetPRI::DownloadPRI_Necessary);
    // Nothing was queued, so the batch is cleared instead of being submitted, and OnManifestLoaded
    // does not run from it.
    if (batch->totalDependentAssetNumInQueue() == 0) {
        ZLog::Log("[CSKeyPath] No kovel need load");
        WWWLoaderBatch::ClearBatch(batch);
        return;
    }
    batch->CmpInsertElementToBatch();
}

void KovelLoader::OnManifestLoaded(WWWLoaderBatch* batch) {
    // Each completion callback first gives back one reference on its batch, before the validity
    // check, so the failing path gives it back too.
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        ZLog::LogError("[CSKeyPath] Kovel Manifest Bundle Error");
        return;
    }
    ZLog::Log("[CSKeyPath] Load Kovel Manifest Bundle Complete");
    if (batch->dependentLoaderQueue().empty()) return;
    // The manifest bundle is the only asset LoadManifest adds, so it is the front loader.
    WWWLoader* loader = batch->dependentLoaderQueue().front();
    manifest = std::dynamic_pointer_cast<engine::BundleManifest>(loader->Load("AssetBundleManifest"));
    if (!manifest) return;
    WWWLoaderBatch* shaders = CreateBatch("Kovel Shader", &KovelLoader::OnShadersLoaded);
    int added = 0;
    for (const auto& name : manifest->GetAllAssetBundles()) {
        std::string lower = name;
        // Only the search uses the lowered copy; the path is built from the name as the manifest
        // spells it. The unsigned char parameter matters because tolower is undefined for negative
        // values.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("shader") == std::string::npos || !SafeBundleName(name)) continue;
        std::string path = "kovel/" + name;
        // This folder is spelled with capitals in the resource paths. Both spellings have 22
        // characters, so the replacement leaves the rest of the path in place.
        if (auto at = path.find("shadernotpackage/kovel"); at != std::string::npos)
            path.replace(at, 22, "ShaderNotPackage/Kovel");
        if (AddDependToBatch(shaders, path, AssetPRI::DownloadPRI_Necessary)) ++added;
    }
    if (added == 0) {
        ZLog::LogWarning("[CSKeyPath] Load Kovel Shader error, no shader info in Manifest. res = {0}",
                         FormatText("{0}", static_cast<const void*>(loader)));
        WWWLoaderBatch::ClearBatch(shaders);
        return;
    }
    shaders->CmpInsertElementToBatch();
}

void KovelLoader::OnShadersLoaded(WWWLoaderBatch* batch) {
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
    // Set before the validity check, so the flag means that the shader batch has finished, not
    // that it succeeded.
    kovelShaderLoadered = true;
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        ZLog::LogError("[CSKeyPath] Kovel Shader Bundle Error");
        return;
    }
    for (WWWLoader* loader : batch->dependentLoaderQueue()) {
        auto bundle = loader->assetBundle();
        // The loader forgets the bundle without unloading it: the shaders
        // stay for the life of the process.
        loader->ClearWithoutUnLoadBundle();
        if (!bundle) continue;
        for (const auto& shader : bundle->LoadAllAssets<engine::Shader>()) ShaderManager::GetInstance().AddShader(shader);
    }
}

// Ties the instance to its cache entry: the renderer's destroy callback releases one use under the
// name. The name is captured by value because the callback runs long after this call. The caller
// must add the matching count itself.
engine::GameObject* KovelLoader::MakeInstance(const std::string& name, const std::shared_ptr<engine::GameObject>& kovel) {
    engine::GameObject* instance = engine::GameObject::Instantiate(kovel.get());
    if (!instance) return nullptr;
    if (auto* r = instance->GetComponentInChildren<engine::skeletal::SkeletonRenderer>(true))
        r->DestoryCallback = [name] { Release(name); };
    return instance;
}

void KovelLoader::LoadKovel(const std::string& name, LuaFunctionPtr callback) {
    if (!callback) {
        ZLog::LogError("Kovel 必须要有回调，否则资源就泄露了!");
        return;
    }
    auto it = kovelCache.find(name);
    if (it == kovelCache.end()) {
        // Without the manifest the dependencies cannot be known: refused,
        // and the callback never runs.
        if (!manifest) {
            ZLog::LogError("KovelLoader: LoadKovel {0} before the manifest is loaded", name);
            return;
        }
        Start(LoadKovrelBundle(name, std::move(callback)));
        return;
    }
    // The instance is made before the count goes up, so a failed one leaves the entry unchanged.
    engine::GameObject* instance = MakeInstance(name, it->second.kovel);
    if (!instance) return;
    it->second.time = Now();
    // Counted now and not in the callback, so Update cannot evict the entry while the callback
    // waits for the end of the frame.
    ++it->second.refCount;
    Start(CallbackLater(engine::Ref<engine::GameObject>(instance), std::move(callback)));
}

// Delays the callback so that a cached request never calls the script from inside LoadKovel. The
// arguments are taken by value because they must outlive the suspension.
engine::Task KovelLoader::CallbackLater(engine::Ref<engine::GameObject> instance, LuaFunctionPtr callback) {
    co_await engine::EndOfFrame{};
    if (callback && callback->IsAlive()) callback->Call(instance.get());
}

engine::Task KovelLoader::LoadKovrelBundle(std::string name, LuaFunctionPtr callback) {
    if (!kovelShaderLoadered) co_await engine::NextFrame{};
    // Asked again because Reset may have dropped the manifest while the task was suspended.
    if (!manifest) co_return;
    const std::string bundle = name + ".mirel3d";
    if (!SafeBundleName(bundle)) co_return;
    std::vector<std::string> list;
    CollectDepends(bundle, list);
    // The skeleton's own bundle goes last, after everything it needs; OnKovelLoaded relies on this
    // and takes the last loader as the skeleton.
    list.push_back(bundle);
    // The whole list is checked before a batch is created, so one refused name gives up the
    // request with nothing to clean up.
    for (const auto& dep : list)
        if (!SafeBundleName(dep)) co_return;
    WWWLoaderBatch* batch = CreateBatch("Kovel " + name, [name, callback](WWWLoaderBatch* b) { OnKovelLoaded(b, name, callback); });
    for (const auto& dep : list) AddDependToBatch(batch, "kovel/" + dep, AssetPRI::DownloadPRI_Common);
    batch->CmpInsertElementToBatch();
}

void KovelLoader::OnKovelLoaded(WWWLoaderBatch* batch, const std::string& name, LuaFunctionPtr callback) {
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        ZLog::Log("[CSKeyPath] Kovel Bundle Error {0}", name);
        return;
    }
    const auto& loaders = batch->dependentLoaderQueue();
    if (loaders.empty()) return;
    std::vector<std::shared_ptr<engine::Texture2D>> texs;
    // The loaders before the last are dependencies and supply only textures. Writing i + 1 < size
    // avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < loaders.size(); ++i)
        if (auto b = loaders[i]->assetBundle())
            for (auto& t : b->LoadAllAssets<engine::Texture2D>()) texs.push_back(std::move(t));
    std::shared_ptr<engine::GameObject> kovel;
    std::vector<engine::Ref<engine::GameObject>> instances;
    if (auto b = loaders.back()->assetBundle()) {
        for (const auto& asset : b->LoadAllAssets()) {
            if (auto go = std::dynamic_pointer_cast<engine::GameObject>(asset)) {
                if (engine::GameObject* instance = MakeInstance(name, go)) instances.emplace_back(instance);
                kovel = go;
            } else if (auto t = std::dynamic_pointer_cast<engine::Texture2D>(asset)) {
                texs.push_back(std::move(t));
            }
        }
    }
    if (!kovel) return;
    // The entry and its count exist before any script sees an instance, so
    // an instance destroyed inside its callback counts down an entry that is
    // there.
    auto [it, fresh] = kovelCache.try_emplace(name);
    KovelResInfo& info = it->second;
    info.time = Now();
    // Two requests for one name can both miss the cache and load. The second to finish finds the
    // entry there: it keeps the first template and textures and only adds its instances to the
    // count.
    if (fresh) {
        info.kovel = kovel;
        // Sorting by pointer lets unique drop repeats, so a texture counts once per entry. Update
        // takes one off per listed texture, so a repeat here would need to be counted twice there.
        std::sort(texs.begin(), texs.end());
        texs.erase(std::unique(texs.begin(), texs.end()), texs.end());
        for (const auto& t : texs) ++TextureCounts()[t.get()];
        info.texs = std::move(texs);
    }
    info.refCount += static_cast<int>(instances.size());
    for (const auto& instance : instances)
        if (callback && callback->IsAlive()) callback->Call(instance.get());
}

void KovelLoader::Release(const std::string& name) {
    auto it = kovelCache.find(name);
    // An instance can outlive its entry, for example after Reset; there is then nothing to count
    // down.
    if (it == kovelCache.end()) return;
    // The idle time starts when the last use ends: going from 2 to 1 leaves the time alone, going
    // from 1 to 0 stamps it.
    if (it->second.refCount > 0 && --it->second.refCount == 0) it->second.time = Now();
}

engine::Task KovelLoader::Update() {
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    for (;;) {
        co_await engine::NextFrame{};
        const float keep = hooks.cacheTime ? hooks.cacheTime() : 60.0f;
        const float now = Now();
        for (auto it = kovelCache.begin(); it != kovelCache.end(); ++it) {
            KovelResInfo& info = it->second;
            // With 60 seconds to keep and a release at 100, the entry stays at 160 and goes on the
            // first frame after that.
            if (info.refCount != 0 || now - info.time <= keep) continue;
            if (info.kovel) engine::Object::DestroyImmediate(info.kovel.get());
            for (const auto& t : info.texs) {
                auto c = TextureCounts().find(t.get());
                // A texture two entries list drops from 2 to 1 and stays; with one user left it
                // drops to 0, loses its count and is destroyed.
                if (c != TextureCounts().end() && --c->second > 0) continue;
                if (c != TextureCounts().end()) TextureCounts().erase(c);
                engine::Object::DestroyImmediate(t.get());
            }
            // The erase invalidates the iterator, so the loop must stop here; the next frame
            // starts again from the beginning.
            kovelCache.erase(it);
            break;
        }
    }
}

int KovelLoader::TextureUsers(const engine::Texture2D* texture) {
    auto it = TextureCounts().find(texture);
    return it == TextureCounts().end() ? 0 : it->second;
}

void KovelLoader::Reset() {
    for (auto& [name, info] : kovelCache)
        if (info.kovel) engine::Object::DestroyImmediate(info.kovel.get());
    kovelCache.clear();
    TextureCounts().clear();
    manifest.reset();
    kovelShaderLoadered = false;
}

}  // namespace wc
