#include "engine/render/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace engine {
namespace {

// The library reports fatal errors through error_exit, which must not
// return: it jumps back to the caller's set-up point.
struct ErrorJump {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {0};
};

void OnFatal(j_common_ptr info) {
    auto* e = reinterpret_cast<ErrorJump*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings stay quiet

}  // namespace

bool LooksLikeJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool DecodeJpeg(std::span<const std::uint8_t> bytes, DecodedImage& out, std::string& error) {
    if (!LooksLikeJpeg(bytes)) {
        error = "not a JPEG image";
        return false;
    }
    jpeg_decompress_struct info{};
    ErrorJump err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = &OnFatal;
    err.mgr.emit_message = &OnMessage;
    // Everything the jump may skip over lives outside this frame's locals
    // that have destructors: the pixels go into `out` only at the end.
    std::vector<std::uint8_t>* pixels = new std::vector<std::uint8_t>();
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        delete pixels;
        error = std::string("broken JPEG image: ") + err.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        delete pixels;
        error = "broken JPEG header";
        return false;
    }
    const std::uint64_t w = info.image_width;
    const std::uint64_t h = info.image_height;
    if (w == 0 || h == 0 || w > kMaxTextureSide || h > kMaxTextureSide || w * h > kMaxDecodedTexels) {
        jpeg_destroy_decompress(&info);
        delete pixels;
        error = "JPEG image too large";
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    pixels->resize(static_cast<std::size_t>(w * h * 4));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels->data() + static_cast<std::size_t>(info.output_scanline) * w * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    out.rgba = std::move(*pixels);
    delete pixels;
    return true;
}

std::vector<std::uint8_t> EncodeJpeg(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                                     int quality) {
    if (width == 0 || height == 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return {};
    jpeg_compress_struct info{};
    ErrorJump err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = &OnFatal;
    err.mgr.emit_message = &OnMessage;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(rgba.data()) + static_cast<std::size_t>(info.next_scanline) * width * 4;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

}  // namespace engine
