// Effect templates and their loading: one load per name, dependencies
// deepest first, the first-screen hold, failed loads that let the next
// request retry, preloads, pinned texture bundles, the dependency file.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fx/FxFixture.h"
#include "ui/manager/WebTexTool.h"

namespace fxtest {
namespace {

using wc::FxHideStrategy;
using wc::FxWeight;

// Drives effect loading from request to finished object and checks which urls start, in what
// order, and what the waiting instances receive. A test offers bundles, creates instances and then
// runs frames. While held is set, a started load stays in loads.pending until Release finishes it,
// so the state between request and arrival can be examined. loads.started records the starts and
// is what Started counts, while DependencyFile swaps in a new dependency table.
class FxLoadingTest : public FxTest {
protected:
    // Counts exact matches in the start record. Release erases from pending and not from this
    // record, so finished loads still count and a result of 2 means the url was loaded again.
    int Started(const std::string& url) const {
        return static_cast<int>(std::count(loads.started.begin(), loads.started.end(), url));
    }
    // Finishes a held load with the offered bundle (or failed without one).
    void Release(const std::string& url) {
        auto it = loads.pending.find(url);
        // A fatal assertion in a helper returns from the helper alone, so after a failure here the
        // calling test still goes on.
        ASSERT_NE(it, loads.pending.end()) << url;
        if (auto b = bundles.find(url); b != bundles.end())
            it->second->bundle = engine::AssetBundle::LoadFromMemory(b->second, url);
        it->second->isDone = true;
        // Once erased, a second Release of the same url fails at the lookup above.
        loads.pending.erase(it);
    }
    // Writes the text and has the manager read it at once, so the new table is in force when this
    // returns.
    void DependencyFile(const std::string& text) {
        Writable("/misc/android/effect.json", text);
        Fx().ReadEffectDependencyConfig();
    }
};

TEST_F(FxLoadingTest, TwoRequestsShareOneLoadAndBothGetTheirObjects) {
    Offer("fire", {"core"});
    held = true;
    // The two names differ in case but count as one effect: both requests wait under "fire", which
    // gives a waiting count of 2 and a single start.
    wc::ParticleInstance* a = Create("Fire");
    wc::ParticleInstance* b = Create("fire");
    EXPECT_TRUE(IsPlaceholder(a));
    EXPECT_FALSE(a->IsCreateComplete());
    EXPECT_EQ(Fx().WaitingCount("fire"), 2);
    Run(2);
    EXPECT_EQ(Started(EffectUrl("fire")), 1);
    Release(EffectUrl("fire"));
    Run(3);
    for (wc::ParticleInstance* p : {a, b}) {
        ASSERT_TRUE(p->IsCreateComplete());
        EXPECT_FALSE(p->IsUsingFakeObject());
        EXPECT_EQ(p->InstanceObject()->name(), "fire");
        // The bundle was offered with this child, so finding it shows the object came from the
        // loaded template.
        EXPECT_NE(p->GetTransform()->Find("core"), nullptr);
        EXPECT_EQ(p->GetTransform()->parent()->gameObject()->name(), "SceneFxInstaceRoot");
    }
    // The load is shared but the objects are not; each instance needs its own, since it moves,
    // scales and gives back that object by itself.
    EXPECT_NE(a->InstanceObject(), b->InstanceObject());
    EXPECT_TRUE(Fx().HasTemplate("fire"));
    EXPECT_FALSE(Fx().IsLoading("fire"));
    EXPECT_EQ(Fx().GetTotalNonFakeEffectCount(), 2);
}

TEST_F(FxLoadingTest, DependenciesLoadDeepestFirstAndOnlyTextureBundlesStayPinned) {
    // A cycle ends: each name is expanded once.
    DependencyFile(R"({"m_ResourcesInfo": {"a": ["b"], "b": ["a"]}})");
    // "a" is in its own list because b names it, and as b's dependency it comes before b. Meeting
    // "a" again does not expand it again, which is what ends the walk.
    EXPECT_EQ(Fx().GetAllDepenList("a"), (std::vector<std::string>{"a", "b"}));
    DependencyFile(R"({"m_ResourcesInfo": {"fire_prefab": ["mat_a", "fire_png"], "mat_a": ["shader_b"]}})");
    // shader_b precedes mat_a because mat_a needs it, and fire_png keeps its place after mat_a.
    // The prefab that was asked about is not part of the list.
    EXPECT_EQ(Fx().GetAllDepenList("fire_prefab"), (std::vector<std::string>{"shader_b", "mat_a", "fire_png"}));
    // The effect is requested as "fire", while its entry in the dependency table is "fire_prefab".
    Offer("fire");
    for (const char* d : {"mat_a", "fire_png", "shader_b"}) OfferDep(d);
    wc::ParticleInstance* p = Create("fire");
    Run(4);
    // The effect's own bundle is started first, and then its dependencies in the order
    // GetAllDepenList gave.
    EXPECT_EQ(loads.started, (std::vector<std::string>{EffectUrl("fire"), DepUrl("shader_b"), DepUrl("mat_a"),
                                                       DepUrl("fire_png")}));
    ASSERT_TRUE(Fx().HasTemplate("fire"));
    ASSERT_TRUE(p->IsCreateComplete());
    // A template with a live instance survives even ClearAllCache(true), so the instance must be
    // given back before the clear below.
    p->DestroyOrCacheObject();
    const std::vector<wc::WWWLoader*>* pinned = Fx().PinnedLoaders("fire");
    ASSERT_NE(pinned, nullptr);
    ASSERT_EQ(pinned->size(), 1u);
    EXPECT_EQ((*pinned)[0]->url(), DepUrl("fire_png"));
    // The test compares with this earlier count, because it is about the one reference the manager
    // drops and not about the total. The local hides the fixture's held switch for the rest of the
    // test.
    const int held = (*pinned)[0]->WWWLoaderRefCount();
    // The loader pointer is taken out before the clear, because pinned points at the manager's own
    // list.
    wc::WWWLoader* png = (*pinned)[0];
    Fx().ClearAllCache(true);
    EXPECT_FALSE(Fx().HasTemplate("fire"));
    EXPECT_EQ(png->WWWLoaderRefCount(), held - 1);
}

TEST_F(FxLoadingTest, LoadsWaitForTheFirstScreenAndStartInRequestOrder) {
    Offer("a");
    Offer("b");
    firstScreen = true;
    Create("a");
    Create("b");
    // This third request joins the held one for "a", so three requests leave two loads held back.
    Create("a");
    Run(2);
    EXPECT_TRUE(loads.started.empty());
    EXPECT_EQ(Fx().HeldBackLoadCount(), 2u);
    firstScreen = false;
    wc::FxManager::OnFirstScreenClose();
    Run(3);
    // Guards the two index reads below, which would run past the end if a load had not started.
    ASSERT_GE(loads.started.size(), 2u);
    EXPECT_EQ(loads.started[0], EffectUrl("a"));
    EXPECT_EQ(loads.started[1], EffectUrl("b"));
    EXPECT_TRUE(Fx().HasTemplate("a"));
    EXPECT_TRUE(Fx().HasTemplate("b"));
}

TEST_F(FxLoadingTest, AFailedLoadLetsTheNextRequestLoadAgain) {
    struct Case {
        const char* what;
        bool bundleWithoutObject;  // else no bundle at all
    } cases[] = {{"no bundle", false}, {"a bundle without the object", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wc::FxManager::DestroyInstance();
        bundles.clear();
        if (c.bundleWithoutObject) {
            Writable(EffectUrl("ghost"), "x");
            // Here the load itself succeeds and the failure comes later, when the bundle turns out
            // not to hold the effect's object.
            bundles[EffectUrl("ghost")] = EffectBundle(EffectUrl("ghost"), "other_prefab");
        }
        EXPECT_TRUE(Fx().PreLoadCommonFxTemplate("ghost", Note("preload"), FxWeight::DestroyOnLoad));
        // The preload and this instance wait on the same load, so its failure has to release both:
        // the callback is called and the waiting count returns to 0.
        wc::ParticleInstance* first = Create("ghost");
        Run(4);
        EXPECT_EQ(TakeLog(), "preload");  // the script is not left waiting
        EXPECT_FALSE(Fx().IsLoading("ghost"));
        EXPECT_EQ(Fx().WaitingCount("ghost"), 0);
        EXPECT_FALSE(first->IsCreateComplete());
        // Nothing here clears the start record between the two cases, so the retry is measured as
        // a difference.
        const int before = Started(EffectUrl("ghost"));
        Offer("ghost");
        wc::ParticleInstance* second = Create("ghost");
        Run(4);
        EXPECT_EQ(Started(EffectUrl("ghost")), before + 1);
        EXPECT_TRUE(second->IsCreateComplete());
        // The failure took the first instance off the waiting list, so the later success does not
        // reach it.
        EXPECT_FALSE(first->IsCreateComplete());
        first->DestroyOrCacheObject();  // a never-loaded instance still ends
        EXPECT_EQ(Fx().GetTotalEffectCount(), 1);
    }
    EXPECT_NE(logs.Text().find("Error: Effect Prefab Gameobject is null!!: ghost"), std::string::npos);
}

TEST_F(FxLoadingTest, UnsafeEffectNamesAreRefusedWithOneLine) {
    // The explicit length keeps the zero byte and the x after it; without it the string would end
    // at "nul".
    const std::string names[] = {"../up", "/abs/fire", "a\\b", std::string("nul\0x", 5)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        wctest::LogCapture lines;
        wc::ParticleInstance* p = Create(name);
        Run(2);
        EXPECT_TRUE(IsPlaceholder(p));
        EXPECT_FALSE(Fx().IsLoading(name));
        const std::string text = lines.Text();
        // One newline across the request and two frames means the refusal is not logged again on
        // each frame.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find("Path refused"), std::string::npos);
    }
    EXPECT_TRUE(loads.started.empty());
}

TEST_F(FxLoadingTest, PreloadsJoinLoadsAndRefuseWhatIsPendingOrLoaded) {
    Offer("bolt");
    held = true;
    Create("bolt");  // a request starts the load
    // Accepted although the load is already running, because no preload callback is waiting on it
    // yet. The next call is refused because this one is.
    EXPECT_TRUE(Fx().PreLoadCommonFxTemplate("BOLT", Note("first"), FxWeight::DontDestroyOnLoad));
    wc::LuaFunctionPtr second = Note("second");
    EXPECT_FALSE(Fx().PreLoadMainRoleFxTemplate("bolt", second, FxWeight::UI, FxHideStrategy::HideHighLevel));
    EXPECT_FALSE(second->IsAlive());  // released, never called
    Run(2);
    Release(EffectUrl("bolt"));
    Run(3);
    EXPECT_EQ(TakeLog(), "first");
    EXPECT_EQ(Started(EffectUrl("bolt")), 1);
    EXPECT_EQ(Fx().WeightOf("bolt"), FxWeight::UI);  // a refused preload still sets the weight
    // This time the reason for refusal is the loaded template, not a pending preload. The weight
    // still changes, from UI to DestroyOnLoad, and the callback is not called.
    EXPECT_FALSE(Fx().PreLoadMainRoleFxTemplate("bolt", Note("third"), FxWeight::DestroyOnLoad));
    EXPECT_EQ(Fx().WeightOf("bolt"), FxWeight::DestroyOnLoad);
    Run(2);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(FxLoadingTest, AnInstanceRentedAgainIsNotHandedTheEarlierEffect) {
    Offer("slow");
    Template("quick", 1);
    held = true;
    wc::ParticleInstance* a = Create("slow");
    a->DestroyOrCacheObject();
    // If this request gets the instance that was just given back, the slow load must not still
    // treat it as its waiter.
    wc::ParticleInstance* b = Create("quick");
    Run(1);
    Release(EffectUrl("slow"));
    Run(3);
    // The load runs to its end and leaves a template although its requester has gone.
    EXPECT_TRUE(Fx().HasTemplate("slow"));
    EXPECT_EQ(b->PSName(), "quick");
    EXPECT_EQ(b->InstanceObject()->name(), "quick");
}

TEST_F(FxLoadingTest, ATemplateWaitingForItsTexturesServesNobodyUntilDecoded) {
    engine::GameObject* go = engine::GameObject::Create("glow");
    go->AddComponent<engine::ParticleSystem>();
    // Any bundle load started for "glow" would stay pending, so the instance can be completed by
    // the decode callback alone.
    held = true;
    ASSERT_TRUE(Fx().AddTemplate(go, wc::FxManager::EffectDecodeLevel::begin, "", nullptr));
    wc::ParticleInstance* p = Create("glow");
    EXPECT_TRUE(IsPlaceholder(p));
    wc::TexDecoderResult done;
    done.KeyName = "glow";
    // The key name ties the result to its template. The waiting instance is completed inside this
    // call, with no frame run in between.
    Fx().DecodeCallBack(done);
    EXPECT_TRUE(p->IsCreateComplete());
    EXPECT_EQ(p->InstanceObject()->name(), "glow");
    EXPECT_FALSE(Fx().IsLoading("glow"));
}

TEST_F(FxLoadingTest, AMalformedDependencyFileIsLoggedAndLeavesNoDependencies) {
    const char* bad[] = {"not json", "[1, 2]", "{}", R"({"m_ResourcesInfo": 3})",
                         R"({"m_ResourcesInfo": {"a_prefab": [1]}})"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // A good file is read first, so an empty table afterwards shows that the bad file cleared
        // it. In the last bad text the shape is right but a dependency is a number instead of a
        // string.
        DependencyFile(R"({"m_ResourcesInfo": {"a_prefab": ["x"]}})");
        ASSERT_EQ(Fx().DependInfo().m_ResourcesInfo.size(), 1u);
        wctest::LogCapture lines;
        DependencyFile(text);
        EXPECT_TRUE(Fx().DependInfo().m_ResourcesInfo.empty());
        EXPECT_NE(lines.Text().find("Load File effect.json error: "), std::string::npos);
    }
}

TEST_F(FxLoadingTest, TheShaderListIsTheConfiguredBundleElseTheFilesList) {
    EXPECT_EQ(Fx().GetShaderDependencyConfig(), std::vector<std::string>{"dependencies_shader"});
    // The setting is static and outlives the manager, so it is put back at the end. The checks
    // between are non-fatal, so a failure still reaches the restore.
    const std::string saved = wc::FxManager::m_EffectShader;
    wc::FxManager::m_EffectShader.clear();
    // With neither a configured bundle nor a file entry the result has no value, which differs
    // from an empty list.
    EXPECT_FALSE(Fx().GetShaderDependencyConfig().has_value());
    DependencyFile(R"({"m_ResourcesInfo": {"Shader": ["s1", "s2"]}})");
    EXPECT_EQ(Fx().GetShaderDependencyConfig(), (std::vector<std::string>{"s1", "s2"}));
    wc::FxManager::m_EffectShader = saved;
}

}  // namespace
}  // namespace fxtest
