// Writes the small source files of the demo's update-screen bundle into the
// folder given as argv[1]: a 16 x 16 PNG (the loading background) and a
// tenth of a second of silent 8 kHz mono PCM WAVE (the update music).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Png.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Least significant byte first, as RIFF requires, whatever the byte order of the host.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Copies exactly four characters without the terminator, so the tag must have at least four.
void PutTag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

std::vector<std::uint8_t> SilentWave() {
    const std::uint32_t rate = 8000, frames = 800;
    // 800 frames of 2 bytes are 1600 bytes.
    const std::uint32_t dataBytes = frames * 2;
    std::vector<std::uint8_t> b;
    PutTag(b, "RIFF");
    // The RIFF size counts what follows this field: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36. With the samples that is 1636, in a file of 1644 bytes.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    // Size of the fmt fields that follow: 2 + 2 + 4 + 4 + 2 + 2.
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, rate);
    // Bytes per second, then bytes per frame and bits per sample; the three must agree with each
    // other.
    Put32(b, rate * 2);
    Put16(b, 2);
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    // Signed 16-bit samples are silent at zero.
    b.resize(b.size() + dataBytes, 0);
    return b;
}

std::vector<std::uint8_t> Background() {
    const std::uint32_t side = 16;
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            // The largest values are 20 + 15 * 8 = 140 here and 160 for green, so neither wraps in
            // a byte.
            rgba.push_back(static_cast<std::uint8_t>(20 + x * 8));
            rgba.push_back(static_cast<std::uint8_t>(40 + y * 8));
            rgba.push_back(120);
            rgba.push_back(255);
        }
    return engine::EncodePng(side, side, rgba);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::uint8_t> png = Background();
    // An empty PNG means the encoding failed, and then no file is written.
    if (png.empty() || !WriteFile(dir + "/loading_bg.png", png) || !WriteFile(dir + "/update_bgm.wav", SilentWave())) {
        std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], dir.c_str());
        return 1;
    }
    return 0;
}
