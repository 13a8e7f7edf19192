#pragma once
// The scripts' entry to models and the registry of every live model
// handle: ids, the deferred add and remove around the update pass, the
// completions in the order the models finished, the links from scene
// objects back to the scripts' scene keys (the touch hit test), the book of
// textures still being decoded, and the skin-quality table the scripts
// supply at start. A plain singleton; the driver calls OnUpdate and
// OnLateUpdate. Main thread only.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/pool/ObjectPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "model/ModelData.h"
#include "model/VisualPropertyInfo.h"
#include "script/LuaValue.h"

namespace wc {

class ModelDataManager {
public:
    // The scene key of an object no model claims.
    static constexpr int kNoSceneKey = -100100000;

    static ModelDataManager& GetInstance();
    // Destroys every registered model and starts over with fresh ids and an
    // empty table (tests).
    static void ResetInstance();

    ModelData* CreateModelData(int sceneKey, EntityType eType, LuaFunctionPtr sucCallBack,
                               std::shared_ptr<VisualPropertyInfo> vpi, bool useDummyRes = false,
                               LuaFunctionPtr dummyResSucCallBack = nullptr);
    // Scene keys of the models whose objects the main camera's ray through
    // the screen point meets, in the physics query's order, skipping
    // objects on the given layers.
    std::vector<int> GetHitEntitysByScreenPos(engine::Vector3 pos, const std::vector<int>& layers);

    ModelData* GetModelData(int id) const;
    bool RemoveModelData(int id);
    void AddDelayCallBackModel(int id) { mDelayCallBackModel.push_back(id); }
    void LinkGameObject2Model(engine::GameObject* go, int id);
    void UnLinkGameObject2Model(engine::GameObject* go);
    bool GetSceneKeyByObject(engine::GameObject* go, int& sceneKey) const;
    int GetModelDataCount() const { return static_cast<int>(mModelMap.size()); }

    bool AddAsyncTexture(const std::string& matName, const std::string& textureName, int id, const std::string& templateKey);
    void AsyncTextureBack(const std::string& keyName);
    // True while a texture of that key is still on its way.
    bool HasAsyncTexture(const std::string& keyName) const { return mAsyncMaterialDic.count(keyName) != 0; }
    EntityType GetTextureUsedModelType(const std::string& keyName) const;

    void OnUpdate();
    void OnLateUpdate();
    void ReadModelDataSkinQuality();
    // The table's value for a kind name; 1 bone per vertex when absent.
    int GetSkinQuality(std::string_view kindName) const;
    const std::unordered_map<std::string, int>& GetSkinQualityConfig() const { return mSkinQualityConfig; }

    // The last id handed out (tests reach the wrap with it).
    void SetIdCount(int value) { mIdCount = value; }
    bool IsUpdating() const { return isUpdate; }

private:
    ModelDataManager();
    int NextId();
    void SortModelMap();
    void StoreSkinQualityDefaults();

    // Ordered by id: the update pass runs in id order over a flat list.
    std::vector<std::pair<int, ModelData*>> mModelMap;
    std::vector<int> mDelayCallBackModel;
    std::unordered_map<std::uint64_t, int> mObject2Model;
    std::unique_ptr<ObjectPool<ModelData>> mModelDataPool;
    std::vector<int> mFilterLayers;
    std::vector<int> mHitResults;
    std::unordered_map<std::string, std::vector<std::pair<int, std::string>>> mAsyncMaterialDic;
    int mIdCount = 0;
    std::unordered_map<std::string, int> mSkinQualityConfig;
    std::vector<ModelData*> mDelayAddModelDataIDList;
    std::vector<int> mDelayRemoveModelDataIDList;
    bool isUpdate = false;
};

}  // namespace wc
