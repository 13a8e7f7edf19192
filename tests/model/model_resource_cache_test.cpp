// The model resource cache on a test clock: when idle entries go, one per
// frame, mesh holders outside the sweep, the scene-change ageing, the
// immediate clear and the texture references a material gives back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "model/MeshHolder.h"
#include "model/ModelHooks.h"
#include "model/ModelResourceManager.h"
#include "tests/support/LogCapture.h"

namespace {

using wc::EntityType;
using Cache = wc::ModelResourceManager;
using Kind = wc::ModelResourceManager::ResCacheType;

// The name given here is the object's own; the cache files an object under the key passed to
// SetResCache, and the two may differ.
std::shared_ptr<engine::Texture2D> Texture(const std::string& name) {
    auto t = std::make_shared<engine::Texture2D>(2, 2);
    t->set_name(name);
    return t;
}

std::shared_ptr<engine::Material> MaterialOf(const std::string& name) {
    // No shader is needed: the cache tests look only at a material's name, its textures and
    // whether it has been destroyed.
    auto m = std::make_shared<engine::Material>(std::shared_ptr<engine::Shader>());
    m->set_name(name);
    return m;
}

// Gives each test an empty cache on a clock that moves only when told to. Time passes in two ways:
// RunTo steps through frames and sweeps in each, while clock.Set jumps without sweeping.
class ModelResourceCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Scene::DestroyAll();
        // The clock goes in before the test creates its cache, so entries are stamped with test
        // time from 0.
        engine::Time::SetClock(&clock);
        wc::ModelHooks::ResetHooks();
        Cache::DestroyInstance();
    }
    void TearDown() override {
        // The cache goes while the test clock is still installed. The clock is a member of this
        // fixture and dies with it, so the engine must be given its own clock back before then.
        Cache::DestroyInstance();
        wc::ModelHooks::ResetHooks();
        engine::Time::SetClock(nullptr);
        engine::Scene::DestroyAll();
    }
    static Cache& C() { return Cache::GetInstance(); }

    // Frames of one second until `until`, each running the sweep.
    void RunTo(double until) {
        // The half second keeps the comparison clear of rounding. From 0, RunTo(10) sweeps at 1, 2
        // and so on up to 10 and then stops, since 10.5 is not below 10. A target already reached
        // runs no sweep.
        while (clock.Now() + 0.5 < until) {
            clock.Advance(1);
            C().Sweep(1);
        }
    }

    // Keeps the assets alive as a bundle would, so a release is seen as a
    // destroyed object rather than a freed one.
    std::vector<std::shared_ptr<engine::Object>> held;
    template <class T>
    T* Hold(std::shared_ptr<T> p) {
        // The returned raw pointer stays valid for the whole test because the fixture shares
        // ownership, so IsDestroyed can be asked after the cache has released the object.
        held.push_back(p);
        return p.get();
    }

    engine::TestClock clock{0};
    wctest::LogCapture logs;
};

// Sweeps release on 5 s ticks, so an entry goes at the first tick at or after its limit. The
// texture may go after 6 s: the tick at 5 is too early and the one at 10 takes it. The other
// limits fall on a tick themselves.
TEST_F(ModelResourceCacheTest, IdleEntriesGoAtTheFirstSweepAfterTheirCacheTime) {
    struct Case {
        Kind kind;
        EntityType entity;
        int releasableAt;  // seconds idle
        int goneAtSweep;   // the 5 s tick that releases it
    };
    const Case cases[] = {
        {Kind::TextureType, EntityType::MainRole, 6, 10},   // a texture keeps only the floor
        {Kind::MaterialType, EntityType::Item, 60, 60},
        {Kind::MaterialType, EntityType::OtherRole, 150, 150},
        {Kind::MaterialType, EntityType::MainRole, 180, 180},
        {Kind::GameObjectType, EntityType::Pet, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.releasableAt);
        // Every row uses the same key, so the cache is dropped and the clock set back to 0 to keep
        // rows apart.
        Cache::DestroyInstance();
        clock.Set(0);
        engine::Object* obj = nullptr;
        if (c.kind == Kind::TextureType) obj = Hold(Texture("t"));
        else if (c.kind == Kind::MaterialType) obj = Hold(MaterialOf("m"));
        else obj = engine::GameObject::Create("bone");
        C().SetResCache(obj, c.kind, "piece", c.entity);
        // Adding a reference and taking it away makes the count fall to 0, which is the moment
        // idle time is counted from.
        C().AddResRefCount(c.kind, "piece");
        clock.Set(0.0);
        C().SubResRefCount(c.kind, "piece");  // idle from 0
        // Stops one frame before the expected tick, so an entry that goes too early fails the next
        // check.
        RunTo(c.goneAtSweep - 1);
        EXPECT_NE(C().GetResCache(c.kind, "piece"), nullptr);
        RunTo(c.goneAtSweep);
        EXPECT_EQ(C().GetResCache(c.kind, "piece"), nullptr);
        EXPECT_TRUE(obj->IsDestroyed());
    }
}

TEST_F(ModelResourceCacheTest, ReferencedEntriesStayAndEveryFallToZeroRestartsTheIdleTime) {
    C().SetResCache(Hold(Texture("t")), Kind::TextureType, "t", EntityType::Monster);
    C().AddResRefCount(Kind::TextureType, "t");
    // 30 s is far beyond a texture's 6, so only the reference keeps the entry.
    RunTo(30);
    ASSERT_NE(C().GetResCache(Kind::TextureType, "t"), nullptr);
    C().SubResRefCount(Kind::TextureType, "t");
    C().SubResRefCount(Kind::TextureType, "t");  // already 0: stays 0, restarts the time
    EXPECT_EQ(C().GetResCache(Kind::TextureType, "t")->refCount, 0);
    EXPECT_FLOAT_EQ(C().GetResCache(Kind::TextureType, "t")->lastUseTime, 30);
    RunTo(35);
    EXPECT_NE(C().GetResCache(Kind::TextureType, "t"), nullptr);  // idle 5 s < 6 s
    // At the tick at 40 the entry has been idle for 10 s, counted from the second release at 30.
    RunTo(40);
    EXPECT_EQ(C().GetResCache(Kind::TextureType, "t"), nullptr);
    // The result is false because the entry is gone; a count cannot be added to a key the cache no
    // longer holds.
    EXPECT_FALSE(C().AddResRefCount(Kind::TextureType, "t"));
    C().SubResRefCount(Kind::TextureType, "missing");  // ignored
}

// The first object under a key wins. Offering another one changes neither the object nor its
// count, and it does not refresh the last use time either, which stays 0 although the clock is at
// 3.
TEST_F(ModelResourceCacheTest, ASecondObjectUnderAKeyIsNotCached) {
    auto* first = Hold(Texture("a"));
    auto* second = Hold(Texture("b"));
    C().SetResCache(first, Kind::TextureType, "t", EntityType::Monster);
    C().AddResRefCount(Kind::TextureType, "t");
    clock.Set(3);
    C().SetResCache(second, Kind::TextureType, "t", EntityType::MainRole);
    EXPECT_EQ(C().TryGetCacheTexture2D("t").get(), first);
    EXPECT_EQ(C().GetResCache(Kind::TextureType, "t")->refCount, 1);
    EXPECT_FLOAT_EQ(C().GetResCache(Kind::TextureType, "t")->lastUseTime, 0);
    // Null objects and empty names are ignored.
    C().SetResCache(nullptr, Kind::TextureType, "n", EntityType::Monster);
    C().SetResCache(first, Kind::TextureType, "", EntityType::Monster);
    EXPECT_EQ(C().Count(), 1u);
    // Typed look-ups refuse an object of another kind.
    EXPECT_EQ(C().TryGetCacheMaterial("t"), nullptr);
}

// Clip sets can arrive in pieces. A set passed as already complete with no object creates no
// entry, while an incomplete one gets an entry that records which clips have come in. Asking again
// for the same key returns that same entry.
TEST_F(ModelResourceCacheTest, ArrayEntriesAndSplitClipSets) {
    EXPECT_EQ(C().SetResCache(nullptr, Kind::AnimationType, "done", EntityType::Monster, true), nullptr);
    EXPECT_EQ(C().Count(), 0u);
    Cache::ResValue* split = C().SetResCache(nullptr, Kind::AnimationType, "split", EntityType::Monster, false);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(C().SetResCache(nullptr, Kind::AnimationType, "split", EntityType::Monster, false), split);
    // Maps clip names to bundle names. Its two keys set the size of the entry's object list and
    // are the names that must be completed.
    std::unordered_map<std::string, std::string> info{{"idle", ""}, {"run", "b1"}};
    split->SetAnim2BundleName(&info);
    split->SetAnimationLoadCompleted(false);
    split->SetPreLoadAnimCompleted(false);
    ASSERT_NE(split->objs(), nullptr);
    EXPECT_EQ(split->objs()->size(), 2u);
    // The look-up gives nothing while the pre-load flag is false, even though the entry exists.
    EXPECT_EQ(C().TryGetCacheAnim("split"), nullptr);  // pre-load clips missing
    split->AddCompleteAnim("idle");
    EXPECT_TRUE(split->GetOneAnimationLoadCompleted("idle"));
    EXPECT_FALSE(split->GetOneAnimationLoadCompleted("run"));
    EXPECT_FALSE(split->GetAnimationLoadCompleted());
    // "run" was the last name outstanding, so the whole set now counts as loaded without a call to
    // SetAnimationLoadCompleted(true).
    split->AddCompleteAnim("run");
    EXPECT_TRUE(split->GetAnimationLoadCompleted());
    // The pre-load flag is separate from the per-clip record and is set by hand before the look-up
    // is tried again.
    split->SetPreLoadAnimCompleted(true);
    EXPECT_NE(C().TryGetCacheAnim("split"), nullptr);
}

// Both textures are past 6 s at the tick at 10, but only one is released there. The other goes at
// 11, which is not a tick, so a started release carries on frame by frame.
TEST_F(ModelResourceCacheTest, TwoExpiredEntriesGoOnTheTickAndTheNextFrame) {
    C().SetResCache(Hold(Texture("a")), Kind::TextureType, "a", EntityType::Monster);
    C().SetResCache(Hold(Texture("b")), Kind::TextureType, "b", EntityType::Monster);
    RunTo(10);
    EXPECT_EQ(C().Count(), 1u);
    RunTo(11);
    EXPECT_EQ(C().Count(), 0u);
}

TEST_F(ModelResourceCacheTest, WithoutACommonCacheTimeEveryExpiredEntryGoesInOnePass) {
    // The hook stays changed until ResetHooks, which TearDown calls, so later tests get the usual
    // tuning.
    wc::ModelHooks::tuning = [] {
        wc::ModelHooks::Tuning t;
        t.ModelResCacheTime = 0;
        return t;
    };
    // Three entries, because at one per frame the last would remain until 12; finding none at 10
    // shows they went together.
    for (const char* n : {"a", "b", "c"}) C().SetResCache(Hold(Texture(n)), Kind::TextureType, n, EntityType::Monster);
    RunTo(10);
    EXPECT_EQ(C().Count(), 0u);
}

TEST_F(ModelResourceCacheTest, MeshHoldersAreForgottenOnlyByTheirOwnRelease) {
    auto holder = std::make_shared<wc::MeshHolder>("crate");
    holder->BoneContent = {"root", "lid"};
    C().SetResCache(holder.get(), Kind::ObjectType, "crate", EntityType::Item);
    // The regular sweep leaves mesh holders alone: 300 s is well past any limit used in these
    // tests.
    RunTo(300);
    ASSERT_EQ(C().TryGetCacheMesh("crate"), holder.get());
    // Sets both the clock and the stamp back to 0, so the limit of ReleaseAllIdleMeshHolder can be
    // tested exactly, at 59 and at 60.
    clock.Set(0);
    C().GetResCache(Kind::ObjectType, "crate")->lastUseTime = 0;
    clock.Set(59);
    C().ReleaseAllIdleMeshHolder();
    EXPECT_NE(C().TryGetCacheMesh("crate"), nullptr);
    clock.Set(60);  // no 6 s floor, no extra time for items
    C().ReleaseAllIdleMeshHolder();
    EXPECT_EQ(C().TryGetCacheMesh("crate"), nullptr);
    EXPECT_FALSE(holder->IsDestroyed());  // the holder's owner destroys it
}

TEST_F(ModelResourceCacheTest, ASceneChangeAgesOnlyIdleEntries) {
    C().SetResCache(Hold(MaterialOf("idle")), Kind::MaterialType, "idle", EntityType::Monster);
    C().SetResCache(Hold(MaterialOf("used")), Kind::MaterialType, "used", EntityType::Monster);
    C().AddResRefCount(Kind::MaterialType, "used");
    C().SubCacheTimeAfterChangeScene();
    // Ageing moves the last use time back by 5 s, from 0 to -5. The entry therefore reaches its 60
    // s at the tick at 55, while the referenced one keeps its stamp.
    EXPECT_FLOAT_EQ(C().GetResCache(Kind::MaterialType, "idle")->lastUseTime, -5);
    EXPECT_FLOAT_EQ(C().GetResCache(Kind::MaterialType, "used")->lastUseTime, 0);
    RunTo(55);
    EXPECT_EQ(C().GetResCache(Kind::MaterialType, "idle"), nullptr);  // 60 s reached at 55
    EXPECT_NE(C().GetResCache(Kind::MaterialType, "used"), nullptr);
}

// At 7 the two old entries have been idle for 7 s, over the floor of 6, and the new texture for
// only 3 s. Leaving out that floor would take the new one as well.
TEST_F(ModelResourceCacheTest, TheImmediateClearTakesEverythingIdleForTheFloorAndRestoresTheCacheTime) {
    C().SetResCache(Hold(Texture("old")), Kind::TextureType, "old", EntityType::Monster);
    C().SetResCache(Hold(MaterialOf("old")), Kind::MaterialType, "oldMat", EntityType::MainRole);
    clock.Set(4);
    C().SetResCache(Hold(Texture("new")), Kind::TextureType, "new", EntityType::Monster);
    clock.Set(7);
    C().ImmediateReleaseAllUnUsedCache();
    EXPECT_EQ(C().GetResCache(Kind::TextureType, "old"), nullptr);
    EXPECT_EQ(C().GetResCache(Kind::MaterialType, "oldMat"), nullptr);  // main role's 180 s do not count here
    EXPECT_NE(C().GetResCache(Kind::TextureType, "new"), nullptr);
    // The common cache time applies again: a fresh material waits its 60 s.
    C().SetResCache(Hold(MaterialOf("m")), Kind::MaterialType, "m", EntityType::Monster);
    // The material was stored at 7, so it has been idle for 23 s here. It would already be gone
    // had the clear left its shortened time in force.
    RunTo(30);
    EXPECT_NE(C().GetResCache(Kind::MaterialType, "m"), nullptr);
    EXPECT_EQ(C().GetCacheUnUsedTime(), 60);
}

// A cached material holds references on cached textures through a map from property to texture
// key. Releasing the material gives those references back, and only then does the idle time of the
// texture begin.
TEST_F(ModelResourceCacheTest, AReleasedMaterialGivesBackItsTextureReferences) {
    auto tex = Texture("crate_d");
    auto mat = MaterialOf("crate");
    mat->SetTexture("_MainTex", tex);
    C().SetResCache(tex.get(), Kind::TextureType, "crate_d", EntityType::Monster);
    C().SetResCache(mat.get(), Kind::MaterialType, "crate", EntityType::Monster);
    C().AddResRefCount(Kind::TextureType, "crate_d");  // set on the material
    std::unordered_map<std::string, std::string> props{{"_MainTex", "crate_d"}};
    C().AddMaterialTextureProperty("crate", &props);
    std::unordered_map<std::string, std::string> other{{"_BumpMap", "x"}};
    // A second map under the same material key is refused with a log line; the first one stays, as
    // the count below shows.
    C().AddMaterialTextureProperty("crate", &other);
    EXPECT_NE(logs.Text().find("A material with the same name already in the dictionary. matName = crate"),
              std::string::npos);
    EXPECT_EQ(C().GetMaterialTextureProperty("crate")->count("_MainTex"), 1u);
    RunTo(60);
    EXPECT_TRUE(mat->IsDestroyed());
    EXPECT_EQ(C().GetMaterialTextureProperty("crate"), nullptr);
    ASSERT_NE(C().GetResCache(Kind::TextureType, "crate_d"), nullptr);
    // The reference added above kept the texture past its own limit until 60; the material's
    // release brought the count to 0.
    EXPECT_EQ(C().GetResCache(Kind::TextureType, "crate_d")->refCount, 0);
    // The texture's idle time starts at 60: the tick at 65 finds 5 s, too few, and the one at 70
    // finds 10.
    RunTo(70);  // the texture outlives its material by its own 6 s
    EXPECT_EQ(C().GetResCache(Kind::TextureType, "crate_d"), nullptr);

    // Without a registered map the material still goes, with the error line.
    auto bare = MaterialOf("bare");
    C().SetResCache(bare.get(), Kind::MaterialType, "bare", EntityType::Monster);
    // Stored at 70, this material reaches its 60 s at 130.
    RunTo(140);
    EXPECT_TRUE(bare->IsDestroyed());
    EXPECT_NE(logs.Text().find("bare not Sub texture Ref Count "), std::string::npos);
}

// Storing a bone object renames it to its key and deactivates it. Look-ups return a separate
// active copy, so a caller may change what it gets without altering the template.
TEST_F(ModelResourceCacheTest, BoneTemplatesStayParkedAndHandOutActiveCopies) {
    engine::GameObject* bone = engine::GameObject::Create("x");
    C().SetResCache(bone, Kind::GameObjectType, "skel", EntityType::Monster);
    EXPECT_EQ(bone->name(), "skel");
    EXPECT_FALSE(bone->activeSelf());
    engine::GameObject* copy = C().TryGetCacheBone("skel");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, bone);
    EXPECT_TRUE(copy->activeSelf());
    EXPECT_EQ(C().TryGetCacheBone("none"), nullptr);
}

TEST_F(ModelResourceCacheTest, CommonMapsKeepTheFirstObject) {
    auto a = Texture("a");
    C().AddCommTexture2D("t", a);
    C().AddCommTexture2D("t", Texture("b"));
    C().AddCommTexture2D("n", nullptr);
    EXPECT_EQ(C().GetCommTexture2D("t"), a);
    EXPECT_EQ(C().GetCommTexture2D("n"), nullptr);
    auto m = MaterialOf("m");
    C().AddCommMaterial("m", m);
    EXPECT_EQ(C().GetCommMaterial("m"), m);
    // Longer than the longest cache time used here, the main role's 180 s.
    RunTo(400);
    EXPECT_EQ(C().GetCommTexture2D("t"), a);  // no expiry
}

TEST(ModelResourceKeyTest, KeysCompareKindAndNameAndHashAlike) {
    const Cache::ResKey a{Kind::TextureType, "x"}, b{Kind::TextureType, "x"}, c{Kind::MaterialType, "x"};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_FALSE(a == c);
    // A hash may legally collide for unequal keys; this pins down that the kind takes part in it,
    // so equal names of different kinds do not land on the same value.
    EXPECT_NE(a.GetHashCode(), c.GetHashCode());
}

}  // namespace
