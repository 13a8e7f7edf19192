#pragma once
// File constants of the map data file and the zone bits of a zone byte. A
// zone byte is a set of these bits; the host tests BLOCK, SAFE and
// OBSTRUCTION, and the object-template map compares whole bytes with NONE.
#include <cstdint>

namespace wc {

class SceneConfig {
public:
    static constexpr std::int32_t WINCLIENT_SCENE_FILE = 0x534D4150;  // bytes 50 41 4D 53
    static constexpr std::int32_t SCENE_FILE_VERSION = 11;

    static constexpr std::uint8_t ZONE_TYPE_NONE = 0;
    static constexpr std::uint8_t ZONE_TYPE_BLOCK = 1;
    static constexpr std::uint8_t ZONE_TYPE_WAY = 2;
    static constexpr std::uint8_t ZONE_TYPE_SAFE = 4;
    static constexpr std::uint8_t ZONE_TYPE_SHADOW = 8;
    // Blocking only while the finder's obstruction switch is on.
    static constexpr std::uint8_t ZONE_TYPE_OBSTRUCTION = 16;
    static constexpr std::uint8_t ZONE_TYPE_FLY = 32;
    static constexpr std::uint8_t ZONE_TYPE_JUMP = 64;
    static constexpr std::uint8_t ZONE_TYPE_SWIM = 128;
};

}  // namespace wc
