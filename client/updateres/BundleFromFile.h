#pragma once
// Opens a bundle file that may be stored as an encrypted-file container: the
// file is read whole, a container deciphered in memory, and the bundle
// loaded from the bytes. Null (logged) when the file cannot be read.
#include <memory>
#include <string>

namespace engine {
class AssetBundle;
}

namespace wc {

std::shared_ptr<engine::AssetBundle> LoadBundleFromEncryptFile(const std::string& path);

}  // namespace wc
