/*
 * Brings in one asset bundle for one address and hands out its assets. A load first queues a
 * download when the hooks and the resource service ask for one, then reads the bundle inside the
 * call or in a coroutine, depending on priority; a separate web route gets the bundle from a hook.
 * A load that still belongs to its loader ends in FinishWith, which stores the result and then
 * runs the callbacks. Loaders are reused, so late completions compare the generation they captured
 * with mGeneration, which Reset raises. The address and the callbacks must be in place before a
 * load starts, because it can finish within the starting call.
 */
#include "resource/bundle/WWWLoader.h"

#include <algorithm>
#include <cmath>

#include "core/crypto/DataEncrypt.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "resource/ResService.h"
#include "resource/bundle/BatchManager.h"
#include "resource/bundle/MirelInterfaceAdapter.h"
#include "resource/bundle/ResCommon.h"
#include "resource/download/ResDownloadManager.h"

namespace wc {

namespace {

// These two priorities are read synchronously in StartLocalLoadRes, so the callbacks have run
// before it returns. Other priorities go through the coroutine.
bool LoadsInCall(AssetPRI p) { return p == AssetPRI::DownloadPRI_FromFile || p == AssetPRI::DownloadPRI_Layout; }

// Queues the download of path at priority on the resource service's
// download manager.
void QueueDownload(const std::string& path, AssetPRI priority, DownloadFileCompleteCallback callback) {
    ResService::GetInstance().DownloadQueue().CreateNewLoadQuest(path, static_cast<int>(priority), std::move(callback));
}

}  // namespace

// The two ways to open a bundle, both taking a source filled by ReadSource: by path through
// DataEncrypt, or from bytes that ReadSource has already decrypted.
BundleLoadBackend BundleLoadBackend::Default() {
    BundleLoadBackend b;
    b.load = [](const BundleSource& s) -> std::shared_ptr<engine::AssetBundle> {
        if (s.fromPath) return DataEncrypt::LoadBundleFromEncryptFile(s.path);
        return engine::AssetBundle::LoadFromMemory(s.bytes, s.url);
    };
    b.loadAsync = [](BundleSource s) {
        auto pending = std::make_shared<PendingBundleLoad>();
        std::shared_ptr<engine::AssetBundleCreateRequest> request =
            s.fromPath ? DataEncrypt::LoadBundleFromEncryptFileAsync(s.path)
                       : engine::AssetBundle::LoadFromMemoryAsync(std::move(s.bytes), s.url);
        // Held weakly so the completion does not keep the pending load alive. If the loader has
        // dropped it by then, the result is simply not stored.
        std::weak_ptr<PendingBundleLoad> weak = pending;
        request->OnCompleted([weak](engine::AsyncOperation& op) {
            if (auto p = weak.lock()) {
                // Stored before isDone is raised, because readers take isDone to mean that the
                // bundle field is final.
                p->bundle = static_cast<engine::AssetBundleCreateRequest&>(op).assetBundle();
                p->isDone = true;
            }
        });
        return pending;
    };
    return b;
}

// Returns a reference to one shared backend, so assigning to it changes how all loaders open
// bundles from then on.
BundleLoadBackend& WWWLoader::Backend() {
    static BundleLoadBackend backend = BundleLoadBackend::Default();
    return backend;
}

void WWWLoader::LogErrorWithLuaStack(const std::string& content) { ZLog::LuaLog(1, content + "\n"); }

void WWWLoader::set_url(const std::string& url) {
    if (url != mAssetUrl) mAssetUrl = url;
}

// ---- loading ------------------------------------------------------------------------------------------

void WWWLoader::LoadBundleRes() {
    if (mAssetUrl.empty()) {
        engine::GameObject* go = gameObject();
        LogErrorWithLuaStack("LoadBundleRes got NULL URL.\n->Loader Name:[" + (go ? go->name() : std::string()) + "]");
        // Even without an address the load completes with an error, so those waiting on the
        // callbacks are released.
        FinishWith(AssetResult::Result_Error);
        return;
    }
    if (BatchManager::hooks.playResDownload && BatchManager::hooks.playResDownload() &&
        ResService::GetInstance().CheckIsNeedUpdate(mAssetUrl)) {
        // Copy: a not-found callback may add more batches to this loader.
        auto notFound = mResourceNotFoundCallBack;
        for (auto& cb : notFound)
            if (cb) cb(mAssetUrl);
        BatchManager& mgr = BatchManager::instance();
        // Count and flag are set before the download is queued, so a completion arriving inside
        // that call finds mDownloading true and has a count to take back.
        mgr.SetwwwDownloadingAssetCnt(mgr.wwwDownloadingAssetCnt() + 1);
        mDownloading = true;
        const std::uint64_t gen = mGeneration;
        engine::Ref<WWWLoader> self(this);
        auto done = MakeDownloadCallback([self, gen](const DownResInfo& info) {
            WWWLoader* loader = self.get();
            // A loader pooled (or rented again) since then ignores it.
            if (loader == nullptr || loader->mGeneration != gen || !loader->mDownloading) return;
            loader->downloadDelegate(info);
        });
        QueueDownload(mAssetUrl, mPRIType, done);
        return;
    }
    StartLocalLoadRes();
}

// Second half of LoadBundleRes: gives back the download count, then goes on to the local read on
// success or finishes with an error.
void WWWLoader::downloadDelegate(const DownResInfo& info) {
    mDownloading = false;
    BatchManager& mgr = BatchManager::instance();
    // Clamped at 0, so a count that was already 0 does not become -1.
    mgr.SetwwwDownloadingAssetCnt(std::max(0, mgr.wwwDownloadingAssetCnt() - 1));
    if (info.Result == DownloadResult::SUCCESS) {
        StartLocalLoadRes();
        return;
    }
    FinishWith(AssetResult::Result_Error);
    ZLog::LogWarning("Download Resource Failed: {0}", mAssetUrl);
}

void WWWLoader::StartLocalLoadRes() {
    if (LoadsInCall(mPRIType)) {
        LoadFromFile();
        return;
    }
    const std::uint64_t gen = mGeneration;
    engine::TaskHandle task = ResCommon::instance().startCoroutineFunc(LoadLocalAssetBundleAsync(gen));
    // The first step runs inside the start and may already have finished
    // (and even pooled and rented) this loader.
    if (mGeneration == gen && !mIsDone) mTask = task;
}

// Web counterpart of StartLocalLoadRes, with the same guard on the handle: the hook may call back
// before the start returns.
void WWWLoader::StartWebltLoadRes() {
    const std::uint64_t gen = mGeneration;
    engine::TaskHandle task = ResCommon::instance().startCoroutineFunc(LoadWebAssetBundleAsync(gen));
    if (mGeneration == gen && !mIsDone) mTask = task;
}

// Hands the normalized address to the loadWebBundle hook and finishes from its callback, not from
// the end of the wait. After the wait it uses only locals, since the loader may serve another
// address by then.
engine::Task WWWLoader::LoadWebAssetBundleAsync(std::uint64_t generation) {
    const double start = engine::Time::realtimeSinceStartup();
    if (mAssetUrl.empty()) {
        FinishWith(AssetResult::Result_Error);
        ZLog::LogError("LoadWebAssetBundleAsync: Assetbundle path is null!!");
        co_return;
    }
    const std::string url = Util::NormalizePath(mAssetUrl);
    engine::Ref<WWWLoader> self(this);
    // The completion may come after this loader was pooled and rented again.
    auto done = [self, generation](std::shared_ptr<engine::AssetBundle> bundle) {
        WWWLoader* loader = self.get();
        // The mIsDone test makes a second call back for the same load harmless: the first result
        // stands.
        if (!loader || loader->mGeneration != generation || loader->mIsDone) return;
        loader->mAssetBundle = std::move(bundle);
        loader->FinishWith(loader->mAssetBundle ? AssetResult::Result_Succeed : AssetResult::Result_Error);
    };
    if (BatchManager::hooks.loadWebBundle) {
        engine::Task request = BatchManager::hooks.loadWebBundle(url, done);
        co_await std::move(request);
    } else {
        // With no hook installed the load finishes at once with an error instead of waiting for
        // ever.
        done(nullptr);
    }
    if (BatchManager::hooks.firstScreenClosed && BatchManager::hooks.firstScreenClosed()) co_return;
    const double now = engine::Time::realtimeSinceStartup();
    // Rounded up to whole milliseconds: 0.0123 s is 12.3 ms and is logged as 13.
    ZLog::Log("[timeLog] LoadWebAssetBundleAsync 耗时 = {0} ms, currentTime = {1}, url = {2}",
              static_cast<long long>(std::ceil((now - start) * 1000.0)), now, url);
}

// Turns the address into something the backend can open, preferring a path over bytes. False means
// the resource does not exist; only then is infoText filled.
bool WWWLoader::ReadSource(BundleSource& source, std::string& infoText) {
    ResService::ResLoadInfo info = ResService::GetInstance().GetResLoadInfo(mAssetUrl);
    // The text form only for the failure lines.
    infoText.clear();
    if (!info.Exist()) {
        infoText = info.ToString();
        return false;
    }
    source.url = mAssetUrl;
    if (info.CanLoadWithPath()) {
        source.fromPath = true;
        source.path = info.GetPathForLoadfromfile();
        return true;
    }
    source.fromPath = false;
    // Copied because the decryption below works in place and must not change the buffer the
    // service handed out. With no data the bytes stay empty and the backend decides the outcome.
    if (const Bytes* data = info.GetData()) source.bytes = *data;
    if (DataEncrypt::IsBufferEncrypt(source.bytes)) DataEncrypt::LoadEncryptBufferFromMemory(source.bytes);
    return true;
}

// Shared start of both local loads. False means the load has already been finished with an error,
// so the caller must just return.
bool WWWLoader::BeginLocalLoad(const char* emptyAddressError) {
    if (mAssetUrl.empty()) {
        FinishWith(AssetResult::Result_Error);
        ZLog::LogError(emptyAddressError);
        return false;
    }
    if (mBundleRequest) {
        // Frees the bundle of an earlier request but keeps objects loaded from it. UnLoad returns
        // early when that bundle has not arrived or was already unloaded, hence the separate reset
        // after it.
        UnLoad(false);
        mBundleRequest.reset();
    }
    return true;
}

// Synchronous local load: the callbacks run before this returns, so a caller must expect the
// loader to have been pooled by then.
void WWWLoader::LoadFromFile() {
    if (!BeginLocalLoad("LoadFromFile: Assetbundle path is null!!")) return;
    BundleSource source;
    std::string infoText;
    AssetResult result = AssetResult::Result_Succeed;
    if (ReadSource(source, infoText)) {
        mAssetBundle = Backend().load(source);
        if (!mAssetBundle) {
            LogErrorWithLuaStack("Load resource from file failed, but resource exist\n->URL:[" + mAssetUrl + "]");
            result = AssetResult::Result_Error;
        }
    } else {
        LogErrorWithLuaStack("Load resource from file failed.\n->Resource Info:[" + infoText + "],\n->Other Info:[" +
                             mAssetTypeMsgDebugOnly + "]");
        result = AssetResult::Result_Error;
    }
    FinishWith(result);
}

engine::Task WWWLoader::LoadLocalAssetBundleAsync(std::uint64_t generation) {
    if (!BeginLocalLoad("CoroutineLoadFromFileAsync: Assetbundle path is null!!")) co_return;
    BundleSource source;
    std::string infoText;
    if (!ReadSource(source, infoText)) {
        LogErrorWithLuaStack("Load resource async failed.\n->Resource Info:[" + infoText + "],\n->Other Info:[" +
                             mAssetTypeMsgDebugOnly + "]");
        FinishWith(AssetResult::Result_Error);
        co_return;
    }
    std::shared_ptr<PendingBundleLoad> request = Backend().loadAsync(std::move(source));
    // Kept in the loader so that assetBundle() can pick the bundle up as soon as it is done; the
    // local copy serves the wait even if the loader drops its own.
    mBundleRequest = request;
    engine::Ref<WWWLoader> self(this);
    {
        // A named wait: the frame owns it across the suspension.
        engine::WaitUntil finished{[request] { return !request || request->isDone; }};
        co_await finished;
    }
    // The loader may have been destroyed or rented again while waiting.
    if (self.get() == nullptr || mGeneration != generation) co_return;
    AssetResult result = AssetResult::Result_Succeed;
    // The assetBundle() call also moves the finished bundle from the request into mAssetBundle. A
    // request that is done but has no bundle counts as a failure.
    if (!request || !request->isDone || !assetBundle()) {
        infoText = ResService::GetInstance().GetResLoadInfo(mAssetUrl).ToString();
        LogErrorWithLuaStack("Load resource async failed.\n->Resource Info:[" + infoText + "],\n->Other Info:[" +
                             mAssetTypeMsgDebugOnly + "], \n mBundleRequest.isDone: " +
                             (request && request->isDone ? "True" : "False"));
        result = AssetResult::Result_Error;
    }
    FinishWith(result);
}

// More than a setter: it marks the loader done and runs the completion callbacks.
void WWWLoader::SetLoadResult(AssetResult result) { FinishWith(result); }

// The single end of a load. State is complete before the callbacks run, and they come last because
// one of them may reset this loader.
void WWWLoader::FinishWith(AssetResult result) {
    mLoadResult = result;
    mIsDone = true;
    // Only forgets the handle. This may be running inside that very task, and a Reset from a
    // callback would otherwise stop it midway.
    mTask = {};
    WWWLoaderCallbacks();
}

// Order matters: the batch manager first, then the upper-layer callbacks, then the batch ones.
// After each step the loader is checked, and the rest is skipped once it is destroyed or reset.
void WWWLoader::WWWLoaderCallbacks() {
    const std::uint64_t gen = mGeneration;
    engine::Ref<WWWLoader> self(this);
    auto alive = [&] { return self.get() != nullptr && mGeneration == gen; };
    if (BatchManager::HasInstance()) BatchManager::instance().OnOneWWWLoaderComplete(this);
    if (!alive()) return;
    // Entries need no null test here, since AddUpLayerCallBack drops empty callbacks.
    if (!CallEach(mLoadCompleteCallBackUpLayer, alive, [this](auto& cb) { cb(this); })) return;
    CallEach(mCurrLoadCompleteBatchCallBack, alive, [](auto& entry) { entry.second(); });
}

// Returns false as soon as a callback has ended this use of the loader; the list is then left
// untouched, as it may be gone or belong to the next use.
template <class List, class Alive, class Call>
bool WWWLoader::CallEach(List& list, const Alive& alive, const Call& call) {
    // The list is taken out while it runs (a callback may add to it, which
    // would move the entries under the running one), then put back with
    // whatever was added meanwhile behind it.
    List running = std::move(list);
    list.clear();
    for (auto& entry : running) {
        call(entry);
        if (!alive()) return false;
    }
    // With A and B running and A adding C, the list ends as A, B, C; C was not called in this
    // pass.
    running.insert(running.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    list = std::move(running);
    return true;
}

void WWWLoader::WWWLoaderUpLayerCB() {
    // Iterates over a copy, so a callback may add another without disturbing the loop; the new one
    // is not called this time.
    auto callers = mLoadCompleteCallBackUpLayer;
    for (auto& cb : callers)
        if (cb) cb(this);
}

void WWWLoader::AddUpLayerCallBack(LoadCompleteCallBackUpLayer cb) {
    if (cb) mLoadCompleteCallBackUpLayer.push_back(std::move(cb));
}
void WWWLoader::AddResourceNotFoundCallBack(ResourceNotFoundCallBackUpLayer cb) {
    if (cb) mResourceNotFoundCallBack.push_back(std::move(cb));
}
void WWWLoader::AddBatchCallBack(int batchId, LoadCompleteCallBackBatchLayer cb) {
    mCurrLoadCompleteBatchCallBack.emplace_back(batchId, std::move(cb));
}
// Removes only the newest entry of the batch. For ids 3, 5, 3 and batchId 3 the reverse search
// stops at the last 3, and next(it).base() is the forward iterator to that same entry.
void WWWLoader::RemoveBatchCallBack(int batchId) {
    auto& l = mCurrLoadCompleteBatchCallBack;
    auto it = std::find_if(l.rbegin(), l.rend(), [&](const auto& e) { return e.first == batchId; });
    if (it != l.rend()) l.erase(std::next(it).base());
}

// Stops the load without running any callback. The callback lists and the address stay as they
// are.
void WWWLoader::CancelPendingWork() {
    if (mTask) engine::Tasks::Stop(mTask);
    mTask = {};
    mBundleRequest.reset();
    if (mDownloading) {
        // Cleared first-hand here so that a download finishing later is ignored and the count is
        // given back only once.
        mDownloading = false;
        if (BatchManager::HasInstance()) {
            BatchManager& mgr = BatchManager::instance();
            mgr.SetwwwDownloadingAssetCnt(std::max(0, mgr.wwwDownloadingAssetCnt() - 1));
        }
    }
}

// ---- asset access ---------------------------------------------------------------------------------------

std::shared_ptr<engine::AssetBundle> WWWLoader::assetBundle() {
    // An asynchronous bundle is adopted on first access after its request is done; until then the
    // result is null.
    if (!mAssetBundle && mBundleRequest && mBundleRequest->isDone) mAssetBundle = mBundleRequest->bundle;
    return mAssetBundle;
}

std::shared_ptr<engine::Object> WWWLoader::Load(const std::string& name) {
    auto bundle = assetBundle();
    if (!bundle) {
        ZLog::LogError("AssetBundle is null when load from wwwloader, url = {0}, name = {1}", mAssetUrl, name);
        return nullptr;
    }
    return MirelInterfaceAdapter::Load(bundle, name);
}

std::shared_ptr<engine::Object> WWWLoader::Load(const std::string& name, engine::AssetType type) {
    auto bundle = assetBundle();
    if (!bundle) {
        ZLog::LogError("AssetBundle is null when load type from wwwloader, url = {0}, name = {1}, type={2}", mAssetUrl,
                       name, std::string(engine::AssetTypeName(type)));
        return nullptr;
    }
    return MirelInterfaceAdapter::Load(bundle, name, type);
}

// Loads the assets once and then returns the same list. The pointer refers to a member, so it must
// not be used after Reset, which empties the list. Null means there is no bundle yet.
const std::vector<std::shared_ptr<engine::Object>>* WWWLoader::LoadAll() {
    if (mLoaded) return &mLoadObjects;
    auto bundle = assetBundle();
    if (!bundle) return nullptr;
    mLoadObjects = MirelInterfaceAdapter::LoadAll(bundle);
    mLoaded = true;
    // Lets a later UnLoad act on this bundle, since UnLoad does nothing while the mark is set.
    mUnLoaded = false;
    return &mLoadObjects;
}

std::shared_ptr<engine::AssetBundleRequest> WWWLoader::LoadAllAsync() {
    auto bundle = assetBundle();
    return bundle ? bundle->LoadAllAssetsAsync() : nullptr;
}

std::vector<std::shared_ptr<engine::Texture2D>> WWWLoader::LoadAllTexture2D() {
    auto bundle = assetBundle();
    if (!bundle) return {};
    return bundle->LoadAllAssets<engine::Texture2D>();
}

namespace {
engine::GameObject* CopyTemplate(const std::shared_ptr<engine::Object>& asset) {
    auto* original = dynamic_cast<engine::GameObject*>(asset.get());
    // Rejects an asset that is missing, is not a GameObject, or is an engine object already
    // destroyed.
    if (original == nullptr || engine::IsNull(original)) return nullptr;
    engine::GameObject* copy = engine::GameObject::Instantiate(original);
    if (copy != nullptr) copy->set_name(original->name());
    return copy;
}
}  // namespace

engine::GameObject* WWWLoader::Instantiate() {
    auto bundle = assetBundle();
    return bundle ? CopyTemplate(bundle->mainAsset()) : nullptr;
}

engine::GameObject* WWWLoader::InstantiateNew(const std::string& name) {
    auto bundle = assetBundle();
    return bundle && !name.empty() ? CopyTemplate(bundle->LoadAsset(name, engine::AssetType::GameObject)) : nullptr;
}

// ---- count, unload, reset -------------------------------------------------------------------------------

void WWWLoader::SetWWWLoaderRefCount(int value) {
    if (value == mRefCount) return;
    const bool wasHeld = mRefCount > 0;
    mRefCount = value;
    // Records the frame in which the loader fell idle. A frame already recorded is kept; Reset
    // puts it back to 0.
    if (value <= 0 && mUnLoadFrame == 0) mUnLoadFrame = engine::Time::frameCount();
    if (value < 0) {
        ZLog::LogWarning("WWWLoader refcount small than zero, Check it!");
        mRefCount = 0;
    }
    if (!BatchManager::HasInstance()) return;
    if (wasHeld && mRefCount <= 0) BatchManager::instance().NoteLoaderIdle(this);
    if (!wasHeld && mRefCount > 0) BatchManager::instance().NoteLoaderBusy(this);
}

bool WWWLoader::CanUnLoad() const {
    return CanUnLoadAt(engine::Time::frameCount(), BatchManager::CurrentTuning().BundleDelayUnLoadFrame);
}

// Does nothing when already unloaded or without a bundle, so repeated calls are harmless. With
// true, the objects loaded from the bundle go as well.
void WWWLoader::UnLoad(bool unloadAllLoadedObjects) {
    if (mUnLoaded || !assetBundle()) return;
    mAssetBundle->Unload(unloadAllLoadedObjects);
    mAssetBundle.reset();
    mBundleRequest.reset();
    mUnLoaded = true;
    // Makes the next LoadAll read from a bundle again instead of returning the old list.
    mLoaded = false;
}

// Lets go of the bundle without calling Unload on it, for a bundle that others may still hold.
// mLoaded stays, so a list from LoadAll remains available.
void WWWLoader::ClearWithoutUnLoadBundle() {
    mAssetBundle.reset();
    mBundleRequest.reset();
    mUnLoaded = true;
}

// Returns the loader to its initial state for reuse, without running callbacks. It neither calls
// Unload on the bundle nor notifies the batch manager about the count.
void WWWLoader::Reset() {
    // Must come first: it needs the task handle and the download flag to stop the work and give
    // back the count.
    CancelPendingWork();
    // Only ever raised, never set back, so completions captured by an earlier use no longer match.
    ++mGeneration;
    mBundleRequest.reset();
    mAssetBundle.reset();
    mAssetUrl.clear();
    mLoadObjects.clear();
    mRefCount = 0;
    mLoaded = mIsDone = mUnLoaded = mLoadAllAfterSelfComplete = false;
    mLoadResult = AssetResult::Result_Succeed;
    mAssetType = AssetType::AssetType_AssetBundle;
    mPRIType = AssetPRI::DownloadPRI_Common;
    mParams.clear();
    mLoadCompleteCallBackUpLayer.clear();
    mResourceNotFoundCallBack.clear();
    mCurrLoadCompleteBatchCallBack.clear();
    mAssetTypeDebugOnly = AssetType::AssetType_DebugOnly_None;
    mAssetTypeMsgDebugOnly.clear();
    mUnLoadFrame = 0;
}

}  // namespace wc
