/*
 * Builds the template object of a static model from a mesh holder, a material and an optional bone
 * object. CreateWithConfig checks the configuration and LoadAsset takes what it can from
 * ModelResourceManager, requesting the rest in one batch. When the batch completes, a coroutine
 * reads the loaders in request order, fills the cache and assembles mMeshObj over several frames.
 * SetTemplateGameObjectDirectly then puts the material on the mesh and hands the object to the
 * template factory, before the factory is marked ready. If nothing had to be requested, LoadAsset
 * runs these last steps itself.
 */
#include "model/NoSkinObjectSpawn.h"

#include "core/log/ZLog.h"
#include "engine/render/Renderers.h"
#include "engine/task/Task.h"
#include "model/TemplateFactoryManager.h"
#include "resource/bundle/BatchManager.h"

namespace wc {

NoSkinObjectSpawn::NoSkinObjectSpawn(int id, int sceneKey, EntityType eType, bool useDummyRes, bool rapidCreate)
    : ObjectSpawn(id, sceneKey, eType, useDummyRes, rapidCreate) {}

void NoSkinObjectSpawn::Reset() {
    ObjectSpawn::Reset();
    mMeshFileName.clear();
    mMaterialFileName.clear();
    mBoneFileName.clear();
    // The mesh object is only forgotten here; handing it over or destroying it is the work of
    // SetTemplateGameObjectDirectly.
    mMeshObj = nullptr;
    mMaterialObj = nullptr;
    mBones.clear();
}

void NoSkinObjectSpawn::CreateWithConfig(VisualPropertyInfo& vpi) {
    mTemplateFactory = CurrentFactory();
    if (TryUseDummyRes(vpi)) return;
    if (vpi.partCount() != 1 || vpi.meshName().empty() || vpi.materialName().empty()) {
        ZLog::LogWarningOrError("Create NoSkinObjectSpawn failed:invalid VisualPropertyInfo");
        return;
    }
    LoadAsset(vpi.meshName()[0], vpi.materialName()[0], vpi.boneName());
}

void NoSkinObjectSpawn::LoadAsset(const std::string& meshName, const std::string& materialName,
                                  const std::string& boneName) {
    if (meshName.empty())
        ZLog::LogWarningOrError("NoSkinObjectSpawn LoadAsset, meshName is null. sceneKey={0}, materialName={1}, type= {2}",
                                mSceneKey, materialName, EntityTypeName(mEntityType));
    if (materialName.empty())
        ZLog::LogWarningOrError("NoSkinObjectSpawn LoadAsset, materialName is null. sceneKey={0}, meshName={1}, type= {2}",
                                mSceneKey, meshName, EntityTypeName(mEntityType));
    // Names come from scripts and downloaded content.
    if (!IsSafeResName(meshName) || !IsSafeResName(materialName) || !IsSafeResName(boneName)) {
        HandleInvalidBatch();
        return;
    }
    mMeshFileName = meshName;
    mMaterialFileName = materialName;
    mBoneFileName = boneName;
    ModelResourceManager& cache = ModelResourceManager::GetInstance();
    // A cached object of another type under this name casts to null and is treated as not cached,
    // so the mesh is requested.
    auto* holder = dynamic_cast<MeshHolder*>(cache.TryGetCacheMesh(meshName));
    mMaterialObj = cache.TryGetCacheMaterial(materialName);

    WWWLoaderBatch* batch = CreateModelBatch(
        "NoSkinObjectSpawn",
        [](ObjectSpawn& self, WWWLoaderBatch* b) { static_cast<NoSkinObjectSpawn&>(self).AssetLoadingComplete(b); },
        mRapidCreate);
    const AssetPRI priority = LoadPriority();
    // Requests are added in the order mesh, bone, material, and a cached mesh or material adds
    // none. The coroutine reads the loader queue by the same rule, so both must change together.
    // With a cached mesh, a named bone and an uncached material, the bone is loader 0 and the
    // material loader 1.
    if (!holder) AddRequest(batch, GetResPath(meshName), priority, false);
    else LoadMesh(holder, meshName);
    if (!boneName.empty()) AddRequest(batch, GetResPath(boneName), priority, false);
    if (!mMaterialObj) AddRequest(batch, GetResPath(materialName), priority, false);
    else CheckMaterialTextureHasInit(materialName, mMaterialObj.get());
    // An empty batch means that mesh and material were cached and no bone was named. No completion
    // call follows, so the finishing steps run here.
    if (!CloseBatch(batch, true)) {
        SetFinishedLoadAsset(true);
        SetTemplateGameObjectDirectly();
        SetTemplateFactoryReady();
    }
}

void NoSkinObjectSpawn::AssetLoadingComplete(WWWLoaderBatch* batch) {
    // When this returns true it has already released the batch, so the batch must not be released
    // again here.
    if (CheckAlreadyDestroyed(batch)) return;
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        HandleInvalidBatch();
        return;
    }
    StartSpawnTask(CoroutineHandleLoadingComplete(batch));
}

engine::Task NoSkinObjectSpawn::CoroutineHandleLoadingComplete(WWWLoaderBatch* batch) {
    const auto& loaders = batch->dependentLoaderQueue();
    auto loaderAt = [&loaders](std::size_t i) -> WWWLoader* { return i < loaders.size() ? loaders[i] : nullptr; };
    std::size_t i = 0;
    ModelResourceManager& cache = ModelResourceManager::GetInstance();
    // Mesh.
    auto* holder = dynamic_cast<MeshHolder*>(cache.TryGetCacheMesh(mMeshFileName));
    // A mesh object made in LoadAsset had no request, so i stays at 0 for the next part. Otherwise
    // the index moves on even if another load has cached the holder meanwhile, because this batch
    // still carries a loader for it.
    if (!mMeshObj) {
        if (!holder) {
            WWWLoader* loader = loaderAt(i);
            std::shared_ptr<engine::Object> asset =
                loader ? loader->Load("meshHolder", engine::AssetType::MeshHolder) : nullptr;
            holder = dynamic_cast<MeshHolder*>(asset.get());
            if (holder) cache.SetResCache(holder, ModelResourceManager::ResCacheType::ObjectType, mMeshFileName, mEntityType);
            else
                ZLog::LogWarningOrError("NoSkinObjectSpawn: no mesh holder in {0}, sceneKey={1}",
                                        loader ? loader->url() : mMeshFileName, mSceneKey);
        }
        LoadMesh(holder, mMeshFileName);
        ++i;
        co_await engine::NextFrame{};
    }
    // Bone.
    if (!mBoneFileName.empty()) {
        WWWLoader* loader = loaderAt(i);
        engine::GameObject* bone = loader ? loader->InstantiateNew("characterbase") : nullptr;
        AddBoneToGameObject(bone, holder);
        // A bone object that did not join a mesh object would stay alone.
        if (bone && (!mMeshObj || bone->transform()->parent() != mMeshObj->transform())) engine::Object::Destroy(bone);
        ++i;
        co_await engine::NextFrame{};
    }
    // Material.
    if (!mMaterialObj) {
        // The cache is asked again because another model may have stored the material while this
        // batch was loading.
        mMaterialObj = cache.TryGetCacheMaterial(mMaterialFileName);
        if (!mMaterialObj && loaderAt(i)) {
            LoadMaterialFromBundle(mMaterialObj, loaderAt(i), mMaterialFileName);
            if (mMaterialObj)
                cache.SetResCache(mMaterialObj.get(), ModelResourceManager::ResCacheType::MaterialType, mMaterialFileName,
                                  mEntityType);
            co_await engine::NextFrame{};
        }
        CheckMaterialTextureHasInit(mMaterialFileName, mMaterialObj.get());
        ++i;
    }
    // The template has to be in place before the factory becomes ready, since
    // GetObjectFromTemplateFactory reads it in the READY state. The batch is released last because
    // loaders refers to its queue.
    SetTemplateGameObjectDirectly();
    SetFinishedLoadAsset(true);
    SetTemplateFactoryReady();
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
}

bool NoSkinObjectSpawn::LoadMesh(MeshHolder* meshHolder, const std::string& meshName) {
    // A destroyed spawner still builds the template other models of the
    // key wait for.
    if (CheckAlreadyDestroyed(nullptr) || !meshHolder) return false;
    engine::GameObject* content = meshHolder->MeshContent.get();
    mMeshObj = content ? engine::GameObject::Instantiate(content) : engine::GameObject::Create(meshName);
    if (mMeshObj) {
        mMeshObj->set_name(content ? content->name() : meshName);
        engine::Object::DontDestroyOnLoad(mMeshObj);
    }
    AddDependResKey(ModelResourceManager::ResCacheType::ObjectType, meshName);
    return true;
}

void NoSkinObjectSpawn::AddBoneToGameObject(engine::GameObject* boneObj, const MeshHolder* mh) {
    if (!mMeshObj || !boneObj || !mh) return;
    std::vector<engine::Transform*> all;
    std::vector<engine::Transform*> open{boneObj->transform()};
    // Hierarchy order, the bone object itself first.
    while (!open.empty()) {
        engine::Transform* t = open.front();
        open.erase(open.begin());
        all.push_back(t);
        // Children go to the front in their own order, which makes the walk depth first. Root A
        // with children B and D, and C under B, gives A, B, C, D.
        for (int c = 0; c < t->childCount(); ++c) open.insert(open.begin() + c, t->GetChild(c));
    }
    mBones.clear();
    // A name without a match is skipped, so mBones can be shorter than BoneContent.
    for (const std::string& name : mh->BoneContent) {
        for (engine::Transform* t : all) {
            if (t->gameObject()->name() == name) {
                mBones.push_back(t);
                break;
            }
        }
    }
    // The coroutine checks this parent link afterwards to tell whether the bone object was used or
    // has to be destroyed.
    boneObj->transform()->SetParent(mMeshObj->transform(), false);
}

bool NoSkinObjectSpawn::LoadMaterial() {
    if (CheckAlreadyDestroyed(nullptr) || !mMeshObj || !mMaterialObj) return false;
    for (engine::MeshRenderer* r : mMeshObj->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        r->material = mMaterialObj;
        r->materials.clear();
    }
    AddDependResKey(ModelResourceManager::ResCacheType::MaterialType, mMaterialFileName);
    return true;
}

void NoSkinObjectSpawn::SetTemplateGameObjectDirectly() {
    // The material goes on before the hand-over, so that copies made from the template carry it.
    // Both pointers are cleared afterwards, so a second call cannot hand over or destroy the same
    // object.
    LoadMaterial();
    // A mesh object the factory does not adopt (destroyed spawner, second
    // template) would stay in the scene.
    if (mMeshObj && !SetTemplateGameObject(mMeshObj)) engine::Object::Destroy(mMeshObj);
    mMaterialObj = nullptr;
    mMeshObj = nullptr;
}

}  // namespace wc
