/*
 * Loads a bundle from the copy the resource service picks, by path where the service allows it and
 * otherwise from bytes in memory.
 */
#include "resource/ResBundle.h"

#include "core/crypto/DataEncrypt.h"
#include "engine/assets/AssetBundle.h"
#include "resource/ResService.h"

namespace wc {

std::shared_ptr<engine::AssetBundle> LoadBundleWithVersion(const std::string& resName) {
    ResService::ResLoadInfo info = ResService::GetInstance().GetResLoadInfo(resName);
    if (!info.Exist()) return nullptr;
    if (info.CanLoadWithPath()) return DataEncrypt::LoadBundleFromEncryptFile(info.GetPathForLoadfromfile());
    const Bytes* data = info.GetData();
    if (!data) return nullptr;
    // GetData points into the cache held by info; deciphering works on this copy.
    Bytes bytes = *data;
    if (DataEncrypt::IsBufferEncrypt(bytes)) DataEncrypt::LoadEncryptBufferFromMemory(bytes);
    return engine::AssetBundle::LoadFromMemory(bytes, resName);
}

}  // namespace wc
