#include "core/json/JsonHelper.h"

#include <cstdint>
#include <vector>

#include "core/crypto/DataEncrypt.h"
#include "core/crypto/TextEncrypt.h"

namespace wc {

bool JsonHelper::JsonDataContainsKey(const nlohmann::json* data, std::string_view key) {
    return data != nullptr && JsonDataContainsKey(*data, key);
}

bool JsonHelper::JsonDataContainsKey(const nlohmann::json& data, std::string_view key) {
    return data.is_object() && data.contains(key);
}

std::string JsonHelper::Decipher(std::string_view json) {
    if (!TextEncrypt::Enabled) return std::string(json);
    std::vector<std::uint8_t> bytes(json.begin(), json.end());
    if (!DataEncrypt::LoadEncryptBufferFromMemory(bytes)) return std::string(json);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace wc
