#include "apps/wclient/DrawList.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/render/CameraComponent.h"
#include "engine/render/Renderers.h"
#include "engine/render/Shader.h"

namespace wc {

void RenderSceneFrame(std::int64_t frame, int width, int height, std::vector<DrawListEntry>& last) {
    engine::RenderQueue queue;
    engine::MeshRenderer::SubmitScene(queue);
    std::vector<engine::Camera> cams;
    for (engine::CameraComponent* c : engine::CameraComponent::allCameras())
        if (c->isActiveAndEnabled()) cams.push_back(c->ToCamera());
    std::vector<const engine::Camera*> ptrs;
    for (const auto& c : cams) ptrs.push_back(&c);
    if (engine::RenderDevice* device = engine::RenderDevice::Current())
        engine::RenderFrame(*device, frame, ptrs, queue, width, height);
    last.clear();
    for (const auto& item : queue.items()) {
        DrawListEntry e{item, {}};
        if (item.mesh && item.material)
            for (const auto& c : cams)
                if (c.enabled && c.SeesLayer(item.layer)) e.cameras.push_back(c.name);
        last.push_back(std::move(e));
    }
}

bool WriteDrawList(const std::string& path, const std::vector<DrawListEntry>& entries, std::string& error) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write " + tmp;
            return false;
        }
        for (const auto& e : entries) {
            const engine::DrawItem& d = e.item;
            nlohmann::json j;
            j["object"] = d.name;
            j["layer"] = d.layer;
            j["queue"] = d.ResolvedQueue();
            j["sorting"] = d.sortingOrder;
            j["material"] = d.material ? d.material->name() : std::string();
            j["shader"] = d.material && d.material->shader() ? d.material->shader()->name() : std::string();
            auto tex = d.material ? d.material->mainTexture() : nullptr;
            j["texture"] = tex ? tex->name() : std::string();
            j["vertices"] = d.mesh ? d.mesh->vertexCount() : 0;
            j["indices"] = d.mesh ? d.mesh->GetTriangles(d.subMesh).size() : 0;
            j["cameras"] = e.cameras;
            nlohmann::json vectors = nlohmann::json::object();
            if (d.material)
                for (const auto& [id, v] : d.material->vectors()) {
                    std::string name = engine::Shader::PropertyName(id);
                    if (name.rfind("_ClipRange", 0) == 0 || name.rfind("_ClipArgs", 0) == 0 ||
                        name == "_ClipSharpness" || name == "_AlphaSrcMode" || name == "_AlphaDstMode")
                        vectors[name] = {v.x, v.y, v.z, v.w};
                }
            j["vectors"] = vectors;
            out << j.dump() << '\n';
        }
        if (!out.flush()) {
            error = "cannot write " + tmp;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        error = "cannot replace " + path + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace wc
