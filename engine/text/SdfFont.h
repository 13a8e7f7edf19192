#pragma once
// Our signed-distance-field font asset (docs/formats/sdf-font.md): glyphs
// rendered once as distance fields into one Alpha8 atlas (128 on the
// outline, more inside), their metrics at the size they were made for and
// the kerning pairs. Labels scale it to any size and draw it with the
// "Glyfkit/Mobile/SDF" programs (outline and underlay from the same field).
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/text/DynamicFont.h"

namespace engine {

struct SdfFont {
    int emSize = 0;   // pixel size the glyphs were made at
    int spread = 0;   // pixels of distance the field covers on each side
    float ascent = 0, descent = 0, lineHeight = 0;
    // Boxes include the spread; uv as CharacterInfo's.
    std::map<char32_t, CharacterInfo> glyphs;
    std::map<std::pair<char32_t, char32_t>, float> kerning;
    std::shared_ptr<Texture2D> atlas;

    // The glyph's metrics scaled to `size` pixels.
    bool GetCharacterInfo(char32_t ch, CharacterInfo& info, int size) const;
    float GetKerning(char32_t left, char32_t right, int size) const;
};

inline constexpr char kSdfFontMagic[4] = {'W', 'S', 'D', 'F'};
inline constexpr std::uint32_t kSdfFontVersion = 1;

// True when the bytes start like our asset (a bundle's font entry holds
// either a font file or this).
bool LooksLikeSdfFont(std::span<const std::uint8_t> bytes);
// Reads the asset; false with `error` saying what is wrong for a damaged,
// truncated or oversized file (nothing is half-read into `out`).
bool ReadSdfFont(std::span<const std::uint8_t> bytes, SdfFont& out, std::string& error);
std::vector<std::uint8_t> WriteSdfFont(const SdfFont& font);

struct SdfMakeOptions {
    int emSize = 48;
    int spread = 6;
    std::u32string characters;  // empty: printable ASCII and Latin-1
};
// Renders the characters of a TTF/OTF as distance fields; characters the
// face lacks are left out. False with `error` when the bytes are not a font.
bool MakeSdfFont(std::span<const std::uint8_t> fontFile, const SdfMakeOptions& options, SdfFont& out,
                 std::string& error);

}  // namespace engine
