#pragma once
// Reading of scene-object templates from a bundle entry.
#include <memory>
#include <string>

#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"

namespace engine {

std::shared_ptr<Asset> DecodeTemplate(const BundleEntryView& entry, DecodeContext& context, std::string& error);

}  // namespace engine
