// Writes a small SDF font (a few DejaVu glyphs) into the folder given as argv[1].
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/text/SdfFont.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    // The open is not checked: without the font file ttf is simply empty, and MakeSdfFont gets no
    // bytes to work on.
    std::vector<std::uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::SdfMakeOptions o;
    // A small size, a narrow spread and two glyphs keep the seed short, which suits a fuzzer that
    // mutates and reruns it many times.
    o.emSize = 12;
    o.spread = 2;
    o.characters = U"AV";
    engine::SdfFont font;
    std::string error;
    if (!engine::MakeSdfFont(ttf, o, font, error)) return 1;
    auto bytes = engine::WriteSdfFont(font);
    std::ofstream(std::string(argv[1]) + "/av.wsdf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return 0;
}
