#include "model/ObjectSpawn.h"

#include <exception>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "model/TemplateFactoryManager.h"
#include "resource/bundle/BatchManager.h"

namespace wc {

void ObjectSpawn::Reset() {
    mTemplateKey.clear();
    mTemplateFactory = nullptr;
    mTotalThreadTextureCount = 0;
    mCompleteThreadTextureCount = 0;
}

void ObjectSpawn::Destroy() {
    mAlreadyDestroyed = true;
    if (TemplateFactory* factory = TemplateFactoryManager::GetInstance().GetTemplateFactory(mTemplateKey))
        factory->SubRefCount(mId);
    if (!mDependResKeyList.empty()) {
        ModelResourceManager& cache = ModelResourceManager::GetInstance();
        for (const ModelResourceManager::ResKey& key : mDependResKeyList) cache.SubResRefCount(key);
        mDependResKeyList.clear();
    }
    if (mGameObject) engine::Object::Destroy(mGameObject);
    mGameObject = nullptr;
    LoadCompleteEvent = nullptr;
}

std::string ObjectSpawn::GetRelativeResPath(const std::string& resName) const {
    if (mUseAbsolutePath) return resName;
    const char* folder = nullptr;
    switch (mEntityType) {
        case EntityType::MainRole:
        case EntityType::OtherRole:
        case EntityType::Weapon: folder = "model/characters/"; break;
        case EntityType::NPC: folder = "model/npc/"; break;
        case EntityType::Monster: folder = "model/monster/"; break;
        case EntityType::AnimItem:
        case EntityType::Item: folder = "model/item/"; break;
        case EntityType::Mount: folder = "model/mount/"; break;
        case EntityType::Pet: folder = "model/pet/"; break;
        case EntityType::Wing: folder = "model/wing/"; break;
        case EntityType::Sprite: folder = "model/sprite/"; break;
        default: return "UnknowEntityType.mirel3d";
    }
    return std::string(folder) + resName + ".mirel3d";
}

std::string ObjectSpawn::GetResPath(const std::string& resName) const {
    return Util::GetAssetPath(GetRelativeResPath(resName));
}

std::string ObjectSpawn::GetDefaultDummyResPath(EntityType) { return CircleShadowResPath; }

void ObjectSpawn::AddDependResKey(ModelResourceManager::ResCacheType type, const std::string& resName, bool) {
    if (mAlreadyDestroyed || resName.empty()) return;
    ModelResourceManager::ResKey key = ModelResourceManager::CreateKey(type, resName);
    ModelResourceManager& cache = ModelResourceManager::GetInstance();
    if (!cache.AddResRefCount(key)) return;
    TemplateFactory* factory = TemplateFactoryManager::GetInstance().GetTemplateFactory(mTemplateKey);
    if (mIsChangedElement || !factory) {
        mDependResKeyList.push_back(std::move(key));
        return;
    }
    factory->AddDependResKey([key] {
        if (ModelResourceManager* c = ModelResourceManager::Existing()) c->SubResRefCount(key);
    });
}

bool ObjectSpawn::CheckAlreadyDestroyed(WWWLoaderBatch* batch) {
    if (!mAlreadyDestroyed) return false;
    TemplateFactory* factory = TemplateFactoryManager::GetInstance().GetTemplateFactory(mTemplateKey);
    // Other models of the key wait for the template: the load goes on.
    if (factory && !factory->IsReadyOrCreated()) return false;
    if (batch) batch->SetBatchRefCount(batch->BatchRefCount() - 1);
    return true;
}

void ObjectSpawn::HandleInvalidBatch() {
    if (TemplateFactory* factory = TemplateFactoryManager::GetInstance().GetTemplateFactory(mTemplateKey))
        factory->SetFactoryStatus(TemplateFactory::FactoryStatus::EMPTY);
}

void ObjectSpawn::SetFinishedLoadAsset(bool flag) {
    if (IsChangingElement()) {
        mFinishedLoadAsset = flag;
        return;
    }
    if (TemplateFactory* factory = TemplateFactoryManager::GetInstance().GetTemplateFactory(mTemplateKey))
        factory->SetFinishedLoadAsset(flag);
}

void ObjectSpawn::SetTemplateFactoryReady() {
    if (IsChangingElement()) return;
    TemplateFactory* factory = TemplateFactoryManager::GetInstance().GetTemplateFactory(mTemplateKey);
    if (!factory) {
        CallLoadCompleteEvent();
        return;
    }
    if (!factory->AllDependAssetAreReady()) return;
    mIsUseDummyRes = false;
    if (!factory->IsCreated()) factory->SetFactoryStatus(TemplateFactory::FactoryStatus::READY);
}

bool ObjectSpawn::SetTemplateGameObject(engine::GameObject* go) {
    if (mIsChangedElement || engine::IsNull(go)) return false;
    TemplateFactory* factory = TemplateFactoryManager::GetInstance().GetTemplateFactory(mTemplateKey);
    return factory && factory->SetTemplateGameObject(go);
}

bool ObjectSpawn::TryUseDummyRes(const VisualPropertyInfo& vpi) {
    mUseAbsolutePath = vpi.getUseAbsolutePath();
    if (!mIsUseDummyRes) return false;
    LoadDummyAsset();
    return true;
}

void ObjectSpawn::LoadDummyAsset() {
    if (mGameObject || mAlreadyDestroyed) return;
    // The empty placeholder: nothing to load, so the model stands at once
    // and the real object replaces it when its factory turns ready.
    mGameObject = engine::GameObject::Create("EmptyDummyGameObject");
    CallLoadCompleteEvent();
}

void ObjectSpawn::AssetNotFoundHandle(WWWLoaderBatch*, const std::string& url) {
    if (!url.empty())
        ZLog::Log("ObjectSpawn asset {0} not found handle, using dummy asset instead !!! scenekey = {1}", url, mSceneKey);
    mIsUseDummyRes = true;
    LoadDummyAsset();
}

bool ObjectSpawn::IsMaterialEqual(const engine::Material* lhs, const engine::Material* rhs) {
    if (lhs == rhs) return true;
    if (engine::IsNull(lhs) || engine::IsNull(rhs)) return false;
    if (lhs->name() != rhs->name()) return false;
    const std::string lshader = lhs->shader() ? lhs->shader()->name() : lhs->shaderName();
    const std::string rshader = rhs->shader() ? rhs->shader()->name() : rhs->shaderName();
    if (lshader != rshader) return false;
    return lhs->mainTexture() == rhs->mainTexture();
}

void ObjectSpawn::SetTemplateKey(const std::string& templateKey) {
    mTemplateKey = templateKey;
    mTemplateFactory = TemplateFactoryManager::GetInstance().GetTemplateFactory(templateKey);
}

void ObjectSpawn::TrySetUseDummyRes() {
    TemplateFactory* factory = TemplateFactoryManager::GetInstance().GetTemplateFactory(mTemplateKey);
    if (factory && factory->AllDependAssetAreReady()) mIsUseDummyRes = false;
}

void ObjectSpawn::CallLoadCompleteEvent() {
    if (!LoadCompleteEvent) return;
    const bool keep = mIsUseDummyRes;
    // The call may rebind or destroy; it runs on its own copy.
    LoadCompleteHandle handler = LoadCompleteEvent;
    try {
        handler();
    } catch (const std::exception& e) {
        ZLog::LogWarning("{0}", std::string(e.what()));
        return;
    }
    if (!keep && !mAlreadyDestroyed) LoadCompleteEvent = nullptr;
}

engine::GameObject* ObjectSpawn::GetObjectFromTemplateFactory() {
    TemplateFactoryManager& manager = TemplateFactoryManager::GetInstance();
    TemplateFactory* factory = manager.GetTemplateFactory(mTemplateKey);
    if (!factory || !factory->GetTemplateGameObject()) return nullptr;
    engine::GameObject* go = nullptr;
    if (factory->IsReady()) {
        factory->SetFactoryStatus(TemplateFactory::FactoryStatus::Created);
    } else if (factory->IsCreated()) {
        go = manager.GetInstaceFromPool(mTemplateKey);
    }
    if (!go) go = factory->Produce();
    mGameObject = go;
    return go;
}

}  // namespace wc
