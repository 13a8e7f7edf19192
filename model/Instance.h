#pragma once
// A handle on one scene object (or none) for models and effects: its
// transform, look-ups of its renderers, animator, box collider and bones
// that are cached until the next Cast or UnCast, parenting, a recursive
// layer change and swapping the wrapped object while keeping its placement.
// The wrapper never makes scene objects and destroys one only when Cast is
// told to. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/pool/IPooledObjSupporter.h"
#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Physics.h"
#include "engine/render/Renderers.h"

namespace wc {

class Instance : public IPooledObjSupporter {
public:
    // A bone id that names no bone.
    static constexpr int kNoBone = 255;

    virtual ~Instance() = default;

    // With destroyOldObject, the object UnCast hands back is destroyed.
    virtual void Cast(engine::GameObject* go, bool destroyOldObject);
    // The wrapped object, now forgotten (left as it is).
    virtual engine::GameObject* UnCast();
    virtual void SetLayer(int layer);
    // Pool give-back: the object, the transform, the collider and the bones
    // are forgotten; the mesh renderers and the animator stay until the
    // next Cast.
    void Reset() override;
    virtual void Dispose() {}
    // Wraps go in place of the wrapped object, at its parent, local
    // position and scale, and at its local rotation unless go carries a
    // rotation of its own; the old object is returned as it is.
    engine::GameObject* ReplaceInstanceObject(engine::GameObject* go);

    engine::GameObject* InstanceObject() const { return mObject; }
    // Stores the reference only; transform and caches stay as they were.
    void set_InstanceObject(engine::GameObject* go) { mObject = go; }
    bool Empty() const { return mObject == nullptr; }
    bool IsActive() const { return mObject && mObject->activeSelf(); }
    engine::Transform* GetTransform() const { return mTransform; }

    engine::Vector3 Pos() const;
    void set_Pos(engine::Vector3 position);
    void Parent(engine::Transform* parent, engine::Vector3 offset);
    void ParentFixedScale(engine::Transform* parent, engine::Vector3 offset);
    void UnParent();

    // The component on the object itself, looked for with the object
    // switched active when it is not (and switched back).
    template <class T>
    T* GetComponent() const {
        if (!mObject) return nullptr;
        const bool inactive = !mObject->activeSelf();
        if (inactive) mObject->SetActive(true);
        T* found = mObject->GetComponent<T>();
        if (inactive) mObject->SetActive(false);
        return found;
    }

    const std::vector<engine::MeshRenderer*>* MeshRenders();
    // The skinned mesh renderer: the object's own, else the first in its
    // active hierarchy; a miss is not remembered.
    engine::SkinnedMeshRenderer* Renderer();
    const std::vector<engine::Transform*>* Bones();
    engine::Animator* ObjAnimation();
    engine::BoxCollider* Boxcollider();
    void set_Boxcollider(engine::BoxCollider* collider) { mBoxCollider = collider; }

    int GetBoneIDByName(std::string_view boneName);
    engine::Transform* GetBoneByName(std::string_view boneName);

    engine::Transform* mTransform = nullptr;

protected:
    void ClearCaches();

    engine::GameObject* mObject = nullptr;
    // The arrays exist once looked up (possibly empty); null means not yet.
    bool mHasMeshRenders = false;
    std::vector<engine::MeshRenderer*> mMeshRenders;
    engine::BoxCollider* mBoxCollider = nullptr;
    engine::SkinnedMeshRenderer* mRender = nullptr;
    engine::Animator* mAnimation = nullptr;
    bool mHasBones = false;
    std::vector<engine::Transform*> mBones;
};

// The layer rule: a node already on the layer ends the walk below it.
void SetLayerRecursively(engine::Transform* node, int layer);

}  // namespace wc
