#pragma once
// The 2D tile-map scene loader. A 2D scene is a scene bundle holding one
// object (the tiles under "res", their mask pieces under "mask" and a slot
// "component" for decorations), a map data bundle and a component
// placement bundle. During a scene change the loader fetches the three,
// keeps the two configuration files in a per-scene cache and reports each
// arrival to the terrain helper; afterwards it streams tile textures on
// request, keeps unshown tile materials in a cache swept on the engine's
// real time, fits mask pieces over tiles and places components. It also
// makes the flat background, map-mask and minimap quads of a 2D map and
// fades objects out.
//
// Plain singleton, main thread only; the terrain helper is its caller and
// runs its per-frame sweep. Bundles come through the bundle batch service;
// every handler takes its request parameters back from the loader by
// position.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/pool/IPooledObjSupporter.h"
#include "core/pool/ObjectPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"
#include "engine/task/Task.h"
#include "scene/ComponentPlacements.h"
#include "script/LuaValue.h"

namespace wc {

class WWWLoader;
class WWWLoaderBatch;

// The configuration files of one scene.
struct SceneConfigData {
    std::shared_ptr<std::vector<std::uint8_t>> obstacleInfo;  // the map data file
    std::shared_ptr<std::vector<PrefabTransformInfoProto>> componentInfo;
    float lastUsedTime = 0;  // engine real time, refreshed by every read
};

class Scene2DLoadManager {
public:
    // One tile material and the renderer showing it. Entries come from one
    // pool (at least 10, shrinking above 200 idle); giving one back unloads
    // its texture and destroys its material.
    class TileResCache : public IPooledObjSupporter {
    public:
        bool bUnLoaded = false;   // unloaded while its texture was on its way
        float releaseTime = 0;    // engine real time it stopped being shown; 0 while shown
        std::shared_ptr<engine::Material> material;
        engine::Ref<engine::MeshRenderer> meshRenderer;

        void Reset() override;
        static TileResCache* Create();
        static void Release(TileResCache* entry);

    private:
        static ObjectPool<TileResCache>& Pool();
    };

    using TileComplete = std::function<void(WWWLoaderBatch* batch)>;

    static constexpr const char* kTileShader = "Z/Scene/SpriteAlphaOrder5";
    static constexpr const char* kMinimapShader = "Z/Scene/SpriteAlphaOrder6";
    static constexpr const char* kBackgroundShader = "Z/Scene/SpriteOrder3";
    static constexpr const char* kMapMaskShader = "Z/Scene/SpriteOrder7";
    static constexpr const char* kScrollingShader = "Z/Scene/ScrollingUVs";

    Scene2DLoadManager() = default;
    ~Scene2DLoadManager();
    Scene2DLoadManager(const Scene2DLoadManager&) = delete;
    Scene2DLoadManager& operator=(const Scene2DLoadManager&) = delete;
    static Scene2DLoadManager& GetInstance() { return instance_ ? *instance_ : Make(); }
    // A fresh singleton (tests); the old one's entries go back to the pool.
    static void ResetInstance();

    // ---- a scene change
    void ResetTileCache();
    void LoadMirelScene(const std::string& sceneName);
    void LoadSceneObstacleConfig(const std::string& sceneName, bool load_ui_scene);
    void LoadSceneComponentConfig(const std::string& sceneName);
    // The cached field, or null; a hit refreshes the entry's last use.
    std::shared_ptr<std::vector<std::uint8_t>> GetSceneObstacleConfigFromCache(const std::string& name);
    std::shared_ptr<std::vector<PrefabTransformInfoProto>> GetSceneComponentConfigFromCache(const std::string& name);
    void LoadComponentAsync();
    void UnloadPreScene();
    // The map data reader of an arrived batch: one map data file per loader,
    // a frame's wait after each, progress round(10 * i / count).
    engine::Task CoroutineLoadSceneObstacleConfig(WWWLoaderBatch* batch);
    static int ConfigProgress(std::size_t i, std::size_t count);

    // ---- tiles
    void SetTileSize(int size);
    // -1 refused, 0 requested (or nothing to do without a scene name).
    int LoadTerrainTile(int i, int j, TileComplete complete);
    void LoadTerrainTile(int i, int j);
    void UnloadTerrainTile(int i, int j);
    void LoadSceneTileResComplete(WWWLoaderBatch* batch);
    void DecodeTileCallback(const std::string& key, const std::shared_ptr<engine::Material>& material,
                            const std::string& tileName);
    void AddTileResCache(const std::string& key, std::shared_ptr<engine::Material> material, bool unloaded);
    void EnableMaskRender(const std::string& tileName, const std::shared_ptr<engine::Material>& material);
    void DisableMaskRender(const std::string& tileName);

    // ---- sweeps
    // Every frame; a frame without any tile cached costs one test.
    void Update() {
        if (!SceneResCache.empty()) TryClearTileResCache();
    }
    void TryClearTileResCache();
    void TryClearSceneConfigCache();

    // ---- backgrounds, map mask, minimap, fade
    engine::GameObject* CreateBackgroundObj(const std::string& name, bool isDynamicScene);
    engine::GameObject* CreateMapMask(const std::string& name);
    engine::GameObject* CreateDynamicBackgroundObj(const std::string& name);
    void RemoveBackgroundObj(engine::GameObject* go);
    void RemoveDynamicBackgroundObj(engine::GameObject* go) { RemoveBackgroundObj(go); }
    void SetBackgroundAlpha(const std::string& name, float value);
    void SetDynamicBackgroundAlpha(const std::string& name, float value) { SetBackgroundAlpha(name, value); }
    void SetBackgroundSpeed(const std::string& name, float xSpeed, float ySpeed);
    void SetDynamicBackgroundSpeed(const std::string& name, float x, float y) { SetBackgroundSpeed(name, x, y); }
    void SetBackgroundImage(engine::GameObject* go, const std::string& backgroundID);
    void SetDynamicBackgroundImage(engine::GameObject* go, const std::string& backgroundID);
    engine::GameObject* CreateMinimapGroundNoDecode(float width, float height, const std::string& assetsPath,
                                                    const std::string& mapName, LuaFunctionPtr completeCallback);
    void ObjShowForSeconds(engine::GameObject* obj, float seconds);

    // The quad of w x h in the XZ plane around the origin.
    static std::shared_ptr<engine::Mesh> CreateMesh(const std::string& name, float width, float height);
    static const std::shared_ptr<engine::Mesh>& sharedTileMesh();
    static const std::shared_ptr<engine::Mesh>& sharedBackgroundMesh();
    static const std::shared_ptr<engine::Mesh>& sharedBattleSceneMesh();
    static std::string TileKey(const std::string& scene, int i, int j);

    std::string LoadingSceneName;
    std::map<std::string, SceneConfigData> SceneConfigCache;
    std::map<std::string, TileResCache*> SceneResCache;
    std::map<std::string, std::shared_ptr<engine::Material>> MatDic;
    bool iSplitImage = true;
    bool isMREnabled = true;
    engine::Ref<engine::GameObject> nowSceneObj, lastSceneObj;
    engine::Ref<engine::Transform> nowSceneObjResTransform, nowSceneObjMaskTransform;
    float lastCacheTime = 0;
    float lastSceneConfigCheckTime = 0;
    bool immediateCheck = false;
    bool alreadyLoadComponentFlag = false;
    static inline int tileSize = 16;

private:
    void LoadMirelSceneBundleComplete(WWWLoaderBatch* batch);
    void LoadSceneBundle(WWWLoader& loader);
    void LoadSceneComponentConfigComplete(WWWLoaderBatch* batch);
    void LoadSceneComponentComplete(WWWLoaderBatch* batch);
    void PrepareTileMesh(engine::GameObject& tile, const std::shared_ptr<engine::Material>& material, bool battleReset);
    engine::Transform* TileObject(const std::string& tileName) const;
    engine::GameObject* MakeQuad(const std::string& name, std::shared_ptr<engine::Mesh> mesh, const char* shader);
    void LoadBackground(engine::GameObject* go, const std::string& backgroundID, bool dynamic);
    void LoadBackgroundComplete(WWWLoaderBatch* batch, bool dynamic);
    engine::Task FadeOut(engine::Ref<engine::GameObject> obj, float seconds);
    SceneConfigData& ConfigEntry(const std::string& name);
    static std::shared_ptr<engine::Material> NewMaterial(const char* shader);
    static std::shared_ptr<engine::Mesh>& TileMeshSlot();
    static Scene2DLoadManager& Make();
    // Lives for the whole process: at exit the pools it gives entries back
    // to may already be gone.
    static inline Scene2DLoadManager* instance_ = nullptr;

    std::vector<std::string> _releaseResList;
};

}  // namespace wc
