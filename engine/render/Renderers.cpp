/*
 * Turns the scene tree into draw items. SubmitScene walks the tree from each root, lets mesh
 * renderers submit one item per sub-mesh and hands drawing components the queue together with a
 * SceneView. That view lives for one pass and works out camera axes per layer on demand, so
 * components on the same layer share a single camera search.
 */
#include "engine/render/Renderers.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Graphics.h"

#include <algorithm>
#include <cmath>

namespace engine {

void MeshRenderer::Submit(RenderQueue& queue) const {
    GameObject* go = gameObject();
    if (!enabled || !go || !go->activeInHierarchy() || (!material && materials.empty())) return;
    auto* filter = go->GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return;
    Transform* t = go->transform();
    Matrix4x4 world = Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
    // A mesh that reports no sub-meshes still gets one draw, for sub-mesh 0.
    int subMeshes = std::max(1, filter->mesh->subMeshCount());
    for (int s = 0; s < subMeshes; ++s) {
        const auto& mat = materials.empty() ? material
                          : static_cast<std::size_t>(s) < materials.size() ? materials[static_cast<std::size_t>(s)]
                                                                           : nullptr;
        if (!mat) continue;
        DrawItem item;
        item.mesh = filter->mesh;
        item.subMesh = s;
        item.material = mat;
        item.localToWorld = world;
        item.layer = go->layer();
        item.renderQueue = renderQueue;
        item.sortingOrder = sortingOrder;
        item.clips = clips;
        item.name = go->name();
        item.object = go;
        queue.Submit(std::move(item));
    }
}

void MeshRenderer::SubmitScene(RenderQueue& queue) {
    // Read once before the walk: while no drawing component exists, the second cast is skipped for
    // every component that is not a mesh renderer.
    const bool drawing = DrawingComponent::live() > 0;
    SceneView view;
    for (GameObject* root : Scene::GetRootGameObjects()) {
        root->VisitTree(false, [&](GameObject* go) {
            // By index: a scene walk of every frame makes no lists.
            for (std::size_t i = 0, n = go->componentCount(); i < n; ++i) {
                const Component* c = go->GetComponentAt(i);
                if (!c || c->IsDestroyed()) continue;
                if (const auto* r = dynamic_cast<const MeshRenderer*>(c)) r->Submit(queue);
                else if (drawing)
                    if (const auto* d = dynamic_cast<const DrawingComponent*>(c)) d->Submit(queue, view);
            }
            return false;
        });
    }
}

const SceneView::Facing& SceneView::FacingFor(int layer) const {
    // Keeps the shift and the array index in range: layer 40 shares slot 31 and a negative layer
    // shares slot 0.
    const int l = std::clamp(layer, 0, 31);
    const std::uint32_t bit = 1u << l;
    Facing& f = facing_[static_cast<std::size_t>(l)];
    if (known_ & bit) return f;
    // Marked before the search, so a layer that no camera sees keeps the default axes and is not
    // searched again in this view.
    known_ |= bit;
    const Camera* best = nullptr;
    auto cameras = Graphics::cameras();
    // The strict comparison keeps the camera listed first when two have the same depth.
    for (const auto& c : cameras)
        if (c->enabled && c->SeesLayer(l) && (!best || c->depth < best->depth)) best = c.get();
    if (!best) return f;
    // The rows of the view matrix's rotation are the camera's axes in world
    // space (a scaled view keeps their directions).
    auto axis = [best](int row) {
        const Matrix4x4& m = best->worldToCameraMatrix;
        Vector3 v{m.At(row, 0), m.At(row, 1), m.At(row, 2)};
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // A row too short to normalise comes back as zero, and the test below then keeps both
        // default axes.
        return len > 1e-6f ? Vector3{v.x / len, v.y / len, v.z / len} : Vector3{};
    };
    const Vector3 right = axis(0), up = axis(1);
    if ((right.x != 0 || right.y != 0 || right.z != 0) && (up.x != 0 || up.y != 0 || up.z != 0)) f = {right, up};
    return f;
}

}  // namespace engine
