/*
 * Moves lightmap assignments between scene-wide numbering and the numbering local to one
 * component. The bake walks the live renderers and stores records whose index points into the
 * component's own texture list; waking adds the length of the scene's list to turn them back into
 * scene indices. Both directions share the static scene list, which only waking changes.
 * Registration describes the same records as rows of five floats, so their order must agree in
 * both converters and the column list.
 */
#include "core/helpers/PrefabLightmapData.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/log/ZLog.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Lightmaps.h"

namespace wc {

// With 3 lightmaps in the scene and 2 on the component, the offset is 3, so a renderer stored with
// index 1 ends up with 4. Without renderer records nothing is appended, even if m_Lightmaps has
// entries.
void PrefabLightmapData::Awake() {
    if (m_RendererInfo.empty()) return;
    std::vector<engine::LightmapData>& scene = engine::LightmapSettings::lightmaps;
    // Must be measured before the append, since it is the position the first added lightmap will
    // take.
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
        // A record whose renderer is gone is passed over; the others still get their values.
        if (!renderer) continue;
        // The record keeps its local index, so the same records can be applied again with another
        // offset.
        renderer->lightmapIndex = lightmapOffsetIndex + info.lightmapIndex;
        renderer->lightmapScaleOffset = info.lightmapOffsetScale;
    }
}

// Scene indices 4, 2, 4 on three renderers become 0, 1, 0, with the textures of scene entries 4
// and 2 stored in that order.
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
                // A negative index marks a renderer without a lightmap.
                if (index < 0) continue;
                // An index past the scene's list still yields a record, with a null texture; such
                // renderers share one null entry.
                const std::shared_ptr<engine::Texture2D> texture =
                    index < static_cast<int>(scene.size()) ? scene[static_cast<std::size_t>(index)].lightmapColor : nullptr;
                // Compared by texture pointer, not by scene index, so two scene entries with one
                // texture become a single local entry.
                auto at = std::find(lightmaps.begin(), lightmaps.end(), texture);
                if (at == lightmaps.end()) at = lightmaps.insert(lightmaps.end(), texture);
                infos.push_back(RendererInfo{engine::Ref<engine::MeshRenderer>(renderer),
                                             static_cast<int>(at - lightmaps.begin()), renderer->lightmapScaleOffset});
            }
            // Replaces the earlier bake completely; if no renderer was lightmapped, both lists end
            // up empty and Awake does nothing.
            data->m_RendererInfo = std::move(infos);
            data->m_Lightmaps = std::move(lightmaps);
        }
    }
}

void PrefabLightmapData::Register() {
    using engine::ObjectRecord;
    using engine::ObjectRecordList;
    // One row per renderer: the lightmap it uses and where it sits in it,
    // in the order of lightmapOffsetScale.
    auto toRows = [](const std::vector<RendererInfo>& infos) {
        ObjectRecordList rows;
        for (const RendererInfo& info : infos) {
            const engine::Vector4& so = info.lightmapOffsetScale;
            engine::MeshRenderer* renderer = info.renderer.get();
            // A missing renderer still gives a row, with a null object, so row positions match the
            // records.
            rows.push_back(ObjectRecord{{}, renderer ? renderer->weak_from_this().lock() : nullptr,
                                        {static_cast<float>(info.lightmapIndex), so.x, so.y, so.z, so.w}});
        }
        return rows;
    };
    auto fromRows = [](const ObjectRecordList& rows) {
        std::vector<RendererInfo> infos;
        for (const ObjectRecord& row : rows) {
            const std::vector<float>& v = row.values;
            // Read by position, so each row must hold five values. A null object or one of another
            // type casts to null, and ApplyRendererInfo later skips that record.
            infos.push_back(RendererInfo{engine::Ref<engine::MeshRenderer>(dynamic_cast<engine::MeshRenderer*>(row.object.get())),
                                         static_cast<int>(v[0]), {v[1], v[2], v[3], v[4]}});
        }
        return infos;
    };
    engine::ComponentRegistry::Register(
        engine::Describe<PrefabLightmapData>("PrefabLightmapData")
            .ObjectRecords<engine::MeshRenderer>("m_RendererInfo", &PrefabLightmapData::m_RendererInfo, "MeshRenderer",
                                                 {{"lightmapIndex", 0}, {"scaleX", 1}, {"scaleY", 1}, {"offsetX", 0}, {"offsetY", 0}},
                                                 toRows, fromRows)
            .Check([](const engine::FieldValue& v, std::string& where, std::string& why) {
                const auto& rows = std::get<ObjectRecordList>(v);
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    const float index = rows[i].values[0];
                    // The index travels as a float, so 2.5 is refused because its floor is 2. NaN
                    // fails the first comparison as it never equals itself, and infinity fails the
                    // range test. Only the first bad row is reported, for example
                    // "[3].lightmapIndex" for the fourth.
                    if (index != std::floor(index) || index < 0 || index > 65535) {
                        // Built aside and swapped in: assigning a literal
                        // here trips a false overlap warning of the optimiser.
                        std::string at = "[";
                        at += std::to_string(i);
                        at += "].lightmapIndex";
                        where.swap(at);
                        why = "must be a whole number 0 to 65535";
                        return false;
                    }
                }
                return true;
            })
            .AssetListField("m_Lightmaps", &PrefabLightmapData::m_Lightmaps));
}

}  // namespace wc
