/*
 * Packs a scene as a counted list of root objects and turns it back into a SceneAsset. The payload
 * is a 32-bit count, then for each root a 32-bit length and a template payload made by the
 * template codec. DecodeScene fills the roots with templates, which Find locates by scene name and
 * Instantiate copies; the templates themselves stay in the asset until DestroyRoots.
 */
#include "engine/assets/SceneAsset.h"

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

// Lowest byte first on every platform: 4096 is written as 00 10 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Needs pos to be no greater than b.size(), or the unsigned subtraction would wrap. On failure pos
// stays where it was.
bool GetU32(std::span<const std::uint8_t> b, std::size_t& pos, std::uint32_t& v) {
    if (b.size() - pos < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[pos + static_cast<std::size_t>(i)]) << (8 * i);
    pos += 4;
    return true;
}

}  // namespace

// With several loaded bundles holding the name, the first in the list wins.
std::shared_ptr<SceneAsset> SceneAsset::Find(const std::string& name) {
    for (const auto& bundle : AssetBundle::GetAllLoadedAssetBundles())
        if (auto scene = std::dynamic_pointer_cast<SceneAsset>(bundle->LoadAsset(name, AssetType::Scene))) return scene;
    return nullptr;
}

void SceneAsset::Instantiate() const {
    for (const auto& root : roots)
        if (auto* go = dynamic_cast<GameObject*>(root.get()); go && !go->IsDestroyed()) GameObject::Instantiate(go);
}

// The list keeps its pointers afterwards; Instantiate passes over such roots by testing
// IsDestroyed.
void SceneAsset::DestroyRoots() {
    for (const auto& root : roots) Object::DestroyImmediate(root.get());
}

bool EncodeSceneJson(const nlohmann::json& description, const AssetLookup& assets, std::vector<std::uint8_t>& out,
                     std::string& field, std::string& error) {
    out.clear();
    if (!description.is_object() || !description.contains("roots") || !description["roots"].is_array()) {
        field = "roots";
        error = "must be a list of objects";
        return false;
    }
    const nlohmann::json& roots = description["roots"];
    if (roots.size() > kMaxSceneRoots) {
        field = "roots";
        error = "a scene holds at most 4096 root objects";
        return false;
    }
    PutU32(out, static_cast<std::uint32_t>(roots.size()));
    for (std::size_t i = 0; i < roots.size(); ++i) {
        std::vector<std::uint8_t> one;
        std::string inner;
        if (!EncodeTemplateJson(nlohmann::json{{"root", roots[i]}}, assets, one, inner, error)) {
            // The template codec reports paths from "root", so for the third root "root.layer"
            // becomes "roots[2].layer".
            field = "roots[" + std::to_string(i) + "]" + (inner.rfind("root", 0) == 0 ? inner.substr(4) : "." + inner);
            return false;
        }
        PutU32(out, static_cast<std::uint32_t>(one.size()));
        out.insert(out.end(), one.begin(), one.end());
    }
    return true;
}

std::shared_ptr<Object> DecodeScene(const BundleEntryView& entry, DecodeContext& context, std::string& error) {
    std::size_t pos = 0;
    std::uint32_t count = 0;
    if (!GetU32(entry.payload, pos, count) || count > kMaxSceneRoots) {
        error = "scene payload malformed";
        return nullptr;
    }
    auto scene = std::make_shared<SceneAsset>(entry.name);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!GetU32(entry.payload, pos, length) || entry.payload.size() - pos < length) {
            // Roots decoded before the fault already exist as objects and must be destroyed here.
            scene->DestroyRoots();
            error = "scene payload malformed";
            return nullptr;
        }
        BundleEntryView root{entry.name, AssetType::GameObject, entry.payload.subspan(pos, length)};
        pos += length;
        std::shared_ptr<Object> made = DecodeTemplate(root, context, error);
        if (!made) {
            scene->DestroyRoots();
            error = "root " + std::to_string(i) + ": " + error;
            return nullptr;
        }
        scene->roots.push_back(std::move(made));
    }
    // The roots must use up the payload exactly.
    if (pos != entry.payload.size()) {
        scene->DestroyRoots();
        error = "scene payload has trailing bytes";
        return nullptr;
    }
    return scene;
}

}  // namespace engine
