// Seeds for the image and sound readers: a small PNG and PCM WAVE files.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Png.h"

namespace {
// Appends the low `bytes` bytes of v, lowest first, the order RIFF number fields use: Put(s,
// 22050, 4) adds 22 56 00 00 in hex.
void Put(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::string Wave(int channels, int rate, int bits, int frames) {
    // Bytes in one frame over all channels: 1 * 16 / 8 and 2 * 8 / 8 both give 2, so the mono file
    // holds 128 data bytes and the stereo one 64.
    const int block = channels * bits / 8;
    std::string data(static_cast<std::size_t>(frames * block), '\x10');
    std::string s = "RIFF";
    // The RIFF size leaves out its own tag and size field: 4 for "WAVE", 24 for the format chunk,
    // 8 for the data header, then the samples, so 36 + 128 = 164 for mono16.wav.
    Put(s, static_cast<std::uint32_t>(36 + data.size()), 4);
    s += "WAVEfmt ";
    Put(s, 16, 4);
    Put(s, 1, 2);
    Put(s, static_cast<std::uint32_t>(channels), 2);
    Put(s, static_cast<std::uint32_t>(rate), 4);
    Put(s, static_cast<std::uint32_t>(rate * block), 4);
    Put(s, static_cast<std::uint32_t>(block), 2);
    Put(s, static_cast<std::uint32_t>(bits), 2);
    s += "data";
    Put(s, static_cast<std::uint32_t>(data.size()), 4);
    return s + data;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    std::vector<std::uint8_t> rgba(4 * 3 * 4, 0x80);
    const auto png = engine::EncodePng(4, 3, rgba);
    if (!png.empty()) std::ofstream(dir + "/small.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::ofstream(dir + "/mono16.wav", std::ios::binary) << Wave(1, 22050, 16, 64);
    std::ofstream(dir + "/stereo8.wav", std::ios::binary) << Wave(2, 44100, 8, 32);
    return 0;
}
