/*
 * Turns the bytes of a clip into interleaved float samples. DecodeAudio picks the decoder by the
 * first four bytes and lets it fill a local buffer; DecodeClip wraps that for a clip and turns a
 * failure into a log line and null. The WAVE path walks the chunks itself, while the Vorbis path
 * has vorbisfile pull from memory through Read, Seek and Tell. Both refuse more than 8 channels,
 * rates outside 1000 to 192000 and clips longer than kMaxDecodedFrames.
 */
#include "engine/audio/AudioDecode.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

#include "engine/assets/AudioClip.h"
#include "engine/core/Debug.h"

namespace engine {
namespace {

std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

bool DecodeWave(std::span<const std::uint8_t> b, PcmBuffer& out, std::string& why) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        why = "not a RIFF/WAVE file";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    // Format and data are only noted during the walk and used after it, so the chunks may come in
    // either order; a repeated chunk replaces the earlier one.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::uint32_t size = U32(b.data() + at + 4);
        const std::uint8_t* body = b.data() + at + 8;
        std::size_t room = b.size() - at - 8;
        if (size > room) size = static_cast<std::uint32_t>(room);  // a truncated last chunk reads what is there
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            format = U16(body);
            channels = U16(body + 2);
            rate = U32(body + 4);
            bits = U16(body + 14);
            if (format == 0xFFFE && size >= 26) format = U16(body + 24);  // extensible: the sub-format
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            data = body;
            dataSize = size;
        }
        // Chunks are padded to an even length: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1u);
    }
    // Together with the check on bits below, this keeps the divisions by channels and bytesPer
    // from dividing by zero.
    if (!data || channels <= 0 || channels > 8 || rate < 1000 || rate > 192000) {
        why = "a WAVE file without a readable format or data";
        return false;
    }
    bool isFloat = format == 3 && bits == 32;
    if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !isFloat) {
        why = "a WAVE encoding other than PCM or 32-bit float";
        return false;
    }
    std::size_t bytesPer = static_cast<std::size_t>(bits / 8);
    // Rounds down to whole frames: 11 bytes of 16-bit stereo are 5 samples, so 2 frames and a
    // count of 4.
    std::size_t count = dataSize / bytesPer / static_cast<std::size_t>(channels) * static_cast<std::size_t>(channels);
    if (count / static_cast<std::size_t>(channels) > kMaxDecodedFrames) {
        why = "longer than the longest clip decoded";
        return false;
    }
    out.channels = channels;
    out.rate = static_cast<int>(rate);
    out.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + i * bytesPer;
        float v;
        if (isFloat) {
            std::memcpy(&v, p, 4);
            // The negated test also catches NaN, which fails both comparisons after it and becomes
            // 0; other values out of range go to the nearer limit.
            if (!(v >= -1.0f && v <= 1.0f)) v = v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
        } else if (bits == 8) {
            // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 192 gives 0.5. The
            // wider integer formats are signed.
            v = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        } else if (bits == 16) {
            v = static_cast<float>(static_cast<std::int16_t>(U16(p))) / 32768.0f;
        } else if (bits == 24) {
            // Shifting the 24 bits to the top and back down extends the sign: 0xFFFFFF becomes
            // 0xFFFFFF00 and then -1.
            std::int32_t s = static_cast<std::int32_t>((std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16) << 8) >> 8;
            v = static_cast<float>(s) / 8388608.0f;
        } else {
            v = static_cast<float>(static_cast<std::int32_t>(U32(p))) / 2147483648.0f;
        }
        out.samples[i] = v;
    }
    return true;
}

struct Memory {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};
// Follows fread: copies no more than what is left and returns the number of whole items, so 0
// tells vorbisfile the data has ended.
std::size_t Read(void* ptr, std::size_t size, std::size_t n, void* source) {
    auto* m = static_cast<Memory*>(source);
    std::size_t want = size * n, left = m->bytes.size() - m->at, take = want < left ? want : left;
    std::memcpy(ptr, m->bytes.data() + m->at, take);
    m->at += take;
    return size ? take / size : 0;
}
// A position equal to the size is allowed, since seeking to the end is how the length is found. A
// refused seek leaves the position as it was.
int Seek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at)
                                                                   : static_cast<ogg_int64_t>(m->bytes.size());
    ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(m->bytes.size())) return -1;
    m->at = static_cast<std::size_t>(to);
    return 0;
}
long Tell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->at); }

bool DecodeVorbis(std::span<const std::uint8_t> b, PcmBuffer& out, std::string& why) {
    Memory m{b};
    OggVorbis_File vf;
    // No close callback: the bytes belong to the caller. Once the open below succeeds, each way
    // out of this function has to call ov_clear.
    ov_callbacks cb{Read, Seek, nullptr, Tell};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) {
        why = "not an Ogg Vorbis stream";
        return false;
    }
    vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels <= 0 || info->channels > 8 || info->rate < 1000 || info->rate > 192000) {
        ov_clear(&vf);
        why = "an Ogg Vorbis stream with an unusable format";
        return false;
    }
    out.channels = info->channels;
    out.rate = static_cast<int>(info->rate);
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        // Returns 0 at the end and a negative value on a fault, a gap in the data included, so a
        // stream with a hole is refused as a whole.
        long frames = ov_read_float(&vf, &pcm, 4096, &section);
        if (frames == 0) break;
        if (frames < 0) {
            ov_clear(&vf);
            why = "a damaged Ogg Vorbis stream";
            return false;
        }
        // Checked before the new frames are appended, so the buffer stays within the limit however
        // long the stream is.
        if (out.samples.size() / static_cast<std::size_t>(out.channels) + static_cast<std::size_t>(frames) >
            kMaxDecodedFrames) {
            ov_clear(&vf);
            why = "longer than the longest clip decoded";
            return false;
        }
        // vorbisfile gives one array per channel; the samples are interleaved here.
        for (long f = 0; f < frames; ++f)
            for (int c = 0; c < out.channels; ++c) out.samples.push_back(pcm[c][f]);
    }
    ov_clear(&vf);
    return true;
}

}  // namespace

// Anything that does not start with OggS goes to DecodeWave, which then gives the reason for
// unknown data. `out` is written only on success.
bool DecodeAudio(std::span<const std::uint8_t> bytes, const std::string& name, PcmBuffer& out, std::string& error) {
    PcmBuffer pcm;
    pcm.name = name;
    std::string why;
    bool ok = bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0 ? DecodeVorbis(bytes, pcm, why)
                                                                            : DecodeWave(bytes, pcm, why);
    if (!ok) {
        error = "audio clip " + name + " does not decode: " + why;
        return false;
    }
    out = std::move(pcm);
    return true;
}

std::shared_ptr<const PcmBuffer> DecodeClip(const AudioClip& clip) {
    auto pcm = std::make_shared<PcmBuffer>();
    std::string error;
    if (!DecodeAudio(clip.data(), clip.name(), *pcm, error)) {
        Debug::LogError(error + "; it plays silence");
        return nullptr;
    }
    return pcm;
}

}  // namespace engine
