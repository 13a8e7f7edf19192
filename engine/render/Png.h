#pragma once
// PNG decoding and encoding of 8-bit RGBA images.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Largest side accepted when decoding; bigger images are refused before any
// pixel memory is taken.
inline constexpr std::uint32_t kMaxTextureSide = 16384;
// Largest texel count accepted when decoding (64 MiB of RGBA): a few bytes of
// forged PNG must not make the reader take gigabytes.
inline constexpr std::uint64_t kMaxDecodedTexels = 1ull << 24;

struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, top row first
};

// Decodes any PNG into RGBA; false with `error` set when the bytes are not a
// readable PNG or exceed kMaxTextureSide or kMaxDecodedTexels.
bool DecodePng(std::span<const std::uint8_t> bytes, DecodedImage& out, std::string& error);
// Encodes RGBA pixels (top row first); empty on failure.
std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

}  // namespace engine
