/*
 * Keeps live and parked model objects under persistent root objects, logs what hangs under two of
 * them, and passes the pool update and the effect cache clear on. Every GetInstance call remakes a
 * root that reads as null, so the add methods use their root without testing it; fetch the manager
 * anew rather than hold the reference across a scene reset. Parking goes through one shared
 * helper, while the instance and temporary roots just take the object as it is. PoolManager has no
 * state of its own and forwards its calls.
 */
#include "model/ModelHierarchyManager.h"

#include "core/log/ZLog.h"
#include "engine/anim/Animation.h"
#include "engine/render/Renderers.h"
#include "model/ModelHooks.h"
#include "model/TemplateFactoryManager.h"

namespace wc {

namespace {
engine::Ref<engine::GameObject> MakeRoot(const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    engine::Object::DontDestroyOnLoad(go);
    return engine::Ref<engine::GameObject>(go);
}
bool Gone(const engine::Ref<engine::GameObject>& go) { return !go; }
}  // namespace

ModelHierarchyManager& ModelHierarchyManager::GetInstance() {
    static ModelHierarchyManager instance;
    instance.EnsureRoots();
    return instance;
}

ModelHierarchyManager::ModelHierarchyManager() { EnsureRoots(); }

// Tests the roots one by one, so losing one leaves the others and their children in place.
void ModelHierarchyManager::EnsureRoots() {
    if (Gone(mInstanceRootNode)) mInstanceRootNode = MakeRoot("ModelInstanceRoot");
    if (Gone(mInstancePoolNode)) mInstancePoolNode = MakeRoot("ModelInstancePool");
    if (Gone(mBoneTemplatePoolNode)) mBoneTemplatePoolNode = MakeRoot("BoneTemplatePool");
    if (Gone(mObjectTemplatePoolNode)) mObjectTemplatePoolNode = MakeRoot("ModelTemplatePool");
    if (Gone(mTempGameObjectRootNode)) mTempGameObjectRootNode = MakeRoot("TempGameObjectRoot");
}

void ModelHierarchyManager::Park(engine::GameObject* go, engine::GameObject* root) {
    if (!go) return;
    go->SetActive(false);
    go->transform()->SetParent(root->transform(), true);
    // The move comes last: reparenting with the world position kept rewrites the local position,
    // so a value set earlier would be lost.
    go->transform()->set_localPosition(kParkPosition);
}

void ModelHierarchyManager::AddToInstanceRoot(engine::GameObject* go) {
    if (go) go->transform()->SetParent(mInstanceRootNode->transform(), true);
}
void ModelHierarchyManager::AddToInstancePoolRoot(engine::GameObject* go) { Park(go, mInstancePoolNode.get()); }
void ModelHierarchyManager::AddToBoneTemplateRoot(engine::GameObject* go) { Park(go, mBoneTemplatePoolNode.get()); }
void ModelHierarchyManager::AddToObjectTemplateRoot(engine::GameObject* go) { Park(go, mObjectTemplatePoolNode.get()); }
void ModelHierarchyManager::AddtoTempGameObjectRoot(engine::GameObject* go) {
    if (go) go->transform()->SetParent(mTempGameObjectRootNode->transform(), true);
}

namespace {
void Header(const char* title) {
    ZLog::LogDebug("------------------------------------------------------");
    ZLog::LogDebug(title);
    ZLog::LogDebug("------------------------------------------------------");
    ZLog::LogDebug("modelName    meshRenderExist    skinnedMeshRenderExist    matExist    animationExits");
}
}  // namespace

void ModelHierarchyManager::GetModelTemplatePoolNodeAllInfo() {
    Header("-----------ModelTemplatePoolNode All Info ------------");
    GetModelRootAllInfo(mObjectTemplatePoolNode.get());
}

void ModelHierarchyManager::GetModelRootNodeAllInfo() {
    Header("---------------ModelRootNode All Info ----------------");
    GetModelRootAllInfo(mInstanceRootNode.get());
}

// Logs one row per direct child and does not descend further; a null or destroyed root adds no
// rows.
void ModelHierarchyManager::GetModelRootAllInfo(engine::GameObject* root) {
    if (!root || root->IsDestroyed()) return;
    engine::Transform* t = root->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        engine::GameObject* child = t->GetChild(i)->gameObject();
        if (!child) continue;
        const engine::MeshRenderer* mesh = child->GetComponent<engine::MeshRenderer>();
        // The engine has no skinned mesh renderer yet: that column reads false.
        const bool skinned = false;
        // Either a single material or a non-empty material list counts; a child without a mesh
        // renderer reads false here.
        const bool mat = mesh && (mesh->material || !mesh->materials.empty());
        const bool anim = child->GetComponent<engine::Animation>() != nullptr;
        ZLog::LogDebug("{0, 20}  {1,8}    {2,8}  {3,8}   {4,8}", child->name(), mesh != nullptr, skinned, mat, anim);
    }
}

// ---------------------------------------------------------------- PoolManager

PoolManager& PoolManager::GetInstance() {
    static PoolManager instance;
    return instance;
}

// The model side runs even when no effect hook is installed, since the second call then does
// nothing.
void PoolManager::OnUpdate() {
    TemplateFactoryManager::GetInstance().PoolUpdate();
    ModelHooks::FxPoolUpdate();
}

void PoolManager::ClearAllCache(bool clearHighWeightResource) { ModelHooks::FxClearAllCache(clearHighWeightResource); }

}  // namespace wc
