// Live models and their registry with the test spawner: ids, the deferred
// add and remove, completion order with and without a dummy, placement and
// scale on install, layers by kind, destroying to the pool, the object
// links and the hit test, the texture book, the skin-quality table, the
// attached-effect lists through test hooks.
#include <algorithm>
#include <limits>

#include "engine/core/Physics.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "script/LuaScriptMgr.h"
#include "tests/model/ModelFixture.h"

namespace wc {
// The attached effects of these tests: a name and a kind.
class AttachFxBuildInfo {
public:
    std::string name;
    // Takes the kinds declared in ModelData, such as StaticFx. The list test also uses 7, which is
    // none of them.
    int type = 0;
};
// The tests hand the model its effects through the hooks, and it learns of a name or a timeout by
// calling them, so these members are read by the lambdas of the tests.
class AttachedFX {
public:
    std::string name;
    // Raised by a test by hand and reported through the isTimeOut hook at the next update.
    bool timedOut = false;
};
}  // namespace wc

namespace modeltest {
namespace {

using wc::EntityType;
using wc::ModelData;

// Most tests follow one path: Create asks for a model, FinishLoad ends the loading of its template
// (mesh orc belongs to template orc_m), and Frame runs the passes that install the object.
// GetInstanceObj is null until then.
class ModelDataTest : public ModelTest {};

// A null description is an ordinary answer of nil: nothing is logged and no id is used up, so the
// first real model still gets 1.
TEST_F(ModelDataTest, NilDescriptionGivesNilAndIdsCountFromOne) {
    EXPECT_EQ(Models().CreateModelData(1, EntityType::Monster, nullptr, nullptr), nullptr);
    EXPECT_TRUE(logs.Text().empty());
    ModelData* a = Create(1, "orc");
    EXPECT_EQ(a->GetId(), 1);  // the nil request took no id
    EXPECT_EQ(Models().GetModelData(1), a);
    EXPECT_EQ(Models().GetModelDataCount(), 1);
}

TEST_F(ModelDataTest, IdsWrapAndACollisionGivesNil) {
    ModelData* first = Create(1, "orc");
    // From the largest int the next id wraps round to 1, which orc still holds. The request fails,
    // but unlike a nil description it uses up the id, so the following one gets 2. The registered
    // model is left in place.
    Models().SetIdCount(std::numeric_limits<int>::max());
    EXPECT_EQ(Models().CreateModelData(2, EntityType::NPC, nullptr, Mesh("elf")), nullptr);
    EXPECT_TRUE(logs.Has("A same id model already exist, please check it!!!, id=1,scenekey=2, eType=2, new:MeshName = elf, old:MeshName = orc"));
    ModelData* next = Create(3, "orc");
    EXPECT_EQ(next->GetId(), 2);
    EXPECT_EQ(Models().GetModelData(1), first);
}

// The update hook of an attached effect is used to run code in the middle of the pass. A model
// made there cannot be found yet, and one destroyed there still can. Both changes wait for the end
// of the pass, so the set being walked does not change under it.
TEST_F(ModelDataTest, ModelsMadeOrDestroyedDuringThePassWaitForItsEnd) {
    ModelData* a = Create(1, "orc");
    FinishLoad("orc_m");
    Frame();
    ModelData* made = nullptr;
    // Both start at the opposite of what is expected, so the test fails if the hook never runs.
    bool seenDuring = true, stillThere = false;
    wc::ModelHooks::attachedFx.update = [&](wc::AttachedFX&) {
        // The hook may be called again; the model is made and the other destroyed just the first
        // time.
        if (made) return;
        made = Create(2, "elf");
        seenDuring = Models().GetModelData(made->GetId()) != nullptr;
        a->Destroy();
        stillThere = Models().GetModelData(1) != nullptr;
    };
    wc::AttachedFX fx;
    wc::ModelHooks::attachedFx.rent = [&] { return &fx; };
    wc::ModelHooks::attachedFx.name = [](const wc::AttachFxBuildInfo& b) { return b.name; };
    wc::ModelHooks::attachedFx.create = [](wc::AttachedFX&, ModelData&, const wc::AttachFxBuildInfo&) { return true; };
    wc::AttachFxBuildInfo info{"glow", ModelData::StaticFx};
    ASSERT_EQ(a->AttachFx(&info), &fx);
    // Called directly instead of through Frame, so the checks below see the registry right after
    // this one pass.
    Models().OnUpdate();
    EXPECT_FALSE(seenDuring);
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(Models().GetModelData(2), made);
    EXPECT_EQ(Models().GetModelData(1), nullptr);
}

// The models are requested as orc, elf and finish as elf, orc; the callbacks must follow the
// finishing order.
TEST_F(ModelDataTest, CompletionsComeInFinishingOrderInTheNextLateUpdate) {
    Create(1, "orc", "orc");
    Create(2, "elf", "elf");
    FinishLoad("elf_m");
    // Each load gets a factory pass of its own. With a single pass after both loads, the order
    // would come from how the factories are walked and not from which load ended first.
    Factories().Update();
    FinishLoad("orc_m");
    Factories().Update();
    EXPECT_EQ(TakeLog(), "");  // never inside the request or the pass
    Models().OnLateUpdate();
    EXPECT_EQ(TakeLog(), "elf,orc");
    Models().OnLateUpdate();
    EXPECT_EQ(TakeLog(), "");  // once only
}

// The completion is already waiting for the late update when the model goes. It has to be dropped,
// or the script would be told of a model that no longer exists.
TEST_F(ModelDataTest, DestroyedBeforeItsLateUpdateNeverCompletes) {
    ModelData* m = Create(1, "orc", "orc");
    FinishLoad("orc_m");
    Factories().Update();
    m->Destroy();
    Models().OnLateUpdate();
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ModelDataTest, DummyRequestCompletesOnceAndStillGetsTheRealModel) {
    struct Case {
        bool factoryReadyFirst;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        // In this case another model loads the template beforehand, so the factory is ready when
        // the dummy request joins it. In the other case the request finds an empty factory and
        // starts the load itself.
        if (c.factoryReadyFirst) {
            Create(50, "orc");
            FinishLoad("orc_m");
            Frame();
            TakeLog();
        }
        const size_t loadsBefore = record.loads.size();
        auto vpi = Mesh("orc");
        ModelData* m = Models().CreateModelData(1, EntityType::Monster, Note("done"), vpi, true, Note("dummy"));
        ASSERT_NE(m, nullptr);
        engine::GameObject* dummy = m->GetInstance().InstanceObject();
        ASSERT_NE(dummy, nullptr);
        EXPECT_EQ(m->GetInstanceObj(), nullptr);  // the scripts never reach the dummy
        // Two children are hung on the dummy to see what the swap carries over. The effect moves
        // to the real object and keeps its local position of (0, 2, 0), while Bip_Spine, which is
        // named like a bone of the skeleton, is not taken along.
        engine::GameObject* effect = engine::GameObject::Create("fx");
        effect->transform()->SetParent(dummy->transform(), false);
        effect->transform()->set_localPosition({0, 2, 0});
        engine::GameObject* bone = engine::GameObject::Create("Bip_Spine");
        bone->transform()->SetParent(dummy->transform(), false);
        // Both functions run once, in the late update after the dummy stood.
        Models().OnLateUpdate();
        EXPECT_EQ(TakeLog(), "done,dummy");
        // The request joined its factory: it loads when it found it empty,
        // else waits for it.
        EXPECT_EQ(record.loads.size(), loadsBefore + (c.factoryReadyFirst ? 0 : 1));
        // With a ready factory there is no load left to finish, and the frame below is enough to
        // bring the real object.
        if (!c.factoryReadyFirst) FinishLoad("orc_m");
        Frame();
        ASSERT_NE(m->GetInstanceObj(), nullptr) << c.factoryReadyFirst;
        EXPECT_NE(m->GetInstanceObj(), dummy);
        EXPECT_EQ(effect->transform()->parent(), m->GetTransform());
        EXPECT_EQ(effect->transform()->localPosition(), (engine::Vector3{0, 2, 0}));
        EXPECT_NE(bone->transform()->parent(), m->GetTransform());
        // One more frame, so that a completion queued by the swap would have the chance to appear
        // in the log.
        Frame();
        EXPECT_EQ(TakeLog(), "");  // the real object arrives silently
        // Both managers are dropped so that the next case starts with fresh ids, an empty pool and
        // unloaded factories. The models go first, since destroyed models hand their objects back
        // to the pool of the factories.
        wc::ModelDataManager::ResetInstance();
        wc::TemplateFactoryManager::DestroyInstance();
    }
}

TEST_F(ModelDataTest, PlainRequestWhoseSpawnerFallsBackToTheDummyCallsTheDummyFunction) {
    ModelData* m = Models().CreateModelData(1, EntityType::Monster, Note("done"), Mesh("orc"), false, Note("dummy"));
    // The flag is set by hand and CreateWithConfig run again, which puts the spawner in the
    // fallback state. The cast relies on the fixture creating a TestSpawner for every model.
    static_cast<TestSpawner*>(m->GetObjectSpawn())->mIsUseDummyRes = true;
    m->CreateWithConfig();
    EXPECT_EQ(TakeLog(), "dummy");
    Models().OnLateUpdate();
    EXPECT_EQ(TakeLog(), "");
    FinishLoad("orc_m");
    m->GetObjectSpawn()->TrySetUseDummyRes();  // as the spawner does once the template is ready
    Frame();
    EXPECT_EQ(TakeLog(), "done");
    EXPECT_NE(m->GetInstanceObj(), nullptr);
}

// Both functions raise an error. It must end in the log and must not break off the pass that
// called them, so the real object still arrives.
TEST_F(ModelDataTest, ErrorsInScriptFunctionsStayInTheScripts) {
    ModelData* m = Models().CreateModelData(1, EntityType::Monster, Note("!boom"), Mesh("orc"), true, Note("!bang"));
    ASSERT_NE(m, nullptr);
    FinishLoad("orc_m");
    Frame();
    Frame();
    EXPECT_TRUE(logs.Has("boom"));
    EXPECT_NE(m->GetInstanceObj(), nullptr);
}

TEST_F(ModelDataTest, PositionAndScaleSetWhileBuildingShowOnInstall) {
    // From a fresh copy and from a pooled instance (parked far away), the
    // zero position included.
    for (engine::Vector3 pos : {engine::Vector3{3, 0, 4}, engine::Vector3{0, 0, 0}}) {
        // Position and scale are set while there is no object yet. The model has to remember them
        // and apply them when the object is installed.
        ModelData* m = Create(1, "orc");
        m->SetPosition(pos.x, pos.y, pos.z);
        m->SetScale(2);
        FinishLoad("orc_m");
        Frame();
        ASSERT_NE(m->GetInstanceObj(), nullptr);
        EXPECT_EQ(m->GetTransform()->position(), pos);
        EXPECT_EQ(m->GetTransform()->localScale(), (engine::Vector3{2, 2, 2}));
        m->Destroy();
        // This model receives the object the first one put in the pool, and no load is needed. Its
        // position must be applied even when it is (0, 0, 0), or the object would stay where it
        // was parked. Its scale must be back at 1, not the 2 left by the previous owner.
        ModelData* again = Create(2, "orc");
        again->SetPosition(pos.x, pos.y, pos.z);
        Frame();
        ASSERT_NE(again->GetInstanceObj(), nullptr);
        EXPECT_EQ(again->GetTransform()->position(), pos);
        EXPECT_EQ(again->GetTransform()->localScale(), (engine::Vector3{1, 1, 1}));
        wc::ModelDataManager::ResetInstance();
        wc::TemplateFactoryManager::DestroyInstance();
    }
}

TEST_F(ModelDataTest, TransformCallsRefuseBadInput) {
    ModelData* m = Create(7, "orc");
    // There is no object to put on a layer yet, so the call is refused with a line that names the
    // scene key.
    m->SetLayer(3);
    EXPECT_TRUE(logs.Has("SetLayer: Invalid InstanceObj, sceneKey = 7"));
    FinishLoad("orc_m");
    Frame();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    m->SetPosition(1, 2, 3);
    // A call with one bad component is refused as a whole: the position stays at (1, 2, 3) and
    // does not take the two valid zeros. Position, rotation and scale log one line each, hence the
    // count of 3.
    m->SetPosition(nan, 0, 0);
    m->SetLocalRotate(0, inf, 0);
    m->SetScale(nan);
    EXPECT_EQ(logs.Count("not a finite number"), 3u);
    EXPECT_EQ(m->GetPosition(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(m->GetTransform()->localScale(), (engine::Vector3{1, 1, 1}));
    // Zero is refused like a negative scale and logs the same message, so the two calls give two
    // lines.
    m->SetScale(0);
    m->SetScale(-1);
    EXPECT_EQ(logs.Count("SetScale:Scale can't be negative"), 2u);
    m->SetLayer(9);
    EXPECT_EQ(m->GetInstanceObj()->layer(), 9);
}

TEST_F(ModelDataTest, LayerByKind) {
    // Three different values, so that a kind given the wrong layer cannot pass by chance.
    tuning.UserLayer = 8;
    tuning.PlayerLayer = 9;
    tuning.DefaultLayer = 1;
    struct Case {
        EntityType kind;
        int layer;
    };
    const Case cases[] = {{EntityType::MainRole, 8}, {EntityType::Pet, 9}, {EntityType::OtherRole, 9},
                          {EntityType::Monster, 1}, {EntityType::NPC, 1}};
    std::vector<ModelData*> models;
    // All five share one mesh and one load. The kind is the only thing that differs, so the layer
    // can come from nothing else.
    for (const Case& c : cases) models.push_back(Create(1, "orc", "", c.kind));
    FinishLoad("orc_m");
    Frame();
    for (std::size_t i = 0; i < models.size(); ++i)
        EXPECT_EQ(models[i]->GetInstanceObj()->layer(), cases[i].layer) << static_cast<int>(cases[i].kind);
}

TEST_F(ModelDataTest, DestroyPoolsTheObjectUnlessToldNot) {
    for (bool cache : {true, false}) {
        ModelData* m = Create(1, "orc");
        FinishLoad("orc_m");
        Frame();
        engine::GameObject* go = m->GetInstanceObj();
        // The reference becomes null once the engine destroys the object, so it tells a destroyed
        // object from one resting in the pool.
        const engine::Ref<engine::GameObject> kept(go);
        m->Destroy(cache);
        // Carries out the destroys that are still pending. Without it the object that is not
        // pooled would still look alive in the next check.
        engine::Scene::RunDestroys();
        // With cache true the object lives on and the pool holds 1 free instance; with false it is
        // gone and the pool holds 0. In both cases the model has left the registry and its object
        // link is removed.
        EXPECT_EQ(!kept, !cache) << cache;
        EXPECT_EQ(Factories().GetModelInstancePool().GetFreeCount("orc_m"), cache ? 1 : 0);
        EXPECT_EQ(Models().GetModelDataCount(), 0);
        int key = 0;
        EXPECT_FALSE(Models().GetSceneKeyByObject(go, key));
        wc::ModelDataManager::ResetInstance();
        wc::TemplateFactoryManager::DestroyInstance();
    }
}

TEST_F(ModelDataTest, SceneKeysOfObjects) {
    ModelData* m = Create(42, "orc");
    FinishLoad("orc_m");
    Frame();
    int key = 0;
    EXPECT_TRUE(Models().GetSceneKeyByObject(m->GetInstanceObj(), key));
    EXPECT_EQ(key, 42);
    engine::GameObject* stranger = engine::GameObject::Create("x");
    for (engine::GameObject* go : {static_cast<engine::GameObject*>(nullptr), stranger}) {
        // Reset to 0 before each lookup, so the check proves that a failed lookup writes
        // kNoSceneKey and does not leave the old value standing.
        key = 0;
        EXPECT_FALSE(Models().GetSceneKeyByObject(go, key));
        EXPECT_EQ(key, wc::ModelDataManager::kNoSceneKey);
    }
    engine::GameObject* go = m->GetInstanceObj();
    Models().LinkGameObject2Model(go, 999);  // the first link wins
    EXPECT_TRUE(Models().GetSceneKeyByObject(go, key));
    // Removing the model takes its object link along, so the same object is afterwards treated
    // like a stranger.
    Models().RemoveModelData(m->GetId());
    EXPECT_FALSE(Models().GetSceneKeyByObject(go, key));
    EXPECT_EQ(key, wc::ModelDataManager::kNoSceneKey);
}

TEST_F(ModelDataTest, HitTestThroughTheMainCamera) {
    EXPECT_TRUE(Models().GetHitEntitysByScreenPos({0, 0, 0}, {}).empty());  // no camera
    // On a screen of 200 by 100 the point (100, 50) is the centre, so its ray runs straight along
    // z from the camera. The corner (0, 0) misses all the boxes.
    engine::Graphics::SetScreenSize(200, 100);
    engine::GameObject* cam = engine::GameObject::Create("cam");
    cam->set_tag("MainCamera");
    auto* camera = cam->AddComponent<engine::CameraComponent>();
    camera->farClipPlane = 5;  // the hit test has no distance limit
    cam->transform()->set_position({0, 0, -10});
    std::vector<ModelData*> models;
    for (int i = 0; i < 3; ++i) models.push_back(Create(100 + i, "orc"));
    FinishLoad("orc_m");
    Frame();
    // Seen from the camera at z = -10, the models with keys 100, 101 and 102 stand 40, 20 and 30
    // away. The result is ordered from near to far: 101, 102, 100. All of them lie beyond the far
    // plane of 5.
    const float z[3] = {30, 10, 20};
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* go = models[i]->GetInstanceObj();
        // Every model stands with its own hit box.
        ASSERT_NE(go->GetComponent<engine::BoxCollider>(), nullptr);
        go->GetComponent<engine::BoxCollider>()->size = {1, 1, 1};
        models[i]->SetPosition(0, 0, z[i]);
    }
    // The second argument lists layers to leave out, so passing 5 removes key 102 from the result.
    models[2]->GetInstanceObj()->set_layer(5);
    // This box is nearer than every model but belongs to none. It must neither appear in the
    // result nor hide the models behind it.
    engine::GameObject* plain = engine::GameObject::Create("plain");
    plain->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
    plain->transform()->set_position({0, 0, 0});
    EXPECT_EQ(Models().GetHitEntitysByScreenPos({100, 50, 0}, {}), (std::vector<int>{101, 102, 100}));
    EXPECT_EQ(Models().GetHitEntitysByScreenPos({100, 50, 0}, {5}), (std::vector<int>{101, 100}));
    EXPECT_TRUE(Models().GetHitEntitysByScreenPos({0, 0, 0}, {}).empty());
}

// The book is keyed by material and texture name joined together, so mat and tex become mattex.
// The answer is the kind of the first model entered that still exists: NPC, then Pet once the
// first is destroyed. An unknown key gives Monster.
TEST_F(ModelDataTest, TextureBook) {
    EXPECT_EQ(Models().GetTextureUsedModelType("nothing"), EntityType::Monster);
    ModelData* gone = Create(1, "orc", "", EntityType::NPC);
    ModelData* pet = Create(2, "orc", "", EntityType::Pet);
    wc::TemplateFactory* f = Factories().GetTemplateFactory("orc_m");
    EXPECT_TRUE(Models().AddAsyncTexture("mat", "tex", gone->GetId(), "orc_m"));
    Models().AddAsyncTexture("mat", "tex", pet->GetId(), "orc_m");
    // The count is raised twice, once for each model entered, yet a single return of mattex below
    // is enough for the factory to be READY.
    f->AddThreadTextureCnt("mat", "tex");
    f->AddThreadTextureCnt("mat", "tex");
    EXPECT_EQ(Models().GetTextureUsedModelType("mattex"), EntityType::NPC);
    gone->Destroy();
    EXPECT_EQ(Models().GetTextureUsedModelType("mattex"), EntityType::Pet);
    f->SetTemplateGameObject(engine::GameObject::Create("t"));
    f->SetFinishedLoadAsset(true);
    Models().AsyncTextureBack("mattex");
    EXPECT_EQ(f->GetFactoryStatus(), wc::TemplateFactory::FactoryStatus::READY);
    EXPECT_EQ(Models().GetTextureUsedModelType("mattex"), EntityType::Monster);  // forgotten
    // The key is already forgotten, so a second return of the same texture has nothing to act on
    // and must do no harm.
    Models().AsyncTextureBack("mattex");
}

// Without a table the values are 2 for MainRole and 1 for the others, with no warning. Good
// entries replace just their own value. One bad entry rejects the whole table: in the third row
// MainRole = 4 is fine by itself, but the numeric key beside it puts MainRole back to 2.
TEST_F(ModelDataTest, SkinQualityTable) {
    wc::LuaScriptMgr::DestroyInstance();
    auto& mgr = wc::LuaScriptMgr::GetInstance();
    struct Case {
        const char* script;
        int mainRole, monster, pet;
        bool warns;
    };
    const Case cases[] = {
        {"SkinQualityConfig = nil", 2, 1, 1, false},
        {"SkinQualityConfig = {MainRole = 4, Pet = 2}", 4, 1, 2, false},
        {"SkinQualityConfig = {MainRole = 4, [3] = 1}", 2, 1, 1, true},
        {"SkinQualityConfig = {MainRole = 'many'}", 2, 1, 1, true},
        {"SkinQualityConfig = {Monster = 70000}", 2, 1, 1, true},
    };
    for (const Case& c : cases) {
        // A new manager for each row, so values read from an earlier table cannot pass for
        // defaults.
        wc::ModelDataManager::ResetInstance();
        mgr.DoString(c.script);
        // The log runs on through all rows, so each row is judged by how much the count has grown.
        const size_t before = logs.Count(" ReadModelDataSkinQuality error , ");
        Models().ReadModelDataSkinQuality();
        EXPECT_EQ(Models().GetSkinQuality("MainRole"), c.mainRole) << c.script;
        EXPECT_EQ(Models().GetSkinQuality("Monster"), c.monster) << c.script;
        EXPECT_EQ(Models().GetSkinQuality("Pet"), c.pet) << c.script;
        EXPECT_EQ(logs.Count(" ReadModelDataSkinQuality error , ") - before, c.warns ? 1u : 0u) << c.script;
    }
    wc::LuaScriptMgr::DestroyInstance();
}

TEST_F(ModelDataTest, AttachedEffectLists) {
    std::vector<std::string> trace;
    // Keeps each effect alive to the end of the test. The model's pointers stay valid after the
    // destroy hook, and growth of the vector does not move the effects themselves.
    std::vector<std::unique_ptr<wc::AttachedFX>> owned;
    auto& fx = wc::ModelHooks::attachedFx;
    fx.name = [](const wc::AttachFxBuildInfo& b) { return b.name; };
    fx.type = [](const wc::AttachFxBuildInfo& b) { return b.type; };
    fx.rent = [&] {
        owned.push_back(std::make_unique<wc::AttachedFX>());
        return owned.back().get();
    };
    fx.create = [](wc::AttachedFX& e, ModelData&, const wc::AttachFxBuildInfo& b) {
        e.name = b.name;
        // A false answer makes AttachFx return null. The effect was already rented by then, so it
        // is cleared and given back, which is the c:fails, b:fails in the trace.
        return b.name != "fails";
    };
    fx.update = [&](wc::AttachedFX& e) { trace.push_back("u:" + e.name); };
    fx.isTimeOut = [](wc::AttachedFX& e) { return e.timedOut; };
    fx.clear = [&](wc::AttachedFX& e) { trace.push_back("c:" + e.name); };
    // The trace writes b when the effect is given back for reuse and x when it is not.
    fx.destroy = [&](wc::AttachedFX& e, bool giveBack) { trace.push_back((giveBack ? "b:" : "x:") + e.name); };

    ModelData* m = Create(1, "orc");
    FinishLoad("orc_m");
    Frame();
    wc::AttachFxBuildInfo a1{"a1", ModelData::AnimFx}, a2{"a2", ModelData::AnimFx}, s1{"s1", ModelData::StaticFx},
        n1{"n1", ModelData::None}, p1{"p1", ModelData::PlayOnceFx}, p2{"p2", ModelData::PlayOnceFx},
        odd{"odd", 7}, bad{"fails", ModelData::StaticFx}, unnamed{"", ModelData::StaticFx};
    for (auto* b : {&a1, &a2, &s1, &n1, &p1, &p2}) ASSERT_NE(m->AttachFx(b), nullptr);
    EXPECT_EQ(m->AttachFx(nullptr), nullptr);
    EXPECT_EQ(m->AttachFx(&unnamed), nullptr);
    EXPECT_EQ(m->AttachFx(&bad), nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"c:fails", "b:fails"}));
    // An unknown kind is logged and the effect is still returned, but it is filed in no list. It
    // therefore gets no update below, and RemoveStaticFx does not find it.
    wc::AttachedFX* unfiled = m->AttachFx(&odd);
    ASSERT_NE(unfiled, nullptr);
    EXPECT_TRUE(logs.Has("Unknown FxType to Attach, fxName=odd"));

    trace.clear();
    m->GetPlayOnceFxList()[0]->timedOut = true;  // p1
    m->Update();
    // Animation effects come first, then static, then play-once, each list from its end to its
    // start. The kind None is filed with the static ones, so n1 is updated before s1. The
    // timed-out p1 is cleared right after its update and destroyed without being given back,
    // unlike effects removed on request.
    EXPECT_EQ(trace, (std::vector<std::string>{"u:a2", "u:a1", "u:n1", "u:s1", "u:p2", "u:p1", "c:p1", "x:p1"}));
    EXPECT_EQ(m->GetPlayOnceFxList().size(), 1u);

    trace.clear();
    EXPECT_FALSE(m->RemoveStaticFx(unfiled));
    EXPECT_FALSE(m->RemoveStaticFx(nullptr));
    EXPECT_TRUE(m->RemoveStaticFx(m->GetCurrentAnimList()[0]));  // found in the animation list too
    EXPECT_EQ(trace, (std::vector<std::string>{"c:a1", "b:a1"}));

    trace.clear();
    m->RemoveAnimFx();
    EXPECT_EQ(trace, (std::vector<std::string>{"c:a2", "b:a2"}));
    trace.clear();
    m->RemoveAllAttachedFX();
    // Play-once effects go first, then the static list, this time from its start: s1 before n1,
    // the reverse of the update order. The animation list is already empty.
    EXPECT_EQ(trace, (std::vector<std::string>{"c:p2", "b:p2", "c:s1", "b:s1", "c:n1", "b:n1"}));
    EXPECT_TRUE(m->GetStaticFxList().empty());
}

// Each description is incomplete in its own way: empty, bone and animation only, or two parts. The
// model is still created and registered, but it warns with its scene key, starts no load and never
// calls its function.
TEST_F(ModelDataTest, InvalidDescriptionsWarnAndNeverComplete) {
    struct Case {
        std::function<void(wc::VisualPropertyInfo&)> build;
        const char* warning;
    };
    const Case cases[] = {
        {[](wc::VisualPropertyInfo&) {}, "Create NoSkinObject failed:invalid VisualPropertyInfo sceneKey = 5"},
        {[](wc::VisualPropertyInfo& v) { v.setBoneAndAnim("b", "c"); },
         "Create SingleSkinObject failed:invalid VisualPropertyInfo sceneKey = 5"},
        {[](wc::VisualPropertyInfo& v) {
             v.addPartElement("a", "m", "t");
             v.addPartElement("b", "m", "t");
         },
         "Create MultiSkinObject failed:invalid VisualPropertyInfo sceneKey = 5, 3"},
    };
    for (const Case& c : cases) {
        auto v = wc::VisualPropertyInfo::New();
        c.build(*v);
        ModelData* m = Models().CreateModelData(5, EntityType::Monster, Note("never"), v);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(logs.Has(c.warning)) << c.warning;
        Frame();
        EXPECT_EQ(TakeLog(), "");
    }
    EXPECT_TRUE(record.loads.empty());
}

}  // namespace
}  // namespace modeltest
