/*
 * Streams 2D maps from asset bundles: the scene object, its obstacle and placement data, its tiles
 * and their masks, plus background and minimap quads. A loading method queues a batch whose loader
 * carries parameters; the completion handler reads them back, checks that their target still
 * exists, fills a cache or material and gives the batch reference back. The scene object has to
 * arrive first, because tiles and masks are looked up among its children by name. A tile's cache
 * entry has a release time: zero while in use, otherwise the moment it was let go, from which the
 * sweeps count.
 */
#include "scene/Scene2DLoadManager.h"

#include <algorithm>
#include <cmath>

#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "resource/bundle/BatchManager.h"
#include "resource/bundle/ResCommon.h"
#include "resource/bundle/WWWLoader.h"
#include "scene/SceneHooks.h"
#include "scene/ScenePaths.h"
#include "scene/ShaderManager.h"
#include "scene/TerrainHelper.h"
#include "script/LuaFunction.h"
#include "ui/manager/WebTexTool.h"

namespace wc {
namespace {

// Real time in seconds since startup, the one clock behind the release and last-used stamps, so
// stamps and sweeps can be compared directly.
float Now() { return engine::Time::realtimeSinceStartup(); }

// TileName(3, 7) gives "3_7", which is the tile's child name under "res" and the first mask
// piece's name under "mask".
std::string TileName(int i, int j) { return FormatText("{0}_{1}", i, j); }

// The loader's parameters by position, or null when missing or of another kind.
template <class T>
const T* Param(WWWLoader* loader, std::size_t index) {
    if (!loader || loader->assetParams().size() <= index) return nullptr;
    // The pointer form of any_cast answers a wrong type with null instead of throwing. The result
    // points into the loader's own parameters, so it goes stale once those are replaced.
    return std::any_cast<T>(&loader->assetParams()[index]);
}

// Gives back one reference on the batch. Completion handlers call it after their last read from
// the loaders.
void LowerBatch(WWWLoaderBatch* batch) { batch->SetBatchRefCount(batch->BatchRefCount() - 1); }

// One bundle in a new batch with the loader's parameters replaced by params;
// a batch that got no loader is cleared. False then.
bool Request(const std::string& batchName, const std::string& address, AssetPRI priority, bool immediate,
             WWWLoaderBatch::BatchComplete done, std::vector<std::any> params) {
    BatchManager& batches = BatchManager::instance();
    WWWLoaderBatch* batch = batches.CreateBatchLoader(std::move(done), nullptr, immediate);
    batch->SetBatchName(batchName);
    // An empty address never reaches the batch manager; it takes the same refusal path as a loader
    // that could not be created.
    WWWLoader* loader =
        address.empty() ? nullptr : batches.AddDependentLoaderToBatch(batch, address, nullptr, nullptr, priority, false);
    if (!loader) {
        WWWLoaderBatch::ClearBatch(batch);
        return false;
    }
    // Set before the batch is submitted, so the completion handler finds them however early it
    // runs. This overwrites what an earlier request left on a shared loader.
    loader->assetParams() = std::move(params);
    batch->CmpInsertElementToBatch();
    return true;
}

// Uses the coroutine starter registered in ResCommon when there is one, otherwise the engine's own
// scheduler.
engine::TaskHandle StartTask(engine::Task task) {
    const auto& start = ResCommon::instance().startCoroutineFunc;
    return start ? start(std::move(task)) : engine::Tasks::Start(std::move(task));
}

}  // namespace

// ---- pooled tile entries ------------------------------------------------------------------------------

ObjectPool<Scene2DLoadManager::TileResCache>& Scene2DLoadManager::TileResCache::Pool() {
    static ObjectPool<TileResCache> pool;
    pool.Initialize({}, 10, 200);  // acts once
    return pool;
}

// The entry stays the pool's property; SceneResCache holds only the raw pointer. AddTileResCache
// sets the material, the flag and the time right after renting.
Scene2DLoadManager::TileResCache* Scene2DLoadManager::TileResCache::Create() { return Pool().RentObject(); }

// Accepts null. The caller must also drop its map entry, because the pointer belongs to the pool
// again afterwards.
void Scene2DLoadManager::TileResCache::Release(TileResCache* entry) {
    if (entry) Pool().GiveBackObject(Pool().KeyOf(entry));
}

// Destroys the engine objects explicitly instead of only dropping the shared pointers. The texture
// is unhooked first so the material never points at a destroyed one. When the sweep has already
// taken the texture away, only the material is left to destroy.
void Scene2DLoadManager::TileResCache::Reset() {
    if (material) {
        if (std::shared_ptr<engine::Texture> texture = material->mainTexture()) {
            material->set_mainTexture(nullptr);
            engine::Object::DestroyImmediate(texture.get());
        }
        engine::Object::DestroyImmediate(material.get());
    }
    material.reset();
    meshRenderer = nullptr;
    bUnLoaded = false;
    releaseTime = 0;
}

// ---- the singleton and its quads -----------------------------------------------------------------------

Scene2DLoadManager::~Scene2DLoadManager() {
    // The map holds raw pointers, so its own destruction would not return the entries to the pool.
    for (auto& [key, entry] : SceneResCache) TileResCache::Release(entry);
}

// Meant for when no instance exists: unlike ResetInstance, it overwrites the pointer without
// deleting what it held.
Scene2DLoadManager& Scene2DLoadManager::Make() {
    instance_ = new Scene2DLoadManager();
    return *instance_;
}

// Deleting the old instance sends its tile entries back to the pool. The tile size and the shared
// tile mesh outlive an instance, so both are put back to 16 by hand and have to stay in step.
void Scene2DLoadManager::ResetInstance() {
    delete instance_;
    instance_ = new Scene2DLoadManager();
    tileSize = 16;
    TileMeshSlot() = CreateMesh("SceneTileMesh", 16, 16);
}

// Builds a flat rectangle in the XZ plane, centred on the origin and lifted 0.01 in Y. A 16 by 16
// call puts the corners at -8 and 8 on both axes.
std::shared_ptr<engine::Mesh> Scene2DLoadManager::CreateMesh(const std::string& name, float width, float height) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->set_name(name);
    const float w = width / 2, h = height / 2;
    mesh->vertices = {{-w, 0.01f, -h}, {w, 0.01f, -h}, {w, 0.01f, h}, {-w, 0.01f, h}};
    // The coordinates run from 0 to 1 in the same corner order as the vertices, so one texture
    // covers the whole quad once.
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Both triangles are wound the same way, the cross product of their edges pointing up the Y
    // axis. Reversing the order would turn the quad to face down.
    mesh->SetTriangles({0, 2, 1, 0, 3, 2});
    mesh->RecalculateBounds();
    return mesh;
}

// Returned by reference so that SetTileSize and ResetInstance can swap the mesh. Filters that
// already took the earlier mesh keep it alive through their own shared pointer.
std::shared_ptr<engine::Mesh>& Scene2DLoadManager::TileMeshSlot() {
    static std::shared_ptr<engine::Mesh> mesh = CreateMesh("SceneTileMesh", 16, 16);
    return mesh;
}

const std::shared_ptr<engine::Mesh>& Scene2DLoadManager::sharedTileMesh() { return TileMeshSlot(); }

// Built on the first call and then shared by background and map mask quads; SetTileSize has no
// effect on it.
const std::shared_ptr<engine::Mesh>& Scene2DLoadManager::sharedBackgroundMesh() {
    static const std::shared_ptr<engine::Mesh> mesh = CreateMesh("SceneBackGroundMesh", 35.5625f, 20);
    return mesh;
}

const std::shared_ptr<engine::Mesh>& Scene2DLoadManager::sharedBattleSceneMesh() {
    static const std::shared_ptr<engine::Mesh> mesh = CreateMesh("SceneBattleMesh", 35.5625f, 20);
    return mesh;
}

// Has to run before the tiles get their meshes: PrepareTileMesh fills only empty filters, so tiles
// already prepared keep the old size. An unchanged size returns early and keeps the current mesh.
void Scene2DLoadManager::SetTileSize(int size) {
    if (size == tileSize) return;
    tileSize = size;
    TileMeshSlot() = CreateMesh("ScriptedMesh", static_cast<float>(size), static_cast<float>(size));
}

// TileKey("city", 3, 7) gives "city_3_7". The tile completion and decode handlers join the same
// form by hand, so a change here must be made there too or cache lookups will miss.
std::string Scene2DLoadManager::TileKey(const std::string& scene, int i, int j) {
    return FormatText("{0}_{1}", scene, TileName(i, j));
}

std::shared_ptr<engine::Material> Scene2DLoadManager::NewMaterial(const char* shader) {
    auto material = std::make_shared<engine::Material>(ShaderManager::GetInstance().FindShader(shader));
    material->set_shaderName(shader);
    return material;
}

// ---- configuration cache ------------------------------------------------------------------------------

SceneConfigData& Scene2DLoadManager::ConfigEntry(const std::string& name) {
    // One record holds both the obstacle and the component half of a scene, so whichever arrives
    // first creates it. The time is stamped only on creation; without it a new record would count
    // as long unused at the next sweep.
    auto [it, made] = SceneConfigCache.try_emplace(name);
    if (made) it->second.lastUsedTime = Now();
    return it->second;
}

// Null means either no record or a record whose obstacle half has not been loaded. A lookup also
// renews the last-used time, and the shared pointer keeps the bytes alive if the record is swept
// while in use.
std::shared_ptr<std::vector<std::uint8_t>> Scene2DLoadManager::GetSceneObstacleConfigFromCache(const std::string& name) {
    auto it = SceneConfigCache.find(name);
    if (it == SceneConfigCache.end()) return nullptr;
    it->second.lastUsedTime = Now();
    return it->second.obstacleInfo;
}

std::shared_ptr<std::vector<PrefabTransformInfoProto>> Scene2DLoadManager::GetSceneComponentConfigFromCache(
    const std::string& name) {
    auto it = SceneConfigCache.find(name);
    if (it == SceneConfigCache.end()) return nullptr;
    // Renews the whole record, so asking for placements also keeps the scene's obstacle bytes from
    // being swept.
    it->second.lastUsedTime = Now();
    return it->second.componentInfo;
}

// ---- the scene object -----------------------------------------------------------------------------------

void Scene2DLoadManager::LoadMirelScene(const std::string& sceneName) {
    // Does not touch LoadingSceneName. The completion handler uses a bundle only when its name
    // equals that field, so the field has to hold this scene name by the time the bundle arrives.
    if (sceneName.empty()) {
        ZLog::LogError("[key-path] [ChangeScene] new scene name is empty");
        return;
    }
    ZLog::Log("[key-path] [ChangeScene]load mirel scene prefab bundle begin {0}", sceneName);
    Request("SceneLoad", ScenePaths::Asset(FormatText("2dmap/{0}.mirel3d", sceneName)), AssetPRI::DownloadPRI_Superlative,
            true, [this](WWWLoaderBatch* b) { LoadMirelSceneBundleComplete(b); }, {std::any(sceneName)});
}

void Scene2DLoadManager::LoadMirelSceneBundleComplete(WWWLoaderBatch* batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    ZLog::Log("[key-path] [ChangeScene] load mirel scene prefab bundle end");
    for (WWWLoader* loader : batch->dependentLoaderQueue()) {
        const std::string* name = Param<std::string>(loader, 0);
        if (!name) break;
        // Drops late arrivals: if A was requested and the change has since moved on to B, A's
        // bundle is not instantiated. The completion flag keeps a second batch for the same scene
        // from making a second copy.
        if (*name == LoadingSceneName && !TerrainHelper::Instance().mLoadMirelSceneComplete) LoadSceneBundle(*loader);
    }
    LowerBatch(batch);
}

void Scene2DLoadManager::LoadSceneBundle(WWWLoader& loader) {
    ZLog::Log("[key-path] [ChangeScene] read mirel scene bundle begin {0}", LoadingSceneName);
    auto source = std::dynamic_pointer_cast<engine::GameObject>(loader.Load(LoadingSceneName, engine::AssetType::GameObject));
    engine::GameObject* copy = source ? engine::GameObject::Instantiate(source.get()) : nullptr;
    // A bundle without the object does not stop the change: the null scene is stored, tile and
    // mask lookups then find nothing, and completion is still reported below.
    if (!copy) ZLog::LogWarning("[key-path] [ChangeScene] scene bundle holds no object {0}", LoadingSceneName);
    nowSceneObj = copy;
    engine::Transform* res = copy ? copy->transform()->Find("res") : nullptr;
    engine::Transform* mask = copy ? copy->transform()->Find("mask") : nullptr;
    nowSceneObjResTransform = res;
    nowSceneObjMaskTransform = mask;
    TerrainHelper& helper = TerrainHelper::Instance();
    // Raised before the helper is notified, so a further batch arriving for this scene is already
    // turned away by the check in LoadMirelSceneBundleComplete.
    helper.mLoadMirelSceneComplete = true;
    if (copy) {
        // The copy must carry the exact scene name, because EnableMaskRender compares it with
        // LoadingSceneName before it shows a mask.
        copy->set_name(LoadingSceneName);
        // Keeps the copy through engine scene switches; it is UnloadPreScene that destroys it.
        engine::Object::DontDestroyOnLoad(copy);
        copy->transform()->set_position(engine::Vector3(0, 0, 0));
        if (res) {
            // Only the height changes; the tile root keeps the X and Z it has in the prefab.
            engine::Vector3 p = res->position();
            p.y = static_cast<float>(SceneHooks::Constants().TerrainHeight);
            res->set_position(p);
        }
    }
    helper.OnLoadSceneMirelComplete();
    ZLog::Log("[key-path] [ChangeScene] read mirel scene bundle end");
}

// Keeps one scene back. With A as last and B as current, a call destroys A and makes B the last;
// once C has loaded, the next call destroys B. Call it once per loaded scene, since a second call
// with no load in between would destroy the current one. Clearing the flag lets LoadComponentAsync
// run again.
void Scene2DLoadManager::UnloadPreScene() {
    alreadyLoadComponentFlag = false;
    if (engine::GameObject* last = lastSceneObj.get()) engine::Object::DestroyImmediate(last);
    lastSceneObj = nowSceneObj.get();
}

// ---- map data -----------------------------------------------------------------------------------------

void Scene2DLoadManager::LoadSceneObstacleConfig(const std::string& sceneName, bool load_ui_scene) {
    if (GetSceneObstacleConfigFromCache(sceneName)) {
        ZLog::Log("[key-path] [ChangeScene]scene {0} obstacle config assetbundle already in cache, no need to load",
                  sceneName);
        // On a cache hit completion is reported inside this very call, so the caller must be ready
        // for it before asking.
        TerrainHelper::Instance().OnLoadSceneConfigComplete();
        return;
    }
    ZLog::Log("[key-path] [ChangeScene]load scene obstacle config bundle begin {0}", sceneName);
    Request("SceneConfigLoad", ScenePaths::Asset(FormatText("2dmap/{0}Data.mirel3d", sceneName)),
            AssetPRI::DownloadPRI_Superlative, true,
            [this](WWWLoaderBatch* b) {
                ZLog::Log("[key-path] [ChangeScene]load scene obstacle config assetbundle end");
                // The reading runs as a coroutine, so it can go on over several frames after this
                // callback has returned.
                StartTask(CoroutineLoadSceneObstacleConfig(b));
            },
            {std::any(sceneName), std::any(load_ui_scene)});
}

int Scene2DLoadManager::ConfigProgress(std::size_t i, std::size_t count) {
    // Maps the loader index onto a scale of ten. For 4 loaders the steps are 0, 2, 5 and 8, as 2.5
    // and 7.5 round to the even neighbour in the default rounding mode. A single loader reports 0,
    // and a count of zero avoids the division.
    return count == 0 ? 0 : static_cast<int>(std::nearbyint(10.0 * static_cast<double>(i) / static_cast<double>(count)));
}

engine::Task Scene2DLoadManager::CoroutineLoadSceneObstacleConfig(WWWLoaderBatch* batch) {
    TerrainHelper::Instance().NotifyTips("terrain_init_config");
    if (!WWWLoaderBatch::CheckBatchValid(batch)) co_return;
    ZLog::Log("[key-path] [ChangeScene]read scene obstacle config begin");
    // A copy of the queue, because the loop suspends between loaders and must not depend on the
    // batch's list staying unchanged meanwhile.
    const std::vector<WWWLoader*> loaders = batch->dependentLoaderQueue();
    for (std::size_t i = 0; i < loaders.size(); ++i) {
        const std::string* name = Param<std::string>(loaders[i], 0);
        if (!name) break;
        // Copied because the pointer leads into the loader's parameters, which another request for
        // the same bundle can replace.
        const std::string dataName = *name;
        TerrainHelper::Instance().NotifyProgress("CoroutineLoadSceneConfig", ConfigProgress(i, loaders.size()));
        auto text = std::dynamic_pointer_cast<engine::TextAsset>(loaders[i]->Load(dataName, engine::AssetType::Text));
        // The same asset name is tried as bytes when it is not found as text, so either way of
        // packing the map data works.
        if (!text) text = std::dynamic_pointer_cast<engine::TextAsset>(loaders[i]->Load(dataName, engine::AssetType::Bytes));
        if (text) {
            const std::string_view bytes = text->text();
            // Copied byte for byte, zero bytes included, so the cache does not depend on the text
            // asset or the batch staying alive.
            ConfigEntry(dataName).obstacleInfo = std::make_shared<std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
        } else {
            // The change waits for map data that never comes: say which.
            ZLog::LogWarning("[key-path] [ChangeScene]map data bundle holds no asset {0}", dataName);
        }
        ZLog::Log("[key-path] [ChangeScene]read scene obstacle config: {0}", dataName);
        TerrainHelper::Instance().OnLoadSceneConfigComplete();
        // Handles one loader per frame. The batch reference is held until the loop is over, so it
        // still covers the loaders after each pause.
        co_await engine::NextFrame{};
    }
    LowerBatch(batch);
    ZLog::Log("[key-path] [ChangeScene]read scene obstacle config end");
}

// ---- component placements -------------------------------------------------------------------------------

void Scene2DLoadManager::LoadSceneComponentConfig(const std::string& sceneName) {
    if (GetSceneComponentConfigFromCache(sceneName)) {
        ZLog::Log("[key-path] [ChangeScene]scene {0} component config assetbundle already in cache, no need to load",
                  sceneName);
        // As with the obstacle data, a cache hit is answered synchronously.
        TerrainHelper::Instance().LoadComponentConfigComplete();
        return;
    }
    ZLog::Log("[key-path] [ChangeScene]load scene component config assetbundle begin {0}", sceneName);
    Request("SceneComponentConfigLoad", ScenePaths::Asset(FormatText("2dmap/{0}Component.mirel3d", sceneName)),
            AssetPRI::DownloadPRI_Superlative, true, [this](WWWLoaderBatch* b) { LoadSceneComponentConfigComplete(b); },
            {std::any(sceneName)});
}

void Scene2DLoadManager::LoadSceneComponentConfigComplete(WWWLoaderBatch* batch) {
    ZLog::Log("[key-path] [ChangeScene]load scene component config assetbundle end");
    for (WWWLoader* loader : batch->dependentLoaderQueue()) {
        const std::string* name = Param<std::string>(loader, 0);
        if (!name) break;
        ZLog::Log("[key-path] [ChangeScene]read scene component config begin {0}", LoadingSceneName);
        // The asset has the same name in each component bundle; what tells scenes apart is the
        // name in the loader's parameters, under which the list is cached.
        auto text = std::dynamic_pointer_cast<engine::TextAsset>(loader->Load("component_info"));
        if (text) {
            const std::string_view data = text->text();
            std::string error;
            auto list = ComponentPlacements::Read(
                std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), error);
            // A list is stored only if the whole asset could be read. A refused one leaves the
            // cache as it was, and the reason is logged.
            if (list)
                ConfigEntry(*name).componentInfo =
                    std::make_shared<std::vector<PrefabTransformInfoProto>>(std::move(*list));
            else
                ZLog::LogError("[key-path] [ChangeScene]component_info of {0} refused: {1}", *name, error);
        }
        ZLog::Log("[key-path] [ChangeScene]read scene component config end");
        // Reported even when the asset is absent or refused, so the scene change goes on;
        // LoadComponentAsync then finds no placements and logs a warning.
        TerrainHelper::Instance().LoadComponentConfigComplete();
    }
    LowerBatch(batch);
}

void Scene2DLoadManager::LoadComponentAsync() {
    if (alreadyLoadComponentFlag) return;
    // Set before the placements are looked up, so a scene without any is tried once and not again
    // until UnloadPreScene clears the flag.
    alreadyLoadComponentFlag = true;
    auto placements = GetSceneComponentConfigFromCache(LoadingSceneName);
    if (!placements) {
        ZLog::LogWarning("Error: [ChangeScene] Load scene component error {0}!", LoadingSceneName);
        return;
    }
    ZLog::Log("[key-path] [ChangeScene]load scene component async begin {0}", LoadingSceneName);
    for (const PrefabTransformInfoProto& p : *placements) {
        // Downloaded names become bundle paths and object names.
        if (!ComponentPlacements::IsSafeName(p.name)) {
            ZLog::LogWarning("[key-path] [ChangeScene]placement skipped, unsafe name '{0}'", ScenePaths::Printable(p.name));
            continue;
        }
        // The record rides on the batch: placements naming the same bundle
        // share its loader, so the loader's parameters would hold only the last.
        BatchManager& batches = BatchManager::instance();
        // Each placement gets a batch of its own, so a bundle that cannot be requested costs only
        // that one object and the loop carries on.
        WWWLoaderBatch* batch =
            batches.CreateBatchLoader([this](WWWLoaderBatch* b) { LoadSceneComponentComplete(b); }, nullptr, true);
        batch->SetBatchName("SceneComponent");
        batch->batchParams().assign(1, std::any(p));
        const std::string address = ScenePaths::Asset(FormatText("2dmap/Component/{0}.mirel3d", p.name));
        WWWLoader* loader = address.empty() ? nullptr
                                            : batches.AddDependentLoaderToBatch(batch, address, nullptr, nullptr,
                                                                                AssetPRI::DownloadPRI_Superlative, false);
        if (!loader) {
            WWWLoaderBatch::ClearBatch(batch);
            continue;
        }
        loader->assetParams().assign(1, std::any(p));
        batch->CmpInsertElementToBatch();
    }
}

void Scene2DLoadManager::LoadSceneComponentComplete(WWWLoaderBatch* batch) {
    const int waterLayer = SceneHooks::Constants().WaterLayer;
    engine::GameObject* scene = nowSceneObj.get();
    // The slot is looked up on arrival, not at request time, so an object goes into whatever scene
    // is current by then. With no scene or no slot nothing is created, but the batch reference is
    // still given back.
    engine::Transform* parent = scene ? scene->transform()->Find("component") : nullptr;
    if (parent) {
        parent->gameObject()->set_layer(waterLayer);
        const std::vector<std::any>& params = batch->batchParams();
        const auto* p = params.empty() ? nullptr : std::any_cast<PrefabTransformInfoProto>(&params[0]);
        for (WWWLoader* loader : batch->dependentLoaderQueue()) {
            // The placement record is the same for the whole batch, so without it none of the
            // loaders can be placed.
            if (!p || !loader) break;
            engine::GameObject* go = loader->Instantiate();
            if (!go) continue;
            go->set_name(p->name);
            go->set_layer(waterLayer);
            engine::Transform* t = go->transform();
            // Position and rotation are set in world space while the object has no parent.
            // Attaching it last with the keep-world flag preserves the placement whatever
            // transform the slot has; attaching first would make the scale relative to the slot.
            t->set_position(engine::Vector3(p->px, p->py, p->pz));
            t->set_rotation(engine::Quaternion(p->rx, p->ry, p->rz, p->rw));
            t->set_localScale(engine::Vector3(p->sx, p->sy, p->sz));
            t->SetParent(parent, true);
        }
    } else {
        ZLog::LogWarning("[key-path] [ChangeScene]scene {0} has no component slot, components not placed",
                         LoadingSceneName);
    }
    ZLog::Log("[key-path] [ChangeScene]load scene component async end");
    LowerBatch(batch);
}

// ---- tiles ----------------------------------------------------------------------------------------------

engine::Transform* Scene2DLoadManager::TileObject(const std::string& tileName) const {
    // Null once the scene object is destroyed or was loaded without "res", so callers have to
    // check the result.
    engine::Transform* res = nowSceneObjResTransform.get();
    return res ? res->Find(tileName) : nullptr;
}

void Scene2DLoadManager::PrepareTileMesh(engine::GameObject& tile, const std::shared_ptr<engine::Material>& material,
                                         bool battleReset) {
    auto* filter = tile.GetComponent<engine::MeshFilter>();
    // A filter that already has a mesh is left alone, which makes the call harmless to repeat for
    // a tile shown again.
    if (!filter || filter->mesh) return;
    if (iSplitImage) {
        filter->mesh = sharedTileMesh();
        return;
    }
    // Without split images the tile carries the large battle mesh. The material reset is asked for
    // only on the cached path, where the material comes back from earlier use; a fresh load passes
    // false.
    filter->mesh = sharedBattleSceneMesh();
    if (battleReset) SceneHooks::ResetBattleSceneTileMaterial(material);
}

// Returns -1 for a negative index or a tile the scene does not have. It returns 0 when no scene is
// set, when the cache served the tile and when a load was requested, so 0 does not mean the tile
// is visible yet.
int Scene2DLoadManager::LoadTerrainTile(int i, int j, TileComplete complete) {
    if (i < 0 || j < 0) {
        ZLog::LogWarning("[CSKeyPath] Invalid Terrain Tile Index: index less than 0");
        return -1;
    }
    const std::string scene = LoadingSceneName;
    if (scene.empty()) return 0;
    const std::string name = TileName(i, j);
    const std::string key = TileKey(scene, i, j);
    engine::Transform* tile = TileObject(name);
    if (!tile) {
        ZLog::LogWarning("[CSKeyPath] Invalid Terrain Tile Index: tile[{0}] not exist.", key);
        return -1;
    }
    auto it = SceneResCache.find(key);
    // An entry without a material is only a marker left by UnloadTerrainTile, so it does not count
    // as a hit.
    if (it != SceneResCache.end() && it->second->material) {
        TileResCache* entry = it->second;
        PrepareTileMesh(*tile->gameObject(), entry->material, true);
        if (auto* renderer = tile->gameObject()->GetComponent<engine::MeshRenderer>()) {
            if (isMREnabled) renderer->enabled = true;
            renderer->material = entry->material;
        }
        // Zero marks the tile as in use again, and the sweep passes over it.
        entry->releaseTime = 0;
        EnableMaskRender(name, entry->material);
        // On a cache hit the callback receives a null batch, so a handler passed in here has to
        // accept null.
        if (complete) complete(nullptr);
        return 0;
    }
    // For scene "city" and tile 3, 7 the bundle is "2dmap/city/city_3_7.mirel3d". The tile travels
    // as a weak reference, so a scene destroyed during the load shows up as null in the handler.
    Request(key, ScenePaths::Asset(FormatText("2dmap/{0}/{1}_{2}.mirel3d", scene, scene, name)),
            AssetPRI::DownloadPRI_Superlative, false, std::move(complete),
            {std::any(scene), std::any(engine::Ref<engine::GameObject>(tile->gameObject()))});
    return 0;
}

void Scene2DLoadManager::LoadTerrainTile(int i, int j) {
    if (i < 0 || j < 0 || LoadingSceneName.empty()) return;
    const std::string key = TileKey(LoadingSceneName, i, j);
    auto it = SceneResCache.find(key);
    // Repeats the hit test of the other overload. A hit needs no handler, as the cached material
    // is put on the tile directly.
    if (it != SceneResCache.end() && it->second->material && TileObject(TileName(i, j))) {
        LoadTerrainTile(i, j, nullptr);
        return;
    }
    LoadTerrainTile(i, j, [this](WWWLoaderBatch* b) { LoadSceneTileResComplete(b); });
}

void Scene2DLoadManager::LoadSceneTileResComplete(WWWLoaderBatch* batch) {
    if (!batch) return;
    for (WWWLoader* loader : batch->dependentLoaderQueue()) {
        const auto* scene = Param<std::string>(loader, 0);
        const auto* ref = Param<engine::Ref<engine::GameObject>>(loader, 1);
        engine::GameObject* tile = ref ? ref->get() : nullptr;
        if (!scene || !tile) {
            ZLog::LogWarning("[CSKeyPath] Loader Batch got null assetParams: scene object might has been destroyed!");
            continue;
        }
        const std::string tileName = tile->name();
        // Built from the scene name sent with the request, not from LoadingSceneName, so a tile
        // arriving after a scene change cannot be filed under the new scene.
        const std::string key = *scene + "_" + tileName;
        // Catches tiles let go before their bundle arrived. DecodeTileCallback repeats the test
        // for those let go while the texture was being decoded.
        if (auto it = SceneResCache.find(key); it != SceneResCache.end() && it->second->bUnLoaded) {
            // Unloaded while on its way: nothing of it stays.
            TileResCache::Release(it->second);
            SceneResCache.erase(it);
            continue;
        }
        auto* renderer = tile->GetComponent<engine::MeshRenderer>();
        // A material already on the renderer is reused. A new one is named after the cache key and
        // attached now, although the renderer is switched on only after decoding.
        std::shared_ptr<engine::Material> material = renderer ? renderer->material : nullptr;
        if (!material) {
            material = NewMaterial(kTileShader);
            material->set_name(key);
            if (renderer) renderer->material = material;
        }
        PrepareTileMesh(*tile, material, false);
        WebTexTool::DirectLoadAndCallBack(loader->assetBundle(), key, tileName, material, "", TextureCategory::SceneTexture,
                                          [this](const std::string& k, TextureDecoderResponseInfo& info) {
                                              DecodeTileCallback(k, info.Mat, info.Tex_name);
                                          });
    }
    LowerBatch(batch);
}

void Scene2DLoadManager::DecodeTileCallback(const std::string& key, const std::shared_ptr<engine::Material>& material,
                                            const std::string& tileName) {
    // Let go during decoding: the finished material is kept with the current time as its release
    // time, so going back to the tile soon costs no new load.
    if (auto it = SceneResCache.find(key); it != SceneResCache.end() && it->second->bUnLoaded) {
        // Parked, unshown, until the tile is asked for again or swept.
        it->second->bUnLoaded = false;
        it->second->material = material;
        it->second->releaseTime = Now();
        return;
    }
    // The scene changed while the texture was being decoded. Tile names such as "3_7" recur in
    // other maps, so without this test the old picture would be linked to the new scene's tile.
    if (key != LoadingSceneName + "_" + tileName) return;
    if (engine::Transform* tile = TileObject(tileName))
        if (auto* renderer = tile->gameObject()->GetComponent<engine::MeshRenderer>(); renderer && isMREnabled)
            renderer->enabled = true;
    // The mask borrows the tile's texture, so this can only happen once the material has been
    // decoded.
    EnableMaskRender(tileName, material);
    AddTileResCache(key, material, false);
}

void Scene2DLoadManager::AddTileResCache(const std::string& key, std::shared_ptr<engine::Material> material, bool unloaded) {
    if (auto it = SceneResCache.find(key); it != SceneResCache.end()) {
        // The first material wins: a filled entry stays untouched and the material passed in is
        // dropped. Only a marker without a material is replaced.
        if (it->second->material) return;
        TileResCache::Release(it->second);
        SceneResCache.erase(it);
    }
    TileResCache* entry = TileResCache::Create();
    entry->material = std::move(material);
    entry->bUnLoaded = unloaded;
    entry->releaseTime = 0;
    SceneResCache[key] = entry;
}

// Hides the tile at once but destroys nothing; the material waits in the cache for reuse or for
// the sweep.
void Scene2DLoadManager::UnloadTerrainTile(int i, int j) {
    if (i < 0 || j < 0) return;
    const std::string name = TileName(i, j);
    DisableMaskRender(name);
    engine::Transform* tile = TileObject(name);
    auto* renderer = tile ? tile->gameObject()->GetComponent<engine::MeshRenderer>() : nullptr;
    if (!renderer) return;
    renderer->enabled = false;
    const std::string key = TileKey(LoadingSceneName, i, j);
    auto it = SceneResCache.find(key);
    // A tile already cached only has its release time started.
    if (renderer->material && it != SceneResCache.end()) {
        it->second->releaseTime = Now();
        return;
    }
    // No usable entry yet, so the load may still be under way. The marker tells the completion
    // handlers that the tile is no longer wanted; its release time of zero keeps the sweep from
    // removing it before they see it.
    AddTileResCache(key, nullptr, true);
}

// Treats each entry still in use as let go now, so all of them can age out. Entries parked earlier
// keep their older stamp and expire sooner.
void Scene2DLoadManager::ResetTileCache() {
    const float now = Now();
    for (auto& [key, entry] : SceneResCache)
        if (entry->releaseTime <= 0) entry->releaseTime = now;
}

// ---- masks ----------------------------------------------------------------------------------------------

namespace {

// The mask pieces of a tile: the tile name, then _2, _3, ... while they exist.
template <class F>
void ForEachMaskPiece(engine::Transform* mask, const std::string& tileName, F&& visit) {
    if (!mask) return;
    for (int n = 1;; ++n) {
        const std::string piece = n == 1 ? tileName : FormatText("{0}_{1}", tileName, n);
        engine::Transform* t = mask->Find(piece);
        // The first missing number ends the walk, so pieces must be numbered without gaps: with
        // "3_7" and "3_7_3" but no "3_7_2", only "3_7" is visited.
        if (!t) return;
        visit(piece, *t->gameObject());
    }
}

}  // namespace

void Scene2DLoadManager::EnableMaskRender(const std::string& tileName, const std::shared_ptr<engine::Material>& material) {
    engine::GameObject* scene = nowSceneObj.get();
    engine::Transform* mask = nowSceneObjMaskTransform.get();
    // During a change LoadingSceneName can already name the next map while the old object is still
    // current; the name comparison keeps masks from being loaded for the wrong one.
    if (!mask || !scene || LoadingSceneName != scene->name() || !material) return;
    auto texture = std::dynamic_pointer_cast<engine::Texture2D>(material->GetTexture("_MainTex"));
    if (!texture) return;
    const std::string sceneName = LoadingSceneName;
    ForEachMaskPiece(mask, tileName, [&](const std::string& piece, engine::GameObject& go) {
        auto* renderer = go.GetComponent<engine::MeshRenderer>();
        if (!renderer || !renderer->material) return;
        // The piece draws the tile's own picture, cut out by its mask texture. The picture is
        // renewed on each call, since the tile may have a new texture after a reload.
        renderer->material->SetTexture("_MainTex", texture);
        // The mask texture stays on the material after hiding, so a tile shown again needs no
        // second load.
        if (renderer->material->GetTexture("_MaskTex")) {
            renderer->enabled = true;
            return;
        }
        const std::string bundle = FormatText("2dmap/{0}/{1}_mask_{2}.mirel3d", sceneName, sceneName, piece);
        Request(bundle, ScenePaths::Asset(bundle), AssetPRI::DownloadPRI_Superlative, false,
                [this](WWWLoaderBatch* batch) {
                    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
                    WWWLoader* loader = batch->dependentLoaderQueue().empty() ? nullptr : batch->dependentLoaderQueue()[0];
                    const auto* pieceName = Param<std::string>(loader, 0);
                    const auto* scene = Param<std::string>(loader, 1);
                    // The piece is found again by name on arrival, because the objects seen at
                    // request time may be gone. The scene name is compared too, since another map
                    // can have a piece with the same name.
                    engine::Transform* mask = nowSceneObjMaskTransform.get();
                    engine::Transform* t = pieceName && mask ? mask->Find(*pieceName) : nullptr;
                    auto* r = t ? t->gameObject()->GetComponent<engine::MeshRenderer>() : nullptr;
                    if (scene && *scene == LoadingSceneName && r && r->material) {
                        auto tex = std::dynamic_pointer_cast<engine::Texture2D>(
                            loader->Load(*scene + "_mask_" + *pieceName, engine::AssetType::Texture2D));
                        if (tex) {
                            // Clamping keeps the mask's opposite edges from blending into each
                            // other at the border of the piece.
                            tex->wrapMode = engine::TextureWrapMode::Clamp;
                            r->material->SetTexture("_MaskTex", tex);
                            // Switched on only now: without its mask texture the piece would lack
                            // the shape that cuts it out.
                            r->enabled = true;
                        }
                    }
                    LowerBatch(batch);
                },
                {std::any(piece), std::any(sceneName)});
    });
}

// Only the renderers are switched off. Both textures stay in place, so EnableMaskRender can show
// the pieces again straight away.
void Scene2DLoadManager::DisableMaskRender(const std::string& tileName) {
    ForEachMaskPiece(nowSceneObjMaskTransform.get(), tileName, [](const std::string&, engine::GameObject& go) {
        if (auto* renderer = go.GetComponent<engine::MeshRenderer>()) renderer->enabled = false;
    });
}

// ---- sweeps ---------------------------------------------------------------------------------------------

void Scene2DLoadManager::TryClearTileResCache() {
    const SceneConstants c = SceneHooks::Constants();
    const std::size_t count = SceneResCache.size();
    // At or below the minimum nothing is swept, however old. The clamp to zero keeps a negative
    // setting from turning into a huge unsigned number.
    if (count <= static_cast<std::size_t>(std::max(c.SceneTileResMinCacheCnt, 0))) return;
    const float now = Now();
    const bool full = count >= static_cast<std::size_t>(std::max(c.SceneTileResMaxCacheCnt, 0));
    // A pass runs if the last one stopped at its limit, if the cache is full, or if the check
    // interval has gone by.
    if (!immediateCheck && !full && now - lastCacheTime <= c.SceneTileResCheckTime) return;
    immediateCheck = false;
    lastCacheTime = now;
    const float limit = full ? c.SceneTileResCacheTimeWhenCacheCntReachMax : SceneHooks::SceneTileResCacheTime();
    for (auto& [key, entry] : SceneResCache) {
        // A release time of zero means the tile is in use. Stamps are seconds since startup, so
        // the small threshold separates the two without an exact float comparison.
        if (entry->releaseTime < 0.1f || now - entry->releaseTime < limit) continue;
        if (entry->material) {
            // The texture is destroyed here and unhooked from its material; the Release below
            // deals with the entry.
            if (auto texture = std::dynamic_pointer_cast<engine::Texture2D>(entry->material->mainTexture())) {
                entry->material->set_mainTexture(nullptr);
                engine::Object::DestroyImmediate(texture.get());
            }
        }
        _releaseResList.push_back(key);
        // Spreads the destruction over several calls. With a limit of 5 and 12 expired entries,
        // successive calls remove 5, 5 and 2, provided the count stays above the minimum. The test
        // follows the push, so even a limit of zero lets one entry go per pass.
        if (static_cast<int>(_releaseResList.size()) >= c.SceneTileReleaseNumPerFrame) {
            immediateCheck = true;
            break;
        }
    }
    // Erased in a second loop, because erasing inside the first would invalidate its iterator. The
    // keys were collected just above, so each lookup finds its entry.
    for (const std::string& key : _releaseResList) {
        auto it = SceneResCache.find(key);
        TileResCache::Release(it->second);
        SceneResCache.erase(it);
    }
    _releaseResList.clear();
}

void Scene2DLoadManager::TryClearSceneConfigCache() {
    const SceneConstants c = SceneHooks::Constants();
    const float now = Now();
    if (now - lastSceneConfigCheckTime < c.SceneConfigCheckTime) return;
    // Returns without stamping the time, so once the cache has grown to the minimum the next call
    // sweeps without waiting another interval.
    if (SceneConfigCache.size() < static_cast<std::size_t>(std::max(c.SceneConfigMinCachecCnt, 0))) return;
    lastSceneConfigCheckTime = now;
    // The minimum only decides whether to sweep: all records that are old enough go, even if fewer
    // than the minimum remain. Data still held through a shared pointer survives its record.
    std::erase_if(SceneConfigCache,
                  [&](const auto& entry) { return now - entry.second.lastUsedTime >= c.SceneConfigCacheTime; });
}

// ---- backgrounds, map mask, minimap, fade ---------------------------------------------------------------

engine::GameObject* Scene2DLoadManager::MakeQuad(const std::string& name, std::shared_ptr<engine::Mesh> mesh,
                                                 const char* shader) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<engine::MeshFilter>()->mesh = std::move(mesh);
    auto* renderer = go->AddComponent<engine::MeshRenderer>();
    // Each quad gets its own material, so alpha, speed and picture set on one do not show on
    // another that shares the mesh.
    renderer->material = NewMaterial(shader);
    // A name given twice: the newer quad is the one its setters reach.
    if (MatDic.contains(name)) ZLog::LogWarning("Scene2DLoadManager: a second quad named {0}", name);
    MatDic[name] = renderer->material;
    return go;
}

engine::GameObject* Scene2DLoadManager::CreateBackgroundObj(const std::string& name, bool isDynamicScene) {
    return MakeQuad(name, sharedBackgroundMesh(), isDynamicScene ? kScrollingShader : kBackgroundShader);
}

engine::GameObject* Scene2DLoadManager::CreateMapMask(const std::string& name) {
    return MakeQuad(name, sharedBackgroundMesh(), kMapMaskShader);
}

// Unlike CreateBackgroundObj, this builds a separate and slightly narrower mesh on each call.
engine::GameObject* Scene2DLoadManager::CreateDynamicBackgroundObj(const std::string& name) {
    return MakeQuad(name, CreateMesh("background", 35.5f, 20), kScrollingShader);
}

void Scene2DLoadManager::RemoveBackgroundObj(engine::GameObject* go) {
    if (!go || go->IsDestroyed()) return;
    // The record is removed only if it holds this quad's material. Removing the older of two quads
    // with the same name therefore leaves the newer one within reach of its setters.
    if (auto it = MatDic.find(go->name());
        it != MatDic.end() && go->GetComponent<engine::MeshRenderer>() &&
        go->GetComponent<engine::MeshRenderer>()->material == it->second)
        MatDic.erase(it);
    engine::Object::Destroy(go);
}

// An unknown name or a shader without the property is ignored. Property names are case-sensitive:
// this "_alpha" is not the "_Alpha" that FadeOut changes.
void Scene2DLoadManager::SetBackgroundAlpha(const std::string& name, float value) {
    auto it = MatDic.find(name);
    if (it != MatDic.end() && it->second->HasProperty("_alpha")) it->second->SetFloat("_alpha", value);
}

void Scene2DLoadManager::SetBackgroundSpeed(const std::string& name, float xSpeed, float ySpeed) {
    auto it = MatDic.find(name);
    if (it == MatDic.end()) return;
    // Each axis is tested separately, so a shader with only one of the two speeds still gets that
    // one.
    if (it->second->HasProperty("_xSpeed")) it->second->SetFloat("_xSpeed", xSpeed);
    if (it->second->HasProperty("_ySpeed")) it->second->SetFloat("_ySpeed", ySpeed);
}

void Scene2DLoadManager::SetBackgroundImage(engine::GameObject* go, const std::string& backgroundID) {
    LoadBackground(go, backgroundID, false);
}

void Scene2DLoadManager::SetDynamicBackgroundImage(engine::GameObject* go, const std::string& backgroundID) {
    LoadBackground(go, backgroundID, true);
}

void Scene2DLoadManager::LoadBackground(engine::GameObject* go, const std::string& backgroundID, bool dynamic) {
    // An empty id gives an empty address; the request is then refused and the quad keeps the
    // picture it has.
    const std::string address =
        backgroundID.empty() ? std::string() : ScenePaths::Asset(FormatText("2dmap/Background/{0}_bg.mirel3d", backgroundID));
    Request("SceneBackgroundLoad" + backgroundID, address, AssetPRI::DownloadPRI_High, false,
            [this, dynamic](WWWLoaderBatch* b) { LoadBackgroundComplete(b, dynamic); },
            {std::any(backgroundID), std::any(engine::Ref<engine::GameObject>(go))});
}

void Scene2DLoadManager::LoadBackgroundComplete(WWWLoaderBatch* batch, bool dynamic) {
    for (WWWLoader* loader : batch->dependentLoaderQueue()) {
        const auto* id = Param<std::string>(loader, 0);
        const auto* ref = Param<engine::Ref<engine::GameObject>>(loader, 1);
        if (!id || !ref) break;
        engine::GameObject* go = ref->get();
        if (!go) {
            // Used only for the log text; an absent helper yields an empty scene id.
            const std::string scene = TerrainHelper::Existing() ? TerrainHelper::Existing()->nowSceneID : std::string();
            if (dynamic)
                ZLog::LogWarning("LoadDynamicBackgroundComplete: background gameobjct is null. backgroundName = {0}, currentSceneId= {1}",
                                 *id, scene);
            else
                ZLog::LogWarning("LoadBackgroundComplete: The background gameObject is null ! backgroundName = {0}, currentSceneId = {1}",
                                 *id, scene);
            continue;
        }
        auto* renderer = go->GetComponent<engine::MeshRenderer>();
        if (!renderer) {
            if (dynamic)
                ZLog::LogError("LoadDynamicBackgroundComplete: The background can't find meshRenderer, backgroundName = {0}", *id);
            else
                ZLog::LogError("LoadBackgroundComplete: The background gameObject can't find meshRenderer component !");
            continue;
        }
        auto texture = std::dynamic_pointer_cast<engine::Texture2D>(loader->Load(*id, engine::AssetType::Texture2D));
        if (!texture || !renderer->material) continue;
        // A scrolling picture is sampled beyond the 0 to 1 range, and repeating makes it start
        // again there instead of smearing its edge.
        if (dynamic) texture->wrapMode = engine::TextureWrapMode::Repeat;
        std::shared_ptr<engine::Texture> old = renderer->material->mainTexture();
        renderer->material->set_mainTexture(texture);
        // The old picture goes only after the new one is in place. The comparison matters when the
        // same id is loaded twice: the loader can return the texture already shown, and destroying
        // that would blank the quad.
        if (old && old != texture) engine::Object::DestroyImmediate(old.get());
    }
    LowerBatch(batch);
}

// Returns the object at once, still without mesh or renderer; these are added when the picture has
// loaded. The Lua callback runs after a valid load even if no picture was found, so it signals the
// end of the attempt and not success.
engine::GameObject* Scene2DLoadManager::CreateMinimapGroundNoDecode(float width, float height,
                                                                   const std::string& assetsPath,
                                                                   const std::string& mapName,
                                                                   LuaFunctionPtr completeCallback) {
    engine::GameObject* go = engine::GameObject::Create("minimapground");
    engine::Object::DontDestroyOnLoad(go);
    const std::string address = ScenePaths::Asset(assetsPath);
    // Held in a shared box so that both the completion lambda and the refusal path at the end can
    // reach the function, and whichever of them runs disposes of it.
    auto callback = std::make_shared<LuaFunctionPtr>(std::move(completeCallback));
    const bool requested = Request(
        "MinimapGroundLoad", address.empty() ? address : Util::NormalizePath(address), AssetPRI::DownloadPRI_Common,
        false,
        [obj = engine::Ref<engine::GameObject>(go), width, height, mapName, callback](WWWLoaderBatch* batch) {
            LuaFunctionPtr fn = std::move(*callback);
            if (!WWWLoaderBatch::CheckBatchValid(batch)) {
                if (fn) fn->Dispose();
                return;
            }
            WWWLoader* loader = batch->dependentLoaderQueue().empty() ? nullptr : batch->dependentLoaderQueue()[0];
            // The caller may have destroyed the object during the load. The picture is skipped
            // then, but the batch and the Lua function are still dealt with below.
            if (engine::GameObject* target = obj.get(); target && loader && !mapName.empty()) {
                auto texture = std::dynamic_pointer_cast<engine::Texture2D>(loader->Load(mapName, engine::AssetType::Texture2D));
                if (texture) {
                    auto* renderer = target->GetComponent<engine::MeshRenderer>();
                    if (!renderer) renderer = target->AddComponent<engine::MeshRenderer>();
                    auto* filter = target->GetComponent<engine::MeshFilter>();
                    if (!filter) filter = target->AddComponent<engine::MeshFilter>();
                    filter->mesh = CreateMesh("minimap_mesh", width, height);
                    // A material already on the object is kept along with its picture; only a
                    // missing one is created.
                    if (!renderer->material) {
                        renderer->material = NewMaterial(kMinimapShader);
                        renderer->material->set_name(mapName);
                        renderer->material->set_mainTexture(texture);
                    }
                }
            }
            LowerBatch(batch);
            if (fn && fn->IsAlive()) fn->Call();
            // Disposed of after the call and also when it is no longer alive, so the Lua reference
            // is given back either way.
            if (fn) fn->Dispose();
        },
        {});
    // A refused request never runs the lambda, so the Lua function is disposed of here without
    // being called.
    if (!requested && *callback) (*callback)->Dispose();
    return go;
}

void Scene2DLoadManager::ObjShowForSeconds(engine::GameObject* obj, float seconds) {
    if (!obj || obj->IsDestroyed()) return;
    obj->SetActive(true);
    // The coroutine gets a weak reference, so the object may be destroyed by others while the wait
    // or the fade is running.
    StartTask(FadeOut(engine::Ref<engine::GameObject>(obj), seconds));
}

engine::Task Scene2DLoadManager::FadeOut(engine::Ref<engine::GameObject> obj, float seconds) {
    co_await engine::WaitSeconds{seconds};
    // The object can vanish during any pause, so it is tested again after each one before its
    // components are touched.
    if (!obj.get()) co_return;
    const std::vector<engine::MeshRenderer*> renderers = obj->GetComponents<engine::MeshRenderer>();
    // The renderers fade one after another, not together: the next starts when the current one is
    // down to 0.05 or has no "_Alpha" to change.
    for (std::size_t r = 0; r < renderers.size(); ++r) {
        for (;;) {
            if (!obj.get()) co_return;
            const std::shared_ptr<engine::Material>& m = renderers[r]->material;
            if (!m || !m->HasProperty("_Alpha") || m->GetFloat("_Alpha") <= 0.05f) break;
            // The step is per frame, not per second. From 1 a renderer takes about 19 frames to
            // get down to 0.05, so the fade is quicker at a higher frame rate.
            m->SetFloat("_Alpha", m->GetFloat("_Alpha") - 0.05f);
            co_await engine::NextFrame{};
        }
    }
    if (!obj.get()) co_return;
    // Hidden first, then set back to full alpha, so the reset is not seen and the next
    // ObjShowForSeconds starts opaque.
    obj->SetActive(false);
    for (engine::MeshRenderer* renderer : obj->GetComponents<engine::MeshRenderer>())
        if (renderer->material && renderer->material->HasProperty("_Alpha")) renderer->material->SetFloat("_Alpha", 1);
}

}  // namespace wc
