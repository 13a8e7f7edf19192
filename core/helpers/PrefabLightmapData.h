#pragma once
// The lightmaps a placed template object was baked with, and which of its
// renderers use which part of which lightmap. When such an object wakes in a
// scene, its lightmaps are appended to the scene's list and its renderers
// are pointed at them (their indices shifted past the lightmaps already
// there).
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Renderers.h"
#include "engine/render/Texture.h"

namespace wc {

class PrefabLightmapData : public engine::Cloneable<PrefabLightmapData, engine::Behaviour> {
public:
    struct RendererInfo {
        engine::Ref<engine::MeshRenderer> renderer;
        int lightmapIndex = 0;  // into m_Lightmaps
        engine::Vector4 lightmapOffsetScale{1, 1, 0, 0};  // scale x, scale y, offset x, offset y
    };

    std::vector<RendererInfo> m_RendererInfo;
    std::vector<std::shared_ptr<engine::Texture2D>> m_Lightmaps;

    void Awake() override;

    // Logs the count, then points each renderer at lightmap
    // lightmapOffsetIndex + its index with its scale and offset.
    static void ApplyRendererInfo(const std::vector<RendererInfo>& infos, int lightmapOffsetIndex);
    // The bake step: for every component of this kind in the loaded scene,
    // the lightmapped mesh renderers under its object, the lightmaps they
    // use (each once) and where each renderer sits in them, stored on the
    // component.
    static void GenerateLightmapInfo();

    // Registers the component kind (its name for lookups and templates).
    static void Register();
};

}  // namespace wc
