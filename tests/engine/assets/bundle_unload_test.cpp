// Unloading keeps or destroys what was taken; loading across frames
// finishes only when pumped.
#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "tests/engine/assets/AssetTestSupport.h"

namespace {

using namespace engine;
using wctest::FixtureBundle;

// Each test loads what it needs, and only the cleanup is shared. Pending operations and loaded
// bundles are global, so anything left by a test that stopped early would reach the next one.
class BundleLifetime : public ::testing::Test {
protected:
    void TearDown() override {
        // Pending requests are dropped first, so no load can finish in the pump of a later test.
        AsyncOperation::AbandonAll();
        AssetBundle::UnloadAllAssetBundles(false);
    }
};

TEST_F(BundleLifetime, UnloadKeepingObjectsLeavesTakenAssetsUsable) {
    auto bundle = AssetBundle::LoadFromFile(FixtureBundle("ui/demo.mirel3d").string());
    ASSERT_TRUE(bundle);
    auto tex = bundle->LoadAsset<Texture2D>("logo");
    auto mesh = bundle->LoadAsset("quad");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex.use_count(), 3);  // the bundle, its material and us
    bundle->Unload(false);
    // The unheld template went with the bundle; its memory (and its hold on
    // the material) is given back at the end of the frame.
    Scene::RunDestroys();
    // From three holders to one: the bundle let go of the texture, and the material went with its
    // last holder.
    EXPECT_EQ(tex.use_count(), 1);
    // Tests the engine's own notion of a destroyed object, not the pointer, which is set either
    // way.
    EXPECT_FALSE(IsNull(tex.get()));
    EXPECT_FALSE(IsNull(mesh.get()));
    // Blue at x = 3 is 255 - 3 * 60 = 75, so the pixels are still there and not just the object.
    EXPECT_EQ(tex->GetPixel32(3, 1).b, 255 - 180);
    // The bundle itself gives nothing any more.
    EXPECT_TRUE(bundle->isUnloaded());
    // An unloaded bundle may still be held and asked, and it answers with null or an empty list.
    EXPECT_FALSE(bundle->LoadAsset("logo"));
    EXPECT_FALSE(bundle->mainAsset());
    EXPECT_TRUE(bundle->LoadAllAssets().empty());
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(BundleLifetime, UnloadDestroyingObjectsKillsTakenAssetsWithoutFreeingThem) {
    auto bundle = AssetBundle::LoadFromFile(FixtureBundle("ui/demo.mirel3d").string());
    ASSERT_TRUE(bundle);
    auto tex = bundle->LoadAsset<Texture2D>("logo");
    auto mat = bundle->LoadAsset<Material>("logo_mat");
    bundle->Unload(true);
    // The pointer itself is not null here; IsNull reports the object as destroyed although `tex`
    // keeps its memory alive.
    EXPECT_TRUE(IsNull(tex.get()));
    EXPECT_TRUE(IsNull(mat.get()));
    // Holders still own valid memory: reading it is safe.
    EXPECT_EQ(tex->name(), "logo");
    // Destroying the material does not clear its reference to the texture.
    EXPECT_EQ(mat->mainTexture(), tex);
}

TEST_F(BundleLifetime, DroppingTheBundleKeepsTakenAssets) {
    std::shared_ptr<Object> text;
    {
        auto bundle = AssetBundle::LoadFromFile(FixtureBundle("ui/demo.mirel3d").string());
        ASSERT_TRUE(bundle);
        text = bundle->LoadAsset("readme");
        // Ends the registration, and the closing brace drops the last local handle, so `text` is
        // afterwards the only holder of its asset.
        AssetBundle::UnloadAllAssetBundles(false);
    }
    ASSERT_TRUE(text);
    EXPECT_EQ(text.use_count(), 1);
    EXPECT_FALSE(IsNull(text.get()));
}

// A load from a file takes two pumps: the first brings it to half progress, the second finishes it
// and runs the callbacks. Starting the request finishes nothing by itself.
TEST_F(BundleLifetime, LoadFromFileAcrossFramesFinishesOnTheSecondPump) {
    auto request = AssetBundle::LoadFromFileAsync(FixtureBundle("ui/demo.mirel3d").string());
    int completions = 0;
    request->OnCompleted([&](AsyncOperation& op) {
        ++completions;
        EXPECT_TRUE(op.isDone());
    });
    EXPECT_FALSE(request->isDone());
    AsyncOperation::UpdateAll();
    EXPECT_FALSE(request->isDone());
    EXPECT_FLOAT_EQ(request->progress(), 0.5f);
    EXPECT_EQ(completions, 0);
    AsyncOperation::UpdateAll();
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(request->assetBundle());
    EXPECT_EQ(request->assetBundle()->name(), "ui/demo.mirel3d");
    // A finished operation leaves the pending list, so further pumps do not touch it or repeat its
    // callbacks.
    EXPECT_EQ(AsyncOperation::PendingCount(), 0u);
    // A callback added after the end runs at once.
    request->OnCompleted([&](AsyncOperation&) { ++completions; });
    EXPECT_EQ(completions, 2);
}

TEST_F(BundleLifetime, RequestLivesOnWhenTheCallerDropsIt) {
    std::shared_ptr<AssetBundle> result;
    {
        auto request = AssetBundle::LoadFromMemoryAsync(wctest::ReadFile(FixtureBundle("ui/demo.mirel3d")));
        // The only handle is gone after this block, so the pending list has to keep the request
        // alive until it is done. `result` is declared outside because the callback writes to it
        // during the pump.
        request->OnCompleted([&](AsyncOperation& op) {
            result = static_cast<AssetBundleCreateRequest&>(op).assetBundle();
        });
    }
    // A load from memory has no file step and is done after one pump.
    AsyncOperation::UpdateAll();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->Contains("walk"));
}

TEST_F(BundleLifetime, FailedLoadsAcrossFramesFinishWithNoBundle) {
    wctest::TempDir dir;
    wctest::LogCapture log;
    auto missing = AssetBundle::LoadFromFileAsync((dir.path() / "none").string());
    auto damaged = AssetBundle::LoadFromMemoryAsync({1, 2, 3}, "broken.bundle");
    // One pump is enough for both. The missing file ends its request at once instead of waiting
    // for the second step of a good load.
    AsyncOperation::UpdateAll();
    // Failure still counts as done, so callers must check the bundle and not only isDone.
    EXPECT_TRUE(missing->isDone());
    EXPECT_FALSE(missing->assetBundle());
    EXPECT_TRUE(damaged->isDone());
    EXPECT_FALSE(damaged->assetBundle());
    // One error line for each failed request.
    EXPECT_EQ(log.errors.size(), 2u);
}

TEST_F(BundleLifetime, AssetRequestsAcrossFrames) {
    auto bundle = AssetBundle::LoadFromFile(FixtureBundle("ui/demo.mirel3d").string());
    ASSERT_TRUE(bundle);
    auto all = bundle->LoadAllAssetsAsync();
    auto one = bundle->LoadAssetAsync("blob", AssetType::Bytes);
    // "blob" exists only as bytes, so this request finishes normally with a null asset.
    auto none = bundle->LoadAssetAsync("blob", AssetType::Texture2D);
    EXPECT_FALSE(all->isDone());
    AsyncOperation::UpdateAll();
    ASSERT_TRUE(all->isDone());
    EXPECT_EQ(all->allAssets().size(), 11u);
    ASSERT_TRUE(one->asset());
    EXPECT_TRUE(std::dynamic_pointer_cast<TextAsset>(one->asset()));
    EXPECT_TRUE(none->isDone());
    EXPECT_FALSE(none->asset());
}

// Operations added while UpdateAll runs are left for the next call, so a callback that keeps
// starting new work cannot hold up a single pump forever.
TEST_F(BundleLifetime, WorkStartedByACallbackWaitsForTheNextPump) {
    auto bytes = wctest::ReadFile(FixtureBundle("common/shaders.mirel3d"));
    std::shared_ptr<AssetBundleCreateRequest> second;
    auto first = AssetBundle::LoadFromMemoryAsync(bytes, "first");
    // `bytes` is passed without a move in both calls because the callback needs it again after the
    // first load has started.
    first->OnCompleted([&](AsyncOperation&) { second = AssetBundle::LoadFromMemoryAsync(bytes, "second"); });
    AsyncOperation::UpdateAll();
    // Set only if the callback ran in the first pump; the check below then shows that the same
    // pump left the new request alone.
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isDone());
    AsyncOperation::UpdateAll();
    EXPECT_TRUE(second->isDone());
}

}  // namespace
