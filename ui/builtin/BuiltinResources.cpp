/*
 * Wraps bytes linked into the program as an asset bundle and shares it with the labels through a
 * static member.
 */
#include "ui/builtin/BuiltinResources.h"

#include "engine/assets/AssetBundle.h"
#include "ui/toolkit/UILabel.h"

// The array's bound is unknown here, hence the separate size.
extern const unsigned char wc_builtin_bundle[];
extern const std::size_t wc_builtin_bundle_size;

namespace wc {

std::span<const std::uint8_t> BuiltinBundleBytes() { return {wc_builtin_bundle, wc_builtin_bundle_size}; }

std::shared_ptr<engine::AssetBundle> LoadBuiltinBundle() {
    return engine::AssetBundle::LoadFromMemory(BuiltinBundleBytes(), "builtin");
}

void InstallBuiltinResources() { UILabel::builtinBundle = LoadBuiltinBundle(); }

}  // namespace wc
