#pragma once
// The client's built-in resource bundle (docs/formats/builtin.md): fonts,
// font assets and textures the labels read by path ("Font/semibold_sdf",
// "Font/rsl_num_t7", ...), made at build time and embedded in the program.
#include <cstdint>
#include <memory>
#include <span>

namespace engine {
class AssetBundle;
}

namespace wc {

std::span<const std::uint8_t> BuiltinBundleBytes();
// A bundle read from the embedded bytes; null when they are damaged.
std::shared_ptr<engine::AssetBundle> LoadBuiltinBundle();
// Reads the bundle and hands it to the labels as their built-in resources.
void InstallBuiltinResources();

}  // namespace wc
