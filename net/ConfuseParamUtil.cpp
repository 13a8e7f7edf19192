/*
 * Turns a request address into an encrypted parameter block, and an answer body back into text,
 * under the key and IV from the settings. For a request, the address is cut into a JSON record and
 * encrypted, while a separate call rewrites the address itself. For an answer, readable error
 * texts are sorted out before decryption is tried. Both directions run through Cipher, and the
 * functions share no state between calls.
 */
#include "net/ConfuseParamUtil.h"

#include <openssl/evp.h>

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/log/ZLog.h"
#include "net/HttpAccessor.h"

namespace wc {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// A JSON string literal of text (broken UTF-8 replaced), so a value can
// never close its string and add members of its own.
std::string JsonString(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// OpenSSL gets bare pointers and reads 32 and 16 bytes from them, so this check must come before
// the cipher is set up; a shorter key would be read past its end.
bool UsableKey(std::string_view key, std::string_view iv) {
    if (key.size() == 32 && iv.size() == 16) return true;
    ZLog::LogError("ConfuseParamUtil: the link key must be 32 bytes and the IV 16 bytes (settings {0}, {1})",
                   kLinkKey.Key(), kLinkIV.Key());
    return false;
}

std::optional<std::vector<std::uint8_t>> Cipher(bool encrypt, std::span<const std::uint8_t> in, std::string_view key,
                                                std::string_view iv) {
    if (!UsableKey(key, iv)) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1) return std::nullopt;
    // The two calls together write at most one 16-byte block more than the input. PKCS7 adds a
    // full block to input that is already aligned, so 16 bytes of text become 32 of ciphertext.
    std::vector<std::uint8_t> out(in.size() + 32);
    int n = 0;
    int total = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())) != 1) return std::nullopt;
    total = n;
    // Encrypting, this writes the padded last block. Decrypting, it is where wrong padding or a
    // length that is no multiple of 16 shows up.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + total, &n) != 1) return std::nullopt;
    total += n;
    out.resize(static_cast<std::size_t>(total));
    return out;
}

}  // namespace

std::string ConfuseParamUtil::GetTsModel(std::string_view url) {
    const auto slash = url.rfind('/');
    std::string last(slash == std::string_view::npos ? url : url.substr(slash + 1));
    // Searching from the front again after each erase also removes a ".php" that the erase itself
    // joined together: "a.p.phphp" becomes "a.php" and then "a".
    for (auto at = last.find(".php"); at != std::string::npos; at = last.find(".php")) last.erase(at, 4);
    return last;
}

std::int32_t ConfuseParamUtil::GetCurrentTimeStamp() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::string ConfuseParamUtil::BuildLinkRecord(std::string_view url, std::int32_t requestTime) {
    const auto q = url.find('?');
    const std::string_view base = url.substr(0, q);
    std::string record = "{\"ts_module\":" + JsonString(GetTsModel(base));
    if (q != std::string_view::npos) {
        std::string_view query = url.substr(q + 1);
        while (!query.empty()) {
            const auto amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
            if (pair.empty()) continue;
            // key before the first '=', value up to the second; a pair
            // without '=' has the empty value.
            const auto eq = pair.find('=');
            const std::string_view key = pair.substr(0, eq);
            std::string_view value;
            if (eq != std::string_view::npos) {
                value = pair.substr(eq + 1);
                // "k=a=b" gives the value "a". Without a second '=' find returns npos, which keeps
                // the whole value.
                value = value.substr(0, value.find('='));
            }
            // The query was percent-encoded when it was built; the record
            // carries the values themselves.
            record += ',';
            // Decoding comes after the splitting, so a '&' or '=' that belongs to a value and was
            // sent as %26 or %3D is not taken for a separator.
            record += JsonString(UrlDecode(key));
            record += ':';
            record += JsonString(UrlDecode(value));
        }
    }
    record += ",\"request_time\":\"" + std::to_string(requestTime) + "\"}";
    return record;
}

std::optional<std::vector<std::uint8_t>> ConfuseParamUtil::EncryptLinkParametersPost(std::string_view url) {
    if (url.empty()) return std::nullopt;
    const std::string record = BuildLinkRecord(url, GetCurrentTimeStamp());
    // The record holds the request's parameters: named, never shown.
    if (url.find('?') != std::string_view::npos) ZLog::LogDebug("Link parameters -->{0}", ValueSummary(record));
    return AESEncrypt(record, kLinkKey.Value(), kLinkIV.Value());
}

std::string ConfuseParamUtil::ReplaceLinkInterfaceName(std::string_view url) {
    std::string out(url);
    if (out.empty()) return out;
    const std::string name = GetTsModel(AddressWithoutQuery(url));
    if (name.empty()) return out;
    const std::size_t end = AddressWithoutQuery(url).size();
    // The search starts at the last character before the query, so slashes inside the query do not
    // count.
    const auto slash = out.rfind('/', end == 0 ? 0 : end - 1);
    // Only the last segment; a "//" of the scheme is no segment to touch.
    std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    if (slash != std::string::npos && slash > 0 && out[slash - 1] == '/') return out;
    std::string segment = out.substr(from, end - from);
    std::string replaced;
    for (std::size_t at = 0;;) {
        const auto hit = segment.find(name, at);
        if (hit == std::string::npos) {
            replaced += segment.substr(at);
            break;
        }
        replaced += segment.substr(at, hit - at);
        replaced += kEgateway;
        // The scan goes on behind the match in the source text, so the inserted name is never
        // searched itself.
        at = hit + name.size();
    }
    return out.substr(0, from) + replaced + out.substr(end);
}

std::optional<std::string> ConfuseParamUtil::GetResultFromBinaryEncryptData(std::span<const std::uint8_t> body) {
    std::string lower = DecodeUtf8(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower.find("error") != std::string::npos || lower.find("warn") != std::string::npos) {
        ZLog::LogError("ConfuseParamUtil decryption error:{0}", lower);
        return lower;
    }
    // Decrypts the untouched bytes of `body`; `lower` was only a copy for the search, with broken
    // UTF-8 already replaced.
    return AESDecrypt(body, kLinkKey.Value(), kLinkIV.Value());
}

std::optional<std::vector<std::uint8_t>> ConfuseParamUtil::AESEncrypt(std::string_view data, std::string_view key,
                                                                      std::string_view iv) {
    return Cipher(true, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), key, iv);
}

std::optional<std::string> ConfuseParamUtil::AESDecrypt(std::span<const std::uint8_t> data, std::string_view key,
                                                        std::string_view iv) {
    auto plain = Cipher(false, data, key, iv);
    if (!plain) return std::nullopt;
    return DecodeUtf8(std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
}

}  // namespace wc
