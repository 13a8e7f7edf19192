#pragma once
// The saved-table file: a 12-byte header (magic 0x434F4F4B, version 1, byte
// length of the Lua source text) and the zlib stream of the text, padded with
// zero bytes up to the text's length, enciphered with the file cipher under
// the saved-table seed. A text whose stream is longer than the text keeps
// its whole stream (the reader takes every byte after the header).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wc {

struct Define {
    static constexpr std::int32_t WINCLIENT_COOKIE_FILE = 0x434F4F4B;
    static constexpr std::int32_t COOKIE_FILE_VERSION = 1;
    static constexpr const char* COOKIE_VAR = "Cookies";
    static constexpr const char* COOKIE_COMMON = "common";
    static constexpr const char* COMMON_COOKIE_FILE = "common.cfg";
    static constexpr const char* COOKIE_FILE_PATH = "./cookies/";
    static constexpr const char* COOKIE_FILE = "/cookies/";
    // Largest source text a saved file may declare; the reader allocates
    // that much before inflating.
    static constexpr std::int32_t MAX_RAW_FILE_SIZE = 64 * 1024 * 1024;
};

struct CookieHeader {
    std::int32_t fourcc = Define::WINCLIENT_COOKIE_FILE;
    std::int32_t version = Define::COOKIE_FILE_VERSION;
    std::int32_t raw_file_size = 0;
};

// The seed of the file cipher for saved tables (a setting).
std::uint32_t CookieSeed();

// Why a text longer than MAX_RAW_FILE_SIZE is not saved.
std::string TooLargeText();

// The whole file for `text`; false (with the log text of the failure in
// `error`) for a text longer than MAX_RAW_FILE_SIZE or when deflating fails.
bool EncodeCookieFile(std::string_view text, std::vector<std::uint8_t>& out, std::string& error);
// The source text of a file; false with the failing step's message.
bool DecodeCookieFile(std::span<const std::uint8_t> file, std::string& text, std::string& error);

}  // namespace wc
