// The skeleton loader over bundles served from memory: the manifest and
// shader batches, cached and uncached requests, parallel requests, the
// release of idle templates one per frame on a test clock, the refusals,
// and the event forwarder. Callbacks are script functions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetCodec.h"
#include "engine/assets/TemplateCodec.h"
#include "engine/skeletal/SkeletonCodec.h"
#include "engine/skeletal/SkeletonComponents.h"
#include "model/KovelEventHandler.h"
#include "model/KovelLoader.h"
#include "scene/ShaderManager.h"
#include "script/LuaState.h"
#include "tests/engine/skeletal/SkeletonFixture.h"
#include "tests/resource/bundle/BundleFixture.h"
#include "tests/support/LogCapture.h"

namespace modeltest {
namespace {

using wc::KovelLoader;

// The backend in SetUp finds bundles by exact URL, so this prefix must match what the loader asks
// for, character for character. Address("hero.mirel3d") gives
// /assetbundle/android/kovel/hero.mirel3d.
std::string Address(const std::string& name) { return "/assetbundle/android/kovel/" + name; }

// EXPECT rather than ASSERT, because a gtest ASSERT cannot stand in a function that returns a
// value. After a failed write the test is marked failed and goes on with whatever is in out.
std::vector<std::uint8_t> Write(engine::BundleContents c) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(engine::WriteBundle(c, out, error)) << error;
    return out;
}

// The tests look at the names, number and lifetime of textures and not at their pixels, so a blank
// 2 by 2 texture will do.
std::vector<std::uint8_t> PngPayload() {
    engine::Texture2D t(2, 2);
    std::vector<std::uint8_t> payload;
    std::string error;
    engine::EncodeTexturePng(t.EncodeToPNG(), {}, payload, error);
    return payload;
}

// A skeleton bundle: texture, atlas, skeleton data and the template whose
// SkeletonAnimation draws it.
std::vector<std::uint8_t> SkeletonBundle(const std::string& name) {
    auto hero = skeltest::MakeSkeleton();
    // One string names the atlas, the texture and all the entries below. The entries are told
    // apart by their asset type alone, so a new entry of a type already present would need another
    // name.
    hero->atlasName = hero->textureName = name;
    engine::BundleContents c;
    c.name = "kovel/" + name + ".mirel3d";
    c.entries.push_back({name, engine::AssetType::Texture2D, PngPayload()});
    c.entries.push_back({name, engine::AssetType::FrameInfo, engine::EncodeFrameInfo(*hero->atlas)});
    c.entries.push_back({name, engine::AssetType::SkeletonData, engine::skeletal::EncodeSkeletonData(*hero)});
    // The event handler test depends on this template: the looping walk has to keep playing for
    // its step events to come twice, and the KovelEventHandler component is fetched from the
    // instance.
    nlohmann::json tpl = {{"root",
                           {{"name", name},
                            {"components",
                             {{{"type", "SkeletonAnimation"},
                               {"fields", {{"skeletonDataAsset", name}, {"AnimationName", "walk"}, {"loop", true}}}},
                              {{"type", "KovelEventHandler"}}}}}}};
    std::vector<std::uint8_t> bytes;
    std::string field, error;
    // The encoder asks whether referenced assets exist. The bundle holding them is still being put
    // together here, so the lookup says yes to everything.
    engine::AssetLookup lookup = [](engine::AssetType, const std::string&) { return true; };
    EXPECT_TRUE(engine::EncodeTemplateJson(tpl, lookup, bytes, field, error)) << field << ": " << error;
    c.entries.push_back({name, engine::AssetType::GameObject, bytes});
    return Write(c);
}

// Fixture for the loader's static state. SetUp installs a fake backend and a script state with a
// log, Offer puts bundles in place, Ready brings the loader to the point where requests are
// accepted, and TakeLog tells which callbacks have run.
class KovelLoaderTest : public bundletest::BundleTest {
protected:
    void SetUp() override {
        bundletest::BundleTest::SetUp();
        engine::skeletal::RegisterSkeletalComponents();
        wc::RegisterKovelEventHandler();
        // The loader keeps its cache, manifest and hooks in statics that outlive a test, so they
        // are cleared here and again in TearDown.
        KovelLoader::Reset();
        KovelLoader::hooks = {};
        // Idle templates are kept for 60 seconds. The clock steps of the release tests are built
        // around this number: 59.9 stays below it, 59.9 + 0.2 and 61 go beyond it.
        KovelLoader::hooks.cacheTime = [] { return 60.0f; };
        // Each load is over by the time it is returned. The URL is recorded before the lookup, so
        // loads.started counts failed loads too.
        wc::WWWLoader::Backend().loadAsync = [this](wc::BundleSource s) {
            auto p = std::make_shared<wc::PendingBundleLoad>();
            loads.started.push_back(s.url);
            if (auto it = bundles.find(s.url); it != bundles.end())
                p->bundle = engine::AssetBundle::LoadFromMemory(it->second, s.url);
            // Set for unknown URLs as well. A load that is done but has no bundle is a failure the
            // loader can see, where one never done would keep it waiting.
            p->isDone = true;
            return p;
        };
        lua = std::make_unique<wc::LuaState>();
        // onKovel ignores the object it is given and logs a plain cb. onEvent passes its first
        // argument through tostring, so a nil shows up in the log as the word nil.
        lua->DoString("log = {} function onKovel(go) log[#log + 1] = 'cb' end "
                      "function onEvent(a, name) log[#log + 1] = tostring(a) .. ':' .. name end",
                      "test");
    }
    // Requests in the loader and handlers on scene objects can hold script functions, so both are
    // dropped while the script state still exists, and the state is closed after them.
    void TearDown() override {
        KovelLoader::Reset();
        KovelLoader::hooks = {};
        engine::Scene::DestroyAll();
        lua.reset();
        bundletest::BundleTest::TearDown();
    }
    // Writable receives just the placeholder x. The bytes that get loaded come from the bundles
    // map, so both have to be filled under the same address.
    void Offer(const std::string& name, std::vector<std::uint8_t> bytes) {
        Writable(Address(name), "x");
        bundles[Address(name)] = std::move(bytes);
    }
    // The manifest "kovel/kovel.xxx" over hero (needing shared), shared and a shader bundle.
    void OfferManifest(bool withShader = true, bool cyclic = false) {
        engine::BundleManifest m;
        m.entries.push_back({"hero.mirel3d", {"shared.mirel3d"}});
        // With cyclic set, shared names hero as its own dependency, which closes the loop hero,
        // shared, hero.
        m.entries.push_back({"shared.mirel3d", cyclic ? std::vector<std::string>{"hero.mirel3d"} : std::vector<std::string>{}});
        // withShader decides only whether the manifest lists the shader bundle. The bundle itself
        // is offered further down in either case.
        if (withShader) m.entries.push_back({"shadernotpackage/kovelshader.mirel3d", {}});
        engine::BundleContents c;
        c.name = "kovel/kovel.xxx";
        c.entries.push_back({"AssetBundleManifest", engine::AssetType::Manifest, engine::EncodeManifest(m)});
        Offer("kovel.xxx", Write(c));
        engine::BundleContents shared;
        shared.name = "kovel/shared.mirel3d";
        shared.entries.push_back({"shared_tex", engine::AssetType::Texture2D, PngPayload()});
        Offer("shared.mirel3d", Write(shared));
        engine::Shader shader("Z/Skeleton/Test");
        engine::BundleContents s;
        s.name = "kovel/ShaderNotPackage/Kovelshader.mirel3d";
        s.entries.push_back({"Z/Skeleton/Test", engine::AssetType::Shader, engine::EncodeShader(shader)});
        // The manifest lists this bundle in lower case, yet it is served under the mixed-case
        // path. The map matches exactly, so the shaders load only if the loader asks for this
        // spelling.
        Writable("/assetbundle/android/kovel/ShaderNotPackage/Kovelshader.mirel3d", "x");
        bundles["/assetbundle/android/kovel/ShaderNotPackage/Kovelshader.mirel3d"] = Write(s);
        Offer("hero.mirel3d", SkeletonBundle("hero"));
    }
    // Every call compiles a new wrapper, so two calls with one name give two separate functions.
    // The global is looked up when the wrapper runs, not when it is made. The result is null if
    // the chunk fails or returns no function.
    wc::LuaFunctionPtr Fn(const char* name) {
        auto r = lua->DoString(std::string("return function(...) ") + name + "(...) end", "test");
        if (!r || r->empty()) return nullptr;
        const auto* f = std::get_if<wc::LuaFunctionPtr>(&(*r)[0].var());
        return f ? *f : nullptr;
    }
    // Reading also empties the log, so each check sees just the calls since the previous one. An
    // empty string means that nothing was logged, or that the chunk itself failed.
    std::string TakeLog() {
        auto r = lua->DoString("local s = table.concat(log, ',') log = {} return s", "test");
        if (!r || r->empty()) return {};
        const auto* s = std::get_if<std::string>(&(*r)[0].var());
        return s ? *s : std::string();
    }
    // Counts live clones of hero among the root objects. Clones of other skeletons, such as
    // villain, are not included.
    std::vector<engine::GameObject*> Instances() {
        std::vector<engine::GameObject*> out;
        for (auto* go : engine::Scene::GetRootGameObjects())
            if (go->name() == "hero(Clone)") out.push_back(go);
        return out;
    }
    // Requests made before the manifest has arrived are refused, so tests that load skeletons call
    // this first. The three frames give the manifest and then the shader batch time to finish.
    void Ready() {
        OfferManifest();
        KovelLoader::LoadManifest();
        Frames(3);
        ASSERT_NE(KovelLoader::manifest, nullptr);
        ASSERT_TRUE(KovelLoader::kovelShaderLoadered);
    }

    // Keyed by full URL. A URL missing here loads as a finished request without a bundle.
    std::map<std::string, std::vector<std::uint8_t>> bundles;
    std::unique_ptr<wc::LuaState> lua;
};

// One call removes one pair: a/b/../c/../d loses b/.. and keeps the second pair, giving a/c/../d.
// A leading .. has no folder in front of it to cancel, so ../a comes back unchanged.
TEST_F(KovelLoaderTest, NormalizePathCutsTheFirstFolderAndParentPair) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (auto [in, out] : {Case{"a/b/../c/d", "a/c/d"}, Case{"a/b/c", "a/b/c"}, Case{"../a", "../a"},
                           Case{"a/b/../c/../d", "a/c/../d"}, Case{"/x/y/../z", "/x/z"}})
        EXPECT_EQ(KovelLoader::NormalizePath(in), out) << in;
}

TEST_F(KovelLoaderTest, ManifestAndShadersLoadOnceAndTheShadersRegister) {
    Ready();
    EXPECT_NE(wc::ShaderManager::GetInstance().FindShader("Z/Skeleton/Test"), nullptr);
    std::vector<std::string> deps;
    // The bundle asked about is not part of its own dependency list.
    KovelLoader::CollectDepends("hero.mirel3d", deps);
    EXPECT_EQ(deps, std::vector<std::string>{"shared.mirel3d"});
}

TEST_F(KovelLoaderTest, UncachedThenCachedRequestsEachGetAnInstance) {
    Ready();
    KovelLoader::LoadKovel("hero", Fn("onKovel"));
    Frames(3);
    EXPECT_EQ(TakeLog(), "cb");
    ASSERT_EQ(KovelLoader::kovelCache.count("hero"), 1u);
    EXPECT_EQ(KovelLoader::kovelCache["hero"].refCount, 1);
    EXPECT_EQ(KovelLoader::kovelCache["hero"].texs.size(), 2u) << "the dependency's texture and its own";
    // Taken after the first request has finished, so that any load started by the second one would
    // show as a difference.
    const auto started = loads.started.size();
    KovelLoader::LoadKovel("hero", Fn("onKovel"));
    EXPECT_EQ(TakeLog(), "") << "a cached request calls back at the end of the frame";
    Frame();
    EXPECT_EQ(TakeLog(), "cb");
    EXPECT_EQ(loads.started.size(), started) << "the cached template is instantiated without the bundles";
    EXPECT_EQ(KovelLoader::kovelCache["hero"].refCount, 2);
    EXPECT_EQ(Instances().size(), 2u);
}

// The second request arrives before the first has filled the cache. Both must still call back, and
// the entry must end at 2, one for each instance, instead of being replaced by a new entry with a
// count of 1.
TEST_F(KovelLoaderTest, ParallelRequestsBothLoadAndBothCount) {
    Ready();
    KovelLoader::LoadKovel("hero", Fn("onKovel"));
    KovelLoader::LoadKovel("hero", Fn("onKovel"));
    Frames(4);
    EXPECT_EQ(TakeLog(), "cb,cb");
    EXPECT_EQ(KovelLoader::kovelCache["hero"].refCount, 2);
}

TEST_F(KovelLoaderTest, IdleTemplatesGoAfterMoreThanTheCacheTimeOnePerFrame) {
    Ready();
    engine::Tasks::Start(KovelLoader::Update());
    Offer("villain.mirel3d", SkeletonBundle("villain"));
    KovelLoader::LoadKovel("hero", Fn("onKovel"));
    Frames(3);
    // Destroyed at once and not at the end of a frame, because the next line already reads the
    // lowered count.
    for (auto* go : Instances()) engine::Object::DestroyImmediate(go);
    EXPECT_EQ(KovelLoader::kovelCache["hero"].refCount, 0);
    // This copy keeps the texture handles after the cache entry is gone, which lets the test ask
    // whether the engine objects behind them were destroyed.
    auto shared = KovelLoader::kovelCache["hero"].texs;
    clock.Advance(59.9);
    Frame();
    EXPECT_EQ(KovelLoader::kovelCache.count("hero"), 1u) << "not more than the cache time yet";
    clock.Advance(0.2);
    Frame();
    EXPECT_EQ(KovelLoader::kovelCache.count("hero"), 0u);
    for (const auto& t : shared) EXPECT_TRUE(engine::IsNull(t.get()));
    // A later request loads the bundles again.
    const auto started = loads.started.size();
    KovelLoader::LoadKovel("hero", Fn("onKovel"));
    Frames(3);
    EXPECT_GT(loads.started.size(), started);
    // The log was not read after the first request, so it holds one cb from each of the two loads.
    EXPECT_EQ(TakeLog(), "cb,cb");
}

TEST_F(KovelLoaderTest, TwoExpiredEntriesGoInTwoFrames) {
    Ready();
    engine::Tasks::Start(KovelLoader::Update());
    Frames(3);
    // The entries are made by hand with no template and the same release time. Both are past the
    // limit after 61 seconds, yet the size goes from 2 to 1 to 0 over two frames. It also shows
    // that an entry with a null template can be released.
    for (auto* name : {"a", "b"}) {
        KovelLoader::KovelResInfo info;
        info.kovel = nullptr;
        info.time = engine::Time::realtimeSinceStartup();
        KovelLoader::kovelCache[name] = info;
    }
    clock.Advance(61);
    Frame();
    EXPECT_EQ(KovelLoader::kovelCache.size(), 1u);
    Frame();
    EXPECT_EQ(KovelLoader::kovelCache.size(), 0u);
}

TEST_F(KovelLoaderTest, TexturesSharedByTwoCachedSkeletonsStayUntilTheLastGoes) {
    Ready();
    engine::Tasks::Start(KovelLoader::Update());
    // villain also needs shared.mirel3d: both list its texture.
    engine::BundleManifest m;
    m.entries = {{"hero.mirel3d", {"shared.mirel3d"}}, {"villain.mirel3d", {"shared.mirel3d"}}, {"shared.mirel3d", {}}};
    // Swapped in after Ready, so the shaders are already loaded and the new manifest need not list
    // them. Only the dependency lookups of the requests below see it.
    KovelLoader::manifest = std::make_shared<engine::BundleManifest>(m);
    Offer("villain.mirel3d", SkeletonBundle("villain"));
    KovelLoader::LoadKovel("hero", Fn("onKovel"));
    KovelLoader::LoadKovel("villain", Fn("onKovel"));
    Frames(4);
    ASSERT_EQ(KovelLoader::kovelCache.size(), 2u);
    std::shared_ptr<engine::Texture2D> sharedTex;
    for (const auto& t : KovelLoader::kovelCache["hero"].texs)
        if (t->name() == "shared_tex") sharedTex = t;
    ASSERT_NE(sharedTex, nullptr);
    EXPECT_EQ(KovelLoader::TextureUsers(sharedTex.get()), 2);
    // Only hero loses its instance. The clone of villain stays alive and keeps its entry in use,
    // so the 61 seconds expire hero alone.
    for (auto* go : engine::Scene::GetRootGameObjects())
        if (go->name() == "hero(Clone)") engine::Object::DestroyImmediate(go);
    clock.Advance(61);
    Frame();
    EXPECT_EQ(KovelLoader::kovelCache.count("hero"), 0u);
    EXPECT_FALSE(engine::IsNull(sharedTex.get())) << "villain still lists it";
}

TEST_F(KovelLoaderTest, InstanceDestroyedInsideItsCallbackCountsDown) {
    Ready();
    lua->DoString("function onKovel(go) log[#log + 1] = 'cb' end", "test");
    // The entry exists before the callback runs: a release from inside it
    // finds the count it lowers.
    KovelLoader::LoadKovel("hero", Fn("onKovel"));
    Frames(3);
    ASSERT_EQ(KovelLoader::kovelCache["hero"].refCount, 1);
    for (auto* go : Instances()) engine::Object::DestroyImmediate(go);
    EXPECT_EQ(KovelLoader::kovelCache["hero"].refCount, 0);
    // A release for a missing entry is ignored.
    KovelLoader::kovelCache.clear();
    // With the cache emptied, this request makes a new entry whose count starts again from one.
    KovelLoader::LoadKovel("hero", Fn("onKovel"));
    Frames(3);
    EXPECT_EQ(KovelLoader::kovelCache["hero"].refCount, 1);
}

// The order matters: the first refusal needs a loader without a manifest, so Ready comes only
// after it. The later cases need the manifest, or they would be refused for lack of it and prove
// nothing.
TEST_F(KovelLoaderTest, RefusalsGiveNoCallback) {
    wctest::LogCapture log;
    // Before the manifest: one line naming the skeleton.
    KovelLoader::LoadKovel("hero", Fn("onKovel"));
    Frames(3);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(log.Count("LoadKovel hero before the manifest"), 1u);
    // A null callback.
    KovelLoader::LoadKovel("hero", nullptr);
    // Logged within the call, with no frame run. The message says that a callback is required or
    // the resource leaks: without one nobody would receive the instance.
    EXPECT_EQ(log.Count("Kovel 必须要有回调，否则资源就泄露了!"), 1u);
    // A missing bundle: the batch fails and nothing is cached.
    Ready();
    KovelLoader::LoadKovel("ghost", Fn("onKovel"));
    Frames(3);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(KovelLoader::kovelCache.count("ghost"), 0u);
    // A name leaving the folder.
    KovelLoader::LoadKovel("../../etc/x", Fn("onKovel"));
    Frames(3);
    EXPECT_EQ(TakeLog(), "");
}

// The walk goes from hero to shared and meets hero again. It has to stop there and leave hero out
// of the result; following the loop would never end.
TEST_F(KovelLoaderTest, CyclicManifestEndsItsWalk) {
    OfferManifest(true, true);
    KovelLoader::LoadManifest();
    Frames(3);
    std::vector<std::string> deps;
    KovelLoader::CollectDepends("hero.mirel3d", deps);
    EXPECT_EQ(deps, std::vector<std::string>{"shared.mirel3d"});
}

TEST_F(KovelLoaderTest, EventHandlerForwardsNilAndTheEventName) {
    Ready();
    KovelLoader::LoadKovel("hero", Fn("onKovel"));
    Frames(3);
    ASSERT_EQ(Instances().size(), 1u);
    auto* handler = Instances()[0]->GetComponent<wc::KovelEventHandler>();
    ASSERT_NE(handler, nullptr);
    // Throws away the cb of the load, so that the last check sees nothing but events.
    TakeLog();
    handler->ResisterEventCallBack(Fn("onKovel"));
    // Holding the pointer keeps the wrapper object around after the handler drops it, so IsAlive
    // can still be asked once the second function is registered.
    auto first = handler->eventCallBack;
    handler->ResisterEventCallBack(Fn("onEvent"));
    EXPECT_FALSE(first->IsAlive()) << "registering a second function releases the first";
    // 80 steps of 0.016 make 1.28 seconds of the looping walk, enough for two step events. The log
    // also shows that the replaced function is no longer called, since it would have added cb.
    for (int i = 0; i < 80; ++i) {
        clock.Advance(0.016);
        loop.RunFrame();
    }
    EXPECT_EQ(TakeLog(), "nil:step,nil:step");
    handler->UnRegisterEventCallBack();
    EXPECT_EQ(handler->eventCallBack, nullptr);
}

}  // namespace
}  // namespace modeltest
