// The look and the hit box of a live model: its materials (raw shared ones
// saved once, private copies for shader changes, one property block for
// float changes) and the box collider the touch hit test finds it by.
#include <algorithm>

#include "core/log/ZLog.h"
#include "engine/core/Physics.h"
#include "model/ModelData.h"
#include "scene/ShaderManager.h"

namespace wc {

namespace {

std::string NameOf(const std::shared_ptr<engine::Material>& m) { return m ? m->name() : std::string("null"); }

}  // namespace

// Serves as the switch between the two ways of changing a look: skinned models go through private
// copies and the property block, mesh models through the renderers' own materials.
bool ModelData::IsSkinRenderValid() { return IsRealObjectStanding() && mInstance.Renderer() != nullptr; }

// A skinned renderer wins over meshes, and a mesh counts only when it is the sole one. With two or
// more meshes the result is null, so the methods that save, restore or send a property block
// through it do nothing.
engine::Renderer* ModelData::GetSingleRender() {
    if (!IsRealObjectStanding()) return nullptr;
    if (engine::SkinnedMeshRenderer* skin = mInstance.Renderer()) return skin;
    const auto* meshes = mInstance.MeshRenders();
    return meshes && meshes->size() == 1 ? meshes->front() : nullptr;
}

// Works in two stages, each with its own flag. The raw list is taken once; the private copies are
// made again whenever ClearCurrentMats has dropped them, and then from the saved raw list, not
// from what the renderer shows now.
void ModelData::TrySaveRawMats() {
    engine::Renderer* r = GetSingleRender();
    if (!r) return;
    if (!mHasRawMats) {
        mRawMats = r->sharedMaterials();
        mHasRawMats = true;
    }
    if (mHasCurrentMats) return;
    if (!mRawMats.empty() && mRawMats.front()) {
        mCurrentMats.clear();
        // A null slot stays null in the copy, so each copy keeps the index of its raw material.
        for (const auto& raw : mRawMats) mCurrentMats.push_back(raw ? std::make_shared<engine::Material>(*raw) : nullptr);
        mHasCurrentMats = true;
        r->set_materials(mCurrentMats);
        return;
    }
    ZLog::LogError(
        "Model TrySaveRawMats failed, raw material is null. {0}, current material = {1}, shareMaterialLength = {2}, "
        "shareMaterial[0] = {3}",
        GetVisualInfo(), NameOf(r->sharedMaterial()), r->sharedMaterials().size(),
        NameOf(r->sharedMaterials().empty() ? nullptr : r->sharedMaterials().front()));
}

// The list is a copy but its pointers are not: writing to a material changes the one in use.
// Without private copies these are the shared materials, which is why ChangeMaterialShader calls
// TrySaveRawMats before it writes.
std::vector<std::shared_ptr<engine::Material>> ModelData::GetCurrentMaterials() {
    if (mHasCurrentMats) return mCurrentMats;
    if (engine::Renderer* r = GetSingleRender()) return r->sharedMaterials();
    return {};
}

// More than a read: it gives the model its private copies if it has none yet. An empty list or a
// null first material yields an empty name.
std::string ModelData::GetCurrentShaderName() {
    TrySaveRawMats();
    const auto mats = GetCurrentMaterials();
    if (mats.empty() || !mats.front()) return {};
    return mats.front()->shaderName();
}

void ModelData::ClearCurrentMats() {
    // The copies are the model's own: dropping the last reference frees them.
    mCurrentMats.clear();
    // Lowering the flag lets the next TrySaveRawMats build new copies from the raw list.
    mHasCurrentMats = false;
}

// Takes the property block off the renderer even when no raw materials were saved, then puts the
// raw ones back. The values in mMatPropertyBlock stay, so the next SetRenderPropertyBlock sends
// them again.
void ModelData::SetNormalEffect() {
    engine::Renderer* r = GetSingleRender();
    if (!r) return;
    r->SetPropertyBlock(nullptr);
    if (!mHasRawMats) return;
    if (!mRawMats.empty() && mRawMats.front()) {
        ClearCurrentMats();
        r->set_sharedMaterials(mRawMats);
        return;
    }
    ZLog::LogError("Model SetNormalEffect failed. raw material is null. {0}, current material = {1}", GetVisualInfo(),
                   NameOf(r->sharedMaterial()));
}

void ModelData::SetRenderPropertyBlock() {
    if (engine::Renderer* r = GetSingleRender()) r->SetPropertyBlock(mMatPropertyBlock);
}

// With a skinned renderer the meshes are not searched; otherwise one material on one mesh is
// enough for true.
bool ModelData::MaterialHasProperty(int propertyId) {
    if (!IsRealObjectStanding()) return false;
    auto has = [propertyId](const engine::Renderer& r) {
        for (const auto& m : r.sharedMaterials())
            if (m && m->HasProperty(propertyId)) return true;
        return false;
    };
    if (engine::SkinnedMeshRenderer* skin = mInstance.Renderer()) return has(*skin);
    if (const auto* meshes = mInstance.MeshRenders())
        for (const engine::MeshRenderer* m : *meshes)
            if (m && has(*m)) return true;
    return false;
}

void ModelData::ChangeMaterialShader(const std::shared_ptr<engine::Shader>& shader) {
    if (IsSkinRenderValid()) {
        TrySaveRawMats();
        for (const auto& m : GetCurrentMaterials())
            if (m) m->set_shader(shader);
        return;
    }
    const auto* meshes = IsRealObjectStanding() ? mInstance.MeshRenders() : nullptr;
    if (!meshes || meshes->empty()) return;
    for (engine::MeshRenderer* r : *meshes)
        for (const auto& m : r->GetMaterials())
            if (m) m->set_shader(shader);
    // This path saves no raw materials, so nothing could undo the change before another model used
    // the object; the flag keeps it out of the pool.
    mCanCacheInstance = false;
}

void ModelData::ChangeMaterialShader(const std::string& shaderName, bool transparent) {
    ShaderManager& shaders = ShaderManager::GetInstance();
    auto shader = shaders.FindShader(shaderName);
    if (transparent) shader = shaders.GetTransparentVersion(shader);
    ChangeMaterialShader(shader);
}

void ModelData::ChangeMaterialFloat(const std::string& propertyName, float value) {
    ChangeMaterialFloat(engine::Shader::PropertyToID(propertyName), value);
}

void ModelData::ChangeMaterialFloat(int propertyId, float value) {
    if (IsSkinRenderValid()) {
        // The block gathers values: a second property is added to the first, and the whole block
        // is sent each time.
        mMatPropertyBlock.SetFloat(propertyId, value);
        SetRenderPropertyBlock();
        return;
    }
    const auto* meshes = IsRealObjectStanding() ? mInstance.MeshRenders() : nullptr;
    if (!meshes || meshes->empty()) return;
    for (engine::MeshRenderer* r : *meshes)
        for (const auto& m : r->GetMaterials())
            if (m) m->SetFloat(propertyId, value);
    mCanCacheInstance = false;
}

void ModelData::AddBoxColliderComponent() {
    if (mEntityType == EntityType::Wing) return;
    engine::GameObject* root = mInstance.InstanceObject();
    if (!mObjectSpawn || !root) {
        ZLog::LogWarning("AddBoxColliderComponent: Invalid InstanceObj, sceneKey = {0}, {1}", mSceneKey, GetVisualInfo());
        return;
    }
    // The instance may already carry a box; it is switched on again instead of adding a second one
    // to the same object.
    engine::BoxCollider* box = mInstance.Boxcollider();
    if (box) {
        box->set_enabled(true);
    } else {
        box = root->AddComponent<engine::BoxCollider>();
        mInstance.set_Boxcollider(box);
    }
    box->isTrigger = false;
    if (engine::SkinnedMeshRenderer* skin = mInstance.Renderer()) {
        // The box stands on the model's origin plane; weapons and items are
        // held, so they are hit across their whole width.
        const engine::Bounds b = skin->localBounds();
        const float wide = mEntityType == EntityType::Item || mEntityType == EntityType::Weapon ? 2.0f : 1.5f;
        // The centre's height is the half height, so the bottom lies at y = 0 whatever b.center.y
        // is: with extents.y 0.9 the box spans 0 to 1.8. Extents are half sizes, so with extents.x
        // 0.4 a role is 0.6 wide and a weapon the full 0.8.
        box->center = {b.center.x, b.extents.y, b.center.z};
        box->size = {b.extents.x * wide, b.extents.y * 2, b.extents.z * 2};
        return;
    }
    const auto* meshes = mInstance.MeshRenders();
    // Without a renderer the engine's default box stays.
    if (!meshes || meshes->empty()) return;
    // A dummy is measured by its first mesh alone. One no taller than 1 unit (half height up to
    // 0.5) gets a fixed box of side 2 standing on the origin.
    if (mObjectSpawn->IsUsingDummy()) {
        const engine::Bounds b = meshes->front()->bounds();
        if (b.extents.y > 0.5f) {
            box->center = {0, b.extents.y, 0};
            box->size = b.extents * 2.0f;
        } else {
            box->center = {0, 1, 0};
            box->size = {2, 2, 2};
        }
        return;
    }
    // Joins the bounds of all meshes: x ranges -1 to 0.5 and 0 to 2 give -1 to 2, so size 3 and
    // centre 0.5. The centre is then turned into the root's local space, in which a collider's
    // centre is given.
    engine::Vector3 lo = meshes->front()->bounds().min(), hi = meshes->front()->bounds().max();
    for (std::size_t i = 1; i < meshes->size(); ++i) {
        const engine::Bounds b = (*meshes)[i]->bounds();
        lo = {std::min(lo.x, b.min().x), std::min(lo.y, b.min().y), std::min(lo.z, b.min().z)};
        hi = {std::max(hi.x, b.max().x), std::max(hi.y, b.max().y), std::max(hi.z, b.max().z)};
    }
    box->center = root->transform()->InverseTransformPoint((lo + hi) * 0.5f);
    box->size = hi - lo;
}

}  // namespace wc
