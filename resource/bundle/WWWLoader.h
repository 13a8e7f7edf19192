#pragma once
// The shared bundle loader: one per bundle address at a time, shared by
// every batch that names the address and counted by them (BatchManager).
// It decides where the bytes come from (an on-demand download first when the
// file is out of date, then the resource service's local source: a path, or
// bytes from a version database), loads them at once or across frames, and
// reports the end to the manager, then to its callers, then to its batches.
// Afterwards it hands out the bundle's assets until it is unloaded and
// pooled.
//
// Main thread only.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/pool/IPooledObjSupporter.h"
#include "engine/core/Component.h"
#include "engine/render/Asset.h"
#include "engine/task/Task.h"

namespace engine {
class AssetBundle;
class AssetBundleRequest;
class GameObject;
class Object;
class Texture2D;
}  // namespace engine

namespace wc {

struct DownResInfo;

// Load priority of a loader and download priority of its file; lower is
// more urgent. FromFile and Layout load inside the call that starts them.
enum class AssetPRI : std::int32_t {
    DownloadPRI_Necessary = 0,
    DownloadPRI_Superlative = 1,
    DownloadPRI_FromFile = 2,
    DownloadPRI_Layout = 3,
    DownloadPRI_High = 4,
    DownloadPRI_Common = 5,
    DownloadPRI_Low = 6,
    DownloadPRI_VeryLow = 7,
    DownloadPRI_Bottom = 8,
    DownloadPRI_Max = 9,
};

enum class AssetResult : std::int32_t { Result_Succeed = 1, Result_Error = 2 };

// Where a bundle's bytes are: a file path, or bytes already in memory (a
// version database), already deciphered.
struct BundleSource {
    std::string url;
    std::string path;
    std::vector<std::uint8_t> bytes;
    bool fromPath = true;
};

// A load across frames: the back end sets isDone (and bundle, null on
// failure) in whatever frame it finishes.
struct PendingBundleLoad {
    bool isDone = false;
    std::shared_ptr<engine::AssetBundle> bundle;
};

// How a loader turns a source into a bundle. The default reads through the
// encrypted-file container readers and the engine's bundle loads; tests put
// in their own to decide in which frame each load finishes.
struct BundleLoadBackend {
    std::function<std::shared_ptr<engine::AssetBundle>(const BundleSource&)> load;
    std::function<std::shared_ptr<PendingBundleLoad>(BundleSource)> loadAsync;
    static BundleLoadBackend Default();
};

class WWWLoader : public engine::Behaviour, public IPooledObjSupporter {
public:
    enum class AssetType : std::int32_t {
        AssetType_AssetBundle = 0,
        AssetType_DebugOnly_Layout = 1,
        AssetType_DebugOnly_None = 2,
    };
    using LoadCompleteCallBackUpLayer = std::function<void(WWWLoader* thisLoader)>;
    using LoadCompleteCallBackBatchLayer = std::function<void()>;
    using ResourceNotFoundCallBackUpLayer = std::function<void(const std::string& url)>;

    // The back end every loader uses.
    static BundleLoadBackend& Backend();

    // ---- loading (the batch manager calls these) ----
    void LoadBundleRes();
    void StartLocalLoadRes();
    // The web build's load from the content server (BatchManager::hooks.
    // loadWebBundle) as a resumable task; nothing starts it on this build.
    void StartWebltLoadRes();
    void LoadFromFile();
    void downloadDelegate(const DownResInfo& info);
    void SetLoadResult(AssetResult result);
    void WWWLoaderCallbacks();
    void WWWLoaderUpLayerCB();

    // Combines a caller's completion / a batch's not-found hook into the
    // loader's lists.
    void AddUpLayerCallBack(LoadCompleteCallBackUpLayer cb);
    void AddResourceNotFoundCallBack(ResourceNotFoundCallBackUpLayer cb);
    // The event of the batches' completion checks, keyed by the batch's id.
    void AddBatchCallBack(int batchId, LoadCompleteCallBackBatchLayer cb);
    void RemoveBatchCallBack(int batchId);

    // ---- asset access (inside batch callbacks) ----
    std::shared_ptr<engine::AssetBundle> assetBundle();
    // Null with an error line when there is no bundle.
    std::shared_ptr<engine::Object> Load(const std::string& name);
    std::shared_ptr<engine::Object> Load(const std::string& name, engine::AssetType type);
    const std::vector<std::shared_ptr<engine::Object>>* LoadAll();
    std::shared_ptr<engine::AssetBundleRequest> LoadAllAsync();
    std::vector<std::shared_ptr<engine::Texture2D>> LoadAllTexture2D();
    // A copy of the main asset (a template) in the scene, with the source's
    // name; null without bundle or main template.
    engine::GameObject* Instantiate();
    engine::GameObject* InstantiateNew(const std::string& name);

    bool isDone() const { return mIsDone; }
    bool loadedSuccess() const { return mLoadResult != AssetResult::Result_Error; }
    std::string error() const { return mLoadResult == AssetResult::Result_Error ? "error" : ""; }
    const std::string& url() const { return mAssetUrl; }
    void set_url(const std::string& url);
    AssetPRI assetPRIType() const { return mPRIType; }
    void set_assetPRIType(AssetPRI p) { mPRIType = p; }
    AssetType assetType() const { return mAssetType; }
    void set_assetType(AssetType t) { mAssetType = t; }
    AssetType assetTypeDebugOnly() const { return mAssetTypeDebugOnly; }
    void set_assetTypeDebugOnly(AssetType t) { mAssetTypeDebugOnly = t; }
    const std::string& AssetTypeMsgDebugOnly() const { return mAssetTypeMsgDebugOnly; }
    void set_AssetTypeMsgDebugOnly(std::string t) { mAssetTypeMsgDebugOnly = std::move(t); }
    bool loadAllAfterSelfComplete() const { return mLoadAllAfterSelfComplete; }
    void set_loadAllAfterSelfComplete(bool on) { mLoadAllAfterSelfComplete = on; }
    std::vector<std::any>& assetParams() { return mParams; }
    AssetResult loadResult() const { return mLoadResult; }
    std::int64_t unLoadFrame() const { return mUnLoadFrame; }
    bool unLoaded() const { return mUnLoaded; }

    int WWWLoaderRefCount() const { return mRefCount; }
    // Stores the count; at or below 0 stamps the unload frame once (until
    // the next reset); below 0 is clamped to 0 with a warning.
    void SetWWWLoaderRefCount(int value);
    bool CanUnLoad() const;
    // The same for a known frame and delay (the sweep reads them once).
    bool CanUnLoadAt(std::int64_t frame, int delayFrames) const {
        return mRefCount <= 0 && frame - mUnLoadFrame >= delayFrames;
    }
    void UnLoad(bool unloadAllLoadedObjects);
    void ClearWithoutUnLoadBundle();
    void Reset() override;

    // Logs content and a line break as a script-side error line.
    static void LogErrorWithLuaStack(const std::string& content);

    // ---- work in flight ----
    // Every rental gets a new generation; completions of an earlier rental
    // are dropped.
    std::uint64_t generation() const { return mGeneration; }
    bool isDownloading() const { return mDownloading; }
    // Stops the load across frames and forgets a pending download, so
    // nothing of this rental finishes later.
    void CancelPendingWork();

    // Position in the manager's list of loaders no one holds (-1: none).
    int idleIndex = -1;

private:
    engine::Task LoadLocalAssetBundleAsync(std::uint64_t generation);
    engine::Task LoadWebAssetBundleAsync(std::uint64_t generation);
    void FinishWith(AssetResult result);
    // The common start of both local loads: false (the loader failed) for an
    // empty address; an earlier request is dropped.
    bool BeginLocalLoad(const char* emptyAddressError);
    bool ReadSource(BundleSource& source, std::string& infoText);
    // Calls each entry of a callback list; false when the loader was pooled
    // (or destroyed) by one of them.
    template <class List, class Alive, class Call>
    bool CallEach(List& list, const Alive& alive, const Call& call);

    std::vector<LoadCompleteCallBackUpLayer> mLoadCompleteCallBackUpLayer;
    std::vector<ResourceNotFoundCallBackUpLayer> mResourceNotFoundCallBack;
    std::vector<std::pair<int, LoadCompleteCallBackBatchLayer>> mCurrLoadCompleteBatchCallBack;
    std::shared_ptr<PendingBundleLoad> mBundleRequest;
    std::shared_ptr<engine::AssetBundle> mAssetBundle;
    AssetType mAssetType = AssetType::AssetType_AssetBundle;
    AssetPRI mPRIType = AssetPRI::DownloadPRI_Common;
    AssetResult mLoadResult = AssetResult::Result_Succeed;
    std::vector<std::shared_ptr<engine::Object>> mLoadObjects;
    std::vector<std::any> mParams;
    std::string mAssetUrl;
    int mRefCount = 0;
    bool mLoaded = false;
    bool mIsDone = false;
    bool mUnLoaded = false;
    bool mLoadAllAfterSelfComplete = false;
    AssetType mAssetTypeDebugOnly = AssetType::AssetType_DebugOnly_None;
    std::string mAssetTypeMsgDebugOnly;
    std::int64_t mUnLoadFrame = 0;

    std::uint64_t mGeneration = 0;
    bool mDownloading = false;
    engine::TaskHandle mTask;
};

}  // namespace wc
