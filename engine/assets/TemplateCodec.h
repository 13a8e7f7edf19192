#pragma once
// Reading of scene-object templates from a bundle entry.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"

namespace engine {

// Encodes a template described in JSON (the bundle tool's input). False with
// the JSON path of the fault in `field` and the reason in `error`.
bool EncodeTemplateJson(const nlohmann::json& description, std::vector<std::uint8_t>& out, std::string& field,
                        std::string& error);

std::shared_ptr<Asset> DecodeTemplate(const BundleEntryView& entry, DecodeContext& context, std::string& error);

}  // namespace engine
