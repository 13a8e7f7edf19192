#pragma once
// Object-template maps: maps described by a JSON record (MapInfoJson)
// instead of a map data file and a scene bundle. The loader builds a grid of
// tile quads under the persistent "PrefabSceneRoot", streams the tile
// textures on request (a whole map, one tile, or a window around a centre
// with progress reports), hides tiles and releases their textures after the
// cache time, and answers path and way-point queries on the record's grid
// through the one path finder. Maps are told apart by their scene id, the
// decimal text of the record's "mapID". The driver calls Update every frame.
// Bundles come through the bundle batch service, whose completions reach the
// loader later: an instance must outlive its requests (the shared one lives
// for the process).
//
// Callbacks are script functions. Every callback the loader takes is either
// called and then released, or, when its request is refused, released
// without a call.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MathVector.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "script/LuaValue.h"
#include "scene/AStarFindPath.h"
#include "scene/MapInfoJson.h"
#include "scene/Scene2DLoadManager.h"

namespace wc {

class WWWLoader;
class WWWLoaderBatch;

class PrefabSceneLoadManager {
public:
    using TileResCache = Scene2DLoadManager::TileResCache;

    static constexpr const char* kShaderName = "Z/Unlit/Texture";
    static constexpr int kPriority = 1;  // DownloadPRI_Superlative

    PrefabSceneLoadManager();
    ~PrefabSceneLoadManager();
    PrefabSceneLoadManager(const PrefabSceneLoadManager&) = delete;
    PrefabSceneLoadManager& operator=(const PrefabSceneLoadManager&) = delete;

    static PrefabSceneLoadManager& GetInstance();

    engine::Transform* GetPrefabSceneRoot();
    engine::Transform* GetSceneRootByID(const std::string& sceneID);
    // Null for a map that is not loaded.
    engine::Transform* GetSceneTileRootByID(const std::string& sceneID);

    void LoadPrefabScene(const std::string& sceneID, LuaFunctionPtr callback);
    void LoadAllSceneTileRes(const std::string& sceneID, std::int32_t rowCount, std::int32_t colCount);
    void LoadRangeTileByCenter(const std::string& sceneID, std::int32_t centerRow, std::int32_t centerCol,
                               std::int32_t rowRange, std::int32_t colRange, LuaFunctionPtr callback);
    void LoadTile(const std::string& sceneID, std::int32_t rowIndex, std::int32_t colIndex);
    void UnloadTile(const std::string& sceneID, std::int32_t rowIndex, std::int32_t colIndex);
    void UnloadScene(const std::string& sceneID);

    // start and end as (row, column).
    bool FindWay(const std::string& sceneID, engine::Vector2 start, engine::Vector2 end, float range);
    std::vector<AStarPoint> GetFindWayPath();
    std::optional<std::vector<engine::Vector2>> GetAllWayPoints(const std::string& sceneID);
    engine::Vector2 GetARandomWayPoint(const std::string& sceneID);
    bool IsWayPoint(engine::Vector2 point, const std::string& sceneID);

    // Every frame: bundle completions of the default loader, and on every
    // 30th frame the release of tiles unshown for longer than the cache time.
    void Update();

    // (tileGridRow, tileGridCol); (0, 0) for an unknown id.
    std::pair<std::int32_t, std::int32_t> GetSceneTileSize(const std::string& sceneID) const;
    const MapInfoJson* Record(const std::string& sceneID) const;
    const std::map<std::string, TileResCache*>& SceneResCache() const { return sceneResCache; }
    const std::shared_ptr<engine::Mesh>& TileShareMesh() const { return tileShareMesh; }
    bool WindowPending() const { return loadRangeTileCallback != nullptr; }
    const std::string& LoadingSceneID() const { return loadingSceneID; }

    // The quad of w x h in the XY plane hanging right and down from the
    // origin, named "ScriptedMesh".
    static std::shared_ptr<engine::Mesh> CreateQuad(float width, float height);

private:
    void OnRecordArrived(WWWLoaderBatch* batch);
    void FinishSceneLoad();
    void LoadScenePrefabAsset(WWWLoader& loader, const std::string& assetName);
    void CreateScenePrefab(const std::string& sceneID, std::int32_t rows, std::int32_t cols);
    void InitPathInfo(const std::string& sceneID);
    bool SetZoneInfoBySceneID(const std::string& sceneID);
    void OnTileArrived(WWWLoaderBatch* batch);
    void OnTileTexture(WWWLoader& loader, const std::string& sceneID, engine::GameObject& tile);
    void AddTileResCache(const std::string& key, std::shared_ptr<engine::Material> material,
                         engine::MeshRenderer* renderer);
    std::shared_ptr<engine::Material> NewTileMaterial() const;
    void ProgressStep();
    void EnsureRoot();
    static std::string TileName(std::int32_t row, std::int32_t col);

    engine::Ref<engine::GameObject> prefabSceneRoot;
    std::shared_ptr<engine::Mesh> tileShareMesh;
    std::map<std::string, TileResCache*> sceneResCache;
    std::map<std::string, MapInfoJson> sceneInfoCache;
    LuaFunctionPtr loadSceneCallback;
    std::string loadingSceneID;
    LuaFunctionPtr loadRangeTileCallback;
    std::int64_t loadRangeTileCount = 0;
    std::int64_t loadRangeTileIndex = 0;
    std::string currentFindWaySceneID;
    std::string tileRootName = "tileRoot";
    float tileSize = 512;
    std::vector<std::string> _releaseResList;
};

}  // namespace wc
