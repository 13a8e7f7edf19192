#include "engine/assets/TemplateCodec.h"

namespace engine {

std::shared_ptr<Asset> DecodeTemplate(const BundleEntryView&, DecodeContext&, std::string& error) {
    error = "scene-object templates are not readable in this build";
    return nullptr;
}

}  // namespace engine
