#include "model/ObjectSpawn.h"

#include <exception>

#include "core/log/ZLog.h"
#include "model/TemplateFactoryManager.h"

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
    if (mGameObject) engine::Object::Destroy(mGameObject);
    mGameObject = nullptr;
    LoadCompleteEvent = nullptr;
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
