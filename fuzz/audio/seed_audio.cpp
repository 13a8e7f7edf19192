// Writes small WAVE files (8, 16, 24-bit integer, 32-bit float, stereo) and
// an Ogg Vorbis file as the seed corpus of the clip decoders.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::vector<std::uint8_t> Wave(int format, int channels, int bits, int frames) {
    std::vector<std::uint8_t> data;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            double v = 0.5 * std::sin(0.2 * f + c);
            if (format == 3) {
                float x = static_cast<float>(v);
                std::uint32_t u;
                std::memcpy(&u, &x, 4);
                Put32(data, u);
            } else if (bits == 8) {
                data.push_back(static_cast<std::uint8_t>(128 + v * 127));
            } else {
                auto s = static_cast<std::int32_t>(v * ((1 << (bits - 1)) - 1));
                for (int k = 0; k < bits / 8; ++k) data.push_back(static_cast<std::uint8_t>(s >> (8 * k)));
            }
        }
    std::vector<std::uint8_t> b{'R', 'I', 'F', 'F'};
    Put32(b, static_cast<std::uint32_t>(36 + data.size()));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, static_cast<std::uint16_t>(format));
    Put16(b, static_cast<std::uint16_t>(channels));
    Put32(b, 8000);
    Put32(b, static_cast<std::uint32_t>(8000 * channels * bits / 8));
    Put16(b, static_cast<std::uint16_t>(channels * bits / 8));
    Put16(b, static_cast<std::uint16_t>(bits));
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::vector<std::uint8_t> Vorbis() {
    std::vector<std::uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 1, 8000, 0.1f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 3);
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
    float** buf = vorbis_analysis_buffer(&vd, 800);
    for (int i = 0; i < 800; ++i) buf[0][i] = 0.4f * static_cast<float>(std::sin(0.3 * i));
    vorbis_analysis_wrote(&vd, 800);
    vorbis_analysis_wrote(&vd, 0);
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet op;
        while (vorbis_bitrate_flushpacket(&vd, &op)) {
            ogg_stream_packetin(&os, &op);
            while (ogg_stream_pageout(&os, &og)) page();
        }
    }
    while (ogg_stream_flush(&os, &og)) page();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    WriteFile(dir + "/pcm8", Wave(1, 1, 8, 40));
    WriteFile(dir + "/pcm16_stereo", Wave(1, 2, 16, 40));
    WriteFile(dir + "/pcm24", Wave(1, 1, 24, 30));
    WriteFile(dir + "/float32", Wave(3, 1, 32, 30));
    WriteFile(dir + "/vorbis", Vorbis());
    return 0;
}
