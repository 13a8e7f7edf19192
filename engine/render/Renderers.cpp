#include "engine/render/Renderers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Graphics.h"

namespace engine {

Matrix4x4 LocalToWorld(const Transform& t) { return Matrix4x4::TRS(t.position(), t.rotation(), t.lossyScale()); }

Bounds TransformBounds(const Matrix4x4& m, const Bounds& b) {
    Vector3 c = m.MultiplyPoint(b.center);
    Vector3 e;
    // Each world axis reaches as far as the absolute column sums allow.
    for (int r = 0; r < 3; ++r) {
        float v = std::fabs(m.At(r, 0)) * b.extents.x + std::fabs(m.At(r, 1)) * b.extents.y +
                  std::fabs(m.At(r, 2)) * b.extents.z;
        (r == 0 ? e.x : r == 1 ? e.y : e.z) = v;
    }
    return {c, e};
}

// ---- Renderer -------------------------------------------------------------------

std::vector<std::shared_ptr<Material>> Renderer::sharedMaterials() const {
    if (!materials.empty()) return materials;
    if (material) return {material};
    return {};
}

void Renderer::set_sharedMaterials(std::vector<std::shared_ptr<Material>> mats) {
    material = mats.empty() ? nullptr : mats.front();
    materials = std::move(mats);
    ownMaterials_ = false;
}

void Renderer::set_sharedMaterial(std::shared_ptr<Material> m) {
    if (materials.empty()) material = std::move(m);
    else materials.front() = std::move(m);
    ownMaterials_ = false;
}

const std::vector<std::shared_ptr<Material>>& Renderer::GetMaterials() {
    if (!ownMaterials_) {
        std::vector<std::shared_ptr<Material>> own;
        for (const auto& m : sharedMaterials()) {
            if (!m) {
                own.push_back(nullptr);
                continue;
            }
            auto copy = std::make_shared<Material>(*m);
            copy->set_name(m->name() + " (Instance)");
            own.push_back(std::move(copy));
        }
        set_materials(std::move(own));
    }
    return materials;
}

std::shared_ptr<Material> Renderer::GetMaterial() {
    const auto& own = GetMaterials();
    return own.empty() ? nullptr : own.front();
}

void Renderer::set_materials(std::vector<std::shared_ptr<Material>> mats) {
    set_sharedMaterials(std::move(mats));
    ownMaterials_ = true;
}

bool Renderer::FillDraw(DrawItem& item, int s) const {
    const auto& mat = materials.empty() ? material
                      : static_cast<std::size_t>(s) < materials.size() ? materials[static_cast<std::size_t>(s)]
                                                                       : nullptr;
    if (!mat) return false;
    GameObject* go = gameObject();
    item.subMesh = s;
    item.material = mat;
    item.layer = go->layer();
    item.renderQueue = renderQueue;
    item.sortingOrder = sortingOrder;
    item.clips = clips;
    item.name = go->name();
    item.object = go;
    item.properties = hasPropertyBlock ? &propertyBlock : nullptr;
    item.castShadows = shadowCastingMode != ShadowCastingMode::Off;
    item.receiveShadows = receiveShadows;
    return true;
}

void Renderer::SubmitScene(RenderQueue& queue) {
    const bool drawing = DrawingComponent::live() > 0;
    SceneView view;
    for (GameObject* root : Scene::GetRootGameObjects()) {
        root->VisitTree(false, [&](GameObject* go) {
            // By index: a scene walk of every frame makes no lists.
            for (std::size_t i = 0, n = go->componentCount(); i < n; ++i) {
                const Component* c = go->GetComponentAt(i);
                if (!c || c->IsDestroyed()) continue;
                if (const auto* r = dynamic_cast<const Renderer*>(c)) r->Submit(queue);
                else if (drawing)
                    if (const auto* d = dynamic_cast<const DrawingComponent*>(c)) d->Submit(queue, view);
            }
            return false;
        });
    }
}

// ---- MeshRenderer ---------------------------------------------------------------

void MeshRenderer::Submit(RenderQueue& queue) const {
    GameObject* go = gameObject();
    if (!enabled || !go || !go->activeInHierarchy() || (!material && materials.empty())) return;
    auto* filter = go->GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return;
    Matrix4x4 world = LocalToWorld(*go->transform());
    int subMeshes = std::max(1, filter->mesh->subMeshCount());
    for (int s = 0; s < subMeshes; ++s) {
        DrawItem item;
        if (!FillDraw(item, s)) continue;
        item.mesh = filter->mesh;
        item.localToWorld = world;
        queue.Submit(std::move(item));
    }
}

Bounds MeshRenderer::bounds() const {
    GameObject* go = gameObject();
    if (!go) return {};
    auto* filter = go->GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return {LocalToWorld(*go->transform()).MultiplyPoint({}), {}};
    return TransformBounds(LocalToWorld(*go->transform()), filter->mesh->bounds());
}

// ---- SkinnedMeshRenderer --------------------------------------------------------

Transform* SkinnedMeshRenderer::DrawSpace() const {
    if (Transform* r = rootBone.get()) return r;
    GameObject* go = gameObject();
    return go ? go->transform() : nullptr;
}

Bounds SkinnedMeshRenderer::localBounds() const {
    if (hasLocalBounds_ || !sharedMesh) return localBounds_;
    return sharedMesh->bounds();
}

void SkinnedMeshRenderer::BuildPalette(SkinPalette& out) const {
    out.matrices.clear();
    out.bonesPerVertex = quality == SkinQuality::Auto ? 4 : static_cast<int>(quality);
    if (!sharedMesh || bones.empty() || sharedMesh->bindposes.empty() || sharedMesh->boneWeights.empty()) return;
    Transform* space = DrawSpace();
    // Each bone's placement is its parent's times its own: worked out once
    // per transform of the pose, not once per bone up the whole chain.
    thread_local std::vector<std::pair<const Transform*, Matrix4x4>> placed;
    placed.clear();
    auto worldOf = [](const Transform* t, auto& self) -> Matrix4x4 {
        // Newest first: a bone's parent was usually placed just before it.
        for (auto it = placed.rbegin(); it != placed.rend(); ++it)
            if (it->first == t) return it->second;
        const Matrix4x4 local = Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
        const Matrix4x4 m = t->parent() ? self(t->parent(), self) * local : local;
        placed.emplace_back(t, m);
        return m;
    };
    const Matrix4x4 toSpace = space ? worldOf(space, worldOf).inverse() : Matrix4x4::Identity();
    const std::size_t n = sharedMesh->bindposes.size();
    out.matrices.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A bone missing from the list (or destroyed) holds its vertices
        // where the bind pose put them.
        Transform* b = i < bones.size() ? bones[i].get() : nullptr;
        out.matrices[i] = b ? toSpace * worldOf(b, worldOf) * sharedMesh->bindposes[i] : Matrix4x4::Identity();
    }
}

void SkinPositions(const Mesh& mesh, const SkinPalette& palette, std::vector<Vector3>& out) {
    out.resize(mesh.vertices.size());
    const std::size_t n = mesh.vertices.size();
    if (palette.matrices.empty() || mesh.boneWeights.size() != n) {
        out = mesh.vertices;
        return;
    }
    const int k = std::clamp(palette.bonesPerVertex, 1, 4);
    const auto bones = static_cast<std::int32_t>(palette.matrices.size());
    for (std::size_t v = 0; v < n; ++v) {
        const BoneWeight& w = mesh.boneWeights[v];
        const Vector3& p = mesh.vertices[v];
        float total = 0;
        Vector3 acc{};
        for (int i = 0; i < k; ++i) {
            const float wi = w.weight[static_cast<std::size_t>(i)];
            const std::int32_t bi = w.boneIndex[static_cast<std::size_t>(i)];
            if (wi <= 0 || bi < 0 || bi >= bones) continue;
            acc = acc + palette.matrices[static_cast<std::size_t>(bi)].MultiplyPoint(p) * wi;
            total += wi;
        }
        out[v] = total > 0 ? acc * (1.0f / total) : p;
    }
}

std::vector<Vector3> SkinnedMeshRenderer::SkinnedVertices() const {
    std::vector<Vector3> out;
    if (!sharedMesh) return out;
    SkinPalette palette;
    BuildPalette(palette);
    SkinPositions(*sharedMesh, palette, out);
    return out;
}

void SkinnedMeshRenderer::Submit(RenderQueue& queue) const {
    GameObject* go = gameObject();
    if (!enabled || !go || !go->activeInHierarchy() || !sharedMesh || (!material && materials.empty())) return;
    Transform* space = DrawSpace();
    const Matrix4x4 world = space ? LocalToWorld(*space) : Matrix4x4::Identity();
    auto palette = std::make_shared<SkinPalette>();
    BuildPalette(*palette);
    std::shared_ptr<const SkinPalette> skin;
    if (!palette->matrices.empty()) skin = std::move(palette);
    const int subMeshes = std::max(1, sharedMesh->subMeshCount());
    for (int s = 0; s < subMeshes; ++s) {
        DrawItem item;
        if (!FillDraw(item, s)) continue;
        item.mesh = sharedMesh;
        item.localToWorld = world;
        item.skin = skin;
        queue.Submit(std::move(item));
    }
}

Bounds SkinnedMeshRenderer::bounds() const {
    Transform* space = DrawSpace();
    return TransformBounds(space ? LocalToWorld(*space) : Matrix4x4::Identity(), localBounds());
}

void SkinnedMeshRenderer::RemapReferences(const CopyMap& map) {
    auto remap = [&map](Ref<Transform>& r) {
        if (auto it = map.find(r.get()); it != map.end()) r = Ref<Transform>(dynamic_cast<Transform*>(it->second));
    };
    for (auto& b : bones) remap(b);
    remap(rootBone);
}

const SceneView::Facing& SceneView::FacingFor(int layer) const {
    const int l = std::clamp(layer, 0, 31);
    const std::uint32_t bit = 1u << l;
    Facing& f = facing_[static_cast<std::size_t>(l)];
    if (known_ & bit) return f;
    known_ |= bit;
    const Camera* best = nullptr;
    auto cameras = Graphics::cameras();
    for (const auto& c : cameras)
        if (c->enabled && c->SeesLayer(l) && (!best || c->depth < best->depth)) best = c.get();
    if (!best) return f;
    // The rows of the view matrix's rotation are the camera's axes in world
    // space (a scaled view keeps their directions).
    auto axis = [best](int row) {
        const Matrix4x4& m = best->worldToCameraMatrix;
        Vector3 v{m.At(row, 0), m.At(row, 1), m.At(row, 2)};
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return len > 1e-6f ? Vector3{v.x / len, v.y / len, v.z / len} : Vector3{};
    };
    const Vector3 right = axis(0), up = axis(1);
    if ((right.x != 0 || right.y != 0 || right.z != 0) && (up.x != 0 || up.y != 0 || up.z != 0)) f = {right, up};
    return f;
}

}  // namespace engine
