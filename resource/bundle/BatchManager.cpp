/*
 * Groups bundle loaders into batches and reports each batch to its callback once its loads are
 * complete. AddDependentLoaderToBatch() shares the loader already mapped to an address or rents a
 * new one, which starts at once or waits for a slot; its completion hook leads back to the batch,
 * delivered directly or through the queue that OnLateUpdate() drains. A batch whose own count
 * reaches zero gives back one count on each loader it lists, and unused loaders are pooled by the
 * idle sweep or by TryReleaseBatchImmediate(). Callers create a batch, add loaders, then call
 * CmpInsertElementToBatch(), and must not keep its pointer after release, because the object is
 * reused.
 */
#include "resource/bundle/BatchManager.h"

#include <algorithm>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"

namespace wc {

BatchManager::Hooks BatchManager::hooks;

// isLoadingScene is not listed because UnloadSweep() tests it before calling it and treats an
// unset hook as no scene loading.
RequiredHookList BatchManager::RequiredHooks() {
    return {
        WC_REQUIRED_HOOK(BatchManager::hooks, BatchManager::Hooks{}, tuning),
        WC_REQUIRED_HOOK(BatchManager::hooks, BatchManager::Hooks{}, playResDownload),
    };
}

namespace {
// The singleton; reads as null once its object is destroyed (a test's
// scene reset), and the next use makes a new one.
engine::Ref<BatchManager>& Instance() {
    static engine::Ref<BatchManager> _Instance;
    return _Instance;
}
}  // namespace

// ---- WWWLoaderBatch -------------------------------------------------------------------------------------

int WWWLoaderBatch::GetHashCode() {
    // The number is given once per object and Reset() leaves it alone, so a pooled batch keeps it
    // across rentals. miBatchID is the value that tells rentals apart.
    if (myHashIndex >= 0) return myHashIndex;
    // Wraps before the int can overflow: after 0x7ffffffe the next number is 0, so numbers stay
    // non-negative and the test above keeps working.
    hashIndex = hashIndex == 0x7ffffffe ? 0 : hashIndex + 1;
    myHashIndex = hashIndex;
    return myHashIndex;
}

// Clears the list of loaders without giving back their counts; whoever releases the batch must
// have lowered those first, as FreeFirstReleased() does.
void WWWLoaderBatch::Reset() {
    mBatchName.clear();
    miBatchID = -1;
    mBatchRefCount = 0;
    mBatchParams.clear();
    mDependentLoaderQueue.clear();
    mBatchCompleteEvent = nullptr;
    mBatchNotFoundEvent = nullptr;
    mFlagInsertElementToBatchEnd = false;
    mFlagBatchEventHasCalled = false;
    mImmediateCallBack = false;
    mQueuedForCallBack = false;
}

bool WWWLoaderBatch::isErrorLoaderExist() const {
    return std::any_of(mDependentLoaderQueue.begin(), mDependentLoaderQueue.end(),
                       [](const WWWLoader* l) { return l->loadResult() == AssetResult::Result_Error; });
}

// An empty list counts as completed here, which is why CheckBatchValid() tests for emptiness
// separately.
bool WWWLoaderBatch::IsBatchQueueCompleted() const {
    return std::all_of(mDependentLoaderQueue.begin(), mDependentLoaderQueue.end(),
                       [](const WWWLoader* l) { return l->isDone(); });
}

// Call this after the last loader was added. The check runs here as well because all loaders may
// have finished during the adding, and then no later completion would trigger it.
void WWWLoaderBatch::CmpInsertElementToBatch() {
    mFlagInsertElementToBatchEnd = true;
    AfterEachLoaderCmpInvokeBatchCB();
}

// A valid batch keeps its count, so the caller still has to release it. An invalid one loses a
// count here: with the single count from CreateBatchLoader() it goes from 1 to 0 and becomes free
// for release, so the caller must not lower it again.
bool WWWLoaderBatch::CheckBatchValid(WWWLoaderBatch* batch) {
    if (batch == nullptr) {
        ZLog::LogError("Batch Invalid:Batch is Null");
        return false;
    }
    if (!batch->mDependentLoaderQueue.empty() && batch->IsBatchQueueCompleted() && !batch->isErrorLoaderExist())
        return true;
    batch->mBatchRefCount -= 1;
    if (batch->mDependentLoaderQueue.size() >= 2) {
        ZLog::LogError("Batch Invalid:Batch name = {0}, one res in batch = {1}", batch->mBatchName,
                       batch->mDependentLoaderQueue.front()->url());
    } else {
        ZLog::LogError("Batch Invalid:Batch name = {0} ", batch->mBatchName);
    }
    return false;
}

// Abandons a batch without calling its completion callback. The object is not freed here: with its
// count at zero, a later OnLateUpdate() frees it from the downloaded list, and until then the
// pointer stays usable.
void WWWLoaderBatch::ClearBatch(WWWLoaderBatch* batch) {
    if (batch == nullptr) return;
    batch->mBatchRefCount = 0;
    batch->mBatchCompleteEvent = nullptr;
    BatchManager::instance().RemoveToDownloadedBatchList(batch);
}

void WWWLoaderBatch::AfterEachLoaderCmpInvokeBatchCB() {
    if (!DetectIsBatchLoadCompleted()) return;
    BatchManager& mgr = BatchManager::instance();
    // An immediate batch that finishes during a pause, or in the first frames after it, takes the
    // queue like any other batch.
    if (mImmediateCallBack && mgr.CanBatchCallBack()) {
        mgr.Deliver(this);
        return;
    }
    mgr.AddToCallbackQueue(this);
}

void WWWLoaderBatch::HandleBatchCompleteCallBack() {
    // The move between lists comes before the callback, since the callback may release the batch
    // with TryReleaseBatchImmediate(), which takes it off both lists. Moving it afterwards would
    // list a batch that is already back in the pool. For the same reason nothing of the batch is
    // touched once the callback has returned.
    BatchManager::instance().RemoveToDownloadedBatchList(this);
    if (mBatchCompleteEvent && !mFlagBatchEventHasCalled) {
        mFlagBatchEventHasCalled = true;
        // The callback may clear or reuse this batch's fields; call a copy.
        BatchComplete cb = mBatchCompleteEvent;
        cb(this);
    }
}

void WWWLoaderBatch::BatchNotFoundHandle(const std::string& url) {
    if (!mBatchNotFoundEvent) return;
    // Taken out before the call, so a batch with several missing resources reports only the first.
    // The explicit null is needed because a moved-from std::function has an unspecified value.
    BatchNotFoundCallBack cb = std::move(mBatchNotFoundEvent);
    mBatchNotFoundEvent = nullptr;
    cb(this, url);
}

WWWLoader::LoadCompleteCallBackBatchLayer WWWLoaderBatch::CompletionHook() const {
    // The hook captures the id and not the pointer: a loader can outlive the batch, and the batch
    // object may by then serve another rental. A released id is no longer in mLiveBatches, so the
    // late call does nothing.
    const int id = miBatchID;
    return [id] {
        // Without this test, instance() would create a new manager just to look up a batch that it
        // cannot have.
        if (!BatchManager::HasInstance()) return;
        if (WWWLoaderBatch* b = BatchManager::instance().FindBatch(id)) b->AfterEachLoaderCmpInvokeBatchCB();
    };
}

WWWLoader::ResourceNotFoundCallBackUpLayer WWWLoaderBatch::NotFoundHook() const {
    const int id = miBatchID;
    return [id](const std::string& url) {
        if (!BatchManager::HasInstance()) return;
        if (WWWLoaderBatch* b = BatchManager::instance().FindBatch(id)) b->BatchNotFoundHandle(url);
    };
}

void WWWLoaderBatch::AddExistUncmpLoader(WWWLoader* loader, const WWWLoader::LoadCompleteCallBackUpLayer& cb) {
    // One count for each entry in the batch's list; the release functions give back exactly one
    // per entry.
    loader->SetWWWLoaderRefCount(loader->WWWLoaderRefCount() + 1);
    loader->AddUpLayerCallBack(cb);
    loader->AddResourceNotFoundCallBack(NotFoundHook());
    loader->AddBatchCallBack(miBatchID, CompletionHook());
    AddLoaderToDependQueue(loader);
}

// A loader that is already done will not run newly added hooks, so the callback and the batch
// check are made directly. The loader is listed first so that the check includes it. The callback
// therefore runs before AddDependentLoaderToBatch() returns.
void WWWLoaderBatch::AddExistCmpLoader(WWWLoader* loader, const WWWLoader::LoadCompleteCallBackUpLayer& cb) {
    loader->SetWWWLoaderRefCount(loader->WWWLoaderRefCount() + 1);
    AddLoaderToDependQueue(loader);
    if (cb) cb(loader);
    AfterEachLoaderCmpInvokeBatchCB();
}

// ---- BatchManager: life ---------------------------------------------------------------------------------

bool BatchManager::HasInstance() { return Instance().get() != nullptr; }

BatchManager& BatchManager::instance() {
    if (BatchManager* m = Instance().get()) return *m;
    engine::GameObject* go = engine::GameObject::Create("BatchManager");
    engine::Object::DontDestroyOnLoad(go);
    BatchManager* mgr = go->AddComponent<BatchManager>();
    // Stored before Init(), so a call to instance() made during Init() would find this object and
    // not create a second one.
    Instance() = engine::Ref<BatchManager>(mgr);
    mgr->Init();
    return *mgr;
}

void BatchManager::Init() {
    // The reserved sizes are starting capacities, not limits; the containers grow past them.
    mBatchLoaderQueue.reserve(5);
    mDownloadedBatchs.reserve(10);
    mWWWAssetLoaderQueueTotalDict.reserve(200);
    mWWWAssetLoaderQueueWaitList.reserve(50);
    mWWWAssetLoaderQueueLoadingList.reserve(5);
    mTmpList.reserve(10);
    mIdleLoaders.reserve(200);
    mWWWLoaderPool = std::make_unique<ComponentPool<WWWLoader>>();
    mWWWLoaderPool->Initialize(5, 200, gameObject(), "wwwLoader");
    mWWWLoaderBatchPool = std::make_unique<ObjectPool<WWWLoaderBatch>>();
    mWWWLoaderBatchPool->Initialize({}, 5, 40);
}

void BatchManager::Destroy() {
    if (mWWWLoaderPool) mWWWLoaderPool->Dispose();
    // CreateLoader() and DestoryLoader() test this pointer, so a rental after this point yields
    // null instead of reaching a disposed pool.
    mWWWLoaderPool.reset();
    mBatchLoaderQueue.clear();
    mDownloadedBatchs.clear();
}

// ---- batches --------------------------------------------------------------------------------------------

WWWLoaderBatch* BatchManager::CreateLoaderBatch() {
    WWWLoaderBatch* batch = mWWWLoaderBatchPool->RentObject();
    if (batch == nullptr) return nullptr;
    batch->GetHashCode();
    // Ids count up with every rental, which is what lets the hooks tell a reused batch object from
    // its earlier use.
    batch->miBatchID = mBatchTotalId++;
    mLiveBatches[batch->miBatchID] = batch;
    return batch;
}

// Does not touch the loaders' counts; the caller gives those back first. The id goes out of the
// map so that late hooks miss it, and the queue entry goes too, or OnLateUpdate() would deliver a
// pooled object.
void BatchManager::DestroyLoaderBatch(WWWLoaderBatch* batch) {
    mLiveBatches.erase(batch->miBatchID);
    auto& q = mWaitCallBackBatchQueue;
    if (batch->mQueuedForCallBack) q.erase(std::remove(q.begin(), q.end(), batch), q.end());
    mWWWLoaderBatchPool->GiveBackObject(mWWWLoaderBatchPool->KeyOf(batch));
}

WWWLoaderBatch* BatchManager::FindBatch(int batchId) const {
    auto it = mLiveBatches.find(batchId);
    return it == mLiveBatches.end() ? nullptr : it->second;
}

// The batch comes back holding one count, which keeps OnLateUpdate() from freeing it while loaders
// are added and loaded. It must be given back in the end, or the batch and its loaders' counts
// stay. Returns null when the pool has no object to rent.
WWWLoaderBatch* BatchManager::CreateBatchLoader(WWWLoaderBatch::BatchComplete fun,
                                                WWWLoaderBatch::BatchNotFoundCallBack fun2, bool immediateCallBack) {
    WWWLoaderBatch* batch = CreateLoaderBatch();
    if (batch == nullptr) return nullptr;
    batch->mBatchCompleteEvent = std::move(fun);
    batch->mBatchNotFoundEvent = std::move(fun2);
    batch->mImmediateCallBack = immediateCallBack;
    batch->mBatchRefCount += 1;
    mBatchLoaderQueue.push_back(batch);
    return batch;
}

// Moves the batch from the pending list to the downloaded list. Delivery and ClearBatch() may both
// call it for the same batch, so it is added only when its id is not there yet.
void BatchManager::RemoveToDownloadedBatchList(WWWLoaderBatch* batch) {
    const int id = batch->miBatchID;
    std::erase_if(mBatchLoaderQueue, [id](const WWWLoaderBatch* b) { return b->miBatchID == id; });
    if (std::none_of(mDownloadedBatchs.begin(), mDownloadedBatchs.end(),
                     [id](const WWWLoaderBatch* b) { return b->miBatchID == id; }))
        mDownloadedBatchs.push_back(batch);
}

void BatchManager::AddToCallbackQueue(WWWLoaderBatch* batch) {
    // Keeps a batch from standing in the queue twice when several completions report it before the
    // next delivery.
    if (batch->mQueuedForCallBack) return;
    batch->mQueuedForCallBack = true;
    mWaitCallBackBatchQueue.push_back(batch);
}

void BatchManager::Deliver(WWWLoaderBatch* batch) { batch->HandleBatchCompleteCallBack(); }

WWWLoader* BatchManager::AddDependentLoaderToBatch(WWWLoaderBatch* batch, const std::string& assetUrl,
                                                   const std::vector<std::string>* dependes,
                                                   WWWLoader::LoadCompleteCallBackUpLayer cb, AssetPRI prio,
                                                   bool loadAllAfterSelfComplete) {
    // A non-null dependes is refused just like a missing batch or an empty address; callers pass
    // null there.
    if (batch == nullptr || assetUrl.empty() || dependes != nullptr) return nullptr;
    // One address has one mapped loader, shared by its batches. A shared loader keeps the priority
    // and load-all setting of its first request; the ones passed now are ignored.
    if (WWWLoader* loader = FindLoader(assetUrl)) {
        if (loader->isDone())
            batch->AddExistCmpLoader(loader, cb);
        else
            batch->AddExistUncmpLoader(loader, cb);
        return loader;
    }
    return LoadResources(batch, assetUrl, std::move(cb), prio, loadAllAfterSelfComplete);
}

WWWLoader* BatchManager::LoadResources(WWWLoaderBatch* batch, const std::string& assetUrl,
                                       WWWLoader::LoadCompleteCallBackUpLayer cb, AssetPRI prio, bool loadAll) {
    WWWLoader* loader = CreateLoader();
    if (loader == nullptr) return nullptr;
    loader->Reset();
    if (engine::GameObject* go = loader->gameObject()) go->set_name(assetUrl);
    loader->set_assetPRIType(prio);
    loader->set_assetType(WWWLoader::AssetType::AssetType_AssetBundle);
    loader->set_url(assetUrl);
    loader->set_loadAllAfterSelfComplete(loadAll);
    loader->AddUpLayerCallBack(std::move(cb));
    loader->AddResourceNotFoundCallBack(batch->NotFoundHook());
    loader->AddBatchCallBack(batch->miBatchID, batch->CompletionHook());
    // Listed before it starts: a load that finishes inside the start finds
    // itself in its batch and in the map.
    batch->AddLoaderToDependQueue(loader);
    mWWWAssetLoaderQueueTotalDict[assetUrl] = loader;
    loader->SetWWWLoaderRefCount(1);

    const int loading = static_cast<int>(mWWWAssetLoaderQueueLoadingList.size());
    // Loaders counted in the two counters do not take up a slot. With 6 on the loading list and
    // counters of 1 and 1, 4 are in flight, so a limit of 5 still lets this one start.
    const int inFlight = loading - mDownloadingAssetCnt - mLayoutLoadingAssetCnt;
    if (loading - mDownloadingAssetCnt < 0) ZLog::LogError("wwwAssetLoadingCnt is less than zero !!!");
    if (inFlight < CurrentTuning().MaxConcurrentWWWCnt) {
        StartLoader(loader);
    } else {
        mWWWAssetLoaderQueueWaitList.push_back(loader);
    }
    return loader;
}

void BatchManager::StartLoader(WWWLoader* loader) {
    // Listed before the start, so that a load completing inside LoadBundleRes() can be taken off
    // again. The other order would leave a finished loader on the list, holding a slot.
    mWWWAssetLoaderQueueLoadingList.push_back(loader);
    loader->LoadBundleRes();
}

WWWLoader* BatchManager::FindLoader(const std::string& url) const {
    auto it = mWWWAssetLoaderQueueTotalDict.find(url);
    return it == mWWWAssetLoaderQueueTotalDict.end() ? nullptr : it->second;
}

void BatchManager::EraseOne(std::vector<WWWLoader*>& list, WWWLoader* loader) {
    auto it = std::find(list.begin(), list.end(), loader);
    if (it != list.end()) list.erase(it);
}

// Frees the finished loader's slot and starts at most one waiting loader. Null means that no
// loader finished and only the waiting list should be looked at.
void BatchManager::OnOneWWWLoaderComplete(WWWLoader* loader) {
    if (loader != nullptr) EraseOne(mWWWAssetLoaderQueueLoadingList, loader);
    WWWLoader* picked = nullptr;
    AssetPRI best = AssetPRI::DownloadPRI_Max;
    for (WWWLoader* w : mWWWAssetLoaderQueueWaitList) {
        // The lowest enum value wins, and the strict comparison keeps the earliest among equals:
        // for waiting priorities 2, 1, 1 the second entry is picked.
        if (w->assetPRIType() < best) {
            best = w->assetPRIType();
            picked = w;
        }
    }
    if (picked == nullptr) return;
    const int inFlight = static_cast<int>(mWWWAssetLoaderQueueLoadingList.size()) - mDownloadingAssetCnt;
    if (inFlight < 0) ZLog::LogError("wwwAssetLoadingCnt is less than zero !!!");
    const Tuning t = CurrentTuning();
    if (inFlight >= t.MaxConcurrentWWWCnt) return;
    if (std::find(mWWWAssetLoaderQueueLoadingList.begin(), mWWWAssetLoaderQueueLoadingList.end(), picked) !=
        mWWWAssetLoaderQueueLoadingList.end())
        return;
    // Limits the starts made from the waiting list within one frame. A loader held back here stays
    // on the list, and OnLateUpdate() resets the counter and tries again.
    if (mOneFrameCompleteWWWCount > t.MaxOneFrameCompleteWWWCount) return;
    ++mOneFrameCompleteWWWCount;
    // Off the waiting list before it starts, because a start that completes at once can re-enter
    // this method, which would otherwise pick the same loader again.
    EraseOne(mWWWAssetLoaderQueueWaitList, picked);
    StartLoader(picked);
}

// ---- loaders --------------------------------------------------------------------------------------------

WWWLoader* BatchManager::CreateLoader() { return mWWWLoaderPool ? mWWWLoaderPool->RentObject() : nullptr; }

// idleIndex holds the loader's position in mIdleLoaders, or a negative value when it is not
// listed. Only the loader mapped to its address is accepted, and never twice.
void BatchManager::NoteLoaderIdle(WWWLoader* loader) {
    if (loader->idleIndex >= 0 || FindLoader(loader->url()) != loader) return;
    loader->idleIndex = static_cast<int>(mIdleLoaders.size());
    mIdleLoaders.push_back(loader);
}

// Removes in constant time by moving the last entry into the gap: taking B out of A, B, C, D puts
// D at index 1 and leaves A, D, C. The order of the list is not kept. The loader's own index is
// cleared last, because the loader may itself be the last entry.
void BatchManager::NoteLoaderBusy(WWWLoader* loader) {
    const int i = loader->idleIndex;
    if (i < 0 || i >= static_cast<int>(mIdleLoaders.size()) || mIdleLoaders[i] != loader) return;
    WWWLoader* last = mIdleLoaders.back();
    mIdleLoaders[i] = last;
    last->idleIndex = i;
    mIdleLoaders.pop_back();
    loader->idleIndex = -1;
}

void BatchManager::DestoryLoader(WWWLoader* loader) {
    NoteLoaderBusy(loader);
    auto it = mWWWAssetLoaderQueueTotalDict.find(loader->url());
    // The entry is erased only if it still points to this loader, so another loader mapped to the
    // same address is left in place.
    if (it != mWWWAssetLoaderQueueTotalDict.end() && it->second == loader) mWWWAssetLoaderQueueTotalDict.erase(it);
    // Work still in flight belongs to this rental only: off both lists and
    // cancelled, so it never finishes under the loader's next address.
    const bool wasLoading = std::find(mWWWAssetLoaderQueueLoadingList.begin(), mWWWAssetLoaderQueueLoadingList.end(),
                                      loader) != mWWWAssetLoaderQueueLoadingList.end();
    EraseOne(mWWWAssetLoaderQueueWaitList, loader);
    EraseOne(mWWWAssetLoaderQueueLoadingList, loader);
    loader->CancelPendingWork();
    loader->UnLoad(false);
    if (mWWWLoaderPool) mWWWLoaderPool->GiveBackObject(loader->GetInstanceID());
    // A freed slot goes to a waiting loader.
    if (wasLoading) OnOneWWWLoaderComplete(nullptr);
}

// ---- per frame ------------------------------------------------------------------------------------------

void BatchManager::OnApplicationPause(bool pauseStatus) {
    ZLog::Log("OnApplicationPause = {0}", pauseStatus ? "True" : "False");
    mPaused = pauseStatus;
    if (pauseStatus)
        mCanBatchCallBack = false;
    else
        mResumeFrameCount = engine::Time::frameCount();
}

bool BatchManager::CanBatchCallBack() {
    if (mCanBatchCallBack) return true;
    // Frames that still run while paused do not count towards the resume.
    if (mPaused) return false;
    // Waits two frames after a resume: resumed in frame 100, callbacks are refused in 100 and 101
    // and allowed from 102 on. The result is then latched until the next pause.
    if (engine::Time::frameCount() - mResumeFrameCount >= 2) {
        mCanBatchCallBack = true;
        return true;
    }
    return false;
}

// Frees at most one batch per call, so a frame frees no more than one from each list. Loaders are
// only counted down here, last added first; pooling them is left to UnloadSweep().
bool BatchManager::FreeFirstReleased(std::vector<WWWLoaderBatch*>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        WWWLoaderBatch* batch = list[i];
        if (batch->mBatchRefCount > 0) continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        auto& loaders = batch->mDependentLoaderQueue;
        for (auto l = loaders.rbegin(); l != loaders.rend(); ++l)
            (*l)->SetWWWLoaderRefCount((*l)->WWWLoaderRefCount() - 1);
        DestroyLoaderBatch(batch);
        return true;
    }
    return false;
}

void BatchManager::UnloadSweep() {
    if (mWWWAssetLoaderQueueTotalDict.empty() || !CanBatchCallBack() || mIdleLoaders.empty()) return;
    const bool sceneLoading = hooks.isLoadingScene && hooks.isLoadingScene();
    // Two loaders per frame at most in normal play, to spread the cost; during a scene load the
    // allowance equals the number of mapped loaders, so it does not hold the sweep back.
    std::size_t allowance = sceneLoading ? mWWWAssetLoaderQueueTotalDict.size() : 2;
    // Collected first, pooled after: pooling may start waiting loaders,
    // whose callbacks may add loaders.
    const std::int64_t frame = engine::Time::frameCount();
    const int delay = CurrentTuning().BundleDelayUnLoadFrame;
    mTmpList.clear();
    for (WWWLoader* loader : mIdleLoaders) {
        if (allowance == 0) break;
        // A loader that may not be unloaded yet is skipped without using up the allowance.
        if (!loader->CanUnLoadAt(frame, delay)) continue;
        mTmpList.push_back(loader);
        --allowance;
    }
    for (WWWLoader* loader : mTmpList) DestoryLoader(loader);
    mTmpList.clear();
}

void BatchManager::OnLateUpdate() {
    const Tuning t = CurrentTuning();
    const int started = mOneFrameCompleteWWWCount;
    mOneFrameCompleteWWWCount = 0;
    // When the previous frame used up its starts, a waiting loader may have been held back with no
    // completion left to trigger it, so one more attempt is made after the reset.
    if (started >= t.MaxOneFrameCompleteWWWCount) OnOneWWWLoaderComplete(nullptr);
    FreeFirstReleased(mDownloadedBatchs);
    FreeFirstReleased(mBatchLoaderQueue);
    UnloadSweep();
    // With a limit of 2 and 5 batches queued, delivery takes three frames. The emptiness test is
    // repeated each round because a callback can add batches to the queue or remove them.
    for (int n = 0; n < t.BatchCallBackCntEachFrame && !mWaitCallBackBatchQueue.empty(); ++n) {
        WWWLoaderBatch* batch = mWaitCallBackBatchQueue.front();
        mWaitCallBackBatchQueue.pop_front();
        // Cleared once the batch is off the queue, so the flag matches its real state if the
        // callback releases it or it is queued again.
        batch->mQueuedForCallBack = false;
        Deliver(batch);
    }
}

// Releases the batch and its unused loaders now, without the unload delay of the sweep. It does
// nothing while the batch still has a count, so the caller lowers that first. Afterwards the
// pointer must not be used.
void BatchManager::TryReleaseBatchImmediate(WWWLoaderBatch* batch) {
    if (batch == nullptr || batch->mBatchRefCount > 0) return;
    auto& loaders = batch->mDependentLoaderQueue;
    for (auto l = loaders.rbegin(); l != loaders.rend(); ++l) {
        WWWLoader* loader = *l;
        loader->SetWWWLoaderRefCount(loader->WWWLoaderRefCount() - 1);
        // The map test skips a loader that has already been pooled, since DestoryLoader() takes it
        // out of the map. A loader shared with another batch still has a count and stays loaded.
        if (loader->WWWLoaderRefCount() <= 0 && FindLoader(loader->url()) == loader) DestoryLoader(loader);
    }
    const int id = batch->miBatchID;
    // Both lists hold raw pointers, so the batch leaves them before it returns to the pool.
    std::erase_if(mBatchLoaderQueue, [id](const WWWLoaderBatch* b) { return b->miBatchID == id; });
    std::erase_if(mDownloadedBatchs, [id](const WWWLoaderBatch* b) { return b->miBatchID == id; });
    DestroyLoaderBatch(batch);
}

// Loads a single resource in a batch of its own. The batch is not immediate, so complete runs from
// OnLateUpdate() even when the bundle was loaded before.
void BatchManager::LoadOneResWith(const std::string& abPath, WWWLoaderBatch::BatchComplete complete, std::any fun,
                                  std::any abLoadCallBack, WWWLoaderBatch::BatchNotFoundCallBack failed,
                                  AssetPRI pri) {
    BatchManager& mgr = instance();
    WWWLoaderBatch* batch = mgr.CreateBatchLoader(std::move(complete), std::move(failed), false);
    if (batch == nullptr) return;
    batch->SetBatchName(abPath);
    // The order is fixed for the callback that reads them back: fun is parameter 0 and
    // abLoadCallBack is parameter 1.
    batch->batchParams().push_back(std::move(fun));
    batch->batchParams().push_back(std::move(abLoadCallBack));
    mgr.AddDependentLoaderToBatch(batch, Util::GetAssetPath(abPath), nullptr, nullptr, pri, false);
    // No loader was added, for instance because the path was empty or the pool gave none. The
    // batch is dropped, and neither complete nor failed is called.
    if (batch->totalDependentAssetNumInQueue() == 0)
        WWWLoaderBatch::ClearBatch(batch);
    else
        batch->CmpInsertElementToBatch();
}

}  // namespace wc
