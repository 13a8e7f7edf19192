#include "engine/assets/EngineComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Renderers.h"

namespace engine {

void RegisterEngineComponents() {
    ComponentRegistry::Register(Describe<MeshFilter>("MeshFilter").AssetField("mesh", &MeshFilter::mesh));
    ComponentRegistry::Register(Describe<MeshRenderer>("MeshRenderer")
                                    .AssetField("material", &MeshRenderer::material)
                                    .Field("enabled", &MeshRenderer::enabled, true)
                                    .Field("sortingOrder", &MeshRenderer::sortingOrder, 0)
                                    .Field("renderQueue", &MeshRenderer::renderQueue, -1));
}

}  // namespace engine
