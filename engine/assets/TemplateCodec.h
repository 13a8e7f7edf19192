#pragma once
// Scene-object templates in a bundle: a hierarchy of objects (name, tag,
// layer, active flag, local placement) with their components and component
// fields, stored depth-first with parent indices. Components and fields are
// checked against the component registry both when a template is made and
// when it is read; an unknown component or field refuses the whole bundle.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"

namespace engine {

inline constexpr std::uint32_t kMaxTemplateNodes = 65536;
// Levels of objects from the root (level 1) down to the deepest object.
// Far beyond any real window or model, and shallow enough that code above
// the engine that walks a copied hierarchy recursively has stack to spare.
inline constexpr std::uint32_t kMaxTemplateDepth = 256;
inline constexpr std::uint32_t kMaxNodeComponents = 256;
inline constexpr std::uint32_t kMaxComponentFields = 256;
inline constexpr std::uint32_t kMaxFieldRecords = 65536;  // rows of one record-list field

// Whether the bundle being made holds an asset of that kind and name.
using AssetLookup = std::function<bool(AssetType type, const std::string& name)>;

// Encodes a template described in JSON ({"root": node}; a node has "name",
// optional "tag", "layer", "active", "position", "euler", "scale",
// "components": [{"type", "fields": {...}}] and "children"). False with the
// JSON path of the fault in `field` and the reason in `error`.
bool EncodeTemplateJson(const nlohmann::json& description, const AssetLookup& assets, std::vector<std::uint8_t>& out,
                        std::string& field, std::string& error);

// Builds the template (a scene object outside the scene) from an entry.
// Nothing is made when any part is refused.
std::shared_ptr<Object> DecodeTemplate(const BundleEntryView& entry, DecodeContext& context, std::string& error);

// What a template stores, without making an object: its root as
// {"name", "tag", "layer", "active", "position", "rotation" (a quaternion
// x, y, z, w), "scale", "components": [{"type", "fields": {stored fields}}],
// "children": [objects]}. Enumerations by name, asset references by the
// asset's name, object references by their path. False with `error` for a
// template the reader refuses (asset references are not looked up).
bool DescribeTemplate(const BundleEntryView& entry, nlohmann::ordered_json& out, std::string& error);

}  // namespace engine
