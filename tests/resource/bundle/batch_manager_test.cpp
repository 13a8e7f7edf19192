// The batch protocol and the manager's scheduling: sharing, the load cap and
// its priority order, deferred and immediate delivery, pause, freeing and
// the delayed unload, the pooled-loader race and the batch check's texts.
#include <algorithm>

#include "core/util/Util.h"
#include "engine/assets/TextAsset.h"
#include "tests/support/LogCapture.h"
#include "tests/resource/bundle/BundleFixture.h"

namespace bundletest {
namespace {

std::string TextOf(WWWLoader* loader) {
    auto t = std::dynamic_pointer_cast<engine::TextAsset>(loader->Load("text"));
    return t ? std::string(t->text()) : std::string("<none>");
}

TEST_F(BundleTest, FifteenBundlesFollowTheConsumersProtocol) {
    // The tuning hook returns this fixture member, so the value has to be set before the first Add
    // to govern how many loads start.
    tuning.MaxConcurrentWWWCnt = 4;
    std::vector<std::string> urls;
    for (int i = 0; i < 15; ++i) urls.push_back(Url(i));
    std::vector<std::string> texts;
    int calls = 0;
    BatchManager& mgr = BatchManager::instance();
    WWWLoaderBatch* batch = mgr.CreateBatchLoader(
        [&](WWWLoaderBatch* b) {
            ++calls;
            ASSERT_TRUE(WWWLoaderBatch::CheckBatchValid(b));
            for (WWWLoader* l : b->dependentLoaderQueue()) texts.push_back(TextOf(l));
            // The batch is created with a count of 1; dropping it here is what allows the manager
            // to free the batch in a later late update.
            b->SetBatchRefCount(b->BatchRefCount() - 1);
        },
        nullptr, false);
    for (const auto& u : urls) ASSERT_NE(Add(batch, u), nullptr);
    batch->CmpInsertElementToBatch();
    // 15 addresses against a cap of 4: four start inside Add and 15 - 4 = 11 wait.
    EXPECT_EQ(mgr.loadingList().size(), 4u);
    EXPECT_EQ(mgr.waitList().size(), 11u);

    // Loads finish a few per frame, out of order; waiting loads start as
    // slots free up.
    for (int round = 0; calls == 0 && round < 40; ++round) {
        // The addresses are copied first because Finish erases from pending. The map is sorted by
        // address and not by start, so with b0 to b3 in flight the first round finishes b3 and
        // then b0.
        std::vector<std::string> now;
        for (auto& [u, p] : loads.pending) now.push_back(u);
        if (!now.empty()) loads.Finish(now.back());
        if (now.size() > 1) loads.Finish(now.front());
        Frame();
        EXPECT_LE(mgr.loadingList().size(), 4u);
    }
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(texts, urls);  // in the order added, each its own bundle
    EXPECT_EQ(loads.started.size(), 15u);

    // Freed in a later late update; the idle loaders go two per frame.
    Frame();
    EXPECT_TRUE(mgr.finishedBatches().empty());
    // At two loaders a frame, 15 need eight frames: seven take 14 and the eighth the last one.
    Frames(8);
    EXPECT_EQ(mgr.loaderCount(), 0u);
    Frames(3);
    EXPECT_EQ(calls, 1);
}

// Ten loads in flight; the eleventh to thirteenth addresses wait and start,
// one per finished load, lowest priority value first, the earliest among
// equals.
TEST_F(BundleTest, CapAndPriorityOrderOfTheWaitList) {
    struct Case {
        const char* name;
        std::vector<AssetPRI> waiting;   // priorities of addresses 11.. in arrival order
        std::vector<int> startOrder;     // which of them start, in order (0-based)
    };
    // startOrder holds indexes into waiting. In the first case Low, High, Common arrive and 1, 2,
    // 0 start, that is High, Common, Low. In the last case only index 1 is listed, because a
    // loader at DownloadPRI_Max stays in the wait list even when slots are free.
    const Case cases[] = {
        {"lower value first", {AssetPRI::DownloadPRI_Low, AssetPRI::DownloadPRI_High, AssetPRI::DownloadPRI_Common},
         {1, 2, 0}},
        {"earliest among equals",
         {AssetPRI::DownloadPRI_Common, AssetPRI::DownloadPRI_Common, AssetPRI::DownloadPRI_Common},
         {0, 1, 2}},
        {"never at Max", {AssetPRI::DownloadPRI_Max, AssetPRI::DownloadPRI_Bottom}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Scene::DestroyAll();
        // Forgets the loads of the previous case; its addresses are used again, and a stale entry
        // in started would distort the order read below.
        loads = {};
        Recorded r;
        // This batch is never closed, so no callback releases the loaders while the order is
        // observed.
        WWWLoaderBatch* batch = Open(r, true);
        for (int i = 0; i < 10; ++i) Add(batch, Url(i));
        std::vector<std::string> waiting;
        for (std::size_t i = 0; i < c.waiting.size(); ++i) {
            // Numbers from 100 up keep the waiting addresses apart from the ten in flight; a
            // repeated address would join the existing loader and not wait at all.
            waiting.push_back(Url(100 + static_cast<int>(i)));
            Add(batch, waiting.back(), c.waiting[i]);
        }
        BatchManager& mgr = BatchManager::instance();
        ASSERT_EQ(mgr.loadingList().size(), 10u);
        ASSERT_EQ(mgr.waitList().size(), c.waiting.size());
        std::vector<int> order;
        for (int i = 0; i < 10; ++i) {
            // One load ends per round and frees one slot, so at most one new start may appear past
            // this mark. Its position in waiting is what goes into order.
            const std::size_t before = loads.started.size();
            loads.Finish(Url(i));
            Frame();
            for (std::size_t k = before; k < loads.started.size(); ++k)
                order.push_back(static_cast<int>(std::find(waiting.begin(), waiting.end(), loads.started[k]) -
                                                 waiting.begin()));
            EXPECT_LE(loads.started.size() - before, 1u);
        }
        EXPECT_EQ(order, c.startOrder);
    }
}

TEST_F(BundleTest, DownloadingAndLayoutLoadsTakeNoSlot) {
    tuning.MaxConcurrentWWWCnt = 2;
    Recorded r;
    WWWLoaderBatch* batch = Open(r, true);
    BatchManager& mgr = BatchManager::instance();
    Add(batch, Url(0));
    Add(batch, Url(1));
    // Layout loads are subtracted when Add looks for a slot: 2 loading - 1 layout = 1, which is
    // below the cap of 2, so the third address starts.
    mgr.SetLayoutLoadingAssetCnt(1);
    Add(batch, Url(2));  // one of the two in flight is a layout load
    EXPECT_EQ(mgr.loadingList().size(), 3u);
    // Now 3 loading - 1 layout = 2 reaches the cap, and the fourth address has to wait.
    Add(batch, Url(3));
    EXPECT_EQ(mgr.waitList().size(), 1u);
    mgr.SetwwwDownloadingAssetCnt(1);
    mgr.SetLayoutLoadingAssetCnt(0);
    // Promotion after a completion does count layout loads again, but not
    // downloads: 2 loading - 1 downloading leaves a slot.
    loads.Finish(Url(0));
    Frame();
    EXPECT_TRUE(mgr.waitList().empty());
    mgr.SetwwwDownloadingAssetCnt(-5);  // ignored
    EXPECT_EQ(mgr.wwwDownloadingAssetCnt(), 1);
}

TEST_F(BundleTest, ALoaderJoinedAtAnotherPriorityKeepsItsOwn) {
    // A cap of 0 keeps the loader from starting, so the second batch joins it while its priority
    // could still matter.
    tuning.MaxConcurrentWWWCnt = 0;
    Recorded a, b;
    WWWLoader* first = Add(Open(a, true), Url(0), AssetPRI::DownloadPRI_Low);
    WWWLoader* second = Add(Open(b, true), Url(0), AssetPRI::DownloadPRI_Necessary);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->assetPRIType(), AssetPRI::DownloadPRI_Low);
    // Joining adds a count but does not raise the priority: the loader stays at Low although the
    // second request was Necessary.
    EXPECT_EQ(first->WWWLoaderRefCount(), 2);
}

TEST_F(BundleTest, SharedLoaderAcrossTwoBatchesUnloadsWhenTheLastCountDrops) {
    Recorded a, b;
    // Both batches are opened with release false, so nothing is freed until the test sets their
    // counts to 0 itself.
    WWWLoaderBatch* ba = Open(a, true, false);
    WWWLoaderBatch* bb = Open(b, true, false);
    WWWLoader* la = Add(ba, Url(0));
    WWWLoader* lb = Add(bb, Url(0));
    ASSERT_EQ(la, lb);
    EXPECT_EQ(la->WWWLoaderRefCount(), 2);
    EXPECT_EQ(loads.started.size(), 1u);
    ba->CmpInsertElementToBatch();
    bb->CmpInsertElementToBatch();
    loads.Finish(Url(0));
    Frame();
    ASSERT_EQ(a.calls, 1);
    ASSERT_EQ(b.calls, 1);
    // Held separately, because after the last release the loader no longer leads to the bundle and
    // its unloaded state is still to be checked.
    auto bundle = la->assetBundle();
    ASSERT_TRUE(bundle);

    // Freeing the first batch gives back its single count, 2 - 1 = 1. The loader is still in use,
    // so it survives three sweeps with its bundle loaded.
    ba->SetBatchRefCount(0);
    Frames(3);
    EXPECT_EQ(la->WWWLoaderRefCount(), 1);
    EXPECT_FALSE(bundle->isUnloaded());
    EXPECT_EQ(BatchManager::instance().FindLoader(Url(0)), la);

    bb->SetBatchRefCount(0);
    Frame();  // frees the batch and, with no delay, unloads in the same step
    EXPECT_TRUE(bundle->isUnloaded());
    EXPECT_EQ(BatchManager::instance().FindLoader(Url(0)), nullptr);
}

TEST_F(BundleTest, SameAddressTwiceInOneBatchCountsTwice) {
    Recorded r;
    WWWLoaderBatch* batch = Open(r, true);
    WWWLoader* l = Add(batch, Url(0));
    Add(batch, Url(0));
    EXPECT_EQ(l->WWWLoaderRefCount(), 2);
    // Each Add makes its own queue entry and its own count, although both entries are the same
    // loader.
    EXPECT_EQ(batch->totalDependentAssetNumInQueue(), 2);
    batch->CmpInsertElementToBatch();
    loads.Finish(Url(0));
    Frame();
    ASSERT_TRUE(r.valid);
    Frame();
    // Freeing the batch has to give back both counts, 2 to 0; returning just one would leave the
    // loader at 1 and it would still be found.
    EXPECT_EQ(BatchManager::instance().FindLoader(Url(0)), nullptr);
}

TEST_F(BundleTest, DeferredBatchesCallBackOnePerLateUpdateInCompletionOrder) {
    std::vector<std::string> order;
    Recorded r[3];
    WWWLoaderBatch* b[3];
    for (int i = 0; i < 3; ++i) b[i] = Open(r[i], false, true, &order, "batch" + std::to_string(i));
    // Loads end in the order they started: 2, 0, 1, all in one frame.
    for (int i : {2, 0, 1}) {
        Add(b[i], Url(i));
        b[i]->CmpInsertElementToBatch();
    }
    for (int i = 0; i < 3; ++i) loads.Finish(Url(i));
    // Runs the engine frame without the late update that Frame() adds. This separates the two
    // steps: completed batches are queued during the frame, and callbacks leave the queue only in
    // OnLateUpdate.
    clock.Advance(0.016);
    loop.RunFrame();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(BatchManager::instance().callBackQueueSize(), 3u);
    BatchManager::instance().OnLateUpdate();
    EXPECT_EQ(order, (std::vector<std::string>{"batch2"}));
    Frame();
    Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"batch2", "batch0", "batch1"}));
    // Further late updates must not deliver a batch a second time.
    Frames(2);
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(BundleTest, ImmediateBatchOfLoadedBundlesCallsBackWhenClosed) {
    Recorded first;
    WWWLoaderBatch* b1 = Open(first, true, false);
    // A Layout load goes through the synchronous back end and is done when Add returns, so after
    // this only the open batch holds the callback back.
    Add(b1, Url(0), AssetPRI::DownloadPRI_Layout);  // loads inside the call
    EXPECT_EQ(first.calls, 0);                       // not closed yet
    b1->CmpInsertElementToBatch();
    EXPECT_EQ(first.calls, 1);

    Recorded immediate, deferred;
    WWWLoaderBatch* b2 = Open(immediate, true);
    // The first batch was opened with release false and still holds the loader, so this batch and
    // the next find the bundle loaded; syncLoads stays at 1 to the end.
    Add(b2, Url(0));
    b2->CmpInsertElementToBatch();
    EXPECT_EQ(immediate.calls, 1);
    WWWLoaderBatch* b3 = Open(deferred, false);
    Add(b3, Url(0));
    b3->CmpInsertElementToBatch();
    // With every load already done, a deferred batch still waits for the next late update, where
    // an immediate one calls back inside the close.
    EXPECT_EQ(deferred.calls, 0);
    Frame();
    EXPECT_EQ(deferred.calls, 1);
    EXPECT_EQ(loads.syncLoads, 1);
}

TEST_F(BundleTest, PauseQueuesImmediateCallbacksUntilTwoFramesAfterResume) {
    Frame();
    BatchManager& mgr = BatchManager::instance();
    wctest::LogCapture log;
    loop.SetPaused(true);
    EXPECT_TRUE(log.Has("OnApplicationPause = True"));
    Recorded paused;
    WWWLoaderBatch* b1 = Open(paused, true);
    // A FromFile load ends inside Add, so the pause is the only thing that can keep the callback
    // from running when the batch is closed.
    Add(b1, Url(0), AssetPRI::DownloadPRI_FromFile);
    b1->CmpInsertElementToBatch();
    EXPECT_EQ(paused.calls, 0);  // queued
    Frame();                     // queued callbacks keep flowing
    EXPECT_EQ(paused.calls, 1);

    loop.SetPaused(false);
    EXPECT_TRUE(log.Has("OnApplicationPause = False"));
    // The frame at which the pause ended; the two-frame wait is measured from here.
    const std::int64_t resumed = engine::Time::frameCount();
    Frame();  // resume + 1: still queued
    Recorded early;
    WWWLoaderBatch* b2 = Open(early, true);
    Add(b2, Url(1), AssetPRI::DownloadPRI_FromFile);
    b2->CmpInsertElementToBatch();
    EXPECT_EQ(engine::Time::frameCount() - resumed, 1);
    // At resumed + 1 immediate delivery is still off, so even a finished immediate batch goes into
    // the queue and its callback comes with the next late update.
    EXPECT_EQ(early.calls, 0);
    Frame();  // resume + 2: delivered from the queue, and immediate again
    EXPECT_EQ(early.calls, 1);
    Recorded later;
    WWWLoaderBatch* b3 = Open(later, true);
    Add(b3, Url(2), AssetPRI::DownloadPRI_FromFile);
    b3->CmpInsertElementToBatch();
    // Delivered inside the close again, with no frame in between.
    EXPECT_EQ(later.calls, 1);
    EXPECT_TRUE(mgr.CanBatchCallBack());
}

TEST_F(BundleTest, PauseHoldsTheUnloadSweep) {
    Recorded r;
    WWWLoaderBatch* b = Open(r, true);
    Add(b, Url(0), AssetPRI::DownloadPRI_FromFile);
    b->CmpInsertElementToBatch();
    // The callback has run and released the batch, so all that is left is the freeing and the
    // sweep, which the pause then holds back.
    ASSERT_TRUE(r.valid);
    loop.SetPaused(true);
    Frames(3);
    EXPECT_NE(BatchManager::instance().FindLoader(Url(0)), nullptr);
    loop.SetPaused(false);
    Frames(2);
    EXPECT_EQ(BatchManager::instance().FindLoader(Url(0)), nullptr);
}

TEST_F(BundleTest, DelayedUnloadWaitsTheGivenFrames) {
    // Must be set before the loader's count drops, as the sweep compares the frames since the
    // stamp with this value.
    tuning.BundleDelayUnLoadFrame = 3;
    Recorded r;
    WWWLoaderBatch* b = Open(r, true);
    WWWLoader* l = Add(b, Url(0), AssetPRI::DownloadPRI_FromFile);
    b->CmpInsertElementToBatch();
    ASSERT_TRUE(r.valid);
    Frame();  // frees the batch: count 0, unload frame stamped
    ASSERT_EQ(l->WWWLoaderRefCount(), 0);
    const std::int64_t stamped = l->unLoadFrame();
    EXPECT_EQ(stamped, engine::Time::frameCount());
    // Brings the frame count to stamp + 2, one short of the delay of 3, so the loader is still
    // there.
    Frames(2);
    EXPECT_EQ(BatchManager::instance().FindLoader(Url(0)), l);
    // A batch asking for it before the sweep reuses it without reloading.
    Recorded again;
    WWWLoaderBatch* b2 = Open(again, true);
    EXPECT_EQ(Add(b2, Url(0)), l);
    b2->CmpInsertElementToBatch();
    // The bundle was still loaded, so the batch calls back on closing, and syncLoads shows that no
    // second load was made.
    EXPECT_EQ(again.calls, 1);
    EXPECT_EQ(loads.syncLoads, 1);
    // Released again: the first stamp stays, so it is due at once.
    Frame();
    // Frame stamp + 3 meets the delay of 3. Had the second release stamped the loader anew, it
    // would have stayed for three more frames.
    EXPECT_EQ(engine::Time::frameCount() - stamped, 3);
    EXPECT_EQ(BatchManager::instance().FindLoader(Url(0)), nullptr);
}

TEST_F(BundleTest, SweepUnloadsTwoPerFrameOrAllWhileASceneLoads) {
    for (bool sceneLoading : {false, true}) {
        SCOPED_TRACE(sceneLoading ? "scene loading" : "normal");
        engine::Scene::DestroyAll();
        BatchManager::hooks.isLoadingScene = [sceneLoading] { return sceneLoading; };
        Recorded r;
        WWWLoaderBatch* b = Open(r, true);
        for (int i = 0; i < 5; ++i) Add(b, Url(i), AssetPRI::DownloadPRI_FromFile);
        b->CmpInsertElementToBatch();
        ASSERT_TRUE(r.valid);
        Frame();
        // One frame frees the batch and sweeps in the same late update: normally 5 - 2 = 3 loaders
        // remain, while during a scene load all five go.
        EXPECT_EQ(BatchManager::instance().loaderCount(), sceneLoading ? 0u : 3u);
    }
}

TEST_F(BundleTest, ClearedBatchNeverCallsBackAndIsFreed) {
    Recorded r;
    WWWLoaderBatch* b = Open(r, true);
    // An empty address is refused with null, and so is the call below with a non-empty dependency
    // list. Neither leaves an entry in the queue, as the count of 0 shows.
    EXPECT_EQ(Add(b, ""), nullptr);
    std::vector<std::string> deps{"x"};
    EXPECT_EQ(BatchManager::instance().AddDependentLoaderToBatch(b, Url(0), &deps, nullptr,
                                                                 AssetPRI::DownloadPRI_Common, false),
              nullptr);
    ASSERT_EQ(b->totalDependentAssetNumInQueue(), 0);
    // The batch was never closed; clearing it gives up its count, so it can be freed without the
    // callback ever running.
    WWWLoaderBatch::ClearBatch(b);
    Frames(3);
    EXPECT_EQ(r.calls, 0);
    EXPECT_TRUE(BatchManager::instance().finishedBatches().empty());
}

// A loader whose count falls to 0 while its load is in flight is pooled and
// rented for another address; the old load finishing late must not land
// under the new address.
TEST_F(BundleTest, LateCompletionNeverLandsUnderANewAddress) {
    BatchManager& mgr = BatchManager::instance();
    Recorded gaveUp;
    WWWLoaderBatch* b1 = Open(gaveUp, true);
    WWWLoader* loader = Add(b1, Url(0));
    b1->CmpInsertElementToBatch();
    ASSERT_TRUE(loads.IsPending(Url(0)));
    // The number identifies one use of the pooled component; a later use must show a different
    // one, since the pointer alone stays the same.
    const auto generation = loader->generation();
    b1->SetBatchRefCount(0);  // the owner gives up before the load ends
    Frame();                  // frees the batch and sweeps the loader
    EXPECT_EQ(mgr.FindLoader(Url(0)), nullptr);
    EXPECT_TRUE(mgr.loadingList().empty());

    Recorded next;
    WWWLoaderBatch* b2 = Open(next, true, false);
    WWWLoader* reused = Add(b2, Url(1));
    b2->CmpInsertElementToBatch();
    // An ASSERT, because the race is only exercised if the very same component comes back; with a
    // fresh one the rest would pass without proving anything.
    ASSERT_EQ(reused, loader);  // the pool hands the same component out
    EXPECT_NE(reused->generation(), generation);

    // The pending load outlived the loader's first use and is still in the fixture's map, so it
    // can be completed after the component has moved on to Url(1).
    loads.Finish(Url(0));  // the abandoned load ends now
    Frame();
    EXPECT_FALSE(reused->isDone());
    EXPECT_EQ(next.calls, 0);
    EXPECT_EQ(gaveUp.calls, 0);
    loads.Finish(Url(1));
    Frame();
    ASSERT_EQ(next.calls, 1);
    ASSERT_TRUE(next.valid);
    // The text of a bundle is its address, so the abandoned bundle would show up here as Url(0).
    EXPECT_EQ(TextOf(reused), Url(1));
}

// A slot freed by pooling a loading loader goes to a waiting loader.
TEST_F(BundleTest, PoolingALoadingLoaderStartsAWaitingOne) {
    tuning.MaxConcurrentWWWCnt = 1;
    Recorded gaveUp, waiting;
    WWWLoaderBatch* b1 = Open(gaveUp, true);
    Add(b1, Url(0));
    // With a cap of 1 already used by Url(0), this loader has to wait.
    WWWLoaderBatch* b2 = Open(waiting, true);
    Add(b2, Url(1));
    b2->CmpInsertElementToBatch();
    EXPECT_FALSE(loads.IsPending(Url(1)));
    b1->SetBatchRefCount(0);
    // A single late update frees the batch, pools its loading loader and hands the slot to the
    // waiting one.
    Frame();
    EXPECT_TRUE(loads.IsPending(Url(1)));
    loads.Finish(Url(1));
    Frame();
    EXPECT_EQ(waiting.calls, 1);
}

TEST_F(BundleTest, TryReleaseBatchImmediateFreesAtOnce) {
    Recorded r;
    WWWLoaderBatch* b = Open(r, true, false);
    WWWLoader* l = Add(b, Url(0), AssetPRI::DownloadPRI_FromFile);
    b->CmpInsertElementToBatch();
    auto bundle = l->assetBundle();
    BatchManager& mgr = BatchManager::instance();
    mgr.TryReleaseBatchImmediate(b);  // still held: nothing
    EXPECT_EQ(mgr.FindLoader(Url(0)), l);
    b->SetBatchRefCount(0);
    // No frame runs in this test, so the freeing, the pooling and the unload must all happen
    // within this call.
    mgr.TryReleaseBatchImmediate(b);
    EXPECT_EQ(mgr.FindLoader(Url(0)), nullptr);
    EXPECT_TRUE(bundle->isUnloaded());
    EXPECT_TRUE(mgr.finishedBatches().empty());
}

TEST_F(BundleTest, CheckBatchValidTexts) {
    struct Case {
        const char* name;
        std::vector<bool> loaderOk;  // one entry per loader; empty: no loader
        bool valid;
        const char* line;
    };
    const Case cases[] = {
        {"all loaded", {true, true}, true, nullptr},
        {"empty batch", {}, false, "Batch Invalid:Batch name = empty "},
        {"one failed", {false}, false, "Batch Invalid:Batch name = one failed "},
        {"two, one failed", {true, false}, false, "Batch Invalid:Batch name = two, one failed, one res in batch = "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new batch has a count of 1. A valid check leaves it there, while a failed one takes it
        // to 0, which is what the count check below relies on.
        WWWLoaderBatch* b = BatchManager::instance().CreateBatchLoader(nullptr, nullptr, false);
        b->SetBatchName(c.name);
        std::string first;
        for (bool ok : c.loaderOk) {
            // n runs on across the cases so that no address repeats; a repeated one could join a
            // loader of an earlier case.
            const std::string url = Url(1000 + n++);
            if (first.empty()) first = url;
            Add(b, url);
            loads.Finish(url, ok);
        }
        Frame();
        // The capture begins after the frame in which the loads ended, so the lines of failed
        // loads stay out of it and only the check's own text is examined.
        wctest::LogCapture log;
        EXPECT_EQ(WWWLoaderBatch::CheckBatchValid(b), c.valid);
        EXPECT_EQ(b->BatchRefCount(), c.valid ? 1 : 0);
        if (c.line) {
            // From two loaders on, the line goes on with the address of the first loader in the
            // batch. In the last case that is the one that loaded, not the one that failed.
            EXPECT_TRUE(log.Has(std::string(c.line) + (c.loaderOk.size() >= 2 ? first : ""))) << log.Text();
        } else {
            EXPECT_FALSE(log.Has("Batch Invalid")) << log.Text();
        }
        WWWLoaderBatch::ClearBatch(b);
    }
    wctest::LogCapture log;
    EXPECT_FALSE(WWWLoaderBatch::CheckBatchValid(nullptr));
    EXPECT_TRUE(log.Has("Batch Invalid:Batch is Null"));
}

TEST_F(BundleTest, LoaderCountClampsAndStampsOnce) {
    Recorded r;
    WWWLoader* l = Add(Open(r, true, false), Url(0));
    // Moves the clock on from the frame of the Add, so a stamp equal to the current frame must
    // have been set by the drop to 0.
    Frames(2);
    wctest::LogCapture log;
    l->SetWWWLoaderRefCount(-1);
    // The count is held at 0 and a line is written, yet the call still counts as a drop to 0 and
    // stamps the unload frame.
    EXPECT_EQ(l->WWWLoaderRefCount(), 0);
    EXPECT_TRUE(log.Has("WWWLoader refcount small than zero, Check it!"));
    EXPECT_EQ(l->unLoadFrame(), engine::Time::frameCount());
}

TEST_F(BundleTest, BatchPoolKeysWrapBelowTheLargestInt) {
    WWWLoaderBatch a, b, c;
    // The batches already exist at this point, so the expected keys show that a key is given at
    // the first GetHashCode call and not on construction. From here a takes 0x7ffffffe; the next
    // would be 0x7fffffff, the largest int, so b starts again at 0.
    WWWLoaderBatch::hashIndex = 0x7ffffffd;
    EXPECT_EQ(a.GetHashCode(), 0x7ffffffe);
    EXPECT_EQ(b.GetHashCode(), 0);
    EXPECT_EQ(c.GetHashCode(), 1);
    a.Reset();
    EXPECT_EQ(a.GetHashCode(), 0x7ffffffe);  // kept for the object's life
}

// The web build's load: the address normalised and handed to the web
// request, the loader finished by its answer (a bundle, or none), and the
// timing line unless the first screen is gone.
TEST_F(BundleTest, WebLoadFinishesWithTheAnswerOfTheWebRequest) {
    struct Case {
        bool answer, screenClosed;
        wc::AssetResult result;
    };
    // The rounds are a bundle with the timing line, no bundle with the timing line, and a bundle
    // after the first screen is gone, when the line is left out.
    for (Case c : {Case{true, false, wc::AssetResult::Result_Succeed}, Case{false, false, wc::AssetResult::Result_Error},
                   Case{true, true, wc::AssetResult::Result_Succeed}}) {
        std::vector<std::string> asked;
        BatchManager::hooks.loadWebBundle =
            [&asked, c](std::string url, std::function<void(std::shared_ptr<engine::AssetBundle>)> done) -> engine::Task {
            // The lambda stays stored in the hook while its coroutine is suspended, so its
            // captures are still valid after co_await; url is taken by value and therefore lives
            // in the coroutine itself.
            asked.push_back(url);
            co_await engine::NextFrame{};
            done(c.answer ? engine::AssetBundle::LoadFromMemory(TextBundle(url, "web"), url) : nullptr);
        };
        BatchManager::hooks.firstScreenClosed = [c] { return c.screenClosed; };
        // The loader is created without the manager, so no batch is involved and its completion is
        // observed through the callback added below.
        auto* loader = engine::GameObject::Create("Loader")->AddComponent<WWWLoader>();
        loader->set_url("assetbundle\\android//w.mirel3d");
        int calls = 0;
        loader->AddUpLayerCallBack([&calls](WWWLoader*) { ++calls; });
        wctest::LogCapture log;
        loader->StartWebltLoadRes();
        // The web request is suspended until the next frame, so the loader cannot be done yet.
        EXPECT_FALSE(loader->isDone());
        Frames(2);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], wc::Util::NormalizePath("assetbundle\\android//w.mirel3d"));
        EXPECT_TRUE(loader->isDone());
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(loader->loadResult(), c.result);
        EXPECT_EQ(loader->assetBundle() != nullptr, c.answer);
        EXPECT_EQ(log.Has("[timeLog] LoadWebAssetBundleAsync 耗时 = "), !c.screenClosed);
    }
    // No address: failed at once.
    auto* empty = engine::GameObject::Create("Empty")->AddComponent<WWWLoader>();
    wctest::LogCapture log;
    empty->StartWebltLoadRes();
    // No frame has run: an empty address ends the load within the call, with an error result and a
    // log line.
    EXPECT_TRUE(empty->isDone());
    EXPECT_EQ(empty->loadResult(), wc::AssetResult::Result_Error);
    EXPECT_TRUE(log.Has("LoadWebAssetBundleAsync: Assetbundle path is null!!"));
}

}  // namespace
}  // namespace bundletest
