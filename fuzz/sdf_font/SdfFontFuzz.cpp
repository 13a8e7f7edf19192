// The SDF font reader on arbitrary bytes: it refuses or reads, never more.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/text/SdfFont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::SdfFont font;
    std::string error;
    if (engine::ReadSdfFont(std::span<const std::uint8_t>(data, size), font, error)) {
        engine::CharacterInfo info;
        for (const auto& [ch, g] : font.glyphs) font.GetCharacterInfo(ch, info, 17);
    }
    return 0;
}
