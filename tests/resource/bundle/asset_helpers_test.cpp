// Real bundle files through the default back end (damaged ones refused and
// retried), and the asset helpers: one call per kind, the shared texture
// cache, the PNG reader's single answer and script functions that are
// always disposed.
#include "engine/assets/AssetCodec.h"
#include "engine/assets/SpriteAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/Png.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "resource/bundle/AsyncResLoader.h"
#include "resource/bundle/MirelInterfaceAdapter.h"
#include "script/LuaFunction.h"
#include "script/LuaState.h"
#include "tests/resource/ResServiceFixture.h"
#include "tests/resource/bundle/BundleFixture.h"

namespace bundletest {
namespace {

using wc::AsyncResLoader;

class RealFilesTest : public BundleTest {
protected:
    // The base SetUp saves the back end before installing its hand-driven one, and the base
    // TearDown restores that copy, so the default set here does not leak into other tests.
    void SetUp() override {
        BundleTest::SetUp();
        WWWLoader::Backend() = wc::BundleLoadBackend::Default();
    }
    void WriteBundle(const std::string& url, const std::vector<std::uint8_t>& bytes) {
        Writable(url, std::string(bytes.begin(), bytes.end()));
    }
};

// A damaged bundle fails its loader with an error line naming the address,
// the batch check fails, nothing is handed out, and once the loader is
// pooled the next load of the address tries again.
TEST_F(RealFilesTest, DamagedBundleFailsItsBatchAndTheNextLoadTriesAgain) {
    struct Case {
        const char* name;
        void (*spoil)(std::vector<std::uint8_t>&);
        AssetPRI prio;
    };
    // The priorities cover both load paths: DownloadPRI_FromFile ends inside Add,
    // DownloadPRI_Common across frames. The XOR with 0x5a changes the byte whatever its value, so
    // that damage cannot cancel out.
    const Case cases[] = {
        {"truncated", [](std::vector<std::uint8_t>& b) { b.resize(b.size() / 2); }, AssetPRI::DownloadPRI_FromFile},
        {"damaged", [](std::vector<std::uint8_t>& b) { b[b.size() - 3] ^= 0x5a; }, AssetPRI::DownloadPRI_Common},
        {"other version", [](std::vector<std::uint8_t>& b) { b[4] = 9; }, AssetPRI::DownloadPRI_Common},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case left behind: its second batch is opened with release false
        // and still holds its loader.
        engine::Scene::DestroyAll();
        const std::string url = std::string("/assetbundle/android/") + c.name + ".mirel3d";
        std::vector<std::uint8_t> good = TextBundle(c.name, "fine");
        std::vector<std::uint8_t> bad = good;
        c.spoil(bad);
        WriteBundle(url, bad);

        wctest::LogCapture log;
        Recorded r;
        WWWLoaderBatch* batch = Open(r, true);
        Add(batch, url, c.prio);
        // Closing comes after the last Add; a batch does not call back before it is closed, even
        // if its loads have ended.
        batch->CmpInsertElementToBatch();
        Frames(3);
        ASSERT_EQ(r.calls, 1);
        // Open's callback releases valid batches only. Here the failed CheckBatchValid has itself
        // taken the batch's count to 0, and that is what lets the batch be freed and its loader
        // pooled by the check further down.
        EXPECT_FALSE(r.valid);
        EXPECT_EQ(log.Count("Load resource "), 1u) << log.Text();
        EXPECT_TRUE(log.Has(url)) << log.Text();
        EXPECT_EQ(log.Count("Batch Invalid:Batch name = test "), 1u) << log.Text();
        EXPECT_EQ(BatchManager::instance().FindLoader(url), nullptr);  // failed and released: pooled

        WriteBundle(url, good);
        Recorded again;
        // With release false the batch keeps its count, so l2 still owns its bundle when the text
        // is read after three frames.
        WWWLoaderBatch* b2 = Open(again, true, false);
        WWWLoader* l2 = Add(b2, url, c.prio);
        b2->CmpInsertElementToBatch();
        Frames(3);
        ASSERT_EQ(again.calls, 1);
        EXPECT_TRUE(again.valid);
        auto text = std::dynamic_pointer_cast<engine::TextAsset>(l2->Load("text"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), "fine");
    }
}

// Bytes held in the downloaded data database load from memory, at once and
// across frames.
TEST_F(RealFilesTest, BytesFromTheDataDatabaseLoadFromMemory) {
    wc::ResService& svc = wc::ResService::GetInstance();
    // The base SetUp turns this flag on. With it off, Url(0) resolves to the database, although
    // Url also leaves a file in the writable folder. That file holds just "x" and is no bundle, so
    // the right texts at the end can only have come from the database.
    svc.BResReadOutSide = false;
    const std::vector<std::uint8_t> a = TextBundle("a", "from the database"), b = TextBundle("b", "later");
    restest::MakeDataDbFile(writable_, svc.GetDataDBPath(),
                            {{Url(0), 3, std::string(a.begin(), a.end())}, {Url(1), 3, std::string(b.begin(), b.end())}});
    // The reset follows both the flag change and the writing of the database file; the status
    // check then confirms the source before any load relies on it.
    svc.Reset();
    ASSERT_EQ(svc.GetLocalResourceStatus(Url(0)), wc::LocalResourceStatus::READ_DATABASE_FROM_NET);
    Recorded r;
    WWWLoaderBatch* batch = Open(r, true, false);
    WWWLoader* now = Add(batch, Url(0), AssetPRI::DownloadPRI_FromFile);
    WWWLoader* later = Add(batch, Url(1));
    // One batch covers both paths: the FromFile load is finished when Add returns, the default
    // priority needs frames. The single callback therefore has to wait for the slower of the two.
    EXPECT_TRUE(now->isDone());
    EXPECT_FALSE(later->isDone());
    batch->CmpInsertElementToBatch();
    Frames(3);
    ASSERT_EQ(r.calls, 1);
    EXPECT_TRUE(r.valid);
    auto ta = std::dynamic_pointer_cast<engine::TextAsset>(now->Load("text"));
    auto tb = std::dynamic_pointer_cast<engine::TextAsset>(later->Load("text"));
    ASSERT_TRUE(ta && tb);
    EXPECT_EQ(ta->text(), "from the database");
    EXPECT_EQ(tb->text(), "later");
    // The service is shared by all tests and the base TearDown resets only its flag, so the
    // databases and lists are dropped here, before the folder is deleted.
    svc.CloseAllDB();
    svc.ClearList();
}

TEST_F(RealFilesTest, MissingResourceFailsWithTheResourceInfo) {
    wctest::LogCapture log;
    Recorded r;
    WWWLoaderBatch* batch = Open(r, true);
    WWWLoader* l = Add(batch, "/assetbundle/android/none.mirel3d", AssetPRI::DownloadPRI_FromFile);
    batch->CmpInsertElementToBatch();
    // No frame has run yet: the load failed inside Add, and closing an immediate batch whose loads
    // have all ended calls back within the close.
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.valid);
    EXPECT_TRUE(log.Has("Load resource from file failed.\n->Resource Info:[")) << log.Text();
    // The loader can still be asked, because freeing the batch and pooling its loaders is the work
    // of a late update and none has run since the callback.
    EXPECT_EQ(l->Load("x"), nullptr);
    EXPECT_TRUE(log.Has("AssetBundle is null when load from wwwloader, url = /assetbundle/android/none.mirel3d, name = x"));
    EXPECT_EQ(l->Instantiate(), nullptr);
}

TEST_F(RealFilesTest, ClearWithoutUnLoadBundleKeepsTheBundleLoaded) {
    // Url must come first: it writes "x" to the same file, which WriteBundle then replaces with
    // real bundle bytes.
    const std::string url = Url(0);
    WriteBundle(url, TextBundle("b0", "zero"));
    Recorded r;
    WWWLoaderBatch* batch = Open(r, true);
    WWWLoader* l = Add(batch, url, AssetPRI::DownloadPRI_FromFile);
    batch->CmpInsertElementToBatch();
    ASSERT_TRUE(r.valid);
    // Keeps a reference of the test's own, since the loader is pooled by the next frame and can no
    // longer be asked for its bundle.
    auto bundle = l->assetBundle();
    l->ClearWithoutUnLoadBundle();
    Frame();
    EXPECT_EQ(BatchManager::instance().FindLoader(url), nullptr);
    EXPECT_FALSE(bundle->isUnloaded());
    // The loader gave the bundle up without unloading it, so the test has to do it.
    bundle->Unload(false);
}

// ---- AsyncResLoader --------------------------------------------------------------------------------------

class HelpersTest : public BundleTest {
protected:
    void SetUp() override {
        BundleTest::SetUp();
        // The texture cache is static and outlives a test. It is cleared on both sides, so a
        // texture from another test can never answer a request that should cause a load here.
        AsyncResLoader::ClearDefaultTextureCache();
        lua = std::make_unique<wc::LuaState>();
        // f counts its calls and keeps its last argument in globals, which the tests read back
        // with DoString.
        lua->DoString("calls = 0 function f(x) calls = calls + 1 last = x end", "test");
    }
    void TearDown() override {
        AsyncResLoader::ClearDefaultTextureCache();
        // Some tests replace functions on the shared hub; binding the defaults again keeps those
        // lambdas, and the locals they capture by reference, from being used after the test.
        wc::ResCommon::BindResDelegate();
        lua.reset();
        BundleTest::TearDown();
    }
    // The helpers dispose the function they are given, so each load needs one of its own.
    // Disposing it leaves the script's f in place, and a later Fn() works again.
    wc::LuaFunctionPtr Fn() { return lua->GetFunction("f"); }
    double Calls() { return lua->DoString("return calls", "test")->at(0).Number(); }
    // Finishes the load of url with a bundle whose main text asset is `content`.
    void FinishWith(const std::string& url, const std::string& content) {
        // Unlike HandLoads::Finish, which uses the address as the text, this puts in content
        // chosen by the test. The bundle is stored before isDone is set, so a finished load
        // already has it.
        auto p = loads.pending.at(url);
        loads.pending.erase(url);
        p->bundle = engine::AssetBundle::LoadFromMemory(TextBundle(url, content), url);
        p->isDone = true;
    }
    std::unique_ptr<wc::LuaState> lua;
};

TEST_F(HelpersTest, EmptyTemplateNameCallsBackWithNullAtOnce) {
    int calls = 0;
    // Starts as a non-null marker, so the null check below proves that the callback passed null
    // and did not merely leave the variable alone. It is never dereferenced.
    engine::GameObject* got = reinterpret_cast<engine::GameObject*>(1);
    AsyncResLoader::LoadGameObjectFromBundle("", [&](engine::GameObject* go) {
        ++calls;
        got = go;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(BatchManager::instance().openBatches().empty());
}

TEST_F(HelpersTest, ScriptFunctionOfAFailedLoadIsDisposedWithoutACall) {
    Writable("/assetbundle/android/broken.json", "x");
    wc::LuaFunctionPtr fn = Fn();
    AsyncResLoader::LoadJsonFromBundle("broken.json", fn);
    const std::string url = "/assetbundle/android/broken.json";
    ASSERT_TRUE(loads.IsPending(url)) << "the address is formed from the name";
    // Passing false marks the load done without a bundle, which is how a failed load looks to the
    // loader.
    loads.Finish(url, false);
    Frames(3);
    EXPECT_EQ(Calls(), 0);
    EXPECT_FALSE(fn->IsAlive());
}

TEST_F(HelpersTest, JsonReachesTheScriptOnceAndTheFunctionIsDisposed) {
    Writable("/assetbundle/android/cfg.json", "x");
    wc::LuaFunctionPtr fn = Fn();
    AsyncResLoader::LoadJsonFromBundle("cfg.json", fn);
    // The "x" on disk only makes the address exist; the script receives the text of the bundle
    // given here.
    FinishWith("/assetbundle/android/cfg.json", R"({"a": 1})");
    Frames(3);
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(lua->DoString("return last", "test")->at(0).String(), R"({"a": 1})");
    EXPECT_FALSE(fn->IsAlive());
}

TEST_F(HelpersTest, RawTextureIsMadeOnceAndThenServedFromTheSharedCache) {
    Writable("/assetbundle/android/raw.bytes", "x");
    auto mat = std::make_shared<engine::Material>(std::make_shared<engine::Shader>("test"));
    AsyncResLoader::LoadTextureFromBytes("raw.bytes", 2, 1, engine::TextureFormat::RGBA32, "_MainTex", mat);
    // 2 x 1 pixels at 4 bytes each for RGBA32 make 8 bytes, exactly the length supplied.
    FinishWith("/assetbundle/android/raw.bytes", std::string(8, '\x7f'));
    Frames(2);
    auto texture = std::dynamic_pointer_cast<engine::Texture2D>(mat->GetTexture("_MainTex"));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->name(), "raw.bytes");
    EXPECT_FALSE(texture->isReadable());

    // The number of loads started so far; if it is unchanged after the second request, the texture
    // came from the cache.
    const std::size_t started = loads.started.size();
    wc::LuaFunctionPtr fn = Fn();
    AsyncResLoader::LoadTextureFromBytes("raw.bytes", 2, 1, engine::TextureFormat::RGBA32, fn);
    EXPECT_EQ(Calls(), 1);  // at once, no load
    EXPECT_EQ(loads.started.size(), started);
    EXPECT_FALSE(fn->IsAlive());
}

TEST_F(HelpersTest, RawTextureOfTheWrongSizeIsRefused) {
    Writable("/assetbundle/android/odd.bytes", "x");
    wctest::LogCapture log;
    wc::LuaFunctionPtr fn = Fn();
    AsyncResLoader::LoadTextureFromBytes("odd.bytes", 4, 4, engine::TextureFormat::RGBA32, fn);
    // 4 x 4 pixels of RGBA32 need 64 bytes and "short" has 5.
    FinishWith("/assetbundle/android/odd.bytes", "short");
    Frames(2);
    EXPECT_EQ(Calls(), 0);
    EXPECT_FALSE(fn->IsAlive());
    EXPECT_TRUE(log.Has("ASyncResLoader: LoadTextureFromBytes Failed 1. filePath = odd.bytes"));
    // A refused texture must not enter the shared cache, or the next request for this path would
    // be answered with it.
    EXPECT_EQ(AsyncResLoader::hooks.getCommTexture2D("odd.bytes"), nullptr);
}

// The PNG reader answers exactly once, with bytes or with a reason; the
// script function is called once on success and disposed either way.
TEST_F(HelpersTest, PngReaderAnswersOnce) {
    engine::Texture2D image(3, 2);
    const std::vector<std::uint8_t> png = image.EncodeToPNG();
    Writable("ui/icon.png", std::string(png.begin(), png.end()));
    Writable("ui/junk.png", "not a png");
    struct Case {
        const char* name;
        int calls;
    };
    // The three names separate the outcomes: a real PNG encoded above, a file that exists but does
    // not decode, and no file at all.
    const Case cases[] = {{"ui/icon.png", 1}, {"ui/junk.png", 0}, {"ui/missing.png", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int answers = 0;
        wc::ResCommon::instance().readFileNotCrt(
            c.name, [&](std::shared_ptr<const std::vector<std::uint8_t>> bytes, const std::string& info, bool) {
                // An answer without bytes has to carry a reason. For junk.png either form is
                // accepted here, since the reader may hand out bytes that fail only when they are
                // decoded.
                ++answers;
                if (!bytes) {
                    EXPECT_FALSE(info.empty());
                }
            });
        EXPECT_EQ(answers, 1);

        // One Lua state serves all three cases, so the globals are cleared for each; otherwise the
        // count from icon.png would carry over.
        lua->DoString("calls = 0 last = nil", "test");
        wctest::LogCapture log;
        wc::LuaFunctionPtr fn = Fn();
        AsyncResLoader::LoadTextureFromPng(c.name, fn);
        // No frame runs between the request and this check, so the answer has to arrive within the
        // call.
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_FALSE(fn->IsAlive());
        // Compares two booleans: the failure line is present exactly in the cases where the script
        // is not called.
        EXPECT_EQ(log.Has("ASyncResLoader: LoadTextureFromPng Failed. filePath = "), c.calls == 0);
    }
}

TEST_F(HelpersTest, HeldLoaderKeepsItsBundleAfterTheBatchIsFreed) {
    Writable("/assetbundle/android/held.mirel3d", "x");
    wc::LuaFunctionPtr fn = Fn();
    AsyncResLoader::LoadGameObjectFromBundle("held.mirel3d", "Nope", true, fn);
    // The bundle made here holds a single asset called "text", so the template "Nope" is not found
    // although the load succeeds.
    loads.Finish("/assetbundle/android/held.mirel3d");
    Frames(4);
    EXPECT_EQ(Calls(), 1);  // no such template: the function gets nil
    WWWLoader* l = BatchManager::instance().FindLoader("/assetbundle/android/held.mirel3d");
    ASSERT_NE(l, nullptr);
    // The batch is gone, yet one count remains. It belongs to no batch, and it is what keeps the
    // sweep from pooling the loader and unloading its bundle.
    EXPECT_EQ(l->WWWLoaderRefCount(), 1);
    EXPECT_TRUE(BatchManager::instance().finishedBatches().empty());
}

TEST_F(HelpersTest, FrameBundleCallsFunOncePerLoaderAndTheScriptOnceWithTheName) {
    Writable("/assetbundle/android/fx/frames.mirel3d", "x");
    int funCalls = 0;
    std::string funUrl;
    // The two receivers get different names for the same bundle: the C++ function the full address
    // under /assetbundle/android/, the script the short name exactly as passed in.
    wc::ResCommon::instance().LoadFrameBundleFun(
        "fx/frames.mirel3d",
        [&](const auto&, const auto&, const std::string& url) {
            ++funCalls;
            funUrl = url;
        },
        Fn());
    loads.Finish("/assetbundle/android/fx/frames.mirel3d");
    Frames(3);  // a deferred batch: delivered in a late update
    EXPECT_EQ(funCalls, 1);
    EXPECT_EQ(funUrl, "/assetbundle/android/fx/frames.mirel3d");
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(lua->DoString("return last", "test")->at(0).String(), "fx/frames.mirel3d");
}

TEST_F(HelpersTest, AdapterLoadsNamedAssetsAndChangesScenes) {
    auto bundle = engine::AssetBundle::LoadFromMemory(TextBundle("adapter", "x"), "adapter");
    wctest::LogCapture log;
    EXPECT_TRUE(wc::MirelInterfaceAdapter::Load(bundle, "text"));
    EXPECT_TRUE(wc::MirelInterfaceAdapter::Load(bundle, "text", engine::AssetType::Text));
    // The bundle's one asset is of type Text, so asking for the same name as Bytes finds nothing.
    EXPECT_FALSE(wc::MirelInterfaceAdapter::Load(bundle, "text", engine::AssetType::Bytes));
    EXPECT_EQ(wc::MirelInterfaceAdapter::LoadAll(bundle).size(), 1u);
    EXPECT_TRUE(wc::MirelInterfaceAdapter::LoadAll(nullptr).empty());
    // Neither the type mismatch nor LoadAll on null writes this line. Only the two calls that
    // follow do, one for the null bundle and one for the empty name, which gives the count of 2.
    EXPECT_FALSE(log.Has("Load asset failed"));
    EXPECT_FALSE(wc::MirelInterfaceAdapter::Load(nullptr, "text"));
    EXPECT_FALSE(wc::MirelInterfaceAdapter::Load(bundle, ""));
    EXPECT_EQ(log.Count("Load asset failed, bundle or resName is null. bundle = "), 2u) << log.Text();
    bundle->Unload(false);

    auto op = wc::MirelInterfaceAdapter::LoadLevelAsync("Battle");
    EXPECT_FALSE(op->isDone());
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(engine::Scene::name(), "Battle");
    EXPECT_EQ(wc::MirelInterfaceAdapter::GetStreamingAssets(), "StreamingAssets");
}

// ---- the hook hub ----------------------------------------------------------------------------------------

TEST_F(HelpersTest, HubDefaultsAnswerWithoutTheGame) {
    wc::ResCommon& hub = wc::ResCommon::instance();
    wc::ResCommon::BindResDelegate();
    EXPECT_EQ(hub.getSpriteFromPool(), nullptr);
    EXPECT_EQ(hub.getLabelFromPool(), nullptr);
    int called = 0;
    hub.getAtlases({"a", "b"}, [&] { ++called; });
    EXPECT_EQ(called, 1);
    hub.getIcon(nullptr, "t", "p", [&] { ++called; }, false);
    // Still 1: the default getIcon does not call its callback, while the default getAtlases calls
    // it once, within the call.
    EXPECT_EQ(called, 1);
    EXPECT_EQ(hub.normalizePath("a\\b"), wc::Util::NormalizePath("a\\b"));
    EXPECT_EQ(hub.getResPlatform(true), "android");
    EXPECT_EQ(hub.callPlatformFunc("k", "d", "cb"), "");
    EXPECT_FALSE(hub.checkDecodingAtlas(nullptr));

    wctest::LogCapture log;
    EXPECT_EQ(hub.getbundleInStreamingAsset("assetbundle/android/gui/none.mirel3d"), nullptr);
    EXPECT_TRUE(log.Has("[keypath] getbundleInStreamingAsset: file not exist, path = ")) << log.Text();
    EXPECT_EQ(hub.getbundleInStreamingAsset("../outside.mirel3d"), nullptr);
    // Packaged takes a string, so the lambda, called on the spot, turns the bundle's byte vector
    // into one.
    Packaged("assetbundle/android/gui/one.mirel3d", [] {
        auto b = TextBundle("one", "1");
        return std::string(b.begin(), b.end());
    }());
    auto bundle = hub.getbundleInStreamingAsset("assetbundle/android/gui/one.mirel3d");
    ASSERT_TRUE(bundle);
    hub.delayToUnload(bundle);
    // The default delayToUnload does not wait: the bundle is unloaded when the call returns.
    EXPECT_TRUE(bundle->isUnloaded());

    // Replaced hooks stay until the defaults are bound again.
    hub.getSpriteFromPool = [] { return reinterpret_cast<wc::UISprite*>(8); };
    EXPECT_NE(hub.getSpriteFromPool(), nullptr);
    wc::ResCommon::BindResDelegate();
    EXPECT_EQ(hub.getSpriteFromPool(), nullptr);
}

TEST_F(HelpersTest, FontLoadersReportWhatIsMissing) {
    // The caches are static, so a font found by an earlier test could otherwise be returned here
    // and hide the missing-resource line.
    wc::Glyf_Text::ResetCaches();
    wctest::LogCapture log;
    EXPECT_EQ(wc::Glyf_Text::LoadDefaultDynamicFont(), nullptr);
    EXPECT_TRUE(log.Has("[Glyf] Fail to load font asset [semibold], resource missing!")) << log.Text();
    EXPECT_EQ(wc::Glyf_Text::LoadGlyfFontAsset(""), nullptr);
    EXPECT_TRUE(log.Has("[Glyf] Invalid font name given []!"));
}

// The sprite bundle NAME: a 4 x 4 sheet and the sprite asset NAME cutting
// two frames from it.
std::shared_ptr<engine::AssetBundle> SpriteBundle(const std::string& name) {
    engine::BundleContents c;
    c.name = name;
    std::vector<std::uint8_t> rgba(4 * 4 * 4, 255), tex;
    std::string why;
    engine::EncodeTexturePng(engine::EncodePng(4, 4, rgba), {}, tex, why);
    c.entries.push_back({"sheet", engine::AssetType::Texture2D, tex});
    engine::SpriteAsset sa(name);
    // Ties the sprite asset to the texture entry "sheet" of the same bundle; the test below
    // expects this to arrive as spriteSheet.
    sa.sheetName = "sheet";
    sa.spriteInfoList = {{"smile", {0, 0, 2, 2}, {0, 1}, 2, 1}, {"wink", {2, 0, 2, 2}, {0, 1}, 2, 1}};
    c.entries.push_back({name, engine::AssetType::SpriteAsset, engine::EncodeSpriteAsset(sa)});
    std::vector<std::uint8_t> bytes;
    engine::WriteBundle(c, bytes, why);
    return engine::AssetBundle::LoadFromMemory(bytes, name);
}

TEST_F(HelpersTest, SpriteAssetsAreCachedAndLoadedAgainWhenDestroyed) {
    wc::Glyf_SpriteAsset::ResetCaches();
    // Registered before the first load, so that the sprite material can get the shader whose name
    // is checked below.
    engine::RegisterBuiltinShaders();
    std::map<std::string, int> requests;
    wc::ResCommon& hub = wc::ResCommon::instance();
    hub.getbundleInStreamingAsset = [&requests](const std::string& path) {
        ++requests[path];
        // The path is compared exactly as the loader builds it, doubled slash included; any other
        // path is counted and answered with null.
        return path == "assetbundle/android/gui/Atlas//Emoji.mirel3d" ? SpriteBundle("Emoji")
                                                                       : std::shared_ptr<engine::AssetBundle>();
    };
    hub.getResPlatform = [](bool) { return std::string("android"); };
    wctest::LogCapture log;

    std::shared_ptr<engine::SpriteAsset> a = wc::Glyf_SpriteAsset::LoadDefaultSpriteAsset();
    ASSERT_NE(a, nullptr) << log.Text();
    ASSERT_EQ(a->spriteInfoList.size(), 2u);
    EXPECT_EQ(a->Find("wink")->rect, (engine::Vector4{2, 0, 2, 2}));
    ASSERT_TRUE(a->spriteSheet && a->material);
    EXPECT_EQ(a->material->shader()->name(), wc::Glyf_SpriteAsset::defaultSpriteShaderName);
    EXPECT_EQ(a->material->mainTexture(), a->spriteSheet);
    EXPECT_EQ(wc::Glyf_SpriteAsset::LoadSpriteAsset("Emoji"), a);
    EXPECT_EQ(requests.size(), 1u);
    // The default sprite asset and "Emoji" by name share one cache entry, so two calls made a
    // single request for a single path.
    EXPECT_EQ(requests.begin()->second, 1);

    // A destroyed entry is replaced by a fresh load.
    engine::Object::DestroyImmediate(a.get());
    std::shared_ptr<engine::SpriteAsset> b = wc::Glyf_SpriteAsset::LoadSpriteAsset("Emoji");
    ASSERT_NE(b, nullptr);
    // The test still holds a, so its memory cannot be reused for b, and different pointers really
    // mean a new object.
    EXPECT_NE(b, a);
    EXPECT_EQ(wc::Glyf_SpriteAsset::spriteAssetsDic.at("Emoji"), b);
    EXPECT_TRUE(log.Has("[Glyf] Sprite asset[Emoji] missing reference!")) << log.Text();

    auto mat = wc::Glyf_SpriteAsset::GetDefaultSpriteMaterial();
    ASSERT_NE(mat, nullptr);
    // The default material is an object of its own that shares only the sheet, so changing it
    // leaves the asset's material untouched.
    EXPECT_NE(mat, b->material);
    EXPECT_EQ(mat->mainTexture(), b->spriteSheet);

    EXPECT_EQ(wc::Glyf_SpriteAsset::LoadSpriteAsset(""), nullptr);
    EXPECT_TRUE(log.Has("[Glyf] Invalid sprite asset name given []!"));
    EXPECT_EQ(wc::Glyf_SpriteAsset::LoadSpriteAsset("Nope"), nullptr);
    EXPECT_TRUE(log.Has("[Glyf] Fail to load font asset [Nope], resource missing!"));
    // Static caches outlive the fixture, so the loaded asset is dropped here; the replaced hub
    // functions are put back by TearDown.
    wc::Glyf_SpriteAsset::ResetCaches();
}

}  // namespace
}  // namespace bundletest
