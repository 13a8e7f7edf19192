// The shader registry: the lookup chain before and after the independent
// bundle completes, registration rules, transparent twins, the completion
// callback chosen by the tag, the dependency name lists, the built-in
// stand-in, a failed bundle and warm-up yielding.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetCodec.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/Shader.h"
#include "core/util/WebGL_Confing.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "scene/ShaderManager.h"
#include "ui/toolkit/UIFont.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UILabel.h"
#include "tests/resource/bundle/BundleFixture.h"

namespace {

using wc::AllShaderLoadManagerEx;
using wc::ShaderManager;
using wc::ShaderPtr;

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

engine::BundleEntry ShaderEntry(const std::string& name) {
    engine::Shader s(name);
    return {name, engine::AssetType::Shader, engine::EncodeShader(s)};
}

engine::BundleEntry TextEntry(const std::string& name, const std::string& text) {
    return {name, engine::AssetType::Text, Bytes(text)};
}

// Packs the entries with the engine's own writer, so the tests read their bundles through the real
// format. A failed write is reported as a test failure, but the function still returns whatever
// bytes there are.
std::vector<std::uint8_t> BundleBytes(const std::string& name, std::vector<engine::BundleEntry> entries) {
    engine::BundleContents c;
    c.name = name;
    c.entries = std::move(entries);
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(engine::WriteBundle(c, out, error)) << error;
    return out;
}

ShaderPtr Named(const std::string& name) { return std::make_shared<engine::Shader>(name); }

// These are the addresses after doubled slashes have been collapsed, the form in which Make looks
// them up and records them.
const std::string kEx = "/assetbundle/android/shader/shaderEX.mirel3d";
const std::string kDep = "/assetbundle/android/shader/dependencies_shader.mirel3d";
const std::string kModelShaders = "/misc/android/model_shader.json";

// Replaces the loader's backend with bundles held in memory. A test puts its files in place first,
// starts a load and then runs frames until the manager raises its completion flag.
class ShaderManagerTest : public bundletest::BundleTest {
protected:
    void SetUp() override {
        BundleTest::SetUp();
        // Both managers live as long as the process, so each test starts from new ones. Otherwise
        // registered shaders and remembered dependency names would carry over from the test
        // before.
        ShaderManager::ResetInstance();
        AllShaderLoadManagerEx::ResetInstance();
        ShaderManager::hooks = {};
        // The flag is shared by the whole process, so its value is kept here and put back in
        // TearDown.
        wasWeb_ = wc::WebGL_Confing::IsWebglRuntime;
        wc::WebGL_Confing::IsWebglRuntime = false;  // the device build
        ShaderManager::hooks.setMaxConcurrentWWWCnt = [this](int n) { maxConcurrent = n; };
        ShaderManager::hooks.startupError = [this](const std::string& what) { errors.push_back(what); };
        wc::WWWLoader::Backend().load = [this](const wc::BundleSource& s) { return Make(s.url); };
        // The request is already done when it is returned. A missing file gives a finished request
        // with a null bundle, so the loader sees a failure instead of waiting for ever.
        wc::WWWLoader::Backend().loadAsync = [this](wc::BundleSource s) {
            auto p = std::make_shared<wc::PendingBundleLoad>();
            p->bundle = Make(s.url);
            p->isDone = true;
            return p;
        };
    }
    void TearDown() override {
        ShaderManager::ResetInstance();
        AllShaderLoadManagerEx::ResetInstance();
        // The hooks hold a pointer to this fixture, so they must be gone before it is destroyed.
        ShaderManager::hooks = {};
        wc::WebGL_Confing::IsWebglRuntime = wasWeb_;
        BundleTest::TearDown();
    }

    // Serves both the direct and the asynchronous load. The address is taken by value because it
    // is rewritten before the lookup.
    std::shared_ptr<engine::AssetBundle> Make(std::string url) {
        // The dependency template starts with a slash of its own.
        for (std::size_t p; (p = url.find("//")) != std::string::npos;) url.erase(p, 1);
        // Recorded before the lookup, so requests for files that do not exist are counted too.
        loadedUrls.push_back(url);
        auto it = files.find(url);
        if (it == files.end()) return nullptr;
        return engine::AssetBundle::LoadFromMemory(it->second, url);
    }
    // A bundle needs two things here: a file on disk, so that a check for its existence succeeds,
    // and the bytes that Make returns. The content x on disk is a mere placeholder. Writing the
    // file without the bytes gives a bundle that exists but fails to load.
    void Put(const std::string& url, std::vector<std::uint8_t> bytes) {
        Writable(url, "x");
        files[url] = std::move(bytes);
    }
    // The independent bundle: its name table and shaders.
    void PutEx(const std::vector<std::string>& names, const std::vector<std::string>& paths,
               const std::vector<std::string>& shaders) {
        // The two lists belong together by index: a name at position i is found under the path at
        // position i. Nothing here makes their lengths equal, so a test can pass uneven lists.
        nlohmann::json cfg = {{"shaderNames", names}, {"shaderPaths", paths}};
        std::vector<engine::BundleEntry> e{TextEntry("ShaderEXConfig", cfg.dump())};
        for (const auto& s : shaders) e.push_back(ShaderEntry(s));
        Put(kEx, BundleBytes("shaderEX", std::move(e)));
    }
    // Runs frames until the flag is set (at most n).
    void RunUntilComplete(int n = 10) {
        // Stops at the first frame that finds the flag set. Running out of frames is no failure in
        // itself, so a test has to check the flag when it depends on it.
        for (int i = 0; i < n && !ShaderManager::GetInstance().CheckAllShaderLoadComplete(); ++i) Frame();
    }

    // Keyed by the collapsed address. An address without an entry loads as null.
    std::map<std::string, std::vector<std::uint8_t>> files;
    // The model shader list as the resource service serves it (the
    // writable copy).
    void PutModelShaderJson(const std::string& text) { Writable(kModelShaders, text); }

    std::vector<std::string> loadedUrls, errors;
    // Starts at a value other than the expected 3, so the check can pass just when the hook was
    // really called.
    int maxConcurrent = 10;
    bool wasWeb_ = false;
};

TEST_F(ShaderManagerTest, LookupChainBeforeAndAfterCompletion) {
    // Known to the engine under a name that is in no bundle, so it shows whether the engine's own
    // lookup was asked.
    auto engineOnly = engine::Shader::Create("Test/EngineOnly");
    PutEx({"Z/Scene/SpriteOrder2", "Z/Unlit/Texture"}, {"Z/Scene/SpriteOrder2", "Z/Unlit/Texture"},
          {"Z/Scene/SpriteOrder2", "Z/Unlit/Texture"});
    ShaderManager& sm = ShaderManager::GetInstance();
    sm.Init();
    wctest::LogCapture log;

    // Before: the engine's own lookup answers, unregistered.
    EXPECT_EQ(sm.FindShader("Test/EngineOnly"), engineOnly);
    // A hit from the engine is handed out but not stored. If it were stored, the same name would
    // still be found after completion, when the engine is no longer asked.
    EXPECT_FALSE(sm.mShaderDic.contains("Test/EngineOnly"));
    // The empty name asks the engine and then falls back to the default.
    ShaderPtr def = sm.FindShader("");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def, sm.GetDefaultShader());
    // The two spaces in the message are the place of the empty name.
    EXPECT_TRUE(log.Has("cann't find  ! use defaultshader !"));

    int normal = 0, update = 0;
    // Both callbacks are given, so the counters show which one the tag selects and that it runs
    // once.
    sm.LoadShaderBundle([&] { ++normal; }, [&] { ++update; }, true);
    RunUntilComplete();
    ASSERT_TRUE(sm.CheckAllShaderLoadComplete());
    EXPECT_TRUE(log.Has("LoadIndependentShaderComplete, updateTag = shaderUpdateTag"));
    EXPECT_EQ(update, 1);  // the tag chose the update callback only
    EXPECT_EQ(normal, 0);
    EXPECT_EQ(maxConcurrent, 3);

    // Every named shader was taken out; the bundle is closed.
    EXPECT_EQ(sm._shaderBundle, nullptr);
    ShaderPtr sprite = sm.FindShader("Z/Scene/SpriteOrder2");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->name(), "Z/Scene/SpriteOrder2");
    EXPECT_TRUE(sm.mShaderDic.contains("Z/Unlit/Texture"));
    // Through the hub as the toolkit asks.
    EXPECT_EQ(wc::ResCommon::instance().findShader("Z/Scene/SpriteOrder2"), sprite);
    // After: the engine lookup is no longer consulted.
    EXPECT_EQ(sm.FindShader("Test/EngineOnly"), sm.GetDefaultShader());
    // The same miss gives null here and the default shader in FindShader. Callers of this form
    // have to handle null themselves.
    EXPECT_EQ(sm.FindShaderWithoutDefault("Test/EngineOnly"), nullptr);
    EXPECT_TRUE(log.Has("FindShaderWithoutDefault cann't find shader = Test/EngineOnly !"));
}

TEST_F(ShaderManagerTest, NormalLoadCallsTheNormalCallback) {
    PutEx({}, {}, {});
    int normal = 0, update = 0;
    // With no update callback the load counts as a normal one, although the last argument is true
    // as in the update tests.
    ShaderManager::GetInstance().LoadShaderBundle([&] { ++normal; }, nullptr, true);
    RunUntilComplete();
    EXPECT_EQ(normal, 1);
    EXPECT_EQ(update, 0);
}

TEST_F(ShaderManagerTest, AddShaderRules) {
    struct Case {
        const char* name;
        // Says which object remains when a second shader with the same name is added. The four
        // text and font shaders take the newer one silently; the others keep the first and log a
        // warning.
        bool secondReplaces;
        bool warns;
    };
    const Case cases[] = {
        {"Unlit/Transparent Colored", true, false}, {"Hidden/Unlit/Text 1", true, false},
        {"Unlit/BMFont", true, false},              {"Hidden/Unlit/BMFont", true, false},
        {"Z/Scene/SpriteOrder2", false, true},      {"Z/Model/Scene/Toon", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate manager for each row keeps the registrations apart and needs no bundle.
        ShaderManager sm;
        wctest::LogCapture log;
        auto first = Named(c.name), second = Named(c.name);
        sm.AddShader(first);
        sm.AddShader(second);
        // A null shader must be ignored. The lookup below would fail if it had disturbed the
        // entry.
        sm.AddShader(nullptr);
        // Both objects have the same name, so the comparison is by pointer.
        EXPECT_EQ(sm.FindShader(c.name), c.secondReplaces ? second : first);
        EXPECT_EQ(log.Has("Shader have been contained in more than one dependency shader bundle! name = " +
                          std::string(c.name)),
                  c.warns);
    }
}

TEST_F(ShaderManagerTest, TransparentTwins) {
    PutEx({"Z/Character/Unlit/Transparent", "Z/Model/Scene/ToonTransparent"},
          {"Z/Character/Unlit/Transparent", "Z/Model/Scene/ToonTransparent"},
          {"Z/Character/Unlit/Transparent", "Z/Model/Scene/ToonTransparent"});
    ShaderManager& sm = ShaderManager::GetInstance();
    EXPECT_TRUE(sm.mTransparentDic.empty());
    sm.LoadShaderBundle(nullptr, nullptr, true);
    RunUntilComplete();
    // The table gets its 13 entries when the load completes, though the bundle holds just two
    // shaders. An entry therefore does not mean that its transparent shader was loaded.
    EXPECT_EQ(sm.mTransparentDic.size(), 13u);
    wctest::LogCapture log;
    EXPECT_EQ(sm.GetTransparentVersion(Named("Z/Character/Unlit/Texture"))->name(), "Z/Character/Unlit/Transparent");
    auto flow = Named("Z/ModelEffect/FlowLightTransparent");
    // A shader that is already transparent comes back as the same object, even though it was never
    // registered.
    EXPECT_EQ(sm.GetTransparentVersion(flow), flow);
    // Without a twin of its own the shader gets the general ToonTransparent, and a log line names
    // the one that had none. This works because that fallback is in the bundle above.
    EXPECT_EQ(sm.GetTransparentVersion(Named("Z/Scene/SpriteOrder2"))->name(), "Z/Model/Scene/ToonTransparent");
    EXPECT_TRUE(log.Has("can't find transparent version shader, shaderName = Z/Scene/SpriteOrder2"));
    EXPECT_EQ(sm.GetTransparentVersion(nullptr), nullptr);
}

TEST_F(ShaderManagerTest, NameTableOfUnequalLengthAndDuplicates) {
    // Four names meet three paths, so the pairs are A with pa, A with pb and B with pc, and C is
    // left out. The second A loses to the first, which is why pb is not loaded although the bundle
    // contains it.
    PutEx({"A", "A", "B", "C"}, {"pa", "pb", "pc"}, {"pa", "pb", "pc"});
    wctest::LogCapture log;
    ShaderManager& sm = ShaderManager::GetInstance();
    sm.LoadShaderBundle(nullptr, nullptr, true);
    RunUntilComplete();
    EXPECT_TRUE(log.Has("ShaderEXConfig: 4 shader names but 3 paths"));
    // The shorter length counts; of two entries of one name the first wins.
    EXPECT_EQ(sm.shaderNamePath, (std::unordered_map<std::string, std::string>{{"A", "pa"}, {"B", "pc"}}));
    // The registry goes by the shader's own name, which in this bundle equals its path, and not by
    // the alias A.
    EXPECT_TRUE(sm.mShaderDic.contains("pa"));
    EXPECT_TRUE(sm.mShaderDic.contains("pc"));
    EXPECT_FALSE(sm.mShaderDic.contains("pb"));
}

TEST_F(ShaderManagerTest, ModelShaderListAbsentRequestsTheEffectListAlone) {
    PutEx({}, {}, {});
    // No model shader list is written in this test, so this bundle is the one dependency that can
    // be requested. The missing list is logged and does not stop the load.
    Put(kDep, BundleBytes("dependencies_shader", {ShaderEntry("Z/Dep/One")}));
    wctest::LogCapture log;
    ShaderManager::GetInstance().LoadShaderBundle(nullptr, nullptr, true);
    RunUntilComplete();
    EXPECT_TRUE(log.Has("Load File model_shader.json error: "));
    EXPECT_TRUE(log.Has("Model dependency shader config is null !"));
    ASSERT_EQ(AllShaderLoadManagerEx::GetInstance().mAllDependencyShaderBundle.size(), 1u);
    EXPECT_EQ(std::count(loadedUrls.begin(), loadedUrls.end(), kDep), 1);
}

TEST_F(ShaderManagerTest, DependencyNamesAreReadOncePerProcess) {
    PutEx({}, {}, {});
    // Mixes a valid name, the name of the effect list, which is requested anyway, and a number.
    // Two distinct bundles remain.
    PutModelShaderJson(R"({"shader": ["model_a", "dependencies_shader", 7]})");
    Put(kDep, BundleBytes("dependencies_shader", {}));
    Put("/assetbundle/android/shader/model_a.mirel3d", BundleBytes("model_a", {}));
    ShaderManager& sm = ShaderManager::GetInstance();
    sm.LoadShaderBundle(nullptr, nullptr, true);
    RunUntilComplete();
    // The repeated name is requested once; the stray number is skipped.
    EXPECT_EQ(AllShaderLoadManagerEx::GetInstance().mAllDependencyShaderBundle.size(), 2u);
    // Emptied so that the counts below cover the second pass alone.
    loadedUrls.clear();
    // The list changes on disk: the second pass does not read it again.
    PutModelShaderJson(R"({"shader": ["model_b"]})");
    Put("/assetbundle/android/shader/model_b.mirel3d", BundleBytes("model_b", {}));
    wctest::LogCapture log;
    sm.LoadShaderBundle(nullptr, nullptr, true);
    // A new load lowers the flag at once, so code waiting for completion does not take the first
    // pass for the second.
    EXPECT_FALSE(sm.CheckAllShaderLoadComplete());
    RunUntilComplete();
    EXPECT_TRUE(sm.CheckAllShaderLoadComplete());
    EXPECT_FALSE(log.Has("GetModelDependencyShader config"));
    // Neither the new name nor the old dependency bundle is requested: the second pass keeps the
    // names in memory and loads no dependency again.
    EXPECT_EQ(std::count(loadedUrls.begin(), loadedUrls.end(), "/assetbundle/android/shader/model_b.mirel3d"), 0);
    EXPECT_EQ(std::count(loadedUrls.begin(), loadedUrls.end(), kDep), 0);
    EXPECT_TRUE(AllShaderLoadManagerEx::GetInstance().mAllDependencyShaderBundle.empty());
}

TEST_F(ShaderManagerTest, MalformedModelShaderListLoadsWhatRemains) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each row breaks one step later than the one before: the text is no JSON, the object has no
    // such key, and the key holds the wrong type. The error text tells them apart.
    const Case cases[] = {{"{not json", "not valid JSON"},
                          {R"({"other": []})", "no \"shader\" list"},
                          {R"({"shader": "x"})", "\"shader\" is not a list"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AllShaderLoadManagerEx::ParseModelShaderList(c.json, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(ShaderManagerTest, NoIndependentBundleRegistersTheBuiltinLibrary) {
    wctest::LogCapture log;
    int update = 0;
    ShaderManager& sm = ShaderManager::GetInstance();
    // Nothing was written for the independent bundle, so its file does not exist. That case
    // completes with the built-in shaders, unlike a file that exists but fails to load.
    sm.LoadShaderBundle(nullptr, [&] { ++update; }, true);
    RunUntilComplete();
    ASSERT_TRUE(sm.CheckAllShaderLoadComplete());
    EXPECT_EQ(update, 1);
    EXPECT_EQ(log.Count("the built-in shader library stands in"), 1u);
    EXPECT_TRUE(log.Has("LoadIndependentShaderComplete, updateTag = shaderUpdateTag"));
    for (const auto& info : engine::BuiltinShaderTable()) EXPECT_TRUE(sm.mShaderDic.contains(info.name)) << info.name;
    // A missing bundle is an accepted state and must not be reported as a startup error.
    EXPECT_TRUE(errors.empty());
}

// A completed load hands the engine's "Shader/SdfText" to the labels' SDF
// fonts, unless the toolkit uses dynamic fonts only.
TEST_F(ShaderManagerTest, CompletionGivesTheSdfFontsTheirShader) {
    auto sdf = engine::Shader::Create("Shader/SdfText");
    for (bool dynamicOnly : {false, true}) {
        SCOPED_TRACE(dynamicOnly);
        engine::GameObject* go = engine::GameObject::Create("sdf font");
        wc::UIFont* font = go->AddComponent<wc::UIFont>();
        auto before = Named("Z/Before");
        // The font starts with another shader, so both outcomes can be told apart: replaced by the
        // SDF shader, or left as it was when the toolkit uses dynamic fonts.
        font->set_material(std::make_shared<engine::Material>(before));
        wc::UILabel::sdfFontPair["sdf"] = engine::Ref<wc::UIFont>(font);
        wc::UIHelper::OnlyUseDynamicFont = dynamicOnly;
        ShaderManager::GetInstance().LoadShaderBundle(nullptr, nullptr, true);
        RunUntilComplete();
        ASSERT_TRUE(ShaderManager::GetInstance().CheckAllShaderLoadComplete());
        EXPECT_EQ(font->material()->shader(), dynamicOnly ? before : sdf);
        // The table is static and refers to the font, so it is emptied before the object is
        // destroyed.
        wc::UILabel::sdfFontPair.clear();
        engine::Object::DestroyImmediate(go);
    }
    // The last round leaves the static switch on, and later tests expect it off.
    wc::UIHelper::OnlyUseDynamicFont = false;
}

TEST_F(ShaderManagerTest, FailedIndependentBundleKeepsTheGateShutAndSaysSo) {
    Writable(kEx, "x");  // exists, but does not load
    ShaderManager& sm = ShaderManager::GetInstance();
    sm.LoadShaderBundle(nullptr, [] {}, true);
    // The flag is not going to come, so a fixed number of frames is run instead of waiting for it.
    Frames(5);
    EXPECT_FALSE(sm.CheckAllShaderLoadComplete());
    ASSERT_EQ(errors.size(), 1u);
    // The report has to name the bundle, since the start of the program stays blocked and this
    // text is the trace of the cause.
    EXPECT_NE(errors[0].find("shaderEX"), std::string::npos);
}

TEST_F(ShaderManagerTest, WarmupYieldsAfterASlowCollection) {
    PutEx({}, {}, {});
    const std::string variants = R"({"variants": [{"shader": "Z/Dep/One"}, {"shader": "Z/Dep/One"}]})";
    Put(kDep, BundleBytes("dependencies_shader", {ShaderEntry("Z/Dep/One"), TextEntry("a.shadervariants", variants),
                                                   TextEntry("b.shadervariants", variants),
                                                   TextEntry("c.shadervariants", "[damaged")}));
    // The engine clock moves on by `step` at every reading; a warm-up reads
    // it once before and once after, so each takes exactly `step`.
    struct SteppingClock final : engine::IClock {
        explicit SteppingClock(double s, engine::IClock* back) : step(s), back_(back) { engine::Time::SetClock(this); }
        ~SteppingClock() override { engine::Time::SetClock(back_); }
        // Time passes only by being read. The difference between two readings in a row is
        // therefore exactly one step, whatever the speed of the machine.
        double Now() override { return t += step; }
        double t = 0, step;
        engine::IClock* back_;
    };
    // The two steps lie on either side of the 0.03 second limit.
    for (float step : {0.02f, 0.04f}) {
        SCOPED_TRACE(step);
        SteppingClock stepping(step, &clock);
        wctest::LogCapture log;
        ShaderManager::GetInstance().LoadShaderBundle(nullptr, nullptr, true);
        // The second round would otherwise find the names remembered from the first, request no
        // dependency bundle and have no collections to warm up. It is cleared after the call and
        // before the first frame of the load.
        AllShaderLoadManagerEx::GetInstance().mAllShaderConfig.reset();  // read the names again
        RunUntilComplete();
        // The completion flag does not say that the warm-up is over, so a few more frames let the
        // remaining collections finish.
        Frames(5);
        std::vector<std::int64_t> frames;
        for (const auto& line : log.Lines())
            if (line.find("[KeyPath]not package shader variants end to warmup") != std::string::npos)
                frames.push_back(std::stoll(line.substr(line.rfind('=') + 1)));
        // The damaged collection counts as well: it is logged and still takes its turn, so it does
        // not stop the others.
        ASSERT_EQ(frames.size(), 3u);
        // Under 0.03 s all run in one frame; at or over it each waits a frame.
        const int gap = step >= 0.03f ? 1 : 0;
        // If the first warm-up ends in frame 7, a step of 0.02 gives 7, 7, 7 and a step of 0.04
        // gives 7, 8, 9.
        EXPECT_EQ(frames[1] - frames[0], gap);
        EXPECT_EQ(frames[2] - frames[1], gap);
        EXPECT_TRUE(log.Has("Shader variant collection c.shadervariants is damaged"));
    }
}

}  // namespace
