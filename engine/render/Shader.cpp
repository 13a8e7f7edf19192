/*
 * Keeps two process-wide tables: one pairs property names with integer ids, the other holds weak
 * references to shaders for look-up by name. The id table grows under a mutex and is never
 * trimmed, so an id stays valid for the whole process; the registry takes no lock. A shader stores
 * its properties with ids from that table, and FindProperty compares those instead of names.
 */
#include "engine/render/Shader.h"

#include <mutex>
#include <unordered_map>

namespace engine {
namespace {
struct PropertyIds {
    std::mutex lock;
    std::unordered_map<std::string, int> byName;
    // Slot 0 is filled from the start, so the first name asked for gets id 1 and PropertyName can
    // treat 0 as unknown.
    std::vector<std::string> names{""};
};
PropertyIds& Ids() {
    static PropertyIds ids;
    return ids;
}
std::vector<std::weak_ptr<Shader>>& Registry() {
    static std::vector<std::weak_ptr<Shader>> r;
    return r;
}
}  // namespace

Shader::Shader(std::string name) : Asset(AssetType::Shader, std::move(name)) {}

void Shader::AddProperty(ShaderProperty property) {
    // Any id the caller filled in is replaced. Declaring a name again overwrites the earlier entry
    // where it stands.
    property.id = PropertyToID(property.name);
    for (auto& p : properties_)
        if (p.id == property.id) {
            p = std::move(property);
            return;
        }
    properties_.push_back(std::move(property));
}

const ShaderProperty* Shader::FindProperty(int id) const {
    for (const auto& p : properties_)
        if (p.id == id) return &p;
    return nullptr;
}

int Shader::PropertyToID(std::string_view name) {
    auto& ids = Ids();
    std::lock_guard<std::mutex> guard(ids.lock);
    auto it = ids.byName.find(std::string(name));
    if (it != ids.byName.end()) return it->second;
    int id = static_cast<int>(ids.names.size());
    ids.names.emplace_back(name);
    ids.byName.emplace(std::string(name), id);
    return id;
}

std::string Shader::PropertyName(int id) {
    auto& ids = Ids();
    std::lock_guard<std::mutex> guard(ids.lock);
    if (id <= 0 || id >= static_cast<int>(ids.names.size())) return {};
    return ids.names[static_cast<std::size_t>(id)];
}

void Shader::Register(const std::shared_ptr<Shader>& shader) {
    if (!shader) return;
    auto& r = Registry();
    // Keeps the list from growing with shaders that are gone.
    std::erase_if(r, [](const std::weak_ptr<Shader>& w) { return w.expired(); });
    r.push_back(shader);
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& r = Registry();
    // Register appends, so walking from the back meets the newest first.
    for (auto it = r.rbegin(); it != r.rend(); ++it) {
        auto s = it->lock();
        if (s && !s->IsDestroyed() && s->name() == name) return s;
    }
    return nullptr;
}

std::shared_ptr<Shader> Shader::Create(std::string name, int renderQueue) {
    auto s = std::make_shared<Shader>(std::move(name));
    s->renderQueue = renderQueue;
    Register(s);
    return s;
}

void Shader::ClearRegistry() { Registry().clear(); }

}  // namespace engine
