/*
 * Turns message bodies into length-prefixed frames and cuts a received byte stream back into them.
 * Append adds raw bytes to a buffer, and Next reads a header at the start offset and moves that
 * offset past a whole frame without erasing anything. An illegal length makes the reader refuse
 * further work until Reset.
 */
#include "native/net/Framing.h"

namespace native {

bool AppendFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> payload) {
    if (payload.empty() || payload.size() > kMaxFrameLength) return false;
    const auto n = static_cast<std::uint32_t>(payload.size());
    const std::uint8_t header[kFrameHeaderSize] = {
        static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
        static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    out.insert(out.end(), header, header + kFrameHeaderSize);
    out.insert(out.end(), payload.begin(), payload.end());
    return true;
}

void FrameReader::Append(std::span<const std::uint8_t> bytes) {
    if (failed_ || bytes.empty()) return;
    // Drop what earlier frames used before growing, so the buffer stays
    // about one frame large however long the stream runs.
    if (start_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

FrameReader::Status FrameReader::Next(std::span<const std::uint8_t>& frame) {
    if (failed_) return Status::Error;
    const std::size_t avail = buffer_.size() - start_;
    if (avail < kFrameHeaderSize) return Status::NeedMore;
    const std::uint8_t* p = buffer_.data() + start_;
    // Widening each byte before the shift keeps the arithmetic unsigned: bytes 2C 01 00 00 give
    // 0x12C, which is 300.
    const std::uint32_t length = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                 (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    if (length == 0 || length > kMaxFrameLength) {
        failed_ = true;
        error_ = length == 0 ? std::string("empty frame")
                             : "frame length " + std::to_string(length) + " is over the limit " +
                                   std::to_string(kMaxFrameLength);
        buffer_.clear();
        start_ = 0;
        return Status::Error;
    }
    // The header check above keeps this subtraction from wrapping. With 10 bytes held and a length
    // of 8, 6 is less than 8, so the offset stays put and the header is read again once more has
    // arrived.
    if (avail - kFrameHeaderSize < length) return Status::NeedMore;
    frame = std::span<const std::uint8_t>(p + kFrameHeaderSize, length);
    start_ += kFrameHeaderSize + length;
    return Status::Frame;
}

void FrameReader::Reset() {
    buffer_.clear();
    start_ = 0;
    failed_ = false;
    error_.clear();
}

}  // namespace native
