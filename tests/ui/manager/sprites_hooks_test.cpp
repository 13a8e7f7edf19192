// The sprite names of an atlas for the scripts in its three states, the
// manager's hook table (each entry's default and a fake put in its place),
// and bundle textures put on materials by category.
#include <memory>

#include "script/LuaFunction.h"
#include "script/LuaState.h"
#include "tests/ui/manager/ManagerFixture.h"
#include "ui/manager/WebTexTool.h"

namespace uirestest {
namespace {

using wc::TextureCategory;
using wc::UIResourceHooks;

// Gives each test its own Lua state with a function f that counts its calls and keeps its last
// argument as text, read through Calls and Got.
class SpritesTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        lua = std::make_unique<wc::LuaState>();
        // An empty table would give an empty string, which is true in Lua, so 'nil' stands for a
        // nil argument alone.
        lua->DoString("calls = 0 function f(names) calls = calls + 1 got = names and table.concat(names, ',') or 'nil' end",
                      "test");
    }
    void TearDown() override {
        lua.reset();
        ManagerTest::TearDown();
    }
    double Calls() { return lua->DoString("return calls", "test")->at(0).Number(); }
    std::string Got() { return lua->DoString("return got", "test")->at(0).String(); }
    // An atlas object of the manager with sprites "a" and "b", ready.
    wc::UIAtlas* ReadyAtlas(const std::string& name) {
        // Builds an atlas by hand and enters it in the manager's dictionary, so no bundle is
        // loaded. It does not serve waiting functions; a test does that itself through
        // DecodeUIAtlasCallback.
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(mgr->transform(), false);
        auto* atlas = go->AddComponent<wc::UIAtlas>();
        for (const char* s : {"a", "b"}) {
            auto d = std::make_shared<wc::UISpriteData>();
            d->name = s;
            atlas->mSprites.push_back(d);
        }
        mgr->AtlasDic[name] = engine::Ref<wc::UIAtlas>(atlas);
        return atlas;
    }
    std::unique_ptr<wc::LuaState> lua;
};

TEST_F(SpritesTest, SpriteNamesAtOnceWhenReadyLaterWhenLoadingNeverForTheDefault) {
    // Ready: at once, and the function stays usable.
    ReadyAtlas("Ready");
    auto f = lua->GetFunction("f");
    mgr->GetSpritesInAtlas("Ready", f);
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(Got(), "a,b");
    EXPECT_TRUE(f->IsAlive());

    // Loading: called once when the atlas is ready.
    auto g = lua->GetFunction("f");
    // The dictionary has no such atlas yet, so the function is kept waiting and the count stays at
    // 1.
    mgr->GetSpritesInAtlas("Later", g);
    EXPECT_EQ(Calls(), 1);
    ReadyAtlas("Later");
    // Called by hand in place of a finished load, after the atlas is in the dictionary, because
    // the names are read from it.
    mgr->DecodeUIAtlasCallback("Later");
    EXPECT_EQ(Calls(), 2);
    EXPECT_EQ(Got(), "a,b");
    mgr->DecodeUIAtlasCallback("Later");
    EXPECT_EQ(Calls(), 2) << "the waiting list is dropped once served";

    // A name that fell back to the default atlas: never at once, null from
    // the ready step.
    wc::UIAtlas* def = ReadyAtlas("Default");
    // The atlas becomes the default and loses its own entry, so it can be reached under "Gone"
    // just as a fallback.
    mgr->mdefaultAtlas = engine::Ref<wc::UIAtlas>(def);
    mgr->AtlasDic.erase("Default");
    auto h = lua->GetFunction("f");
    // Asked before the entry exists, so this one waits. The request after the entry is set finds
    // the default atlas and is not answered at once.
    mgr->GetSpritesInAtlas("Gone", h);
    mgr->AtlasDic["Gone"] = engine::Ref<wc::UIAtlas>(def);
    mgr->GetSpritesInAtlas("Gone", lua->GetFunction("f"));
    EXPECT_EQ(Calls(), 2);
    mgr->DecodeUIAtlasCallback("Gone");
    // Two requests were made for "Gone", but the ready step brings one call. It passes nil, so a
    // script can tell a fallback from an atlas with its own sprites.
    EXPECT_EQ(Calls(), 3);
    EXPECT_EQ(Got(), "nil");
}

TEST_F(ManagerTest, EveryHookHasAWorkingDefaultAndTheManagerCallsAFakeInItsPlace) {
    const UIResourceHooks d = UIResourceHooks::Defaults();
    EXPECT_FALSE(d.isFullPackage());
    EXPECT_FALSE(d.openDynamicIcon());
    EXPECT_EQ(d.uiWebpScale(), 1.0f);
    EXPECT_FALSE(d.openScrollViewTextureAntiAliasing());
    // Fatal, since the next line reads the shader's name through the pointer.
    ASSERT_NE(d.uiTransparentColorShader(), nullptr);
    EXPECT_EQ(d.uiTransparentColorShader()->name(), "Unlit/Transparent Colored");
    EXPECT_EQ(d.alphaTexId(), engine::Shader::PropertyToID("_AlphaTex"));
    auto s = engine::Shader::Find("Unlit/Transparent Colored");
    // A shader that is already transparent comes back as it is.
    EXPECT_EQ(d.getTransparentVersion(s), s);
    EXPECT_FALSE(d.dynamicHasBundle("x"));
    EXPECT_FALSE(d.dynamicAddBundle("x", nullptr));
    EXPECT_FALSE(d.dynamicGetTexture("x", "y", nullptr));
    // The default release answers true, although the defaults above it hold no bundle and add
    // none.
    EXPECT_TRUE(d.dynamicReleaseBundle("x"));
    for (const wc::RequiredHook& hook : UIResourceHooks::RequiredHooks()) {
        // Get returns a reference to the shared table, so the assignment replaces all entries at
        // once and each hook is judged against a fresh set.
        UIResourceHooks::Get() = UIResourceHooks::Defaults();
        EXPECT_TRUE(hook.atDefault()) << hook.name;
    }

    // Fakes: what the manager hands to widgets and the hub comes from them.
    UIResourceHooks& h = UIResourceHooks::Get();
    // The lambda and the test share one shader object, so the checks below can compare pointers
    // and need not go by name.
    auto own = std::make_shared<engine::Shader>("Fake/UI");
    h.uiTransparentColorShader = [own] { return own; };
    h.uiWebpScale = [] { return 0.5f; };
    h.openScrollViewTextureAntiAliasing = [] { return true; };
    std::vector<std::string> asked;
    // Answering true here and from the texture hook makes the manager take the runtime atlas
    // route. The list keeps the order of the questions.
    h.dynamicHasBundle = [&](const std::string& name) {
        asked.push_back("has " + name);
        return true;
    };
    h.dynamicGetTexture = [&](const std::string& b, const std::string& i, wc::UITexture*) {
        asked.push_back("get " + b + "/" + i);
        return true;
    };
    // The scale and the smoothing flag reach ResCommon when a manager is created, so the fakes
    // must be in place before this. The old manager goes with the scene, and `mgr` has to be
    // pointed at the new one.
    engine::Scene::DestroyAll();
    wc::UIResourceManager::CreateInstance();
    mgr = wc::UIResourceManager::existing();
    EXPECT_EQ(wc::ResCommon::instance().UIWebpScale, 0.5f);
    EXPECT_TRUE(wc::ResCommon::instance().OpenScrollViewTextureAntiAliasing);
    wc::UITexture* t = Widget();
    // The folder and the extension are dropped, so the hooks are asked for "Jewels", first whether
    // the bundle is there and then for the picture.
    mgr->GetDynamic(t, "gem", "Dynamic/Jewels.mirel3d", nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"has Jewels", "get Jewels/gem"}));
    EXPECT_EQ(t->mShader, own);
    EXPECT_EQ(t->mMat->shader(), own);
}

// ---- bundle textures on materials

std::shared_ptr<engine::AssetBundle> Bundle() {
    // Holds the two textures "i0" and "i1" that the table below refers to.
    return engine::AssetBundle::LoadFromMemory(TextureBundle("tex", 2));
}

// In each row the key and the texture name are chosen to show which one is looked up. The scene
// row finds "i1" though the texture name is "other"; the UI row finds "i0" though the key is
// "key".
TEST(WebTexTool, CategoriesFillTheMaterialAndCallBack) {
    struct Case {
        const char* what;
        TextureCategory category;
        bool hasTexture;       // the material already has one
        const char* key;
        const char* texName;
        bool calledBack;
        const char* line;      // logged, or null
        bool filled;           // the material's texture came from the bundle
    } cases[] = {
        {"scene loads by the key", TextureCategory::SceneTexture, false, "i1", "other", true, nullptr, true},
        {"scene with a texture warns and calls back", TextureCategory::SceneTexture, true, "i1", "i1", true,
         "material alreay have texture", false},
        {"scene key missing", TextureCategory::SceneTexture, false, "none", "i0", false, "texture is null", false},
        {"ui loads by the texture name", TextureCategory::UITexture, false, "key", "i0", true, nullptr, true},
        {"ui with a texture loads nothing", TextureCategory::UITexture, true, "key", "i0", true, nullptr, false},
        {"ui texture missing", TextureCategory::UITexture, false, "key", "none", false,
         "Load texture from bundle failed, textureName=none, keyName = key", false},
        {"other categories do nothing", TextureCategory::OtherTexture, false, "i0", "i0", false, nullptr, false},
    };
    // The rows share one bundle, but each gets a new material, so a texture set by one row cannot
    // count for the next.
    auto bundle = Bundle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wctest::LogCapture log;
        auto mat = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"));
        mat->set_name("m");
        // A texture that is not from the bundle. Comparing with it later tells a material that
        // kept its texture from one that was filled.
        auto before = std::make_shared<engine::Texture2D>(1, 1);
        if (c.hasTexture) mat->set_mainTexture(before);
        int calls = 0;
        std::string gotKey;
        wc::WebTexTool::DirectLoadAndCallBack(bundle, c.key, c.texName, mat, "", c.category,
                                              [&](const std::string& k, wc::TextureDecoderResponseInfo& info) {
                                                  ++calls;
                                                  gotKey = k;
                                                  EXPECT_EQ(info.Mat, mat);
                                              });
        EXPECT_EQ(calls, c.calledBack ? 1 : 0);
        if (c.calledBack) {
            // The callback gets the key even in the UI rows, where the texture was looked up by
            // its name.
            EXPECT_EQ(gotKey, c.key);
        }
        if (c.line) {
            EXPECT_TRUE(log.Has(c.line)) << log.Text();
        }
        const bool filled = mat->mainTexture() && mat->mainTexture() != before;
        EXPECT_EQ(filled, c.filled);
    }
    // Without a material nothing happens.
    int calls = 0;
    // The key and the name both exist in the bundle, so the missing material is the one thing that
    // can stop the load and the callback.
    wc::WebTexTool::DirectLoadAndCallBack(bundle, "i0", "i0", nullptr, "", TextureCategory::UITexture,
                                          [&](const std::string&, wc::TextureDecoderResponseInfo&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace uirestest
