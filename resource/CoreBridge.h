#pragma once
// The few core services the resource code needs (paths below the writable and
// packaged roots, the container cipher switch, the JSON reader, the platform
// folder), gathered behind one small seam so that the resource code calls
// each of them in exactly one place.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace wc {

class ResCore {
public:
    // "/" prefixed when missing, then every "//" replaced by "/" in one pass.
    static std::string NormalizePath(std::string_view path);
    // One leading "/" dropped, then every "//" replaced by "/".
    static std::string StripFirstSplash(std::string_view path);
    // True when the relative path stays below the root it is joined to. A path
    // that would leave it ("..", NUL, a drive or device prefix) logs an error
    // line and is refused.
    static bool StaysInRoot(std::string_view path);
    // The full path of a relative path in the writable folder; empty when the
    // path is refused.
    static std::string GetWritablePath(std::string_view url);
    // The full path of a relative path below the packaged root; empty when
    // refused.
    static std::string GetReadOnlyPath(std::string_view url);
    static std::string GetReadOnlyPathForLoadFromFile(std::string_view url);
    // The writable copy when it exists, else the packaged file's full path.
    static std::string GetReadablePathForLoadFromFile(std::string_view url);
    static std::string WritableRoot();
    // Resource platform folder of this build.
    static std::string GetResPlatform();

    // Resource cipher switch and key.
    static bool TextEncryptEnabled();
    static std::uint32_t TextEncryptKey();
    // Replaces buffer by the deciphered payload when the ciphers are on and it
    // is a container; false and untouched otherwise.
    static bool LoadEncryptBufferFromMemory(std::vector<std::uint8_t>& buffer);
    static void EncryptHashTableData(std::vector<std::uint8_t>& data, std::uint32_t seed);
    // The data database's scrambled file name.
    static std::string ROTEncode(const std::string& text);
    // JSON text (deciphered first when the ciphers are on) as a JSON value;
    // nothing when the text does not parse.
    static std::optional<nlohmann::json> ParseJson(const std::string& text);
};

}  // namespace wc
