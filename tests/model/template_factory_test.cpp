// Template factories on the global clock with the test spawner: one load
// per key, serving the waiting list, restarts, expiry and scene-change
// ageing, the immediate release, the leak report, factories made during
// the pass.
#include <algorithm>

#include "tests/model/ModelFixture.h"

namespace modeltest {
namespace {

using Status = wc::TemplateFactory::FactoryStatus;

class TemplateFactoryTest : public ModelTest {};

// Ten requests for one key share one load. The first frame runs while the factory is still
// LOADING, so it serves nobody and the log stays empty. After FinishLoad, a single frame serves
// the ten waiting models in the order they were created.
TEST_F(TemplateFactoryTest, TenModelsOfOneKeyOneLoadOnePass) {
    std::vector<wc::ModelData*> models;
    for (int i = 0; i < 10; ++i) models.push_back(Create(100 + i, "orc", "m" + std::to_string(i)));
    ASSERT_EQ(record.loads.size(), 1u);
    wc::TemplateFactory* f = Factories().GetTemplateFactory("orc_m");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetFactoryStatus(), Status::LOADING);
    // The reference count follows the models that use the key, not the loads, so it reads 10
    // beside a single recorded load.
    EXPECT_EQ(f->GetRefCount(), 10);
    Frame();
    EXPECT_EQ(TakeLog(), "");
    FinishLoad("orc_m");
    Frame();
    EXPECT_EQ(f->GetFactoryStatus(), Status::Created);
    EXPECT_EQ(TakeLog(), "m0,m1,m2,m3,m4,m5,m6,m7,m8,m9");
    for (wc::ModelData* m : models) {
        ASSERT_NE(m->GetInstanceObj(), nullptr);
        // A model must get an instance of its own, never the template, since later copies are
        // still made from the template.
        EXPECT_NE(m->GetInstanceObj(), f->GetTemplateGameObject());
        EXPECT_TRUE(m->GetInstanceObj()->activeSelf());
    }
    EXPECT_EQ(record.loads.size(), 1u);
}

TEST_F(TemplateFactoryTest, LaterModelsTakePooledInstances) {
    wc::ModelData* a = Create(1, "orc");
    FinishLoad("orc_m");
    Frame();
    engine::GameObject* first = a->GetInstanceObj();
    ASSERT_NE(first, nullptr);
    // Destroying the model gives its instance back to the pool instead of deleting it. That is why
    // `first` can still be read below: it is inactive, sits at the park position and counts as one
    // free instance of the key.
    a->Destroy();
    EXPECT_EQ(Factories().GetModelInstancePool().GetFreeCount("orc_m"), 1);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(first->transform()->localPosition(), wc::ModelHierarchyManager::kParkPosition);
    wc::ModelData* b = Create(2, "orc");
    Frame();
    // The same pointer proves reuse; a fresh copy of the template would also be non-null and
    // active.
    EXPECT_EQ(b->GetInstanceObj(), first);
    EXPECT_TRUE(first->activeSelf());
}

TEST_F(TemplateFactoryTest, LoaderGoneBeforeServingRestartsWithTheNextLiveModel) {
    wc::ModelData* a = Create(1, "orc", "a");
    Create(2, "orc", "b");
    Create(3, "orc", "c");
    const int idB = 2;  // ids count from 1
    ASSERT_EQ(record.loads.size(), 1u);
    FinishLoad("orc_m");
    // The model whose load filled the template leaves after the load has finished but before a
    // frame has served anyone. The pass then drops that template and starts over with the next
    // live model in the waiting list: the second load carries id 2, and the factory goes back to
    // LOADING with no template.
    a->Destroy();
    Frame();
    wc::TemplateFactory* f = Factories().GetTemplateFactory("orc_m");
    ASSERT_EQ(record.loads.size(), 2u);
    EXPECT_EQ(record.loads.back().second, idB);
    EXPECT_EQ(f->GetFactoryStatus(), Status::LOADING);
    EXPECT_EQ(f->GetWaitingEntityIds().front(), idB);
    EXPECT_EQ(f->GetTemplateGameObject(), nullptr);
    FinishLoad("orc_m");
    Frame();
    // Both survivors are served from the second load, still in creation order, and the destroyed
    // model leaves no entry.
    EXPECT_EQ(TakeLog(), "b,c");
}

TEST_F(TemplateFactoryTest, NoLiveWaitingModelLeavesTheFactoryEmpty) {
    wc::ModelData* a = Create(1, "orc");
    wc::ModelData* b = Create(2, "orc");
    FinishLoad("orc_m");
    a->Destroy();
    b->Destroy();
    // With both waiting models destroyed, the pass finds nobody to restart the load for. It
    // empties the waiting list and sets the status to EMPTY, but keeps the factory object, so the
    // later Create finds it and starts the second load.
    Frame();
    wc::TemplateFactory* f = Factories().GetTemplateFactory("orc_m");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetFactoryStatus(), Status::EMPTY);
    EXPECT_TRUE(f->GetWaitingEntityIds().empty());
    // The next model of the key loads it again.
    Create(3, "orc");
    EXPECT_EQ(record.loads.size(), 2u);
}

TEST_F(TemplateFactoryTest, UnusedTemplatesExpireOnTheGlobalClock) {
    struct Case {
        int sceneChanges;
        float at;
        bool gone;
    };
    // An unused template lives 60 seconds and the limit itself counts as expired: it is kept at 59
    // and gone at 60. One scene change takes 10 seconds off, which moves the edge to 50, so 49
    // keeps it and 50 drops it.
    const Case cases[] = {{0, 59.f, false}, {0, 60.f, true}, {1, 49.f, false}, {1, 50.f, true}};
    for (const Case& c : cases) {
        At(0);
        wc::ModelData* m = Create(1, "orc");
        FinishLoad("orc_m");
        Frame();
        m->Destroy();  // the last user leaves at 0
        for (int i = 0; i < c.sceneChanges; ++i) Factories().SubCacheTimeAfterChangeScene();
        At(c.at);
        Frame();
        EXPECT_EQ(Factories().GetTemplateFactory("orc_m") == nullptr, c.gone) << c.sceneChanges << " at " << c.at;
        if (c.gone) {
            EXPECT_FALSE(Factories().GetModelInstancePool().IsContainCacheInfo("orc_m"));
        }
        // Rows that end before expiry leave their template behind. Releasing it here makes the
        // next row start with a new load and a new unused time.
        Factories().ImmediateReleaseAllUnUsedFactory();
    }
}

TEST_F(TemplateFactoryTest, LoadingFactoriesNeverExpire) {
    wc::ModelData* m = Create(1, "orc");
    // The factory now has no users, yet its load is still running. Neither the timed expiry at
    // 1000 seconds nor the immediate release may remove it in that state.
    m->Destroy();
    At(1000);
    Frame();
    Factories().ImmediateReleaseAllUnUsedFactory();
    ASSERT_NE(Factories().GetTemplateFactory("orc_m"), nullptr);
    EXPECT_EQ(Factories().GetTemplateFactory("orc_m")->GetFactoryStatus(), Status::LOADING);
}

TEST_F(TemplateFactoryTest, ImmediateReleaseTakesEveryUnusedReadyTemplate) {
    wc::ModelData* a = Create(1, "orc");
    Create(2, "elf");
    FinishLoad("orc_m");
    FinishLoad("elf_m");
    Frame();
    a->Destroy();
    // No clock step is needed here. The orc template has lost its one user and goes, while the elf
    // template still has a model and stays.
    Factories().ImmediateReleaseAllUnUsedFactory();
    EXPECT_EQ(Factories().GetTemplateFactory("orc_m"), nullptr);
    EXPECT_NE(Factories().GetTemplateFactory("elf_m"), nullptr);
    // The immediate release must leave the cache limit at 60, or later templates would expire at
    // another age.
    EXPECT_EQ(wc::TemplateFactoryManager::GetFactoryMaxCacheTime(), 60.f);
}

TEST_F(TemplateFactoryTest, LeakReportFromThreeUsers) {
    // Two users stay below the report's threshold and three reach it. The order matters: captured
    // logs pile up, so running 3 first would leave its "3 ModelData" line for the round of 2 to
    // find.
    for (int users : {2, 3}) {
        const size_t before = logs.Count("TemplateFacotry reference count is too big");
        std::vector<wc::ModelData*> models;
        for (int i = 0; i < users; ++i) models.push_back(Create(i, "k" + std::to_string(users)));
        Factories().PrintWarningInfo();
        EXPECT_EQ(logs.Count("TemplateFacotry reference count is too big") - before, users == 3 ? 1u : 0u) << users;
        EXPECT_EQ(logs.Has("Currently have 3 ModelData Instance in use."), users == 3) << users;
        // Without this, the two models of the first round would still be in use in the second, and
        // the total would read 5 instead of 3.
        for (wc::ModelData* m : models) m->Destroy();
    }
}

TEST_F(TemplateFactoryTest, ModelsMadeDuringThePassShareOneNewFactory) {
    // A dummy function runs inside the pass and asks for two models of a
    // new key: both join one factory and both complete.
    wc::ModelData* a = Create(1, "orc");
    FinishLoad("orc_m");
    // The event fires while the pass is serving the orc model, so these calls add a factory to the
    // manager in the middle of its own walk.
    a->GetObjectSpawn()->RegisterLoadCompleteEvent([this] {
        Create(10, "elf", "e1");
        Create(11, "elf", "e2");
    });
    Frame();
    ASSERT_NE(Factories().GetTemplateFactory("elf_m"), nullptr);
    EXPECT_EQ(Factories().GetTemplateFactory("elf_m")->GetRefCount(), 2);
    EXPECT_EQ(std::count_if(record.loads.begin(), record.loads.end(), [](auto& l) { return l.first == "elf_m"; }), 1);
    FinishLoad("elf_m");
    Frame();
    Frame();
    EXPECT_EQ(TakeLog(), "e1,e2");
}

TEST_F(TemplateFactoryTest, ProduceWithoutTemplateWarnsAndGivesAnEmptyObject) {
    wc::TemplateFactory f("x");
    // Without a template the caller still gets a non-null object, so the warning is the sign that
    // something was missing.
    engine::GameObject* go = f.Produce();
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(logs.Has("Template game object is still null when try to produce game object from template!!!"));
    EXPECT_FALSE(f.AddAnimClipToAllGameObject(nullptr));
    EXPECT_TRUE(logs.Has("AddAnimClipToAllGameObject failed, this.mGameObject is null, mTemplateKey = x"));
}

TEST_F(TemplateFactoryTest, TemplateInUseIsNotReplaced) {
    Create(1, "orc");
    // No frame has run yet: the template is already adopted when the load finishes. It takes the
    // key as its name, and a second SetTemplateGameObject is refused while the first template is
    // in place.
    engine::GameObject* tpl = FinishLoad("orc_m");
    wc::TemplateFactory* f = Factories().GetTemplateFactory("orc_m");
    EXPECT_FALSE(f->SetTemplateGameObject(engine::GameObject::Create("other")));
    EXPECT_TRUE(logs.Has("Try to set an already exit template to an another!! templateKey = orc_m"));
    EXPECT_EQ(f->GetTemplateGameObject(), tpl);
    EXPECT_EQ(tpl->name(), "orc_m");
    EXPECT_FALSE(tpl->activeSelf());  // parked under the template root
}

}  // namespace
}  // namespace modeltest
