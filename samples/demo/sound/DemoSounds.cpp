// Writes the demo's sound sources into a folder, with the bundle manifest
// that turns them into sound bundles: a short melody as Ogg Vorbis (streamed
// music), a click for collisions, a murmur that loops in place and a bell
// that rings at intervals (all WAVE). Everything is synthesized here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/synth/AudioSynth.h"

namespace {

using wc::synth::Vorbis;

constexpr double kPi = 3.14159265358979323846;

// The 1 is the channel count, so every sound written as WAVE here is mono.
std::vector<std::uint8_t> WaveOf(const std::vector<float>& samples, int rate) {
    return wc::synth::Wave(samples, 1, rate);
}

// Notes of `seconds` each with a soft attack and decay.
std::vector<float> Melody(const std::vector<double>& notes, double seconds, int rate) {
    std::vector<float> s;
    // Samples per note, with the fraction cut off: 0.5 s at 22050 Hz gives 11025, so eight notes
    // make 88200 samples, or 4 seconds.
    const int per = static_cast<int>(seconds * rate);
    for (double f : notes)
        for (int i = 0; i < per; ++i) {
            // Time restarts at 0 for each note, so every note begins at zero amplitude and doesn't
            // jump from the one before.
            double t = static_cast<double>(i) / rate;
            // The attack reaches full level after 1/40 s, while the decay leaves about 22% at the
            // end of a 0.5 s note.
            double env = std::min(1.0, t * 40) * std::exp(-3 * t);
            s.push_back(static_cast<float>(0.35 * env * std::sin(2 * kPi * f * t)));
        }
    return s;
}

std::vector<float> Click(int rate) {
    std::vector<float> s;
    // 80 ms in integer arithmetic, 1764 samples at 22050 Hz. By then exp(-60 * t) has fallen below
    // 1%, so the cut isn't heard.
    const int n = rate * 8 / 100;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        s.push_back(static_cast<float>(0.6 * std::exp(-60 * t) * std::sin(2 * kPi * 1200 * t)));
    }
    return s;
}

std::vector<float> Murmur(int rate) {
    std::vector<float> s;
    std::uint32_t x = 12345;
    float low = 0;
    for (int i = 0; i < rate; ++i) {
        // Unsigned arithmetic wraps by definition, and the fixed starting value makes the noise
        // the same on every run.
        x = x * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and give a value from -1 up to, but not including,
        // 1.
        float white = static_cast<float>(x >> 8) / static_cast<float>(1 << 24) * 2 - 1;
        // A one-pole low-pass: each sample moves 5% of the way to the noise, which keeps roughly
        // the part below 180 Hz and can't leave the noise's range.
        low += 0.05f * (white - low);
        s.push_back(low * 0.8f);
    }
    return s;
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::printf("usage: wc_demo_sounds DIR\n  writes the demo's synthesized sounds and sound_bundles.json into DIR\n");
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: wc_demo_sounds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int rate = 22050;
    std::vector<std::uint8_t> music = Vorbis(Melody({392, 440, 494, 523, 494, 440, 392, 330}, 0.5, rate), rate);
    // The manifest quotes this name, so it has to change together with the format.
    std::string musicFile = "music.ogg";
    if (music.empty()) {  // no encoder for this rate: the same melody as WAVE
        music = WaveOf(Melody({392, 440, 494, 523, 494, 440, 392, 330}, 0.5, rate), rate);
        musicFile = "music.wav";
    }
    // The first failed write skips the remaining ones. The bell is a melody of one 880 Hz note.
    bool ok = Write(dir + "/" + musicFile, music) && Write(dir + "/hit.wav", WaveOf(Click(rate), rate)) &&
              Write(dir + "/river.wav", WaveOf(Murmur(rate), rate)) &&
              Write(dir + "/bell.wav", WaveOf(Melody({880}, 0.5, rate), rate));
    std::ofstream manifest(dir + "/sound_bundles.json", std::ios::trunc);
    // The raw string is split in two to insert the music's file name.
    manifest << R"({
  "manifest": "sound.manifest",
  "bundles": [
    {"name": "demo_music.mirel3d", "main": "demo_music",
     "assets": [{"name": "demo_music", "type": "audio", "file": ")" << musicFile << R"(", "loadType": "streaming"}]},
    {"name": "demo_hit.mirel3d", "main": "demo_hit", "assets": [{"name": "demo_hit", "type": "audio", "file": "hit.wav"}]},
    {"name": "demo_river.mirel3d", "main": "demo_river", "assets": [{"name": "demo_river", "type": "audio", "file": "river.wav"}]},
    {"name": "demo_bell.mirel3d", "main": "demo_bell", "assets": [{"name": "demo_bell", "type": "audio", "file": "bell.wav"}]}
  ]
}
)";
    ok = ok && static_cast<bool>(manifest);
    if (!ok) std::fprintf(stderr, "wc_demo_sounds: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
