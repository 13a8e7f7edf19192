#pragma once
// The encrypted-link mode: a request's interface name and query go into a
// small JSON record with the request time, the record is encrypted with
// AES-256-CBC (PKCS7), and the request goes to the gateway interface with
// the block as its body. The gateway answers encrypted with the same key.
//
// The key and the IV are settings shared with the gateway; nothing here
// writes them, the record or a decrypted answer to the log at Info.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/Settings.h"

namespace wc {

// 32 ASCII characters (the AES-256 key) and 16 (the IV). No built-in value:
// a deployment that switches the mode on sets both.
inline constexpr Setting kLinkKey{"http.link_key", ""};
inline constexpr Setting kLinkIV{"http.link_iv", ""};
// The interface name that replaces the one in an encrypted link's address.
inline constexpr const char* kEgateway = "gateway_v2";

class ConfuseParamUtil {
public:
    // The encrypted parameter block of a full address with its query;
    // nothing for an empty address or when the cipher fails.
    static std::optional<std::vector<std::uint8_t>> EncryptLinkParametersPost(std::string_view url);
    // The record before encryption (tests and the encryption above).
    static std::string BuildLinkRecord(std::string_view url, std::int32_t requestTime);
    // The address with its interface name replaced by the gateway's, in the
    // last path segment only (never in the host or a folder).
    static std::string ReplaceLinkInterfaceName(std::string_view url);
    // The text of an encrypted answer. A plain answer holding "error" or
    // "warn" (any case) comes back lower-cased; nothing when the body does
    // not decrypt.
    static std::optional<std::string> GetResultFromBinaryEncryptData(std::span<const std::uint8_t> body);
    // The last path segment without ".php".
    static std::string GetTsModel(std::string_view url);
    static std::int32_t GetCurrentTimeStamp();
    // Ciphertext; nothing when the key is not 32 bytes, the IV not 16, or
    // the cipher fails.
    static std::optional<std::vector<std::uint8_t>> AESEncrypt(std::string_view data, std::string_view key,
                                                               std::string_view iv);
    // Plaintext as UTF-8 text; nothing when the bytes do not decrypt (wrong
    // length or padding) or the key or IV is unusable.
    static std::optional<std::string> AESDecrypt(std::span<const std::uint8_t> data, std::string_view key,
                                                 std::string_view iv);
};

}  // namespace wc
