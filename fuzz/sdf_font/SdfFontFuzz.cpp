// The SDF font reader on arbitrary bytes: it refuses or reads, never more.
// Each input is also tried with its checksum made right, so the fuzzer
// reaches the tables behind it.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/text/SdfFont.h"

namespace {
void Read(std::span<const std::uint8_t> bytes) {
    engine::SdfFont font;
    std::string error;
    if (engine::ReadSdfFont(bytes, font, error)) {
        engine::CharacterInfo info;
        for (const auto& [ch, g] : font.glyphs) font.GetCharacterInfo(ch, info, 17);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Read(std::span<const std::uint8_t>(data, size));
    if (size >= 8) {
        std::vector<std::uint8_t> fixed(data, data + size);
        auto crc = static_cast<std::uint32_t>(crc32(0, fixed.data(), static_cast<uInt>(size - 4)));
        for (int i = 0; i < 4; ++i) fixed[size - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
        Read(fixed);
    }
    return 0;
}
