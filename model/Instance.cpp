/*
 * Wraps one scene object and finds its parts on first request, keeping raw pointers to them. Cast
 * and UnCast change the object and clear what was looked up, so that no cached pointer of the old
 * object is handed out for the new one. ReplaceInstanceObject is built on these two and carries
 * the placement across. The placement setters do nothing while mTransform is null.
 */
#include "model/Instance.h"

#include <cmath>

namespace wc {

void SetLayerRecursively(engine::Transform* node, int layer) {
    if (!node) return;
    engine::GameObject* go = node->gameObject();
    // Stopping here also skips the children. If a root on layer 0 has a child on 5 and that child
    // has one on 0, moving the root to 5 leaves the lowest node on 0.
    if (!go || go->layer() == layer) return;
    go->set_layer(layer);
    for (int i = 0; i < node->childCount(); ++i) SetLayerRecursively(node->GetChild(i), layer);
}

void Instance::ClearCaches() {
    mHasBones = false;
    mBones.clear();
    mHasMeshRenders = false;
    mMeshRenders.clear();
    mBoxCollider = nullptr;
    mRender = nullptr;
    mAnimation = nullptr;
}

void Instance::Cast(engine::GameObject* go, bool destroyOldObject) {
    if (destroyOldObject && mObject) {
        // The old object is destroyed before go is stored, so with destroyOldObject go must not be
        // the object already wrapped.
        if (engine::GameObject* old = UnCast()) engine::Object::Destroy(old);
    }
    mObject = go;
    mTransform = go ? go->transform() : nullptr;
    ClearCaches();
}

engine::GameObject* Instance::UnCast() {
    engine::GameObject* go = mObject;
    mObject = nullptr;
    mTransform = nullptr;
    ClearCaches();
    return go;
}

void Instance::Reset() {
    mObject = nullptr;
    mTransform = nullptr;
    mBoxCollider = nullptr;
    mHasBones = false;
    mBones.clear();
}

void Instance::SetLayer(int layer) {
    if (mObject) SetLayerRecursively(mObject->transform(), layer);
}

engine::GameObject* Instance::ReplaceInstanceObject(engine::GameObject* go) {
    if (!mObject) {
        Cast(go, false);
        return nullptr;
    }
    // The placement is read before UnCast, which clears mTransform.
    engine::Transform* parent = mTransform ? mTransform->parent() : nullptr;
    const engine::Vector3 position = mTransform ? mTransform->localPosition() : engine::Vector3{};
    const engine::Quaternion rotation = mTransform ? mTransform->localRotation() : engine::Quaternion{};
    const engine::Vector3 scale = mTransform ? mTransform->localScale() : engine::Vector3::one();
    engine::GameObject* old = UnCast();
    Cast(go, false);
    if (go && mTransform) {
        // Read before SetParent, so the test below sees the rotation go arrived with. A turn of 90
        // degrees about y is kept, while angles all below 0.001 count as none and take the old
        // rotation.
        const engine::Vector3 own = mTransform->localEulerAngles();
        mTransform->SetParent(parent, true);
        mTransform->set_localPosition(position);
        // An object that carries a rotation of its own keeps it.
        if (std::fabs(own.x) < 0.001f && std::fabs(own.y) < 0.001f && std::fabs(own.z) < 0.001f)
            mTransform->set_localRotation(rotation);
        mTransform->set_localScale(scale);
    }
    return old;
}

engine::Vector3 Instance::Pos() const { return mTransform ? mTransform->position() : engine::Vector3{}; }

void Instance::set_Pos(engine::Vector3 position) {
    if (mTransform) mTransform->set_position(position);
}

void Instance::Parent(engine::Transform* parent, engine::Vector3 offset) {
    if (!mTransform) return;
    mTransform->SetParent(parent, true);
    // Set after SetParent, so the offset and the default rotation are relative to the new parent.
    // The scale is not written here; ParentFixedScale adds that.
    mTransform->set_localPosition(offset);
    mTransform->set_localRotation(engine::Quaternion{});
}

void Instance::ParentFixedScale(engine::Transform* parent, engine::Vector3 offset) {
    if (!mTransform) return;
    Parent(parent, offset);
    mTransform->set_localScale(engine::Vector3::one());
}

void Instance::UnParent() {
    if (mTransform) mTransform->SetParent(nullptr, true);
}

const std::vector<engine::MeshRenderer*>* Instance::MeshRenders() {
    if (mHasMeshRenders) return &mMeshRenders;
    if (!mObject) return nullptr;
    if (engine::MeshRenderer* own = GetComponent<engine::MeshRenderer>()) {
        mMeshRenders = {own};
    } else {
        mMeshRenders = mObject->GetComponentsInChildren<engine::MeshRenderer>(true);
    }
    // The flag, not the list's size, marks the search as done, so an object without mesh renderers
    // is not searched again on each call.
    mHasMeshRenders = true;
    return &mMeshRenders;
}

const std::vector<engine::Transform*>* Instance::Bones() {
    if (mHasBones) return &mBones;
    if (!mObject) return nullptr;
    mBones.clear();
    mObject->VisitTree(false, [&](engine::GameObject* go) {
        // A bone id is a position in this list, so ids kept by a caller lose their meaning once
        // the list is rebuilt for another object.
        mBones.push_back(go->transform());
        return false;
    });
    // The wrapped object heads the list even while it is inactive itself.
    if (mBones.empty()) mBones.push_back(mObject->transform());
    mHasBones = true;
    return &mBones;
}

engine::SkinnedMeshRenderer* Instance::Renderer() {
    if (mRender) return mRender;
    if (engine::SkinnedMeshRenderer* own = GetComponent<engine::SkinnedMeshRenderer>()) return mRender = own;
    if (mObject) mRender = mObject->GetComponentInChildren<engine::SkinnedMeshRenderer>(false);
    return mRender;
}

engine::Animator* Instance::ObjAnimation() {
    if (mAnimation) return mAnimation;
    if (engine::Animator* own = GetComponent<engine::Animator>()) {
        // The mode is written when the animator is found, 1 on the object itself and 0 below it.
        // Later calls return the cached pointer earlier, so a mode set elsewhere in between is not
        // overwritten.
        own->cullingMode = 1;
        return mAnimation = own;
    }
    if (!mObject) return nullptr;
    if (engine::Animator* below = mObject->GetComponentInChildren<engine::Animator>(false)) {
        below->cullingMode = 0;
        mAnimation = below;
    }
    return mAnimation;
}

engine::BoxCollider* Instance::Boxcollider() {
    if (!mBoxCollider) mBoxCollider = GetComponent<engine::BoxCollider>();
    return mBoxCollider;
}

int Instance::GetBoneIDByName(std::string_view boneName) {
    const std::vector<engine::Transform*>* bones = Bones();
    if (!bones) return kNoBone;
    for (std::size_t i = 0; i < bones->size(); ++i) {
        engine::Transform* t = (*bones)[i];
        // When several bones share a name, the first in list order wins.
        if (t && t->gameObject() && t->gameObject()->name() == boneName) return static_cast<int>(i);
    }
    return kNoBone;
}

engine::Transform* Instance::GetBoneByName(std::string_view boneName) {
    if (boneName.empty()) return nullptr;
    const int id = GetBoneIDByName(boneName);
    // A found id means the list has been built, so this second call returns the same cached list
    // and cannot give null.
    return id == kNoBone ? nullptr : (*Bones())[id];
}

}  // namespace wc
