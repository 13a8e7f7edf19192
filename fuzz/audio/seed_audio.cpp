// Writes small WAVE files (8, 16, 24-bit integer, 32-bit float, stereo) and
// an Ogg Vorbis file as the seed corpus of the clip decoders.
#include <fstream>
#include <string>
#include <vector>

#include "tools/synth/AudioSynth.h"

namespace {

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    using namespace wc::synth;
    WriteFile(dir + "/pcm8", Wave(Sine(300, 40, 8000), 1, 8000, 8));
    WriteFile(dir + "/pcm16_stereo", Wave(Sine(300, 40, 8000, 0.5, 2), 2, 8000, 16));
    WriteFile(dir + "/pcm24", Wave(Sine(300, 30, 8000), 1, 8000, 24));
    WriteFile(dir + "/float32", Wave(Sine(300, 30, 8000), 1, 8000, 32, true));
    WriteFile(dir + "/vorbis", Vorbis(Sine(300, 800, 8000, 0.4), 8000, 0.1f));
    return 0;
}
