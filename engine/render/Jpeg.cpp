/*
 * Converts between JPEG bytes and RGBA pixels through libjpeg. DecodeJpeg checks the first bytes,
 * reads the header, tests the size limits before it allocates anything, and then reads the rows;
 * EncodeJpeg checks the buffer size, sets the parameters and writes row by row. The header, pixel
 * and writing steps each set the jump buffer anew, because it is valid only while the function
 * that set it is still running. The two public functions own the library object and destroy it
 * once the steps are over.
 */
#include "engine/render/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace engine {
namespace {

// The library reports fatal errors through error_exit, which must not
// return: it jumps back to the step that set the jump buffer. Each step
// below holds only plain values, so the jump skips no destructor.
struct ErrorJump {
    // Must stay the first member: OnFatal casts the library's pointer to this field back to the
    // whole ErrorJump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnFatal(j_common_ptr info) {
    // The text is formatted before the jump, while the library object still holds the error's
    // details; the caller reads it from the ErrorJump afterwards.
    auto* e = reinterpret_cast<ErrorJump*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings stay quiet

void InitErrors(ErrorJump* err) {
    err->message[0] = '\0';
    jpeg_std_error(&err->mgr);
    err->mgr.error_exit = &OnFatal;
    err->mgr.emit_message = &OnMessage;
}

enum Step { kOk = 0, kLibraryError = 1, kBadHeader = 2 };

int ReadHeader(jpeg_decompress_struct* info, ErrorJump* err, const unsigned char* data, unsigned long size) {
    // setjmp returns 0 when first called and 1 when OnFatal jumps back here.
    if (setjmp(err->jump)) return kLibraryError;
    // The library reads from this memory without copying it, so the bytes must stay valid until
    // ReadPixels is done.
    jpeg_mem_src(info, data, size);
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return kBadHeader;
    return kOk;
}

int ReadPixels(jpeg_decompress_struct* info, ErrorJump* err, unsigned char* dst, std::size_t stride) {
    if (setjmp(err->jump)) return kLibraryError;
    // Reading the header sets a default output format, so this has to come after it and before
    // decompression starts. Each pixel then takes 4 bytes, with alpha 255.
    info->out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(info);
    while (info->output_scanline < info->output_height) {
        // output_scanline advances with each row read. For a width of 3 the stride is 12, so row 2
        // starts at byte 24.
        JSAMPROW row = dst + static_cast<std::size_t>(info->output_scanline) * stride;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    return kOk;
}

int WritePixels(jpeg_compress_struct* info, ErrorJump* err, unsigned char** buffer, unsigned long* size,
                std::uint32_t width, std::uint32_t height, const unsigned char* rgba, int quality) {
    if (setjmp(err->jump)) return kLibraryError;
    // Given a null buffer and size 0, the library allocates the output with malloc and updates
    // both variables; EncodeJpeg frees it.
    jpeg_mem_dest(info, buffer, size);
    info->image_width = width;
    info->image_height = height;
    info->input_components = 4;
    info->in_color_space = JCS_EXT_RGBA;
    // The defaults depend on in_color_space, so that is set first; they also include a quality, so
    // the requested one is set afterwards.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        // The library's row type is not const, but compression only reads the pixels.
        JSAMPROW row = const_cast<unsigned char*>(rgba) + static_cast<std::size_t>(info->next_scanline) * width * 4;
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return kOk;
}

}  // namespace

bool LooksLikeJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool DecodeJpeg(std::span<const std::uint8_t> bytes, DecodedImage& out, std::string& error) {
    out = DecodedImage{};
    if (!LooksLikeJpeg(bytes)) {
        error = "not a JPEG image";
        return false;
    }
    jpeg_decompress_struct info{};
    ErrorJump err;
    InitErrors(&err);
    info.err = &err.mgr;
    jpeg_create_decompress(&info);
    const int header = ReadHeader(&info, &err, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (header != kOk) {
        jpeg_destroy_decompress(&info);
        error = header == kBadHeader ? std::string("broken JPEG header") : std::string("broken JPEG image: ") + err.message;
        return false;
    }
    // Widened to 64 bits for the products below: 65535 * 65535 still fits in 32 bits, but four
    // times that does not.
    const std::uint64_t w = info.image_width;
    const std::uint64_t h = info.image_height;
    if (w == 0 || h == 0 || w > kMaxTextureSide || h > kMaxTextureSide || w * h > kMaxDecodedTexels) {
        jpeg_destroy_decompress(&info);
        error = "JPEG image too large";
        return false;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h * 4), 0);
    const int read = ReadPixels(&info, &err, pixels.data(), static_cast<std::size_t>(w * 4));
    // Destroyed before the result is tested, so success and failure both release it; the message
    // lives in err and survives. On failure, out stays empty.
    jpeg_destroy_decompress(&info);
    if (read != kOk) {
        error = std::string("broken JPEG image: ") + err.message;
        return false;
    }
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    out.rgba = std::move(pixels);
    return true;
}

std::vector<std::uint8_t> EncodeJpeg(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                                     int quality) {
    // The length must match exactly: a 2 by 2 image needs 16 bytes.
    if (width == 0 || height == 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return {};
    jpeg_compress_struct info{};
    ErrorJump err;
    InitErrors(&err);
    info.err = &err.mgr;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Out-of-range qualities are pulled in: 0 becomes 1 and 150 becomes 100.
    const int q = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    const int written = WritePixels(&info, &err, &buffer, &size, width, height, rgba.data(), q);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> out;
    if (written == kOk && buffer) out.assign(buffer, buffer + size);
    // Runs after a failed write too, since a buffer may already exist; free accepts null.
    std::free(buffer);
    return out;
}

}  // namespace engine
