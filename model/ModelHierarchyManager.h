#pragma once
// The five persistent roots that live models, pooled model instances, bone
// templates, model templates and temporary copies hang under, so the scene
// stays ordered and parked objects survive scene changes; and PoolManager,
// the one object the driver and the scripts drive the model and effect
// pools through. Main thread only.
#include "engine/core/GameObject.h"

namespace wc {

class ModelHierarchyManager {
public:
    // Where a parked object waits, under its root.
    static constexpr engine::Vector3 kParkPosition{-10000, -10000, -10000};

    static ModelHierarchyManager& GetInstance();

    // Keeps the object's state and world position.
    void AddToInstanceRoot(engine::GameObject* go);
    // These three park: deactivate, reparent (world position kept), then
    // move to the parking place.
    void AddToInstancePoolRoot(engine::GameObject* go);
    void AddToBoneTemplateRoot(engine::GameObject* go);
    void AddToObjectTemplateRoot(engine::GameObject* go);
    // Not deactivated, not moved.
    void AddtoTempGameObjectRoot(engine::GameObject* go);

    void GetModelTemplatePoolNodeAllInfo();
    void GetModelRootNodeAllInfo();
    void GetModelRootAllInfo(engine::GameObject* root);

    // Held by handle: a root destroyed behind the manager's back (a test's
    // scene reset) reads as null and is made again.
    engine::Ref<engine::GameObject> mInstanceRootNode;
    engine::Ref<engine::GameObject> mInstancePoolNode;
    engine::Ref<engine::GameObject> mBoneTemplatePoolNode;
    engine::Ref<engine::GameObject> mObjectTemplatePoolNode;
    engine::Ref<engine::GameObject> mTempGameObjectRootNode;

private:
    ModelHierarchyManager();
    // A root destroyed behind the manager's back (a test's scene reset) is
    // made again.
    void EnsureRoots();
    static void Park(engine::GameObject* go, engine::GameObject* root);
};

class PoolManager {
public:
    static PoolManager& GetInstance();
    // The model instance pool's timed shrink, then the effect pools'.
    void OnUpdate();
    // The effect pools only; the model side ages by its own calls.
    void ClearAllCache(bool clearHighWeightResource);
};

}  // namespace wc
