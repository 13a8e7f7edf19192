#pragma once
// JPEG decoding and encoding of 8-bit images, beside the PNG codec.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Png.h"

namespace engine {

// True when the bytes start like a JPEG file (SOI marker).
bool LooksLikeJpeg(std::span<const std::uint8_t> bytes);

// Decodes a baseline or progressive JPEG into RGBA (alpha 255); false with
// `error` set when the bytes are not a readable JPEG or exceed
// kMaxTextureSide or kMaxDecodedTexels.
bool DecodeJpeg(std::span<const std::uint8_t> bytes, DecodedImage& out, std::string& error);

// Encodes RGBA pixels (top row first, alpha dropped) at quality 1..100;
// empty on failure.
std::vector<std::uint8_t> EncodeJpeg(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                                     int quality = 90);

}  // namespace engine
