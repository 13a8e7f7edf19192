#pragma once
// The one scheduler of bundle loads. Consumers follow one protocol:
//
//   auto* batch = BatchManager::instance().CreateBatchLoader(onDone, nullptr, false);
//   BatchManager::instance().AddDependentLoaderToBatch(batch, address, nullptr, nullptr, prio, false);  // per bundle
//   batch->CmpInsertElementToBatch();                      // closed: may complete at once
//   ...
//   void onDone(WWWLoaderBatch* batch) {
//       if (!WWWLoaderBatch::CheckBatchValid(batch)) return;   // released and logged already
//       ... batch->dependentLoaderQueue()[i]->Load(...) ...
//       batch->SetBatchRefCount(batch->BatchRefCount() - 1);   // release once
//   }
//
// Each address has at most one shared loader; batches naming it raise its
// count. At most MaxConcurrentWWWCnt loads are in flight (downloading and
// window-layout loads take no slot); the rest wait and start lowest
// priority value first, the earliest among equals. Completed batches call
// back at once when created immediate (and not just resumed from a pause),
// else from a queue in the late update, BatchCallBackCntEachFrame per frame.
// Released batches are freed in later late updates, one per list per frame,
// and loaders no batch holds are unloaded and pooled by a bounded sweep once
// BundleDelayUnLoadFrame frames have passed.
//
// Main thread only.
#include "core/util/RequiredHooks.h"
#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pool/ComponentPool.h"
#include "core/pool/IPooledObjSupporter.h"
#include "core/pool/ObjectPool.h"
#include "engine/core/Component.h"
#include "resource/bundle/WWWLoader.h"

namespace wc {

class BatchManager;

class WWWLoaderBatch final : public IPooledObjSupporter {
public:
    using BatchComplete = std::function<void(WWWLoaderBatch* batch)>;
    using BatchNotFoundCallBack = std::function<void(WWWLoaderBatch* batch, const std::string& url)>;

    // Closes the batch and runs the completion check.
    void CmpInsertElementToBatch();
    // True when the batch holds loaders, all done, none failed. Otherwise
    // releases the batch (the caller's release) and logs why.
    static bool CheckBatchValid(WWWLoaderBatch* batch);
    // Frees the batch in a later late update without any callback.
    static void ClearBatch(WWWLoaderBatch* batch);

    int BatchRefCount() const { return mBatchRefCount; }
    void SetBatchRefCount(int value) { mBatchRefCount = value; }
    int totalDependentAssetNumInQueue() const { return static_cast<int>(mDependentLoaderQueue.size()); }
    bool isErrorLoaderExist() const;
    void SetBatchName(std::string name) { mBatchName = std::move(name); }
    const std::string& GetBatchName() const { return mBatchName; }
    void SetImmediateCallBack(bool on) { mImmediateCallBack = on; }
    std::vector<std::any>& batchParams() { return mBatchParams; }
    const std::vector<WWWLoader*>& dependentLoaderQueue() const { return mDependentLoaderQueue; }
    int batchId() const { return miBatchID; }
    bool closed() const { return mFlagInsertElementToBatchEnd; }
    bool calledBack() const { return mFlagBatchEventHasCalled; }

    // The pool key: handed out once per object from a counter that wraps
    // from 2147483646 to 0.
    int GetHashCode();
    static inline int hashIndex = 0;

    void Reset() override;

    // Completion check, run when a loader of the batch finishes, when a
    // finished loader is added and when the batch is closed.
    void AfterEachLoaderCmpInvokeBatchCB();
    // The batch's not-found callback, once.
    void BatchNotFoundHandle(const std::string& url);

private:
    friend class BatchManager;
    void AddLoaderToDependQueue(WWWLoader* loader) { mDependentLoaderQueue.push_back(loader); }
    void AddExistUncmpLoader(WWWLoader* loader, const WWWLoader::LoadCompleteCallBackUpLayer& cb);
    void AddExistCmpLoader(WWWLoader* loader, const WWWLoader::LoadCompleteCallBackUpLayer& cb);
    void HandleBatchCompleteCallBack();
    bool IsBatchQueueCompleted() const;
    bool DetectIsBatchLoadCompleted() const { return mFlagInsertElementToBatchEnd && IsBatchQueueCompleted(); }
    // The loader's hooks bound to this batch by id (a freed batch is never reached).
    WWWLoader::LoadCompleteCallBackBatchLayer CompletionHook() const;
    WWWLoader::ResourceNotFoundCallBackUpLayer NotFoundHook() const;

    BatchComplete mBatchCompleteEvent;
    BatchNotFoundCallBack mBatchNotFoundEvent;
    int miBatchID = -1;
    std::string mBatchName;
    int mBatchRefCount = 0;
    bool mFlagInsertElementToBatchEnd = false;
    bool mFlagBatchEventHasCalled = false;
    std::vector<std::any> mBatchParams;
    std::vector<WWWLoader*> mDependentLoaderQueue;
    bool mImmediateCallBack = false;
    int myHashIndex = -1;
    bool mQueuedForCallBack = false;
};

class BatchManager : public engine::Behaviour {
public:
    // Limits the manager reads every time (the client's constants).
    struct Tuning {
        int MaxConcurrentWWWCnt = 10;
        int MaxOneFrameCompleteWWWCount = 1000;
        int BundleDelayUnLoadFrame = 0;
        int BatchCallBackCntEachFrame = 1;
    };
    // What the manager asks of the layers above it; the driver installs
    // these at start-up. Defaults: the tuning defaults, no scene load, no
    // on-demand resources.
    struct Hooks {
        std::function<Tuning()> tuning;  // [required]
        // A scene is loading: the sweep may unload every idle loader.
        std::function<bool()> isLoadingScene;  // [optional]
        // Resources are fetched on demand (out-of-date bundles download first).
        std::function<bool()> playResDownload;  // [required]
    };
    static Hooks hooks;
    // The [required] fields, each with its still-at-default probe.
    static RequiredHookList RequiredHooks();
    static Tuning CurrentTuning() { return hooks.tuning ? hooks.tuning() : Tuning{}; }

    // The singleton on its persistent object "BatchManager", made on first use.
    static BatchManager& instance();
    // True when the singleton exists (it is not made by asking).
    static bool HasInstance();

    WWWLoaderBatch* CreateBatchLoader(WWWLoaderBatch::BatchComplete fun, WWWLoaderBatch::BatchNotFoundCallBack fun2,
                                      bool immediateCallBack);
    // The shared loader of assetUrl; null without effect for a null batch,
    // an empty address or a dependency list (nobody passes one).
    WWWLoader* AddDependentLoaderToBatch(WWWLoaderBatch* batch, const std::string& assetUrl,
                                         const std::vector<std::string>* dependes,
                                         WWWLoader::LoadCompleteCallBackUpLayer cb, AssetPRI prio,
                                         bool loadAllAfterSelfComplete);
    // One bundle in a deferred batch named abPath, carrying fun and
    // abLoadCallBack as its parameters 0 and 1.
    template <class FrameFun, class LuaFn>
    static void LoadOneRes(const std::string& abPath, WWWLoaderBatch::BatchComplete complete, FrameFun fun,
                           LuaFn abLoadCallBack, WWWLoaderBatch::BatchNotFoundCallBack failed, AssetPRI pri) {
        LoadOneResWith(abPath, std::move(complete), std::any(std::move(fun)), std::any(std::move(abLoadCallBack)),
                       std::move(failed), pri);
    }
    static void LoadOneResWith(const std::string& abPath, WWWLoaderBatch::BatchComplete complete, std::any fun,
                               std::any abLoadCallBack, WWWLoaderBatch::BatchNotFoundCallBack failed, AssetPRI pri);

    // The per-frame step, from the driver's late update.
    void OnLateUpdate();
    void OnApplicationPause(bool pauseStatus) override;
    bool CanBatchCallBack();
    // Frees a released batch now instead of in a late update.
    void TryReleaseBatchImmediate(WWWLoaderBatch* batch);
    void Destroy();

    int LayoutLoadingAssetCnt() const { return mLayoutLoadingAssetCnt; }
    void SetLayoutLoadingAssetCnt(int v) {
        if (v >= 0) mLayoutLoadingAssetCnt = v;
    }
    int wwwDownloadingAssetCnt() const { return mDownloadingAssetCnt; }
    void SetwwwDownloadingAssetCnt(int v) {
        if (v >= 0) mDownloadingAssetCnt = v;
    }

    // Loader completion: leaves the loading list and starts at most one
    // waiting loader. Null from the late update.
    void OnOneWWWLoaderComplete(WWWLoader* loader);

    // Loads, batches or callbacks still to come (open batches, loads
    // waiting or in flight, queued callbacks).
    bool HasWorkInFlight() const {
        return !mBatchLoaderQueue.empty() || !mWaitCallBackBatchQueue.empty() || !mWWWAssetLoaderQueueWaitList.empty() ||
               !mWWWAssetLoaderQueueLoadingList.empty();
    }

    // State, for callers and tests.
    const std::vector<WWWLoaderBatch*>& openBatches() const { return mBatchLoaderQueue; }
    const std::vector<WWWLoaderBatch*>& finishedBatches() const { return mDownloadedBatchs; }
    std::size_t callBackQueueSize() const { return mWaitCallBackBatchQueue.size(); }
    const std::vector<WWWLoader*>& waitList() const { return mWWWAssetLoaderQueueWaitList; }
    const std::vector<WWWLoader*>& loadingList() const { return mWWWAssetLoaderQueueLoadingList; }
    WWWLoader* FindLoader(const std::string& url) const;
    std::size_t loaderCount() const { return mWWWAssetLoaderQueueTotalDict.size(); }
    std::size_t idleLoaderCount() const { return mIdleLoaders.size(); }
    // The live batch with that id; null once it has been freed.
    WWWLoaderBatch* FindBatch(int batchId) const;

    // A loader's count fell to 0 or below / rose above 0.
    void NoteLoaderIdle(WWWLoader* loader);
    void NoteLoaderBusy(WWWLoader* loader);

private:
    void Init();
    WWWLoader* LoadResources(WWWLoaderBatch* batch, const std::string& assetUrl,
                             WWWLoader::LoadCompleteCallBackUpLayer cb, AssetPRI prio, bool loadAll);
    void RemoveToDownloadedBatchList(WWWLoaderBatch* batch);
    void AddToCallbackQueue(WWWLoaderBatch* batch);
    WWWLoaderBatch* CreateLoaderBatch();
    void DestroyLoaderBatch(WWWLoaderBatch* batch);
    WWWLoader* CreateLoader();
    // Unloads (keeping taken objects) and pools a loader no one holds; its
    // unfinished work is taken off the lists and cancelled first.
    void DestoryLoader(WWWLoader* loader);
    void StartLoader(WWWLoader* loader);
    // Frees the first released batch of list; true when one was freed.
    bool FreeFirstReleased(std::vector<WWWLoaderBatch*>& list);
    void UnloadSweep();
    void Deliver(WWWLoaderBatch* batch);
    static void EraseOne(std::vector<WWWLoader*>& list, WWWLoader* loader);

    friend class WWWLoaderBatch;
    friend class WWWLoader;

    int mBatchTotalId = 0;
    std::vector<WWWLoaderBatch*> mBatchLoaderQueue;
    std::vector<WWWLoaderBatch*> mDownloadedBatchs;
    std::deque<WWWLoaderBatch*> mWaitCallBackBatchQueue;
    std::unordered_map<std::string, WWWLoader*> mWWWAssetLoaderQueueTotalDict;
    std::vector<WWWLoader*> mWWWAssetLoaderQueueWaitList;
    std::vector<WWWLoader*> mWWWAssetLoaderQueueLoadingList;
    std::vector<WWWLoader*> mTmpList;
    std::unique_ptr<ComponentPool<WWWLoader>> mWWWLoaderPool;
    std::unique_ptr<ObjectPool<WWWLoaderBatch>> mWWWLoaderBatchPool;
    std::unordered_map<int, WWWLoaderBatch*> mLiveBatches;
    // Loaders at or below a count of 0 (the sweep's candidates).
    std::vector<WWWLoader*> mIdleLoaders;
    bool mCanBatchCallBack = true;
    std::int64_t mResumeFrameCount = 0;
    bool mPaused = false;
    int mOneFrameCompleteWWWCount = 0;
    int mLayoutLoadingAssetCnt = 0;
    int mDownloadingAssetCnt = 0;
};

}  // namespace wc
