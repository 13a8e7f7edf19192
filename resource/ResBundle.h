#pragma once
// A bundle read at once through the resource service, from wherever the
// service finds the newest copy (writable folder, databases or package),
// deciphered when it is an encrypted container.
#include <memory>
#include <string>

namespace engine {
class AssetBundle;
}

namespace wc {

// Null when the resource is missing or its bytes are not a bundle.
std::shared_ptr<engine::AssetBundle> LoadBundleWithVersion(const std::string& resName);

}  // namespace wc
