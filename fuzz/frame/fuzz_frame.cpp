// The frame reader on any byte stream, fed in pieces whose sizes come from
// the input itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "native/net/Framing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    native::FrameReader reader;
    std::size_t framed = 0;
    for (std::size_t at = 1; at < size; at += piece) {
        const std::size_t n = at + piece <= size ? piece : size - at;
        reader.Append(std::span<const std::uint8_t>(data + at, n));
        std::span<const std::uint8_t> frame;
        native::FrameReader::Status status;
        while ((status = reader.Next(frame)) == native::FrameReader::Status::Frame) {
            if (frame.empty() || frame.size() > native::kMaxFrameLength) std::abort();
            framed += native::kFrameHeaderSize + frame.size();
        }
        if (status == native::FrameReader::Status::Error) return 0;
    }
    // What was not cut into frames is still held, nothing more or less.
    if (framed + reader.Buffered() != size - 1) std::abort();
    return 0;
}
