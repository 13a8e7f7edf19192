/*
 * Builds sound files in memory as byte vectors. Sine produces interleaved float samples that
 * either encoder can take, though Vorbis reads its input as one channel. Wave converts the samples
 * first, since the header written before them holds their byte size. Vorbis feeds libvorbis in
 * chunks and collects the finished Ogg pages. No state is kept between calls.
 */
#include "tools/synth/AudioSynth.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wc::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Low byte first on any host, as RIFF requires: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

std::vector<std::uint8_t> Wave(const std::vector<float>& samples, int channels, int rate, int bits,
                               bool floatSamples) {
    if (floatSamples) bits = 32;
    std::vector<std::uint8_t> data;
    for (float raw : samples) {
        const float v = std::clamp(raw, -1.0f, 1.0f);
        if (floatSamples) {
            std::uint32_t u;
            std::memcpy(&u, &v, 4);
            Put32(data, u);
        } else if (bits == 8) {
            // 8-bit WAVE samples are unsigned around 128: -1 gives 1, 0 gives 128, 1 gives 255.
            data.push_back(static_cast<std::uint8_t>(128 + std::lround(v * 127)));
        } else {
            // At 16 bits the scale is 32767, so -1 becomes -32767 and the range stays symmetric.
            const auto s = static_cast<std::int32_t>(std::lround(v * ((1 << (bits - 1)) - 1)));
            for (int k = 0; k < bits / 8; ++k) data.push_back(static_cast<std::uint8_t>(s >> (8 * k)));
        }
    }
    std::vector<std::uint8_t> b{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36.
    Put32(b, static_cast<std::uint32_t>(36 + data.size()));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    // Format tag 3 is IEEE float, 1 is integer PCM.
    Put16(b, floatSamples ? 3 : 1);
    Put16(b, static_cast<std::uint16_t>(channels));
    Put32(b, static_cast<std::uint32_t>(rate));
    Put32(b, static_cast<std::uint32_t>(rate * channels * bits / 8));
    Put16(b, static_cast<std::uint16_t>(channels * bits / 8));
    Put16(b, static_cast<std::uint16_t>(bits));
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::vector<std::uint8_t> Vorbis(const std::vector<float>& samples, int rate, float quality) {
    std::vector<std::uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    // The three header packets must come first; flushing them forces out a partly filled page, so
    // audio starts on a new one.
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    ogg_page og;
    auto page = [&] {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    while (ogg_stream_flush(&os, &og)) page();
    // Run after every write to empty the encoder of complete blocks. Pageout yields only pages
    // that are full enough; the remainder waits for the final flush.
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
    // 2500 samples go in as 1024, 1024 and 452.
    for (std::size_t done = 0; done < samples.size(); done += 1024) {
        const int n = static_cast<int>(std::min<std::size_t>(1024, samples.size() - done));
        float** buf = vorbis_analysis_buffer(&vd, n);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(done), n, buf[0]);
        vorbis_analysis_wrote(&vd, n);
        drain();
    }
    // Without this zero-length write the encoder would hold back its last samples and never mark
    // the final packet.
    vorbis_analysis_wrote(&vd, 0);  // end of stream
    drain();
    while (ogg_stream_flush(&os, &og)) page();
    // Torn down in reverse order, because the block refers to the dsp state and that to vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<float> Sine(double frequency, int frames, int rate, double amplitude, int channels) {
    std::vector<float> s;
    s.reserve(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    for (int f = 0; f < frames; ++f) {
        const auto v = static_cast<float>(amplitude * std::sin(2 * kPi * frequency * f / rate));
        for (int c = 0; c < channels; ++c) s.push_back(v);
    }
    return s;
}

}  // namespace wc::synth
