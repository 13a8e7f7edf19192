// The load-batch protocol every spawner follows, seen through a probe
// spawner that asks for one bundle with a request of its own: shared
// loaders keep each request's entries apart, rapid builds load first and
// call back at once, broken or short batches free the key, a destroyed
// spawner finishes only what other models still wait for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/ModelDataManager.h"
#include "model/ModelHooks.h"
#include "model/ModelResourceManager.h"
#include "model/ObjectSpawn.h"
#include "model/TemplateFactoryManager.h"
#include "tests/resource/bundle/BundleFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using Status = wc::TemplateFactory::FactoryStatus;
using wc::AssetPRI;
using wc::BatchManager;
using wc::WWWLoader;

// The count of batches holding the loader of url (0 when it is gone).
int HoldersOf(const std::string& url) {
    WWWLoader* loader = BatchManager::instance().FindLoader(url);
    return loader ? loader->WWWLoaderRefCount() : 0;
}

// Asks for `url` with the request (MeshAsset, name); its handler reads
// `needed` entries of its own request and adopts an object named after it.
class ProbeSpawner : public wc::ObjectSpawn {
public:
    ProbeSpawner(int id, bool rapid, std::string url, std::string name)
        : ObjectSpawn(id, id, wc::EntityType::Monster, false, rapid), url_(std::move(url)), name_(std::move(name)) {}

    void CreateWithConfig(wc::VisualPropertyInfo&) override {
        wc::WWWLoaderBatch* batch = CreateModelBatch(
            "ProbeBatch", [](ObjectSpawn& s, wc::WWWLoaderBatch* b) { static_cast<ProbeSpawner&>(s).Done(b); },
            mRapidCreate);
        AddRequest(batch, url_, LoadPriority(), false, AssetType::MeshAsset, name_);
        if (!CloseBatch(batch)) {
            SetFinishedLoadAsset(true);
            SetTemplateFactoryReady();
        }
    }
    void Done(wc::WWWLoaderBatch* b) {
        ++completions;
        if (CheckAlreadyDestroyed(b)) return;
        if (!wc::WWWLoaderBatch::CheckBatchValid(b)) {
            HandleInvalidBatch();
            return;
        }
        int start = 0;
        if (!GetRequestStart(b, 0, 0, needed, start)) {
            FailShortBatch(b, 0);
            return;
        }
        const auto& params = b->dependentLoaderQueue()[0]->assetParams();
        starts.push_back(start);
        read.push_back(std::any_cast<std::string>(params[start + 1]));
        engine::GameObject* go = engine::GameObject::Create(read.back());
        if (!SetTemplateGameObject(go)) engine::Object::Destroy(go);
        SetFinishedLoadAsset(true);
        SetTemplateFactoryReady();
        b->SetBatchRefCount(b->BatchRefCount() - 1);
    }

    int needed = 2;
    int completions = 0;
    std::vector<int> starts;
    std::vector<std::string> read;

private:
    std::string url_;
    std::string name_;
};

class SpawnBatchTest : public bundletest::BundleTest {
protected:
    void SetUp() override {
        bundletest::BundleTest::SetUp();
        wc::ModelDataManager::ResetInstance();
        wc::TemplateFactoryManager::DestroyInstance();
        wc::ModelResourceManager::DestroyInstance();
        wc::ModelHooks::ResetHooks();
    }
    void TearDown() override {
        wc::ObjectSpawn::ClearRetired();
        wc::TemplateFactoryManager::DestroyInstance();
        wc::ModelResourceManager::DestroyInstance();
        bundletest::BundleTest::TearDown();
    }
    // A spawner of key as the first model of the key starts it: the
    // factory exists and is LOADING.
    std::unique_ptr<ProbeSpawner> Start(int id, const std::string& url, const std::string& name,
                                        const std::string& key = "k", bool rapid = false) {
        auto s = std::make_unique<ProbeSpawner>(id, rapid, url, name);
        wc::TemplateFactory* f = Factories().CreateTemplateFactory(key);
        f->AddRefCount(id);
        if (f->IsEmpty()) f->SetFactoryStatus(Status::LOADING);
        s->SetTemplateKey(key);
        wc::VisualPropertyInfo vpi;
        s->CreateWithConfig(vpi);
        return s;
    }
    static wc::TemplateFactoryManager& Factories() { return wc::TemplateFactoryManager::GetInstance(); }
    static wc::TemplateFactory* Factory(const std::string& key = "k") { return Factories().GetTemplateFactory(key); }

    wctest::LogCapture logs;
};

TEST_F(SpawnBatchTest, TwoBatchesSharingALoaderEachReadTheirOwnEntries) {
    const std::string url = Url(1);
    auto a = Start(1, url, "alpha", "ka");
    auto b = Start(2, url, "beta", "kb");
    EXPECT_EQ(std::count(loads.started.begin(), loads.started.end(), url), 1);
    loads.Finish(url);
    Frames(4);
    EXPECT_EQ(a->read, std::vector<std::string>{"alpha"});
    EXPECT_EQ(b->read, std::vector<std::string>{"beta"});
    EXPECT_EQ(a->starts, std::vector<int>{0});
    EXPECT_EQ(b->starts, std::vector<int>{2});
    EXPECT_EQ(Factory("ka")->GetFactoryStatus(), Status::READY);
    EXPECT_EQ(Factory("kb")->GetTemplateGameObject()->name(), "kb");
}

TEST_F(SpawnBatchTest, RapidBuildsLoadFirstAndCallBackInTheLoadItself) {
    struct Case {
        bool rapid;
        AssetPRI priority;
        int completionsBeforeLateUpdate;
    };
    const Case cases[] = {{true, AssetPRI::DownloadPRI_Superlative, 1}, {false, AssetPRI::DownloadPRI_Common, 0}};
    int i = 0;
    for (const Case& c : cases) {
        const std::string url = Url(10 + i);
        auto s = Start(10 + i, url, "m", "key" + std::to_string(i), c.rapid);
        ++i;
        WWWLoader* loader = BatchManager::instance().FindLoader(url);
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->assetPRIType(), c.priority) << c.rapid;
        loads.Finish(url);
        clock.Advance(0.016);
        loop.RunFrame();
        EXPECT_EQ(s->completions, c.completionsBeforeLateUpdate) << c.rapid;
        BatchManager::instance().OnLateUpdate();
        Frames(2);
        EXPECT_EQ(s->completions, 1) << c.rapid;
    }
}

TEST_F(SpawnBatchTest, ABrokenOrShortBatchFreesTheKeyInsteadOfLeavingItLoading) {
    struct Case {
        const char* what;
        bool loadOk;
        int needed;
        const char* logged;
    };
    const Case cases[] = {{"failed bundle", false, 2, "Batch Invalid"},
                          {"request shorter than the handler reads", true, 5, "is incomplete"}};
    int i = 0;
    for (const Case& c : cases) {
        const std::string url = Url(20 + i);
        const std::string key = "key" + std::to_string(i++);
        auto s = Start(20 + i, url, "m", key);
        s->needed = c.needed;
        loads.Finish(url, c.loadOk);
        Frames(4);
        EXPECT_EQ(s->completions, 1) << c.what;
        EXPECT_TRUE(s->read.empty()) << c.what;
        EXPECT_EQ(Factory(key)->GetFactoryStatus(), Status::EMPTY) << c.what;
        EXPECT_TRUE(logs.Has(c.logged)) << c.what;
        // The batch was released: its loader is held by no one.
        EXPECT_EQ(HoldersOf(url), 0) << c.what;
    }
}

TEST_F(SpawnBatchTest, ADestroyedSpawnerFinishesOnlyATemplateOthersStillWaitFor) {
    struct Case {
        Status statusAtCompletion;
        bool templateAdopted;
    };
    const Case cases[] = {{Status::LOADING, true}, {Status::READY, false}, {Status::Created, false}};
    int i = 0;
    for (const Case& c : cases) {
        const std::string url = Url(30 + i);
        const std::string key = "key" + std::to_string(i++);
        auto s = Start(30 + i, url, "m", key);
        s->Destroy();
        Factory(key)->SetFactoryStatus(c.statusAtCompletion);
        loads.Finish(url);
        Frames(4);
        EXPECT_EQ(s->completions, 1);
        EXPECT_EQ(s->read.size(), c.templateAdopted ? 1u : 0u) << static_cast<int>(c.statusAtCompletion);
        EXPECT_EQ(Factory(key)->GetTemplateGameObject() != nullptr, c.templateAdopted);
        Frames(2);
        EXPECT_EQ(HoldersOf(url), 0);
    }
}

TEST_F(SpawnBatchTest, ARetiredSpawnerLivesUntilItsLoadHasCalledBack) {
    const std::string url = Url(40);
    auto s = Start(40, url, "m");
    s->Destroy();
    wc::ObjectSpawn::Retire(std::move(s));
    EXPECT_EQ(wc::ObjectSpawn::RetiredCount(), 1u);
    loads.Finish(url);
    Frames(4);
    EXPECT_EQ(wc::ObjectSpawn::RetiredCount(), 0u);
    // The template is there for the other models of the key.
    EXPECT_EQ(Factory()->GetFactoryStatus(), Status::READY);
    ASSERT_NE(Factory()->GetTemplateGameObject(), nullptr);

    // One with nothing in flight goes at once.
    auto idle = std::make_unique<ProbeSpawner>(41, false, "", "m");
    wc::ObjectSpawn::Retire(std::move(idle));
    EXPECT_EQ(wc::ObjectSpawn::RetiredCount(), 0u);
}

TEST_F(SpawnBatchTest, AStepWithNothingToLoadCompletesInsideCreateWithConfig) {
    // An empty address gives no loader, as a fully cached step does.
    auto s = Start(50, "", "m");
    EXPECT_EQ(Factory()->GetFactoryStatus(), Status::READY);
    EXPECT_EQ(s->PendingLoads(), 0);
    Frames(3);
    EXPECT_EQ(s->completions, 0);  // the dropped batch never calls back

    // Without a factory the completion event fires at once.
    ProbeSpawner bare(51, false, "", "m");
    int fired = 0;
    bare.RegisterLoadCompleteEvent([&] { ++fired; });
    wc::VisualPropertyInfo vpi;
    bare.CreateWithConfig(vpi);
    EXPECT_EQ(fired, 1);
}

}  // namespace
