// Seeds: a small PNG, a small JPEG, a reply with its markers, broken text.
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Jpeg.h"
#include "engine/render/Png.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    // 8 x 8 pixels of four channels, 256 bytes, the same size the fuzz target expects back from a
    // decoder.
    std::vector<std::uint8_t> rgba(8 * 8 * 4, 200);
    const auto png = engine::EncodePng(8, 8, rgba);
    const auto jpeg = engine::EncodeJpeg(8, 8, rgba);
    // The images are copied by range because they contain zero bytes. 0xff and 0xfe never occur in
    // valid UTF-8, so the last seed makes the text decoding deal with bad bytes.
    const std::vector<std::string> seeds = {
        std::string(png.begin(), png.end()),
        std::string(jpeg.begin(), jpeg.end()),
        "zerlith_json_start:{\"status\":0}zerlith_json_end zerlith_lua_start:MobileTable={}zerlith_lua_end",
        "server warn: \xff\xfe broken",
    };
    int i = 0;
    for (const auto& s : seeds) std::ofstream(dir + "/seed" + std::to_string(i++), std::ios::binary) << s;
    return 0;
}
