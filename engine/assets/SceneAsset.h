#pragma once
// An engine scene packed in a bundle: its root objects, each stored as a
// template. Loading the scene by name (SceneAsset::Find, then the scene
// change) copies every root into the new scene.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/TemplateCodec.h"
#include "engine/render/Asset.h"

namespace engine {

class GameObject;

inline constexpr std::uint32_t kMaxSceneRoots = 4096;

class SceneAsset : public Asset {
public:
    explicit SceneAsset(std::string name) : Asset(AssetType::Scene, std::move(name)) {}
    std::vector<std::shared_ptr<Object>> roots;  // templates, in their order

    // The scene of that name in a loaded bundle, or null.
    static std::shared_ptr<SceneAsset> Find(const std::string& name);
    // Copies of the roots in the current scene.
    void Instantiate() const;
    // Destroys the root templates (a refused bundle, an unload).
    void DestroyRoots();
};

// {"roots": [node, ...]}: each node as a template root. False with the
// JSON path of the fault in `field` and the reason in `error`.
bool EncodeSceneJson(const nlohmann::json& description, const AssetLookup& assets, std::vector<std::uint8_t>& out,
                     std::string& field, std::string& error);
// Nothing is kept when any root is refused.
std::shared_ptr<Object> DecodeScene(const BundleEntryView& entry, DecodeContext& context, std::string& error);

}  // namespace engine
