// Feeds arbitrary bytes to the encrypted-file container readers (memory and
// file) with the resource ciphers on.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/crypto/DataEncrypt.h"
#include "core/crypto/TextEncrypt.h"
#include "core/json/JsonHelper.h"
#include "core/log/ZLog.h"

namespace {
// Smallest target type for JsonHelper::ToObject; its value is thrown away.
struct Unused {
    int a = 0;
};
// Found by argument-dependent lookup, so it must share a namespace with Unused. value() throws
// when j is not an object, so such input takes the error path.
void from_json(const nlohmann::json& j, Unused& u) { u.a = j.value("a", 0); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Runs once per process; the pid keeps parallel workers off each other's file.
    static const std::string path = [] {
        wc::ZLog::m_out_to_console = false;
        return "/tmp/fuzz_container_" + std::to_string(::getpid()) + ".bin";
    }();
    wc::TextEncrypt::Enabled = true;
    std::vector<std::uint8_t> buffer(data, data + size);
    // Asked before the load, which changes the buffer in place.
    const bool isContainer = wc::DataEncrypt::IsBufferEncrypt(buffer);
    if (wc::DataEncrypt::LoadEncryptBufferFromMemory(buffer)) {
        // Accepted content is at least 12 bytes shorter than the input: 30 bytes may give 18, not
        // 19. Adding to the left side avoids the unsigned wrap of size - 12.
        if (!isContainer || buffer.size() + 12 > size) __builtin_trap();
    } else if (buffer != std::vector<std::uint8_t>(data, data + size)) {
        __builtin_trap();  // a refusal leaves the buffer untouched
    }

    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        // An empty input still leaves an empty file to be read.
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
        std::vector<std::uint8_t> out;
        if (wc::DataEncrypt::LoadEncryptBufferByPath(path, out) && out.size() + 12 > size) __builtin_trap();
    }
    (void)wc::JsonHelper::ToObject<Unused>(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
