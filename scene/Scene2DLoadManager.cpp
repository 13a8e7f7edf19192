#include "scene/Scene2DLoadManager.h"

namespace wc {

ObjectPool<Scene2DLoadManager::TileResCache>& Scene2DLoadManager::TileResCache::Pool() {
    static ObjectPool<TileResCache> pool;
    pool.Initialize({}, 10, 200);  // acts once
    return pool;
}

Scene2DLoadManager::TileResCache* Scene2DLoadManager::TileResCache::Create() { return Pool().RentObject(); }

void Scene2DLoadManager::TileResCache::Release(TileResCache* entry) {
    if (entry) Pool().GiveBackObject(Pool().KeyOf(entry));
}

void Scene2DLoadManager::TileResCache::Reset() {
    if (material) {
        if (std::shared_ptr<engine::Texture> texture = material->mainTexture()) {
            material->set_mainTexture(nullptr);
            engine::Object::DestroyImmediate(texture.get());
        }
        engine::Object::DestroyImmediate(material.get());
    }
    material.reset();
    meshRenderer = nullptr;
    bUnLoaded = false;
    releaseTime = 0;
}

}  // namespace wc
