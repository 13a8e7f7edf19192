#include "engine/assets/TemplateCodec.h"

#include <nlohmann/json.hpp>

namespace engine {

bool EncodeTemplateJson(const nlohmann::json&, std::vector<std::uint8_t>&, std::string& field, std::string& error) {
    field.clear();
    error = "scene-object templates are not supported in this build";
    return false;
}

std::shared_ptr<Asset> DecodeTemplate(const BundleEntryView&, DecodeContext&, std::string& error) {
    error = "scene-object templates are not readable in this build";
    return nullptr;
}

}  // namespace engine
