#pragma once
// The spawner base: builds the scene object of one model from its bundles.
// It holds the model's identity, the template key and its factory, the
// flags and counters of the load, the bundle path rules by entity kind, the
// load-batch protocol every kind follows, the placeholder (dummy), the
// completion event and the generation of the model's object. The kinds that
// load bundles (template object, static mesh, single and multi skin) derive
// from it and register their makers in ModelData's spawner table.
//
// Only the first model of a template key loads: its spawner assembles the
// template, hands it to the factory and marks the factory ready once the
// template and its textures are there; every model of the key then gets its
// own object from the factory. A model reset while its load runs gives its
// spawner to Retire, which keeps it until its loads have called back (the
// template may serve other models waiting on the key).
//
// Main thread only.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "model/ModelResourceManager.h"
#include "model/VisualPropertyInfo.h"
#include "resource/bundle/WWWLoader.h"

namespace engine {
class Task;
}

namespace wc {

class TemplateFactory;
class WWWLoaderBatch;

class ObjectSpawn {
public:
    using LoadCompleteHandle = std::function<void()>;
    using LoadPartCompleteHandle = std::function<void()>;

    // The tag of a request in a shared loader's parameter list.
    enum class AssetType : std::int32_t { BoneAsset = 0, MeshAsset = 1, TextureAsset = 2, AnimationAsset = 3 };

    ObjectSpawn(int id, int sceneKey, EntityType eType, bool useDummyRes, bool rapidCreate);
    virtual ~ObjectSpawn();
    ObjectSpawn(const ObjectSpawn&) = delete;
    ObjectSpawn& operator=(const ObjectSpawn&) = delete;

    // ---- the kinds' operations, in slot order
    virtual void Reset();
    // Drops the factory reference and the spawner's own cache references,
    // and destroys the object still held. Final.
    virtual void Destroy();
    // A mesh bundle of a skinned kind, its request from paramIndex on.
    virtual void LoadMeshAsset(WWWLoader* mainAssetLoader, int paramIndex);
    // Starts the build from the description.
    virtual void CreateWithConfig(VisualPropertyInfo& vpi);
    // Turns a loaded template into the final one (parts combined); the
    // template as loaded by default.
    virtual engine::GameObject* CombineGameObject(engine::GameObject* root, bool changeElement);
    // The object to install: the dummy in dummy mode, else one made from
    // the template (or, with notFromTemplate, the spawner's own).
    virtual engine::GameObject* Generate(bool notFromTemplate);
    // A copy of the current object with identity rotation; null without one.
    virtual engine::GameObject* GetCurrentGameObjectCopy();
    // A new product of the factory (the template as built); isRealRaw tells.
    virtual engine::GameObject* GetRawGameObjectCopy(bool& isRealRaw);

    // ---- called by the live model
    void RegisterLoadCompleteEvent(LoadCompleteHandle handler) { LoadCompleteEvent = std::move(handler); }
    void SetTemplateKey(const std::string& templateKey);
    // The model gave its object to the instance pool: forget it.
    void ResetObject() { mGameObject = nullptr; }
    // The spawner of a reset model: deleted now, or once the loads it
    // started have called back (a load may still finish a shared template).
    static void Retire(std::unique_ptr<ObjectSpawn> spawn);
    // Deletes every retired spawner whose loads never came back (tests,
    // shutdown).
    static void ClearRetired();
    static std::size_t RetiredCount();

    // ---- called by the template side
    // Invokes the handler; it stays bound for a later notification while
    // the spawner shows the dummy (or when the handler threw, logged),
    // else it is cleared.
    void CallLoadCompleteEvent();
    void CallLoadPartCompleteEvent();
    void AddCompleteThreadTextureCount(const std::string& keyName);

    // ---- paths
    // The bundle path of a mesh, bone, material, animation or texture name:
    // the entity kind's folder, unless the description gave bundle paths.
    std::string GetResPath(const std::string& resName) const;
    // The relative path before the platform folder is put in front.
    std::string GetRelativeResPath(const std::string& resName) const;
    static std::string GetDefaultDummyResPath(EntityType etype);
    // Resource and bundle names come from scripts and downloaded content:
    // one that would leave the bundle folder is refused with an error line.
    bool IsSafeResName(const std::string& name) const;
    // The bundle of every model's placeholder, the circle shadow.
    static constexpr const char* CircleShadowResPath = "model/prefab/circleshadow_prefab.mirel3d";

    // ---- the load-batch protocol
    // Load priority of a step: rapid builds go first.
    AssetPRI LoadPriority() const {
        return mRapidCreate ? AssetPRI::DownloadPRI_Superlative : AssetPRI::DownloadPRI_Common;
    }
    using BatchHandler = void (*)(ObjectSpawn& self, WWWLoaderBatch* batch);
    using NotFoundHandler = void (*)(ObjectSpawn& self, WWWLoaderBatch* batch, const std::string& url);
    // A batch of this spawner named batchName whose completion runs handler
    // and whose not-found callback is AssetNotFoundHandle (or notFound).
    // The spawner is kept (also when retired) until the batch calls back or
    // is dropped by CloseBatch.
    WWWLoaderBatch* CreateModelBatch(const char* batchName, BatchHandler handler, bool immediate,
                                     NotFoundHandler notFound = nullptr);
    // Adds the bundle at path; with request entries, the loader's current
    // entry count goes to the batch's parameter list (one per loader, in
    // queue order) and the entries are appended to the loader's shared list.
    template <class... Entries>
    WWWLoader* AddRequest(WWWLoaderBatch* batch, const std::string& path, AssetPRI priority, bool loadAll,
                          Entries&&... entries) {
        WWWLoader* loader = AddBundle(batch, path, priority, loadAll, sizeof...(Entries) > 0);
        if (loader) (loader->assetParams().push_back(RequestEntry(std::forward<Entries>(entries))), ...);
        return loader;
    }
    // Closes the batch. A batch without loaders (everything came from the
    // cache) is dropped and false returned: the step goes on at once.
    // A main model batch clears the finished flag before it is closed.
    bool CloseBatch(WWWLoaderBatch* batch, bool clearFinished = false);
    // The start index of loader i's request, read from the batch's
    // parameter list at position i + offset; false when the position is
    // missing or the loader holds fewer than `needed` entries from there.
    static bool GetRequestStart(WWWLoaderBatch* batch, int loaderIndex, int offset, int needed, int& start);
    // A batch that cannot be read as asked: the key goes back to EMPTY with
    // an error line (else it would stay LOADING) and the batch is released.
    void FailShortBatch(WWWLoaderBatch* batch, int loaderIndex);
    // The completion's first test: true when the batch's work is no longer
    // wanted (the spawner is gone and no other model waits on the template
    // it was loading); the batch is then released here.
    bool CheckAlreadyDestroyed(WWWLoaderBatch* batch);
    // A batch whose bundle failed: the factory goes back to EMPTY so that a
    // later model of the key loads again.
    void HandleInvalidBatch();
    // A bundle of the batch must be downloaded first: show the dummy.
    void AssetNotFoundHandle(WWWLoaderBatch* batch, const std::string& url);
    // Runs a resumable step on the driver; the spawner is kept until it ends.
    void StartSpawnTask(engine::Task task);

    // ---- readiness (on the factory; on the spawner in part-change mode)
    void SetFinishedLoadAsset(bool flag);
    void SetTemplateFactoryReady();
    bool SetTemplateGameObject(engine::GameObject* go);
    // One cache reference on a resource the template is built from; the
    // factory gives it back when it is destroyed, the spawner itself when
    // it holds the key (part change, or no factory).
    void AddDependResKey(ModelResourceManager::ResCacheType type, const std::string& resName, bool checkTemplate = false);
    const std::vector<ModelResourceManager::ResKey>& GetDependResKeys() const { return mDependResKeyList; }

    // ---- the dummy
    bool TryUseDummyRes(const VisualPropertyInfo& vpi);
    void LoadDummyAsset();
    void ASyncLoadingDummyAsset();
    engine::GameObject* GenerateDummy();
    void LeaveDummyMode() { mIsUseDummyRes = false; }
    // Leaves dummy mode once the factory's assets and textures are done.
    void TrySetUseDummyRes();

    // ---- generation
    // The object for a model served by the factory: the first one finishes
    // the template (READY to Created); later ones take an idle pooled
    // instance, else a copy. Named "{key}_{scene key}".
    engine::GameObject* GetObjectFromTemplateFactory();

    // ---- materials and textures
    // The material asset of a material resource: its file name without
    // extension, every "_mat" removed.
    static std::string MaterialAssetName(const std::string& matPath);
    // The texture asset of a texture path ("_png" and "_tga" removed).
    static std::string TextureName(const std::string& texturePath);
    // The "_info" texture list: shader property -> texture path; none when
    // the text is not such a JSON object.
    static std::optional<std::unordered_map<std::string, std::string>> ReadTextureInfo(std::string_view text,
                                                                                         std::string* error = nullptr);
    // The material of a loaded material bundle (null with a warning when
    // missing); its textures are requested in a batch of their own.
    void LoadMaterialFromBundle(std::shared_ptr<engine::Material>& material, WWWLoader* mainAssetLoader,
                                const std::string& matPath);
    void LoadAllTextureByConfig(const std::unordered_map<std::string, std::string>& info,
                                const std::shared_ptr<engine::Material>& material, const std::string& matPath);
    void AddLoadMatTextureBatch(const std::string& propertyName, const std::string& texturePath, engine::Material* mat,
                                const std::string& matFilePath, WWWLoaderBatch* batch);
    void MatTexturesLoadingComplete(WWWLoaderBatch* batch);
    void HandleLoadingMatTexturesComplete(WWWLoaderBatch* batch, bool changeElement);
    void DecodeTextureFromWebp(std::shared_ptr<engine::Material>& mat, WWWLoader* mainAssetLoader, int paramIndex,
                               bool forceSync, std::string& matFilePath);
    void DecodeTextureFromBundleDirectly(WWWLoader* mainAssetLoader, engine::Material* material,
                                         const std::string& textureName, const std::string& propertyName);
    static bool TrySetModelMaterialTexture(const std::string& propertyName, const std::string& textureName,
                                           const std::shared_ptr<engine::Texture>& texture, engine::Material* mat);
    void TrySetTextureWithoutAlphaProperty(engine::Material* mat, const std::string& textureName,
                                           const std::string& propertyName, bool& hasSetMainTex);
    // A material from the cache: the template also waits for its textures
    // still on their way.
    void CheckMaterialTextureHasInit(const std::string& materialName, engine::Material* material);
    void AddThreadTextureCnt(const std::string& materialName, const std::string& textureName);

    // Parts with equal materials are combined into one mesh.
    static bool IsMaterialEqual(const engine::Material* lhs, const engine::Material* rhs);

    // ---- small queries
    engine::GameObject* GetObject() const { return mGameObject; }
    bool IsUsingDummy() const { return mIsUseDummyRes; }
    bool IsChangingElement() const { return mIsChangedElement || static_cast<bool>(LoadPartCompleteEvent); }
    bool AllDependAssetAreReady() const { return mFinishedLoadAsset && AsyncTextureComplete(); }
    bool AsyncTextureComplete() const { return mCompleteThreadTextureCount >= mTotalThreadTextureCount; }
    const std::string& GetTemplateKey() const { return mTemplateKey; }
    TemplateFactory* CurrentFactory() const;
    // Loads and tasks of this spawner still to call back.
    int PendingLoads() const { return mPendingLoads; }

    LoadCompleteHandle LoadCompleteEvent;
    LoadPartCompleteHandle LoadPartCompleteEvent;
    std::string mTemplateKey;
    TemplateFactory* mTemplateFactory = nullptr;
    int mId = 0;
    int mSceneKey = 0;
    EntityType mEntityType = EntityType::MainRole;
    bool mIsUseDummyRes = false;
    engine::GameObject* mGameObject = nullptr;
    engine::GameObject* mTemplateGameObject = nullptr;
    bool mUseAbsolutePath = false;
    int mTotalThreadTextureCount = 0;
    int mCompleteThreadTextureCount = 0;
    bool mAlreadyDestroyed = false;
    std::vector<ModelResourceManager::ResKey> mDependResKeyList;
    bool mIsChangedElement = false;
    bool mFinishedLoadAsset = false;
    bool mRapidCreate = false;
    // Texture keys already counted in part-change mode; none after Reset.
    std::optional<std::unordered_map<std::string, int>> mCompleteSyncTextureName;

    // Scratch list of transform names for the bone look-ups of the skinned
    // kinds; used inside one synchronous call only.
    static std::vector<std::string> mTmpAllBonesName;

protected:
    // Reads null once the spawner is gone: callbacks of a spawner deleted
    // without Retire find nothing to call.
    std::shared_ptr<ObjectSpawn*> mAlive = std::make_shared<ObjectSpawn*>(this);

private:
    // Names are stored as text, whatever form the caller had them in.
    static std::any RequestEntry(const char* text) { return std::string(text); }
    template <class T>
    static std::any RequestEntry(T&& value) {
        return std::any(std::forward<T>(value));
    }
    WWWLoader* AddBundle(WWWLoaderBatch* batch, const std::string& path, AssetPRI priority, bool loadAll,
                         bool recordStart);
    // A load or task of this spawner came back; a retired spawner with
    // nothing left is deleted (the caller touches it no more).
    void EndLoad();
    void OnDummyLoaded(engine::GameObject* asset);

    int mPendingLoads = 0;
    bool mRetired = false;
};

}  // namespace wc
