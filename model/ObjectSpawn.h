#pragma once
// The spawner base as the live model and the template factories see it:
// the model's identity, the template key and its factory, dummy mode, the
// completion event, and the object it generates. The kinds that load
// bundles (template object, static mesh, single and multi skin) derive from
// it and register their makers in ModelData's spawner table.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "model/ModelResourceManager.h"
#include "model/VisualPropertyInfo.h"

namespace wc {

class TemplateFactory;
class WWWLoaderBatch;

class ObjectSpawn {
public:
    using LoadCompleteHandle = std::function<void()>;

    ObjectSpawn(int id, int sceneKey, EntityType eType, bool useDummyRes, bool rapidCreate)
        : mId(id), mSceneKey(sceneKey), mEntityType(eType), mIsUseDummyRes(useDummyRes), mRapidCreate(rapidCreate) {}
    virtual ~ObjectSpawn() { *mAlive = nullptr; }
    ObjectSpawn(const ObjectSpawn&) = delete;
    ObjectSpawn& operator=(const ObjectSpawn&) = delete;

    virtual void Reset();
    // Drops the factory reference and destroys the object still held.
    virtual void Destroy();
    // Starts the build from the description.
    virtual void CreateWithConfig(VisualPropertyInfo& vpi) = 0;
    // The object to install: the dummy in dummy mode, else one made from
    // the template (or, with notFromTemplate, the spawner's own).
    virtual engine::GameObject* Generate(bool notFromTemplate) = 0;
    // Copies for window avatars and after-images; null by default.
    virtual engine::GameObject* GetCurrentGameObjectCopy() { return nullptr; }
    virtual engine::GameObject* GetRawGameObjectCopy(bool& isRealRaw) {
        isRealRaw = false;
        return nullptr;
    }

    // The bundle that holds every model's placeholder, the circle shadow.
    static constexpr const char* CircleShadowResPath = "model/prefab/circleshadow_prefab.mirel3d";

    // The bundle path of a mesh, bone, material, animation or texture name:
    // the entity kind's folder, unless the description gave bundle paths.
    std::string GetResPath(const std::string& resName) const;
    // The relative path before the platform folder is put in front.
    std::string GetRelativeResPath(const std::string& resName) const;
    static std::string GetDefaultDummyResPath(EntityType etype);
    // One cache reference on a resource the template is built from; the
    // factory gives it back when it is destroyed, the spawner itself when
    // it holds the key (part change, or no factory).
    void AddDependResKey(ModelResourceManager::ResCacheType type, const std::string& resName, bool checkTemplate);
    const std::vector<ModelResourceManager::ResKey>& GetDependResKeys() const { return mDependResKeyList; }
    // Parts with equal materials are combined into one mesh.
    static bool IsMaterialEqual(const engine::Material* lhs, const engine::Material* rhs);
    bool IsChangingElement() const { return mIsChangedElement || static_cast<bool>(LoadPartCompleteEvent); }
    bool AllDependAssetAreReady() const { return mFinishedLoadAsset && AsyncTextureComplete(); }
    bool AsyncTextureComplete() const { return mCompleteThreadTextureCount >= mTotalThreadTextureCount; }

    // The batch protocol every load step follows.
    // True when the batch's work is no longer wanted: the spawner is gone
    // and no other model waits on the template it was loading (the batch
    // is then released here).
    bool CheckAlreadyDestroyed(WWWLoaderBatch* batch);
    // A batch whose bundle failed: the factory goes back to EMPTY so that a
    // later model of the key loads again (else it would stay LOADING).
    void HandleInvalidBatch();
    // The finished flag and the readiness live on the factory.
    void SetFinishedLoadAsset(bool flag);
    void SetTemplateFactoryReady();
    bool SetTemplateGameObject(engine::GameObject* go);
    // Dummy mode: the placeholder stands instead of loading.
    bool TryUseDummyRes(const VisualPropertyInfo& vpi);
    void LoadDummyAsset();
    // A bundle of the batch must be downloaded first: show the dummy.
    void AssetNotFoundHandle(WWWLoaderBatch* batch, const std::string& url);

    void RegisterLoadCompleteEvent(LoadCompleteHandle handler) { LoadCompleteEvent = std::move(handler); }
    // Invokes the handler; it stays bound for a later notification while
    // the spawner shows the dummy (or when the handler threw, logged),
    // else it is cleared.
    void CallLoadCompleteEvent();
    // The object for a model served by the factory: the first one finishes
    // the template (READY to Created) and takes a copy; later ones take an
    // idle pooled instance, else a copy. Null without a usable factory.
    engine::GameObject* GetObjectFromTemplateFactory();
    void LeaveDummyMode() { mIsUseDummyRes = false; }
    void SetTemplateKey(const std::string& templateKey);
    // The model gave its object to the instance pool: forget it.
    void ResetObject() { mGameObject = nullptr; }
    engine::GameObject* GetObject() const { return mGameObject; }
    bool IsUsingDummy() const { return mIsUseDummyRes; }
    // Leaves dummy mode once the factory's assets and textures are done.
    void TrySetUseDummyRes();
    void AddCompleteThreadTextureCount(const std::string&) { ++mCompleteThreadTextureCount; }
    const std::string& GetTemplateKey() const { return mTemplateKey; }

    LoadCompleteHandle LoadCompleteEvent;
    LoadCompleteHandle LoadPartCompleteEvent;
    std::string mTemplateKey;
    TemplateFactory* mTemplateFactory = nullptr;
    int mId = 0;
    int mSceneKey = 0;
    EntityType mEntityType = EntityType::MainRole;
    bool mIsUseDummyRes = false;
    engine::GameObject* mGameObject = nullptr;
    bool mRapidCreate = false;
    int mTotalThreadTextureCount = 0;
    int mCompleteThreadTextureCount = 0;
    bool mAlreadyDestroyed = false;
    bool mUseAbsolutePath = false;
    std::vector<ModelResourceManager::ResKey> mDependResKeyList;
    bool mIsChangedElement = false;
    bool mFinishedLoadAsset = false;

protected:
    // Reads null once the spawner is gone: the model deletes its spawner
    // right after Destroy, while its loads may still call back.
    std::shared_ptr<ObjectSpawn*> mAlive = std::make_shared<ObjectSpawn*>(this);
};

}  // namespace wc
