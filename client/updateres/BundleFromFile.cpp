#include "client/updateres/BundleFromFile.h"

#include <cstdint>
#include <vector>

#include "core/crypto/DataEncrypt.h"
#include "core/log/ZLog.h"
#include "engine/assets/AssetBundle.h"

namespace wc {

std::shared_ptr<engine::AssetBundle> LoadBundleFromEncryptFile(const std::string& path) {
    if (path.empty()) return nullptr;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!engine::ReadWholeFile(path, bytes, error)) {
        ZLog::LogError("LoadBundleFromEncryptFile {0} error: {1}", path, error);
        return nullptr;
    }
    // Deciphered in place when it is a container (and the ciphers are on).
    if (DataEncrypt::IsBufferEncrypt(bytes)) DataEncrypt::LoadEncryptBufferFromMemory(bytes);
    return engine::AssetBundle::LoadFromMemory(bytes, path);
}

}  // namespace wc
