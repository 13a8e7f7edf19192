/*
 * Converts between PNG bytes and tightly packed RGBA through libpng's simplified API. Decoding
 * goes from signature to header to size limits, and only then allocates and reads pixels. A failed
 * decode sets the error text and leaves the output image untouched.
 */
#include "engine/render/Png.h"

#include <png.h>

#include <cstring>

namespace engine {

bool DecodePng(std::span<const std::uint8_t> bytes, DecodedImage& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // The length test comes first because the signature check reads 8 bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        error = "not a PNG image";
        return false;
    }
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("unreadable PNG image: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // Both limits apply: 16384 x 1024 is exactly 2^24 texels and passes, while 16384 x 16384 does
    // not.
    if (image.width == 0 || image.height == 0 || image.width > kMaxTextureSide || image.height > kMaxTextureSide ||
        std::uint64_t(image.width) * image.height > kMaxDecodedTexels) {
        error = "PNG image size out of bounds";
        png_image_free(&image);
        return false;
    }
    // Must precede PNG_IMAGE_SIZE, which derives the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = std::string("damaged PNG image: ") + image.message;
        png_image_free(&image);
        return false;
    }
    out.width = image.width;
    out.height = image.height;
    out.rgba = std::move(pixels);
    png_image_free(&image);
    return true;
}

std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    if (width == 0 || height == 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this call only reports the size needed; the second call writes the data.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

}  // namespace engine
