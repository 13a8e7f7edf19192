#pragma once
// Framing of game messages on a TCP stream: every message travels as a 4-byte
// little-endian unsigned length followed by that many bytes. A length of 0 or
// above kMaxFrameLength is a broken stream and closes the connection.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace native {

inline constexpr std::size_t kFrameHeaderSize = 4;
// Largest message body; the same size as the message codec's buffers, so a
// frame that passes here always fits the codec.
inline constexpr std::uint32_t kMaxFrameLength = 0x20000;

// Appends the frame of `payload` (header and bytes) to `out`. False, and `out`
// unchanged, when the payload is empty or over kMaxFrameLength.
bool AppendFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> payload);

// Cuts a byte stream into frames. Feed it whatever arrived with Append, then
// take frames with Next until it returns NeedMore. After an Error the reader
// stays in error and yields nothing more.
class FrameReader {
public:
    enum class Status { NeedMore, Frame, Error };

    void Append(std::span<const std::uint8_t> bytes);
    // On Frame, `frame` views the body; it stays valid until the next Append.
    Status Next(std::span<const std::uint8_t>& frame);
    const std::string& ErrorText() const { return error_; }
    // Bytes held that do not make a whole frame yet.
    std::size_t Buffered() const { return buffer_.size() - start_; }
    void Reset();

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace native
