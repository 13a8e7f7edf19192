/*
 * Loads tile-based maps in two stages: a JSON record, then the textures of requested tiles. The
 * record's arrival creates one object per tile, and tile requests fill in its material as their
 * bundles complete. The stages share two maps, sceneInfoCache by scene id and sceneResCache by id,
 * row and column; path queries read the first. The record must arrive before tiles or paths are
 * requested, since an unknown id has a tile grid of (0, 0). Unloading a tile hides it at once, but
 * its cache entry stays until Update finds it old enough.
 */
#include "scene/PrefabSceneLoadManager.h"

#include <algorithm>

#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Random.h"
#include "engine/render/Renderers.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "scene/MapInstance.h"
#include "scene/SceneHooks.h"
#include "resource/bundle/BatchManager.h"
#include "resource/bundle/ResCommon.h"
#include "resource/bundle/WWWLoader.h"
#include "script/LuaFunction.h"

namespace wc {
namespace {

void Release(LuaFunctionPtr& f) {
    if (f) f->Dispose();
    f.reset();
}

}  // namespace

// The one 1 x 1 quad is shared by the tiles of all maps; a tile's real size comes from its
// transform scale, set when its texture arrives.
PrefabSceneLoadManager::PrefabSceneLoadManager() : tileShareMesh(CreateQuad(1, 1)) { EnsureRoot(); }

PrefabSceneLoadManager::~PrefabSceneLoadManager() {
    for (auto& [key, entry] : sceneResCache) TileResCache::Release(entry);
    Release(loadSceneCallback);
    Release(loadRangeTileCallback);
}

PrefabSceneLoadManager& PrefabSceneLoadManager::GetInstance() {
    // Lives for the whole process and is never destroyed: at exit the
    // engine and the pools it gives entries back to may already be gone.
    static PrefabSceneLoadManager* instance = new PrefabSceneLoadManager();
    return *instance;
}

void PrefabSceneLoadManager::EnsureRoot() {
    if (prefabSceneRoot) return;
    engine::GameObject* root = engine::GameObject::Create("PrefabSceneRoot");
    engine::Object::DontDestroyOnLoad(root);
    prefabSceneRoot = root;
}

std::shared_ptr<engine::Mesh> PrefabSceneLoadManager::CreateQuad(float width, float height) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->set_name("ScriptedMesh");
    mesh->vertices = {{0, -height, 0.01f}, {width, -height, 0.01f}, {width, 0, 0.01f}, {0, 0, 0.01f}};
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The corners run bottom left, bottom right, top right, top left. In both triangles the cross
    // product of the edges leaving vertex 0 points along -z, in agreement with the normals.
    mesh->SetTriangles({0, 2, 1, 0, 3, 2});
    mesh->normals.assign(4, engine::Vector3(0, 0, -1));
    mesh->RecalculateBounds();
    return mesh;
}

// Row 2, column 3 gives "2_3". This text names the tile object, ends its cache key and is part of
// its bundle path, so the three must change together.
std::string PrefabSceneLoadManager::TileName(std::int32_t row, std::int32_t col) {
    return std::to_string(row) + "_" + std::to_string(col);
}

engine::Transform* PrefabSceneLoadManager::GetPrefabSceneRoot() {
    EnsureRoot();
    return prefabSceneRoot->transform();
}

engine::Transform* PrefabSceneLoadManager::GetSceneRootByID(const std::string& sceneID) {
    engine::Transform* root = GetPrefabSceneRoot();
    for (int i = 0; i < root->childCount(); ++i) {
        engine::Transform* child = root->GetChild(i);
        if (child && child->name() == sceneID) return child;
    }
    return nullptr;
}

engine::Transform* PrefabSceneLoadManager::GetSceneTileRootByID(const std::string& sceneID) {
    engine::Transform* scene = GetSceneRootByID(sceneID);
    return scene ? scene->Find(tileRootName) : nullptr;
}

// The pointer leads into sceneInfoCache itself. Adding other maps leaves it valid, but UnloadScene
// of this id ends its life.
const MapInfoJson* PrefabSceneLoadManager::Record(const std::string& sceneID) const {
    auto it = sceneInfoCache.find(sceneID);
    return it == sceneInfoCache.end() ? nullptr : &it->second;
}

std::pair<std::int32_t, std::int32_t> PrefabSceneLoadManager::GetSceneTileSize(const std::string& sceneID) const {
    const MapInfoJson* r = Record(sceneID);
    return r ? std::pair{r->tileGridRow, r->tileGridCol} : std::pair{0, 0};
}

// ---- loading a map --------------------------------------------------------------------------------

void PrefabSceneLoadManager::LoadPrefabScene(const std::string& sceneID, LuaFunctionPtr callback) {
    if (GetSceneRootByID(sceneID)) {
        ZLog::LogWarning("LoadPrefabScene failed, scene {0} already loaded", sceneID);
        Release(callback);
        return;
    }
    // One map loads at a time, because the callback and the id being loaded are single members
    // that FinishSceneLoad reads later.
    if (!loadingSceneID.empty()) {
        ZLog::LogWarning("LoadPrefabScene failed, scene {0} is loading", loadingSceneID);
        Release(callback);
        return;
    }
    loadingSceneID = sceneID;
    loadSceneCallback = std::move(callback);
    BatchManager& batches = BatchManager::instance();
    WWWLoaderBatch* batch =
        batches.CreateBatchLoader([this](WWWLoaderBatch* b) { OnRecordArrived(b); }, nullptr, false);
    batch->SetBatchName("PrefabSceneLoad");
    const std::string asset = "map" + sceneID;
    WWWLoader* loader =
        batches.AddDependentLoaderToBatch(batch, Util::GetAssetPath(FormatText("2dmap/{0}/{1}.mirel3d", sceneID, asset)),
                                          nullptr, nullptr, AssetPRI::DownloadPRI_Superlative, false);
    // No loader was added, so the load is finished here; otherwise loadingSceneID would stay set
    // and block later loads.
    if (!loader) {
        WWWLoaderBatch::ClearBatch(batch);
        FinishSceneLoad();
        return;
    }
    // The asset name travels with the loader, and OnRecordArrived reads it back as std::string, so
    // the stored type must stay exactly that. For id 7 it is "map7", in bundle
    // 2dmap/7/map7.mirel3d.
    loader->assetParams().assign(1, std::any(asset));
    batch->CmpInsertElementToBatch();
}

// An invalid batch skips the assets but still ends in FinishSceneLoad, so the script callback runs
// on failure as well and must check for itself whether the map exists.
void PrefabSceneLoadManager::OnRecordArrived(WWWLoaderBatch* batch) {
    if (WWWLoaderBatch::CheckBatchValid(batch)) {
        for (WWWLoader* loader : batch->dependentLoaderQueue()) {
            if (!loader || loader->assetParams().empty()) break;
            const auto* asset = std::any_cast<std::string>(&loader->assetParams()[0]);
            if (!asset) break;
            LoadScenePrefabAsset(*loader, *asset);
        }
        batch->SetBatchRefCount(batch->BatchRefCount() - 1);
    }
    FinishSceneLoad();
}

void PrefabSceneLoadManager::FinishSceneLoad() {
    LuaFunctionPtr callback = std::move(loadSceneCallback);
    loadSceneCallback.reset();
    if (callback) callback->Call(loadingSceneID);
    Release(callback);
    loadingSceneID.clear();
}

void PrefabSceneLoadManager::LoadScenePrefabAsset(WWWLoader& loader, const std::string& assetName) {
    std::shared_ptr<engine::TextAsset> json =
        std::dynamic_pointer_cast<engine::TextAsset>(loader.Load(assetName, engine::AssetType::Text));
    if (!json) {
        ZLog::LogError("LoadScenePrefabAsset failed, jsonInfo is null");
        return;
    }
    std::string error;
    std::optional<MapInfoJson> record = MapInfoJson::Read(json->text(), error);
    if (!record) {
        ZLog::LogError("LoadScenePrefabAsset failed, {0} refused: {1}", assetName, error);
        return;
    }
    // The map is filed under the id inside the record, not the one requested, so the two have to
    // agree for later lookups. The grid size is copied out before the record is moved into the
    // cache.
    const std::string sceneID = std::to_string(record->mapID);
    const std::int32_t rows = record->tileGridRow, cols = record->tileGridCol;
    sceneInfoCache.insert_or_assign(sceneID, std::move(*record));
    ZLog::Log("LoadScenePrefabAsset success, mapID = {0}", sceneID);
    CreateScenePrefab(sceneID, rows, cols);
    InitPathInfo(sceneID);
}

std::shared_ptr<engine::Material> PrefabSceneLoadManager::NewTileMaterial() const {
    const ResCommon::FindShader& find = ResCommon::instance().findShader;
    auto material = std::make_shared<engine::Material>(find ? find(kShaderName) : engine::Shader::Find(kShaderName));
    material->set_shaderName(kShaderName);
    return material;
}

// The key must not be in the cache yet: the plain assignment would overwrite an older entry's
// pointer without releasing it. Both callers look the key up first.
void PrefabSceneLoadManager::AddTileResCache(const std::string& key, std::shared_ptr<engine::Material> material,
                                             engine::MeshRenderer* renderer) {
    TileResCache* entry = TileResCache::Create();
    entry->material = std::move(material);
    entry->meshRenderer = renderer;
    entry->bUnLoaded = false;
    entry->releaseTime = 0;
    sceneResCache[key] = entry;
}

void PrefabSceneLoadManager::CreateScenePrefab(const std::string& sceneID, std::int32_t rows, std::int32_t cols) {
    engine::GameObject* scene = engine::GameObject::Create(sceneID);
    scene->transform()->SetParent(GetPrefabSceneRoot(), false);
    engine::GameObject* tileRoot = engine::GameObject::Create(tileRootName);
    tileRoot->transform()->SetParent(scene->transform(), false);
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int32_t col = 0; col < cols; ++col) {
            engine::GameObject* tile = engine::GameObject::Create(TileName(row, col));
            tile->transform()->SetParent(tileRoot->transform(), false);
            // Rows grow downward, so the tile at row 2, column 3 sits at (3, -2, 0). The quad
            // hangs right and down from its origin, which makes unscaled neighbours meet edge to
            // edge.
            tile->transform()->set_localPosition(
                engine::Vector3(static_cast<float>(col), static_cast<float>(-row), 0));
            tile->AddComponent<engine::MeshFilter>()->mesh = tileShareMesh;
            auto* renderer = tile->AddComponent<engine::MeshRenderer>();
            const std::string key = sceneID + "_" + TileName(row, col);
            auto it = sceneResCache.find(key);
            // An entry that is already cached keeps its material, with any texture it holds, and
            // is pointed at the new renderer. Clearing bUnLoaded stops Update from dropping it for
            // an earlier unload.
            if (it != sceneResCache.end()) {
                renderer->material = it->second->material;
                it->second->meshRenderer = renderer;
                it->second->bUnLoaded = false;
            } else {
                renderer->material = NewTileMaterial();
                AddTileResCache(key, renderer->material, renderer);
            }
        }
    }
}

void PrefabSceneLoadManager::InitPathInfo(const std::string& sceneID) {
    auto it = sceneInfoCache.find(sceneID);
    if (it == sceneInfoCache.end()) {
        ZLog::LogError("InitPathInfo failed, sceneID = {0} not found", sceneID);
        return;
    }
    it->second.InitPathInfo();
}

// ---- tiles ----------------------------------------------------------------------------------------

void PrefabSceneLoadManager::LoadAllSceneTileRes(const std::string& sceneID, std::int32_t rowCount,
                                                 std::int32_t colCount) {
    for (std::int32_t row = 0; row < rowCount; ++row)
        for (std::int32_t col = 0; col < colCount; ++col) LoadTile(sceneID, row, col);
}

// Coordinates outside the record's grid are ignored, so an unknown map loads nothing. A tile whose
// texture is cached is shown at once and counts as progress within this call; otherwise a bundle
// request is started and OnTileArrived completes it later.
void PrefabSceneLoadManager::LoadTile(const std::string& sceneID, std::int32_t rowIndex, std::int32_t colIndex) {
    const auto [rows, cols] = GetSceneTileSize(sceneID);
    if (rowIndex < 0 || colIndex < 0 || rowIndex >= rows || colIndex >= cols) return;
    const std::string name = TileName(rowIndex, colIndex);
    const std::string key = sceneID + "_" + name;
    if (auto it = sceneResCache.find(key); it != sceneResCache.end()) {
        TileResCache* entry = it->second;
        // Done before the texture test, so a tile requested again while it waits for release is
        // kept, whether or not its texture has arrived.
        entry->bUnLoaded = false;
        if (entry->material && entry->material->mainTexture()) {
            if (engine::MeshRenderer* r = entry->meshRenderer.get()) r->enabled = true;
            ProgressStep();
            return;
        }
    }
    engine::Ref<engine::GameObject> tile;
    if (engine::Transform* tileRoot = GetSceneTileRootByID(sceneID))
        if (engine::Transform* t = tileRoot->Find(name)) tile = t->gameObject();
    BatchManager& batches = BatchManager::instance();
    WWWLoaderBatch* batch = batches.CreateBatchLoader([this](WWWLoaderBatch* b) { OnTileArrived(b); }, nullptr, false);
    batch->SetBatchName(key);
    // For map 7, row 0, column 1 the bundle is 2dmap/7/7_0_1.mirel3d, and its base name equals the
    // cache key 7_0_1, by which OnTileTexture later asks for the texture.
    WWWLoader* loader = batches.AddDependentLoaderToBatch(
        batch, Util::GetAssetPath(FormatText("2dmap/{0}/{1}_{2}.mirel3d", sceneID, sceneID, name)), nullptr, nullptr,
        AssetPRI::DownloadPRI_Superlative, false);
    if (!loader) {
        WWWLoaderBatch::ClearBatch(batch);
        return;
    }
    // OnTileArrived reads these by position and exact type: the id as std::string, then the tile
    // as a Ref. Order and types on both sides must match.
    std::vector<std::any>& params = loader->assetParams();
    params.clear();
    params.emplace_back(sceneID);
    params.emplace_back(tile);
    batch->CmpInsertElementToBatch();
}

void PrefabSceneLoadManager::OnTileArrived(WWWLoaderBatch* batch) {
    for (WWWLoader* loader : batch->dependentLoaderQueue()) {
        if (!loader) continue;
        const std::vector<std::any>& params = loader->assetParams();
        // The pointer form of any_cast gives null instead of throwing when the stored type
        // differs, so a wrong or short parameter list ends in the warning below.
        const auto* sceneID = params.size() > 1 ? std::any_cast<std::string>(&params[0]) : nullptr;
        const auto* tile = params.size() > 1 ? std::any_cast<engine::Ref<engine::GameObject>>(&params[1]) : nullptr;
        engine::GameObject* go = tile ? tile->get() : nullptr;
        if (!sceneID || !go) {
            ZLog::LogWarning("Loader Batch got null assetParams: scene object might has been destroyed!");
            continue;
        }
        OnTileTexture(*loader, *sceneID, *go);
    }
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
}

// Puts the texture on the cache entry's material, so it stays available to LoadTile while the tile
// is hidden. The step is counted even when the texture was already there or could not be loaded,
// so a window's progress still moves on.
void PrefabSceneLoadManager::OnTileTexture(WWWLoader& loader, const std::string& sceneID, engine::GameObject& tile) {
    engine::GameObject* go = &tile;
    const std::string key = sceneID + "_" + go->name();
    auto* renderer = go->GetComponent<engine::MeshRenderer>();
    auto it = sceneResCache.find(key);
    // Update may have dropped the entry while the bundle was on its way; a new material and entry
    // then take its place.
    if (it == sceneResCache.end()) {
        std::shared_ptr<engine::Material> material = NewTileMaterial();
        if (renderer) renderer->material = material;
        AddTileResCache(key, material, renderer);
        it = sceneResCache.find(key);
    }
    TileResCache* entry = it->second;
    if (entry->material && !entry->material->mainTexture()) {
        std::shared_ptr<engine::Texture2D> texture =
            std::dynamic_pointer_cast<engine::Texture2D>(loader.Load(key, engine::AssetType::Texture2D));
        if (texture) {
            entry->material->set_mainTexture(texture);
            // One unit stands for tileSize pixels, so a 256 x 512 texture scales the quad to 0.5 x
            // 1.
            go->transform()->set_localScale(engine::Vector3(static_cast<float>(texture->width()) / tileSize,
                                                            static_cast<float>(texture->height()) / tileSize, 1));
            // A tile unloaded during the request keeps its texture but stays hidden until LoadTile
            // shows it again.
            if (renderer && !entry->bUnLoaded) renderer->enabled = true;
        } else {
            ZLog::LogError("LoadSceneTileResComplete failed, {0} texture is null", key);
        }
    }
    ProgressStep();
}

// Loads a window of tiles and reports progress up to 1. Halving and doubling makes the window odd:
// a range of 4 or 5 covers 5 cells, centre included. While a callback is pending, another request
// is refused and its callback released uncalled.
void PrefabSceneLoadManager::LoadRangeTileByCenter(const std::string& sceneID, std::int32_t centerRow,
                                                   std::int32_t centerCol, std::int32_t rowRange,
                                                   std::int32_t colRange, LuaFunctionPtr callback) {
    if (loadRangeTileCallback) {
        ZLog::LogError("LoadRangeTileByCenter failed, last LoadRangeTileByCenter is not finished!");
        Release(callback);
        return;
    }
    loadRangeTileCallback = std::move(callback);
    const std::int64_t halfRows = rowRange / 2, halfCols = colRange / 2;
    loadRangeTileIndex = 0;
    loadRangeTileCount = (halfRows * 2 + 1) * (halfCols * 2 + 1);
    // Cells outside the tile grid only lower the count; they are counted by
    // runs, so that a window of any size from a script costs no more than
    // the tiles it covers. Inside cells load in row-major order as before.
    const auto [rows, cols] = GetSceneTileSize(sceneID);
    const std::int64_t r0 = centerRow - halfRows, r1 = centerRow + halfRows;
    const std::int64_t c0 = centerCol - halfCols, c1 = centerCol + halfCols;
    const std::int64_t width = c1 - c0 + 1;
    const std::int64_t in0 = std::max<std::int64_t>(c0, 0), in1 = std::min<std::int64_t>(c1, cols - 1);
    // Example, with a 4 x 4 grid, centre (0, 0) and ranges of 3: the window is rows and columns -1
    // to 1, 9 cells, width 3. Columns clip to 0 and 1, before is 1 and after is 0. Row -1 takes
    // off 3 cells, rows 0 and 1 take off 1 each, and 4 tiles remain.
    const std::int64_t before = std::min(width, std::max<std::int64_t>(0, -c0));
    const std::int64_t after = std::min(width, std::max<std::int64_t>(0, c1 - (cols - 1)));
    const std::int64_t firstRow = std::max<std::int64_t>(r0, 0), lastRow = std::min<std::int64_t>(r1, rows - 1);
    if (firstRow > lastRow || in0 > in1) {
        loadRangeTileCount -= (r1 - r0 + 1) * width;
    } else {
        loadRangeTileCount -= (firstRow - r0) * width;
        // Progress can be reported from within this loop, when LoadTile shows a cached tile. Cells
        // not yet visited are still in the count then, so these steps alone do not reach the end
        // before the last inside tile.
        for (std::int64_t row = firstRow; row <= lastRow; ++row) {
            loadRangeTileCount -= before;
            for (std::int64_t col = in0; col <= in1; ++col)
                LoadTile(sceneID, static_cast<std::int32_t>(row), static_cast<std::int32_t>(col));
            loadRangeTileCount -= after;
        }
        loadRangeTileCount -= (r1 - lastRow) * width;
    }
    // Every cell is done already (outside the grid, or shown from the cache)
    // while no step reached the end: finish the window now rather than hold
    // its callback, and every later window request, for good.
    if (loadRangeTileCallback && loadRangeTileIndex >= loadRangeTileCount) {
        loadRangeTileCount = 0;
        loadRangeTileIndex = 0;
        LuaFunctionPtr done = std::move(loadRangeTileCallback);
        loadRangeTileCallback.reset();
        done->Call(1.0f);
        Release(done);
    }
}

// Counts one finished tile of the current window; without a window the count is 0 and nothing is
// reported. With 4 tiles the callback receives 0.25, 0.5, 0.75 and 1.
void PrefabSceneLoadManager::ProgressStep() {
    if (loadRangeTileCount <= 0) return;
    ++loadRangeTileIndex;
    const float progress = static_cast<float>(loadRangeTileIndex) / static_cast<float>(loadRangeTileCount);
    if (progress >= 1) {
        loadRangeTileCount = 0;
        loadRangeTileIndex = 0;
    }
    // The local copy keeps the function usable after the member is cleared. Clearing it before the
    // last call lets the callback request a new window, which would otherwise be refused.
    LuaFunctionPtr callback = loadRangeTileCallback;
    if (progress >= 1) loadRangeTileCallback.reset();
    if (callback) callback->Call(progress);
    if (progress >= 1) Release(callback);
}

// Hides the tile and marks it for Update; its texture stays cached, so a LoadTile within the cache
// time needs no new request. Calling it again restarts that time.
void PrefabSceneLoadManager::UnloadTile(const std::string& sceneID, std::int32_t rowIndex, std::int32_t colIndex) {
    if (rowIndex < 0 || colIndex < 0) return;
    auto it = sceneResCache.find(sceneID + "_" + TileName(rowIndex, colIndex));
    if (it == sceneResCache.end()) return;
    TileResCache* entry = it->second;
    entry->releaseTime = engine::Time::realtimeSinceStartup();
    entry->bUnLoaded = true;
    if (engine::MeshRenderer* r = entry->meshRenderer.get()) r->enabled = false;
}

// Checks on frames whose number is a multiple of 30. With a cache time of 60, a tile unloaded at
// second 10 goes at the first check after second 70.
void PrefabSceneLoadManager::Update() {
    if (engine::Time::frameCount() % 30 != 0) return;
    const float now = engine::Time::realtimeSinceStartup();
    const float keep = SceneHooks::SceneTileResCacheTime();
    // Keys are gathered first because erasing an entry inside the range loop would invalidate the
    // iterator it stands on.
    _releaseResList.clear();
    for (const auto& [key, entry] : sceneResCache)
        if (entry->bUnLoaded && now - entry->releaseTime > keep) _releaseResList.push_back(key);
    for (const std::string& key : _releaseResList) {
        TileResCache::Release(sceneResCache[key]);
        sceneResCache.erase(key);
    }
    _releaseResList.clear();
}

void PrefabSceneLoadManager::UnloadScene(const std::string& sceneID) {
    if (engine::Transform* scene = GetSceneRootByID(sceneID)) engine::Object::DestroyImmediate(scene->gameObject());
    sceneInfoCache.erase(sceneID);
    // The underscore belongs to the prefix: without it, unloading map 1 would also drop the
    // entries of map 10, such as 10_0_0.
    const std::string prefix = sceneID + "_";
    for (auto it = sceneResCache.begin(); it != sceneResCache.end();) {
        if (it->first.compare(0, prefix.size(), prefix) == 0) {
            TileResCache::Release(it->second);
            it = sceneResCache.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- paths and way points ---------------------------------------------------------------------------

bool PrefabSceneLoadManager::SetZoneInfoBySceneID(const std::string& sceneID) {
    auto it = sceneInfoCache.find(sceneID);
    if (it == sceneInfoCache.end()) {
        ZLog::LogError("CreateZoneInfoBySceneID failed, sceneID = {0} not found", sceneID);
        return false;
    }
    const MapInfoJson& r = it->second;
    // The row count goes in as the grid's width, so the first coordinate of the zone grid is the
    // row. This is why FindWay takes its points as (row, column).
    return MapInstance::GetInstance().CreateZoneInfo(r.pathInfoArray, r.mapGridRow, r.mapGridCol);
}

// The zone grid is installed on the shared MapInstance only when the id differs from the last one
// used. A failed install leaves the remembered id as it was, and no search is made.
bool PrefabSceneLoadManager::FindWay(const std::string& sceneID, engine::Vector2 start, engine::Vector2 end,
                                     float range) {
    if (sceneID != currentFindWaySceneID) {
        if (!SetZoneInfoBySceneID(sceneID)) return false;
        currentFindWaySceneID = sceneID;
    }
    return MapInstance::GetInstance().LegendFindWay(start, end, range, true);
}

std::vector<AStarPoint> PrefabSceneLoadManager::GetFindWayPath() {
    const MapInfoJson* r = Record(currentFindWaySceneID);
    return MapInstance::GetInstance().GetPathWithJumpPoint(r ? &r->jumpPoints : nullptr);
}

// Returns a copy, so the caller may keep it after the map is unloaded. No value means an unknown
// map; an empty list means a map without way points.
std::optional<std::vector<engine::Vector2>> PrefabSceneLoadManager::GetAllWayPoints(const std::string& sceneID) {
    const MapInfoJson* r = Record(sceneID);
    if (!r) {
        ZLog::LogError("GetAllWayPoints failed, sceneID = {0} not found", sceneID);
        return std::nullopt;
    }
    return r->allWayPoints;
}

// An unknown map and one without way points both give (0, 0), which the caller cannot tell from a
// real point there.
engine::Vector2 PrefabSceneLoadManager::GetARandomWayPoint(const std::string& sceneID) {
    const MapInfoJson* r = Record(sceneID);
    if (!r || r->allWayPoints.empty()) return engine::Vector2(0, 0);
    const int count = static_cast<int>(r->allWayPoints.size());
    int i = engine::Random::Range(0, count);
    if (i < 0 || i >= count) i = 0;
    return r->allWayPoints[static_cast<std::size_t>(i)];
}

bool PrefabSceneLoadManager::IsWayPoint(engine::Vector2 point, const std::string& sceneID) {
    auto it = sceneInfoCache.find(sceneID);
    if (it == sceneInfoCache.end()) {
        ZLog::LogError("IsWayPoint failed, sceneID = {0} not found", sceneID);
        return false;
    }
    return it->second.IsWayPoint(point);
}

}  // namespace wc
