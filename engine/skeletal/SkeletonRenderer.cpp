/*
 * Draws a Skeleton through the MeshFilter and MeshRenderer of its game object. Initialize builds
 * the skeleton and an empty mesh, and LateUpdate regenerates that mesh along with shared_, the
 * list of source materials. The renderer works on its own copies of those, kept in
 * renderMaterials, so that tint, clipping, queue and shader don't change the sources.
 * UpdateRenderMaterials rebuilds or refreshes the copies, while the smaller setters adjust what is
 * there. Nothing is drawn until Initialize has set valid.
 */
#include "engine/skeletal/SkeletonRenderer.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/render/Renderers.h"

namespace engine::skeletal {

// Copies the settings but not the skeleton, mesh, materials or event handlers, so the copy has to
// build its own through Initialize. A new setting must be added to this list or clones will lose
// it.
SkeletonRenderer::SkeletonRenderer(const SkeletonRenderer& o)
    : Cloneable(o),
      skeletonDataAsset(o.skeletonDataAsset),
      initialSkinName(o.initialSkinName),
      initialFlipX(o.initialFlipX),
      initialFlipY(o.initialFlipY),
      separatorSlotNames(o.separatorSlotNames),
      zSpacing(o.zSpacing),
      useClipping(o.useClipping),
      immutableTriangles(o.immutableTriangles),
      pmaVertexColors(o.pmaVertexColors),
      clearStateOnDisable(o.clearStateOnDisable),
      tintBlack(o.tintBlack),
      singleSubmesh(o.singleSubmesh),
      addNormals(o.addNormals),
      calculateTangents(o.calculateTangents),
      disableRenderingOnOverride(o.disableRenderingOnOverride),
      color(o.color),
      physicsPositionInheritanceFactor(o.physicsPositionInheritanceFactor),
      customMaterialOverride(o.customMaterialOverride),
      customSlotMaterials(o.customSlotMaterials),
      MaterialsDirty(o.MaterialsDirty),
      ClipRange0(o.ClipRange0),
      ClipArgs0(o.ClipArgs0),
      cliped(o.cliped),
      mulColor(o.mulColor),
      rq(o.rq),
      kovelShader_(o.kovelShader_) {}

void SkeletonRenderer::set_renderQueue(int queue) {
    rq = queue;
    MaterialsDirty = true;
}

void SkeletonRenderer::set_KovelShader(std::shared_ptr<Shader> shader) {
    if (shader == kovelShader_) return;
    kovelShader_ = std::move(shader);
    MaterialsDirty = true;
}

// Must run again whenever renderMaterials is refilled, or the MeshRenderer would keep the earlier
// list.
void SkeletonRenderer::AssignMaterials() {
    GameObject* go = gameObject();
    if (!go) return;
    if (auto* mr = go->GetComponent<MeshRenderer>()) mr->materials = renderMaterials;
}

// Adjusts the existing copies without going back to their sources. With no kovelShader_, each copy
// keeps the shader it has; the source's shader is put back in UpdateRenderMaterials.
void SkeletonRenderer::UpdateMaterialProp() {
    if (!MaterialsDirty || renderMaterials.empty()) return;
    for (auto& m : renderMaterials) {
        if (kovelShader_) m->set_shader(kovelShader_);
        m->set_renderQueue(rq);
        if (cliped) {
            m->SetVector("_ClipRange0", ClipRange0);
            m->SetVector("_ClipArgs0", ClipArgs0);
        }
    }
    AssignMaterials();
}

// The colour is kept even when there are no materials yet, and UpdateRenderMaterials applies it
// once they exist.
void SkeletonRenderer::SetMulColor(Color c) {
    mulColor = c;
    if (renderMaterials.empty()) return;
    for (auto& m : renderMaterials) m->SetColor("_MulColor", mulColor);
    AssignMaterials();
}

void SkeletonRenderer::UpdateRenderMaterials() {
    // New copies are made only when the count changes. Otherwise the same Material objects are
    // refilled below.
    if (renderMaterials.size() != shared_.size()) {
        renderMaterials.clear();
        for (const auto& s : shared_) renderMaterials.push_back(std::make_shared<Material>(*s));
    }
    // LateUpdate compares this snapshot with the current flags to notice settings that changed
    // since the copies were made.
    materialFlags_ = MaterialFlags();
    const float dr = mulColor.r - 1, dg = mulColor.g - 1, db = mulColor.b - 1, da = mulColor.a - 1;
    // Squared distance from white, so tiny rounding differences don't count as a tint. A red of
    // 0.5 gives 0.25 and is tinted, while 1.000001 gives about 1e-12 and is not.
    const bool tinted = dr * dr + dg * dg + db * db + da * da >= 1e-10f;
    for (std::size_t i = 0; i < shared_.size(); ++i) {
        Material& copy = *renderMaterials[i];
        const Material& source = *shared_[i];
        // This has to come first, as it would overwrite the values set below with those of the
        // source.
        copy.CopyPropertiesFromMaterial(source);
        copy.set_shader(kovelShader_ ? kovelShader_ : source.shader());
        copy.set_shaderName(source.shaderName());
        copy.set_renderQueue(rq);
        copy.SetFloat("_StraightVertexColor", pmaVertexColors ? 0.0f : 1.0f);
        copy.SetFloat("_TintBlack", tintBlack ? 1.0f : 0.0f);
        if (cliped) {
            copy.SetVector("_ClipRange0", ClipRange0);
            copy.SetVector("_ClipArgs0", ClipArgs0);
        }
        if (tinted) copy.SetColor("_MulColor", mulColor);
    }
    AssignMaterials();
}

// Must list the same members as SetMeshSettings, or a setting would be lost on the way through the
// pair.
MeshSettings SkeletonRenderer::meshSettings() const {
    MeshSettings s;
    s.zSpacing = zSpacing;
    s.pmaVertexColors = pmaVertexColors;
    s.addNormals = addNormals;
    s.calculateTangents = calculateTangents;
    s.singleSubmesh = singleSubmesh;
    s.immutableTriangles = immutableTriangles;
    s.tintBlack = tintBlack;
    s.useClipping = useClipping;
    return s;
}

void SkeletonRenderer::SetMeshSettings(const MeshSettings& settings) {
    zSpacing = settings.zSpacing;
    pmaVertexColors = settings.pmaVertexColors;
    addNormals = settings.addNormals;
    calculateTangents = settings.calculateTangents;
    singleSubmesh = settings.singleSubmesh;
    immutableTriangles = settings.immutableTriangles;
    tintBlack = settings.tintBlack;
    useClipping = settings.useClipping;
}

// The renderer stays valid, so the next LateUpdate fills the mesh again. With shared_ emptied, any
// material generated then differs from before and the copies are refreshed.
void SkeletonRenderer::ClearState() {
    if (skeleton) skeleton->SetToSetupPose();
    if (mesh_) mesh_->Clear();
    shared_.clear();
}

void SkeletonRenderer::EnsureMeshGeneratorCapacity(int minimumVertexCount) {
    // Zero or less is ignored. The second figure is one and a half times the first, as for quads:
    // 4 vertices give 6 indices.
    if (minimumVertexCount > 0)
        generator_.EnsureCapacity(static_cast<std::size_t>(minimumVertexCount),
                                  static_cast<std::size_t>(minimumVertexCount) * 3 / 2);
}

// Does nothing when already valid, unless told to overwrite, so Awake after an explicit call is
// harmless. Clearing valid first means an early return leaves LateUpdate idle.
void SkeletonRenderer::Initialize(bool overwrite) {
    if (valid && !overwrite) return;
    valid = false;
    skeleton.reset();
    shared_.clear();
    // An unset asset is a quiet return; a pointer that is set but that IsNull reports as null is
    // logged.
    if (!skeletonDataAsset || IsNull(skeletonDataAsset.get())) {
        if (skeletonDataAsset) Debug::LogError("Missing SkeletonData asset.");
        return;
    }
    GameObject* go = gameObject();
    if (!go) return;
    if (!go->GetComponent<MeshFilter>()) go->AddComponent<MeshFilter>();
    if (!go->GetComponent<MeshRenderer>()) go->AddComponent<MeshRenderer>();
    mesh_ = std::make_shared<Mesh>();
    mesh_->set_name("Skeleton Mesh");
    mesh_->MarkDynamic();
    go->GetComponent<MeshFilter>()->mesh = mesh_;
    skeleton = std::make_shared<Skeleton>(skeletonDataAsset);
    skeleton->flipX = initialFlipX;
    skeleton->flipY = initialFlipY;
    if (!initialSkinName.empty() && initialSkinName != "default") {
        skeleton->SetSkin(initialSkinName);
        // The slots are reset after the skin changes, so that the setup pose is applied with the
        // new skin in place.
        skeleton->SetSlotsToSetupPose();
    }
    skeleton->UpdateWorldTransform();
    // Set before OnRebuild, so handlers see a renderer that is ready; the separator slots are in
    // place by then too.
    valid = true;
    ReapplySeparatorSlotNames();
    OnRebuild.Invoke(*this);
}

// Replaces the current list and skips unknown names. The names given here are not remembered, so
// the next Initialize returns to separatorSlotNames.
void SkeletonRenderer::FindAndApplySeparatorSlots(const std::vector<std::string>& slotNames) {
    separatorSlots.clear();
    if (!skeletonDataAsset) return;
    for (const auto& n : slotNames)
        if (int i = skeletonDataAsset->FindSlot(n); i >= 0) separatorSlots.push_back(i);
}

void SkeletonRenderer::ReapplySeparatorSlotNames() { FindAndApplySeparatorSlots(separatorSlotNames); }

void SkeletonRenderer::Awake() { Initialize(false); }

void SkeletonRenderer::LateUpdate() {
    if (!valid || !skeleton || !mesh_) return;
    if (!GenerateMeshOverride.empty()) {
        GenerateMeshOverride.Invoke(*this);
        if (disableRenderingOnOverride) return;
    }
    skeleton->color = color;
    // Taken with last frame's overrides already applied, and compared after this frame's are
    // applied, so an unchanged override doesn't look like a change.
    auto before = shared_;
    const bool rebuilt = generator_.Generate(*skeleton, meshSettings(), *mesh_, shared_, separatorSlots);
    for (auto& m : shared_)
        for (const auto& [from, to] : customMaterialOverride)
            if (m == from && to) m = to;
    OnPostProcessVertices.Invoke(*mesh_);
    if (rebuilt || before != shared_ || renderMaterials.size() != shared_.size() || materialFlags_ != MaterialFlags())
        UpdateRenderMaterials();
}

void SkeletonRenderer::OnDisable() {
    if (clearStateOnDisable) ClearState();
}

void SkeletonRenderer::OnDestroy() {
    renderMaterials.clear();
    if (DestoryCallback) {
        // The callback is moved out and the member emptied before the call, so destroying again
        // from inside it doesn't run it twice.
        auto callback = std::move(DestoryCallback);
        DestoryCallback = nullptr;
        callback();
    }
}

}  // namespace engine::skeletal
