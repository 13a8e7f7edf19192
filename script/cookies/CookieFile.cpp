/*
 * Turns Lua source text into the bytes of a saved-table file and back, wholly in memory. Encoding
 * deflates the text, pads and enciphers the result, then puts a plain header in front. Decoding
 * judges the header fields first, as they need no deciphering, then undoes the steps in reverse.
 * Both return false with a message on failure and leave the caller's output as it was.
 */
#include "script/cookies/CookieFile.h"

#include <cstring>

#include <zlib.h>

#include "core/crypto/DataDeflate.h"
#include "core/crypto/DataEncrypt.h"
#include "core/text/Format.h"

namespace wc {
namespace {

// Lowest byte first, whatever the host's byte order: 1 becomes 01 00 00 00.
void Put32(std::vector<std::uint8_t>& out, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
// Reads four bytes at p, so the caller checks the length first. Widening before the shift keeps a
// top byte of 0x80 or more out of a signed int's sign bit.
std::int32_t Get32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

}  // namespace

std::uint32_t CookieSeed() { return DataEncrypt::SeedValue(kCfgFileSeed); }

std::string TooLargeText() {
    return FormatText("Its text would pass the size cap of {0} bytes", Define::MAX_RAW_FILE_SIZE);
}

bool EncodeCookieFile(std::string_view text, std::vector<std::uint8_t>& out, std::string& error) {
    const std::size_t n = text.size();
    if (n > static_cast<std::size_t>(Define::MAX_RAW_FILE_SIZE)) {
        error = TooLargeText();
        return false;
    }
    // The worst-case size goes in as the buffer's capacity; compress overwrites it with the
    // stream's real length. For 1000 bytes deflated to 300 the body is 1000 and the file 1012.
    uLongf packed = compressBound(static_cast<uLong>(n));
    std::vector<std::uint8_t> body(std::max<std::size_t>(packed, n), 0);
    if (compress(body.data(), &packed, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(n)) != Z_OK) {
        error = "Its text could not be deflated";
        return false;
    }
    // Zero padding up to the text's length; a stream that did not shrink
    // is kept whole rather than dropping the save.
    body.resize(std::max<std::size_t>(packed, n));
    DataEncrypt::InitCryptTable();
    // Runs after the padding, so the zero bytes are enciphered too.
    DataEncrypt::Encrypt(body, CookieSeed());
    out.clear();
    out.reserve(12 + body.size());
    Put32(out, Define::WINCLIENT_COOKIE_FILE);
    Put32(out, Define::COOKIE_FILE_VERSION);
    Put32(out, static_cast<std::int32_t>(n));
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

bool DecodeCookieFile(std::span<const std::uint8_t> file, std::string& text, std::string& error) {
    if (file.size() < 12) {
        error = "cookie file size is less than CookieHeader's length  ";
        return false;
    }
    CookieHeader header;
    header.fourcc = Get32(file.data());
    header.version = Get32(file.data() + 4);
    header.raw_file_size = Get32(file.data() + 8);
    if (header.fourcc != Define::WINCLIENT_COOKIE_FILE) {
        error = "CookieFile Format Error!";
        return false;
    }
    if (header.version != Define::COOKIE_FILE_VERSION) {
        error = "CookieFile Need Update!";
        return false;
    }
    // Must precede the allocation below: a negative length cast to size_t would become enormous.
    if (header.raw_file_size <= 0 || header.raw_file_size > Define::MAX_RAW_FILE_SIZE) {
        error = "CookieFile Format Error!";
        return false;
    }
    std::vector<std::uint8_t> body(file.begin() + 12, file.end());
    if (body.empty()) {
        error = "Read cfg buffer error 2";
        return false;
    }
    DataEncrypt::InitCryptTable();
    DataEncrypt::Decrypt(body, CookieSeed());
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(header.raw_file_size));
    int produced = 0;
    int rc = DataDeflate::Inflate(body, static_cast<int>(body.size()), raw, header.raw_file_size, &produced);
    // Both counts must equal the declared length, so a stream that yields less text is refused.
    if (rc != header.raw_file_size || produced != header.raw_file_size) {
        error = "cookie DataDeflate.Inflate failed";
        return false;
    }
    text.assign(reinterpret_cast<const char*>(raw.data()), raw.size());
    return true;
}

}  // namespace wc
