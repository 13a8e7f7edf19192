#pragma once
// The handle of one live model. It picks a spawner from the visual
// description, joins the template factory of its key, installs the object
// the spawner delivers (a stand-by dummy first when one is asked for, then
// the real model), places it and reports completion through the manager's
// late update. It answers the scripts' transform calls, carries the effects
// attached to it, and on Destroy sends its object back to the instance pool
// of its template (or destroys it). Handles are pooled by the manager:
// Reset returns one to its initial state. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/pool/IPooledObjSupporter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "model/AnimManager.h"
#include "model/Instance.h"
#include "model/ObjectSpawn.h"
#include "model/VisualPropertyInfo.h"
#include "script/LuaValue.h"

namespace wc {

class TemplateFactory;
class AttachedFX;
class AttachFxBuildInfo;

class ModelData : public IPooledObjSupporter {
public:
    // The fixed tilt of models about the world x axis in the 2D view.
    static constexpr float AdjustAngleFor2D = 60;

    // The spawner makers, one per kind of description; a kind with no maker
    // yet builds nothing (its models never complete). Tests install their
    // own spawner here.
    using SpawnerMaker =
        std::function<std::unique_ptr<ObjectSpawn>(int id, int sceneKey, EntityType eType, bool useDummyRes, bool rapidCreate)>;
    struct Spawners {
        SpawnerMaker prefab;      // a template-object name is set
        SpawnerMaker multiSkin;   // more than one part
        SpawnerMaker noSkin;      // no controller name
        SpawnerMaker singleSkin;  // otherwise
    };
    static inline Spawners spawners;

    // Attached-effect kinds of a build request.
    enum FxType { AnimFx = 0, StaticFx = 1, PlayOnceFx = 2, None = 3 };

    ModelData() = default;
    ~ModelData() override;

    // ---- scripts
    void Destroy() { Destroy(true); }
    void Destroy(bool CacheInstance);
    engine::GameObject* GetInstanceObj() const;
    engine::Transform* GetTransform() const { return mInstance.GetTransform(); }
    void SetPosition(float x, float y, float z);
    void SetLocalPosition(float x, float y, float z);
    void SetScale(float s);
    void SetLayer(int layer);
    void SetLocalRotate(float x, float y, float z);

    // ---- host
    void SetInitData(int id, int sceneKey, EntityType eType, LuaFunctionPtr sucCallBack,
                     std::shared_ptr<VisualPropertyInfo> vpi, bool useDummyRes, LuaFunctionPtr dummyResSucCallBack);
    void SetPosition(engine::Vector3 position);
    int GetId() const { return mId; }
    int GetSceneKey() const { return mSceneKey; }
    EntityType GetEntityType() const { return mEntityType; }
    engine::Vector3 GetPosition() const { return mPosition; }
    Instance& GetInstance() { return mInstance; }
    TemplateFactory* GetTemplateFactory();
    const std::string& GetTemplateKey() const { return mTemplateKey; }
    ObjectSpawn* GetObjectSpawn() const { return mObjectSpawn.get(); }
    std::string GetVisualInfo() const;
    engine::GameObject* GetInstanceObjNoCheck() const { return mObjectSpawn ? mObjectSpawn->GetObject() : nullptr; }
    engine::Transform* GetBoneByName(const std::string& boneName);
    bool GetAllAnimationLoadCompleted();
    engine::GameObject* GetCurrentGameObjectCopy();
    engine::GameObject* GetRawGameObjectCopy(bool& isRealRaw);
    engine::Vector3 GetMountGameObjectPosition() const { return {}; }
    engine::Vector3 GetWantedEulerAngle() const;
    engine::Vector3 GetWantedEulerAngleWithoutAdjustAngle() const;
    // The real model object stands.
    bool IsRealObjectStanding() const;
    bool IsCreateSucced() const { return mCreateSucced; }

    AttachedFX* AttachFx(const AttachFxBuildInfo* buildInfo);
    bool RemoveStaticFx(AttachedFX* fx);
    void RemoveAllAttachedFX();
    void RemoveAnimFx();
    const std::vector<AttachedFX*>& GetCurrentAnimList() const { return mAttachedFXListForCurrentAnim; }
    const std::vector<AttachedFX*>& GetPlayOnceFxList() const { return mPlayOnceFx; }
    const std::vector<AttachedFX*>& GetStaticFxList() const { return mStaticFx; }

    void Update();
    void DoSucCallBack();
    // Lets the spawner load the template again (a factory restart).
    void CreateWithConfig();
    // The spawner's completion handler: installs the delivered object.
    void OnObjectCreated();

    void Reset() override;

    // The value of the skin-quality table for this model's kind.
    int GetSkinQuality() const;

    // ---- animation
    AnimManager& GetAnimManager() { return mAnimManager; }

    // ---- materials: the single renderer's raw shared materials are saved
    // once and never destroyed by the model; shader changes go to private
    // copies, float changes to the property block (skinned models) or to
    // the mesh renderers' own materials (the object is then not pooled).
    engine::Renderer* GetSingleRender();
    bool IsSkinRenderValid();
    void TrySaveRawMats();
    std::vector<std::shared_ptr<engine::Material>> GetCurrentMaterials();
    std::string GetCurrentShaderName();
    void ClearCurrentMats();
    void SetNormalEffect();
    void SetRenderPropertyBlock();
    engine::MaterialPropertyBlock& GetRenderPropertyBlock() { return mMatPropertyBlock; }
    bool MaterialHasProperty(int propertyId);
    void ChangeMaterialShader(const std::shared_ptr<engine::Shader>& shader);
    // By name through the shader registry; `transparent` takes its
    // transparent twin.
    void ChangeMaterialShader(const std::string& shaderName, bool transparent);
    void ChangeMaterialFloat(const std::string& propertyName, float value);
    void ChangeMaterialFloat(int propertyId, float value);
    bool CanCacheInstance() const { return mCanCacheInstance; }
    const std::vector<std::shared_ptr<engine::Material>>* GetRawMats() const { return mHasRawMats ? &mRawMats : nullptr; }
    // ---- hit box: every model but wings gets one when installed.
    void AddBoxColliderComponent();

private:
    void EngineBuild(bool useDummyRes);
    void Generate(const SpawnerMaker& maker, bool valid, const char* warning, std::string templateKey);
    void GenerateByTemplateFactory();
    void SetInstanceObject(bool notFromTemplate);
    void RefreshFinalScale();
    void ApplyScale();
    void AfterDummyInstalled();
    void CallDummyFunction();

    std::unique_ptr<ObjectSpawn> mObjectSpawn;
    std::shared_ptr<VisualPropertyInfo> mVisualInfo;
    LuaFunctionPtr mSucCallBack;
    LuaFunctionPtr mDummyResSucCallBack;
    EntityType mEntityType = EntityType::MainRole;
    Instance mInstance;
    int mSceneKey = 0;
    std::string mTemplateKey;
    TemplateFactory* mTemplateFactory = nullptr;
    engine::Vector3 mPosition{};
    bool mUseDummyResInit = false;
    float mDynScale = 1;
    engine::Vector3 mOriginScale = engine::Vector3::one();
    std::vector<AttachedFX*> mAttachedFXListForCurrentAnim;
    std::vector<AttachedFX*> mPlayOnceFx;
    std::vector<AttachedFX*> mStaticFx;
    bool mCreateSucced = false;
    bool mCompleteCreateRealObject = false;
    bool mCanCacheInstance = true;
    int mId = -1;
    // A dummy request whose factory was empty loads the template once its
    // dummy stands.
    bool mLoadAfterDummy = false;
    AnimManager mAnimManager;
    std::vector<std::shared_ptr<engine::Material>> mRawMats;
    bool mHasRawMats = false;
    std::vector<std::shared_ptr<engine::Material>> mCurrentMats;
    bool mHasCurrentMats = false;
    engine::MaterialPropertyBlock mMatPropertyBlock;
};

}  // namespace wc
