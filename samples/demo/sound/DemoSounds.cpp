// Writes the demo's sound sources into a folder, with the bundle manifest
// that turns them into sound bundles: a short melody as Ogg Vorbis (streamed
// music), a click for collisions, a murmur that loops in place and a bell
// that rings at intervals (all WAVE). Everything is synthesized here.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::vector<std::uint8_t> Wave(const std::vector<float>& samples, int rate) {
    std::vector<std::uint8_t> b{'R', 'I', 'F', 'F'};
    Put32(b, static_cast<std::uint32_t>(36 + samples.size() * 2));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, static_cast<std::uint32_t>(rate));
    Put32(b, static_cast<std::uint32_t>(rate * 2));
    Put16(b, 2);
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, static_cast<std::uint32_t>(samples.size() * 2));
    for (float s : samples)
        Put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(s, -1.0f, 1.0f) * 32767)));
    return b;
}

std::vector<std::uint8_t> Vorbis(const std::vector<float>& samples, int rate) {
    std::vector<std::uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.3f) != 0) return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    ogg_page og;
    auto page = [&] {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    while (ogg_stream_flush(&os, &og)) page();
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) page();
            }
        }
    };
    for (std::size_t done = 0; done < samples.size(); done += 1024) {
        const int n = static_cast<int>(std::min<std::size_t>(1024, samples.size() - done));
        float** buf = vorbis_analysis_buffer(&vd, n);
        std::copy(samples.begin() + static_cast<long>(done), samples.begin() + static_cast<long>(done) + n, buf[0]);
        vorbis_analysis_wrote(&vd, n);
        drain();
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og)) page();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Notes of `seconds` each with a soft attack and decay.
std::vector<float> Melody(const std::vector<double>& notes, double seconds, int rate) {
    std::vector<float> s;
    const int per = static_cast<int>(seconds * rate);
    for (double f : notes)
        for (int i = 0; i < per; ++i) {
            double t = static_cast<double>(i) / rate;
            double env = std::min(1.0, t * 40) * std::exp(-3 * t);
            s.push_back(static_cast<float>(0.35 * env * std::sin(2 * kPi * f * t)));
        }
    return s;
}

std::vector<float> Click(int rate) {
    std::vector<float> s;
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
        x = x * 1664525u + 1013904223u;
        float white = static_cast<float>(x >> 8) / static_cast<float>(1 << 24) * 2 - 1;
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
    std::string musicFile = "music.ogg";
    if (music.empty()) {  // no encoder for this rate: the same melody as WAVE
        music = Wave(Melody({392, 440, 494, 523, 494, 440, 392, 330}, 0.5, rate), rate);
        musicFile = "music.wav";
    }
    bool ok = Write(dir + "/" + musicFile, music) && Write(dir + "/hit.wav", Wave(Click(rate), rate)) &&
              Write(dir + "/river.wav", Wave(Murmur(rate), rate)) &&
              Write(dir + "/bell.wav", Wave(Melody({880}, 0.5, rate), rate));
    std::ofstream manifest(dir + "/sound_bundles.json", std::ios::trunc);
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
