#include "engine/render/Renderers.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

void MeshRenderer::Submit(RenderQueue& queue) const {
    GameObject* go = gameObject();
    if (!enabled || !go || !go->activeInHierarchy() || (!material && materials.empty())) return;
    auto* filter = go->GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return;
    Transform* t = go->transform();
    Matrix4x4 world = Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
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
    for (GameObject* root : Scene::GetRootGameObjects()) {
        root->VisitTree(false, [&queue](GameObject* go) {
            for (auto* r : go->GetComponents<MeshRenderer>()) r->Submit(queue);
            return false;
        });
    }
}

}  // namespace engine
