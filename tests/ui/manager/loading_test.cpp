// Atlases, icons and runtime-atlas bundles loaded through the batch
// service: what the manager keeps, what it registers, what a reload or a
// release pass takes away, and bundles that arrive damaged or incomplete.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "apps/wbundle/BundleMaker.h"
#include "tests/ui/manager/ManagerFixture.h"
#include "ui/ext/ExtRegistration.h"
#include "ui/ext/UIDynamicAtlas.h"
#include "ui/ext/UIRichlabel.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UISprite.h"

namespace uirestest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using wc::ResourceType;
using wc::UIResourceManager;

// An atlas bundle named `name` made by the bundle tool: one template named
// like the atlas carrying the atlas, its material and texture.
std::vector<std::uint8_t> AtlasBundle(const std::string& name) {
    // The process id and the atlas name keep test processes that run side by side out of each
    // other's folders. A second call with the same name in one process gets the same path, so the
    // folder is emptied first.
    const fs::path dir = fs::path(testing::TempDir()) / ("uires_atlas_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::Texture2D png(16, 16);
    auto bytes = png.EncodeToPNG();
    // The stream is a temporary that closes at the end of the statement, so the picture is fully
    // on disk before the bundle tool reads it.
    std::ofstream(dir / "a.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Two 8 x 8 sprites cut from the 16 x 16 picture: "dot" gives no offset and "ring" starts at x
    // = 8, so they lie side by side.
    json sprites = json::array({{{"name", "dot"}, {"width", 8}, {"height", 8}}, {{"name", "ring"}, {"x", 8}, {"width", 8}, {"height", 8}}});
    // The output is called x.mirel3d whatever the atlas is called. The atlas name lives inside the
    // bundle, so a caller can serve it under a path that does not match.
    json manifest = {{"bundles", {{{"name", "x.mirel3d"},
                                   {"assets", {{{"name", name}, {"type", "atlas"}, {"texture", "a.png"}, {"sprites", sprites}}}}}}}};
    std::ofstream(dir / "m.json") << manifest.dump();
    wc::MakeReport report;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. If the tool fails and writes no file, the result is an empty vector and the
    // caller goes on with it.
    EXPECT_TRUE(wc::MakeBundles((dir / "m.json").string(), (dir / "out").string(), report, error)) << error;
    std::ifstream in(dir / "out" / "x.mirel3d", std::ios::binary);
    // The whole file is read into memory before the folder is removed. The extra parentheres
    // around the first iterator stop the line from being parsed as a function declaration.
    std::vector<std::uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return out;
}

class LoadingTest : public ManagerTest {};

TEST_F(LoadingTest, AnAtlasLoadsOnceIsSharedByNameAndAReloadLeavesWidgetsANull) {
    Serve("/gui/Atlas/Shared.mirel3d", AtlasBundle("Shared"));
    int done = 0;
    // The bundle is still to load, so the call answers null and the completion runs during the
    // frames of Run.
    EXPECT_EQ(mgr->GetAtlas(nullptr, "Shared", [&] { ++done; }, false), nullptr);
    Run(3);
    EXPECT_EQ(done, 1);
    auto* sprite = engine::GameObject::Create("sprite");
    // The same call now returns the atlas directly, this time with a game object as its user. The
    // record stands at one after these two requests, the first of which named no user.
    wc::UIAtlas* atlas = mgr->GetAtlas(sprite, "Shared", nullptr, false);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->gameObject()->transform()->parent(), mgr->transform()) << "a child of UI_Resource";
    EXPECT_EQ(atlas->gameObject()->name(), "Shared");
    EXPECT_EQ(Record("Shared")->count, 1);
    EXPECT_EQ(mgr->GetAtlas(nullptr, "Shared", nullptr, false), atlas);
    // The loader notes paths with the platform prefix in front of the served one. One start after
    // three requests shows that the later two were answered from what the manager already held.
    EXPECT_EQ(std::count(loads.started.begin(), loads.started.end(), "/assetbundle/android/gui/Atlas/Shared.mirel3d"), 1);

    // A Ref turns null when its object is destroyed, while the plain pointer `atlas` would dangle.
    // After Reload the test therefore looks at `shown` alone.
    engine::Ref<wc::UIAtlas> shown(atlas);  // what a live sprite holds
    mgr->Reload();
    EXPECT_FALSE(shown) << "destroyed by the reload, read as null";
    EXPECT_TRUE(mgr->AtlasDic.empty());
    EXPECT_EQ(mgr->mLoadedResources.size(), 0u);
}

TEST_F(LoadingTest, AtlasBundlesThatFailOrLackTheirObjectRegisterNothing) {
    struct Case {
        const char* name;
        bool served;
        const char* line;
    } cases[] = {{"Missing", false, nullptr}, {"Other", true, "InstantiateUIResource no object Other"}};
    // Two ways to fail. "Missing" is not served, so the load itself fails. "Other" loads, but its
    // bundle holds a template called NotOther, so the lookup by name finds nothing. The completion
    // runs once in both, so a waiting caller is not left hanging.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.served) Serve(std::string("/gui/Atlas/") + c.name + ".mirel3d", AtlasBundle("NotOther"));
        // A new capture for each case, so a line logged by one cannot satisfy the check of the
        // next.
        wctest::LogCapture log;
        int done = 0;
        mgr->GetAtlas(nullptr, c.name, [&] { ++done; }, false);
        Run(3);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(mgr->AtlasDic.count(c.name), 0u);
        EXPECT_EQ(Record(c.name), nullptr);
        if (c.line) {
            EXPECT_TRUE(log.Has(c.line)) << log.Text();
        }
    }
    wctest::LogCapture log;
    int done = 0;
    // No Run follows this call, so the completion counted below must have run inside GetAtlas.
    EXPECT_EQ(mgr->GetAtlas(nullptr, "", [&] { ++done; }, false), nullptr);
    EXPECT_EQ(done, 1) << "an empty name runs the completion at once";
    EXPECT_TRUE(log.Has("want to get empty atlas")) << log.Text();
}

TEST_F(LoadingTest, PreloadedAtlasesStayThroughForcedPasses) {
    Serve("/gui/Atlas/Kept.mirel3d", AtlasBundle("Kept"));
    mgr->PreLoadAtlas("Kept");
    Run(3);
    ASSERT_NE(Record("Kept"), nullptr);
    EXPECT_EQ(Record("Kept")->count, 1) << "the atlas object uses its own name";
    // A forced pass is the harder test here. GetAtlas right after it, with no frames run in
    // between, can answer non-null just because the preloaded atlas was kept.
    mgr->TryUnloadUIResouce(true);
    EXPECT_NE(mgr->GetAtlas(nullptr, "Kept", nullptr, false), nullptr);
}

TEST_F(LoadingTest, AnIconBundleGoesAfterFiveSecondsWhileItsTexturesStayAMinute) {
    Serve("/gui/Icon/Items.mirel3d", TextureBundle("Items", 2));
    wc::UITexture* t = Widget();
    int done = 0;
    At(0);
    // The bundle is not there yet, so the completion waits for it. Once the bundle is cached, the
    // same request sets the texture directly and leaves the completion alone.
    mgr->GetIcon(t, "i0", "Items", [&] { ++done; });
    EXPECT_EQ(done, 0);
    Run(3);
    EXPECT_EQ(done, 1) << "the widget is told to ask again";
    ASSERT_EQ(mgr->IconBundleCacheMap.count("Items"), 1u);
    wc::WWWLoader* loader = mgr->IconBundleCacheMap["Items"];
    EXPECT_EQ(loader->WWWLoaderRefCount(), 1) << "the manager's hold, the batch given back";

    // Asked again: decoded once, registered, the completion not run.
    mgr->GetIcon(t, "i0", "Items", [&] { ++done; });
    EXPECT_EQ(done, 1);
    ASSERT_NE(t->mainTexture(), nullptr);
    // The decoded texture is recorded under "Items/i0" and its bundle under "Items". They are
    // separate records with separate lifetimes, which is why the bundle can go first.
    EXPECT_EQ(mgr->TextureCacheMap.count("Items/i0"), 1u);
    EXPECT_EQ(Record("Items/i0")->count, 1);
    EXPECT_EQ(Record("Items")->resourceType, ResourceType::Type_Icon);

    // The icon bundle was registered at 0 s, so at 5.5 s its five seconds are over. The pass is
    // not forced, so age decides.
    At(5.5f);
    mgr->TryUnloadUIResouce(false);
    EXPECT_EQ(mgr->IconBundleCacheMap.count("Items"), 0u) << "released 5 s after registration";
    EXPECT_EQ(loader->WWWLoaderRefCount(), 0);
    EXPECT_EQ(mgr->TextureCacheMap.count("Items/i0"), 1u) << "the texture is in use";

    // A second widget with a material of its own takes the cached texture
    // and keeps its material.
    wc::UITexture* own = Widget("own");
    auto mat = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"));
    own->set_material(mat);
    // The bundle has gone by now, so the texture can come from the cache alone. Both widgets share
    // that one texture, which brings its count to two.
    mgr->GetIcon(own, "i0", "Items", [&] { ++done; });
    EXPECT_EQ(own->mMat, mat);
    EXPECT_EQ(Record("Items/i0")->count, 2);
    EXPECT_EQ(done, 1);

    // Both uses are given back at 10 s, so the minute of idling ends at 70 s: the pass at 69 s
    // keeps the texture and the one at 71 s drops it. The record stays at count zero in between.
    At(10);
    t->Clear();
    own->Clear();
    EXPECT_EQ(Record("Items/i0")->count, 0);
    At(69);
    mgr->TryUnloadUIResouce(false);
    EXPECT_EQ(mgr->TextureCacheMap.count("Items/i0"), 1u);
    At(71);
    mgr->TryUnloadUIResouce(false);
    EXPECT_EQ(mgr->TextureCacheMap.count("Items/i0"), 0u) << "idle for the cache time";
}

TEST_F(LoadingTest, IconRequestsWithoutPathOrIconEndAtOnce) {
    Serve("/gui/Icon/Items.mirel3d", TextureBundle("Items", 1));
    struct Case {
        const char* name;
        const char* path;
        const char* line;
    } cases[] = {{"", "Items", "get icon err, path or name is empty"},
                 {"i0", "", "get icon err, path or name is empty"}};
    for (const Case& c : cases) {
        wctest::LogCapture log;
        int done = 0;
        mgr->GetIcon(Widget(), c.name, c.path, [&] { ++done; });
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(log.Has(c.line)) << log.Text();
    }
    // A cached bundle without the icon: the line, the widget as it was.
    mgr->LoadIcon("Items", nullptr);
    Run(3);
    wctest::LogCapture log;
    wc::UITexture* t = Widget();
    int done = 0;
    mgr->GetIcon(t, "nope", "Items", [&] { ++done; });
    // An icon absent from a cached bundle does not run the completion, unlike an empty name or
    // path above, where it runs at once.
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(log.Has("Try Load 'nope' Icon from 'Items' bundle.")) << log.Text();
    EXPECT_EQ(t->mainTexture(), nullptr);
}

TEST_F(LoadingTest, PinnedBundlesLoseTheirRecordButStayLoaded) {
    Serve("/gui/Icon/Pinned.mirel3d", TextureBundle("Pinned", 1));
    mgr->PreLoadRes("Pinned", "Icon");
    Run(3);
    ASSERT_EQ(mgr->IconBundleCacheMap.count("Pinned"), 1u);
    ASSERT_NE(Record("Pinned"), nullptr);
    // The forced pass takes away the record but not the cached bundle, so a missing record does
    // not mean that the bundle is unloaded.
    mgr->TryUnloadUIResouce(true);
    EXPECT_EQ(Record("Pinned"), nullptr);
    EXPECT_EQ(mgr->IconBundleCacheMap.count("Pinned"), 1u);
    // Loading it again is answered at once from the kept batch.
    int done = 0;
    mgr->LoadIcon("Pinned", [&] { ++done; });
    EXPECT_EQ(done, 1);

    wctest::LogCapture log;
    mgr->PreLoadRes("Pinned", "Icon");
    EXPECT_TRUE(log.Has("UIResourceManager.PreLoadRes the res already preload.")) << log.Text();
    // An unknown type is refused without a load.
    const std::size_t started = loads.started.size();
    mgr->PreLoadRes("Odd", "Sound");
    Run(3);
    EXPECT_TRUE(log.Has("UIResourceManager.PreLoadRes preload :  type error ! current type[Sound]")) << log.Text();
    EXPECT_EQ(loads.started.size(), started);
}

TEST_F(LoadingTest, RuntimeAtlasIconsPackAtNineThroughGetDynamic) {
    wc::UIResourceHooks::Get().openDynamicIcon = [] { return true; };
    // The request path "Dynamic/Gems.mirel3d" is cut down to the name "Gems", which gives both the
    // key of the cache and the served path with its doubled folder, Dynamic/Gems/Gems.mirel3d.
    Serve("/gui/Dynamic/Gems/Gems.mirel3d", TextureBundle("Gems", 9, 16));
    std::vector<wc::UITexture*> ws;
    int done = 0;
    // All nine requests are made before a frame runs, so they wait for one bundle. Each has its
    // own completion, which gives nine calls, and each widget counts as a use of the record
    // "Gems".
    for (int i = 0; i < 9; ++i) {
        ws.push_back(Widget());
        mgr->GetDynamic(ws.back(), "i" + std::to_string(i), "Dynamic/Gems.mirel3d", [&] { ++done; });
    }
    Run(3);
    EXPECT_EQ(done, 9);
    wc::UIDynamicAtlas* atlas = wc::DynamicAtlasController::Get(false);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->gameObject()->name(), "DynamicAtlas Controller");
    EXPECT_EQ(atlas->atlasTextureMap.size(), 9u) << "packed into one runtime atlas";
    for (wc::UITexture* w : ws) EXPECT_TRUE(w->useDynamicAtlas);
    EXPECT_EQ(Record("Gems")->count, 9);
    EXPECT_EQ(mgr->DynamicBundleCacheMap.count("Gems"), 1u);

    // A bundle that lacks the icon: the line and the completion.
    wctest::LogCapture log;
    // The bare name finds the same cached bundle as the longer path did. No frames are run, so the
    // tenth completion comes from inside the call.
    mgr->GetDynamic(Widget(), "absent", "Gems", [&] { ++done; });
    EXPECT_EQ(done, 10);
    EXPECT_TRUE(log.Has("get dynamic err, absent is not in Gems")) << log.Text();
}

// An inline sprite of a rich label whose atlas bundle is still to load: the
// label lays out again when its atlases arrive, and the sprite it placed
// before must be in its panel and drawn with the atlas, then and after the
// label shows another text with the same sprite.
TEST_F(LoadingTest, ARichLabelsInlineSpriteIsDrawnOnceItsAtlasArrives) {
    wc::RegisterUIExtensions();
    // The label pool and the panel fields set here are static and carry over between tests in one
    // process, so they are put in a known state first. The pool is emptied again at the end.
    wc::UIRichlabel::ResetPool();
    wc::UIPanel::mUpdateFrame = -1;
    wc::UIPanel::selfLateUpdate = true;
    Serve("/gui/Atlas/Shared.mirel3d", AtlasBundle("Shared"));
    auto* panel = engine::GameObject::Create("Panel")->AddComponent<wc::UIPanel>();
    wc::UIRichlabel* label = wc::UIRichlabel::Create(panel->gameObject(), u"", 200, 40);
    // Looks the sprite up afresh after every layout, since a new text may place a different
    // widget. Entries not in use are passed over, as they can remain in the list.
    const auto inlineSprite = [&]() -> wc::UISprite* {
        for (const auto& w : label->mWidgetList)
            if (w->used && w->sp.get()) return w->sp.get();
        return nullptr;
    };
    // The two texts differ in height alone, 24 and 20, so the second is a real change that needs a
    // new layout while it names the same sprite. By then the atlas is already loaded, which covers
    // the other order of events.
    for (const char16_t* text : {u"<sprite atlas=\"Shared\" sprite=\"ring\" width=\"24\" height=\"24\"/>",
                                 u"<sprite atlas=\"Shared\" sprite=\"ring\" width=\"24\" height=\"20\"/>"}) {
        label->set_text(text);
        Run(6);
        wc::UISprite* sp = inlineSprite();
        ASSERT_NE(sp, nullptr);
        ASSERT_NE(sp->atlas(), nullptr) << "the sprite was given its atlas";
        EXPECT_EQ(sp->atlas()->gameObject()->name(), "Shared");
        EXPECT_EQ(sp->spriteName(), "ring");
        EXPECT_EQ(sp->panel, panel) << "the sprite stays in its panel";
        ASSERT_NE(sp->drawCall(), nullptr) << "and is drawn";
        EXPECT_EQ(sp->drawCall()->mainTexture(), sp->atlas()->texture());
    }
    wc::UIRichlabel::ResetPool();
}

}  // namespace
}  // namespace uirestest
