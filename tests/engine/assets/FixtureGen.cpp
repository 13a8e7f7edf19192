// Writes the binary inputs of the test bundles (images, sound, font and raw
// bytes) into the folder given as argv[1]; the text inputs are copied there
// from data/ and the bundle tool then builds the bundles from them.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Png.h"

namespace {
bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
void Put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    Put16(v, static_cast<std::uint16_t>(x));
    Put16(v, static_cast<std::uint16_t>(x >> 16));
}
void Tag(std::vector<std::uint8_t>& v, const char* t) { v.insert(v.end(), t, t + 4); }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string dir = argv[1];
    // 4x2 image: pixel (x, y) = (x * 60, y * 200, 255 - x * 60, 128 + x + y).
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            rgba.push_back(static_cast<std::uint8_t>(x * 60));
            rgba.push_back(static_cast<std::uint8_t>(y * 200));
            rgba.push_back(static_cast<std::uint8_t>(255 - x * 60));
            rgba.push_back(static_cast<std::uint8_t>(128 + x + y));
        }
    bool ok = Write(dir + "/logo.png", engine::EncodePng(4, 2, rgba));
    // Every byte value once, then a NUL run: bytes must survive untouched.
    std::vector<std::uint8_t> blob;
    for (int i = 0; i < 256; ++i) blob.push_back(static_cast<std::uint8_t>(i));
    blob.insert(blob.end(), 16, 0);
    ok = ok && Write(dir + "/data.bin", blob);
    // 16-bit mono PCM at 8000 Hz, 10 samples.
    std::vector<std::uint8_t> wav;
    Tag(wav, "RIFF");
    Put32(wav, 36 + 20);
    Tag(wav, "WAVE");
    Tag(wav, "fmt ");
    Put32(wav, 16);
    Put16(wav, 1);
    Put16(wav, 1);
    Put32(wav, 8000);
    Put32(wav, 16000);
    Put16(wav, 2);
    Put16(wav, 16);
    Tag(wav, "data");
    Put32(wav, 20);
    for (int i = 0; i < 10; ++i) Put16(wav, static_cast<std::uint16_t>(i * 1000));
    ok = ok && Write(dir + "/beep.wav", wav);
    // The font kind carries the file's bytes untouched; these stand for a font file.
    std::vector<std::uint8_t> font{0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 'w', 'c', 'f', 0x00, 0xff};
    ok = ok && Write(dir + "/label.ttf", font);
    if (!ok) std::fprintf(stderr, "cannot write fixtures into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
