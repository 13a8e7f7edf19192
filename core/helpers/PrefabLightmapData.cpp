#include "core/helpers/PrefabLightmapData.h"

#include <algorithm>

#include "core/log/ZLog.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Lightmaps.h"

namespace wc {

void PrefabLightmapData::Awake() {
    if (m_RendererInfo.empty()) return;
    std::vector<engine::LightmapData>& scene = engine::LightmapSettings::lightmaps;
    const int offset = static_cast<int>(scene.size());
    std::vector<engine::LightmapData> combined = scene;
    for (const auto& texture : m_Lightmaps) combined.push_back(engine::LightmapData{texture});
    ApplyRendererInfo(m_RendererInfo, offset);
    scene = std::move(combined);
}

void PrefabLightmapData::ApplyRendererInfo(const std::vector<RendererInfo>& infos, int lightmapOffsetIndex) {
    ZLog::Log("PrefabLightmapData ApplyRendererInfo {0} ", static_cast<int>(infos.size()));
    for (const RendererInfo& info : infos) {
        engine::MeshRenderer* renderer = info.renderer.get();
        if (!renderer) continue;
        renderer->lightmapIndex = lightmapOffsetIndex + info.lightmapIndex;
        renderer->lightmapScaleOffset = info.lightmapOffsetScale;
    }
}

void PrefabLightmapData::GenerateLightmapInfo() {
    const auto& scene = engine::LightmapSettings::lightmaps;
    for (engine::GameObject* root : engine::Scene::GetRootGameObjects()) {
        for (PrefabLightmapData* data : root->GetComponentsInChildren<PrefabLightmapData>(true)) {
            std::vector<RendererInfo> infos;
            std::vector<std::shared_ptr<engine::Texture2D>> lightmaps;
            engine::GameObject* go = data->gameObject();
            if (!go) continue;
            for (engine::MeshRenderer* renderer : go->GetComponentsInChildren<engine::MeshRenderer>(true)) {
                const int index = renderer->lightmapIndex;
                if (index < 0) continue;
                const std::shared_ptr<engine::Texture2D> texture =
                    index < static_cast<int>(scene.size()) ? scene[static_cast<std::size_t>(index)].lightmapColor : nullptr;
                auto at = std::find(lightmaps.begin(), lightmaps.end(), texture);
                if (at == lightmaps.end()) at = lightmaps.insert(lightmaps.end(), texture);
                infos.push_back(RendererInfo{engine::Ref<engine::MeshRenderer>(renderer),
                                             static_cast<int>(at - lightmaps.begin()), renderer->lightmapScaleOffset});
            }
            data->m_RendererInfo = std::move(infos);
            data->m_Lightmaps = std::move(lightmaps);
        }
    }
}

void PrefabLightmapData::Register() {
    engine::ComponentRegistry::Register(engine::Describe<PrefabLightmapData>("PrefabLightmapData"));
}

}  // namespace wc
