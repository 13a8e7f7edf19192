#include "apps/wclient/DrawList.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/render/Graphics.h"
#include "engine/render/Shader.h"

namespace wc {

void KeepDrawList(std::vector<DrawListEntry>& last) {
    engine::Graphics::SetFrameObserver(
        [&last](const engine::RenderQueue& frame, const std::vector<const engine::Camera*>& cameras) {
            last.clear();
            for (const auto& item : frame.items()) {
                DrawListEntry e{item, {}};
                if (item.mesh && item.material)
                    for (const engine::Camera* c : cameras)
                        if (c && c->enabled && c->SeesLayer(item.layer)) e.cameras.push_back(c->name);
                last.push_back(std::move(e));
            }
        });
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
