/*
 * A forward cursor over a byte span, assembling little-endian values independently of the
 * machine's byte order. Numbers go through Take4, which throws when four bytes are not left, while
 * strings, grids and Seek stop at the end instead. Without a stream, reads return 0.
 */
#include "scene/WReadStream.h"

#include <algorithm>
#include <cstring>

#include "core/text/Format.h"

namespace wc {

// The span is viewed, not copied, so its bytes must outlive the reader. An empty span still counts
// as a stream: reading a number from it throws.
WReadStream::WReadStream(std::span<const std::uint8_t> stream)
    : m_current(stream), m_buffer_size(static_cast<std::uint32_t>(stream.size())), m_has_stream(true) {}

// Leaves out untouched when there is no stream; Read presets zeros so the value then becomes 0.
std::uint32_t WReadStream::Take4(std::uint8_t out[4]) {
    if (!m_has_stream) return 0;
    if (GetSpace() < 4) {
        throw MapReadError(FormatText("read past the end of the body at byte {0} (4 bytes wanted, {1} left)",
                                      m_position, GetSpace()));
    }
    std::memcpy(out, m_current.data() + m_position, 4);
    m_position += 4;
    return 4;
}

std::uint32_t WReadStream::Read(std::uint32_t& value) {
    std::uint8_t b[4] = {0, 0, 0, 0};
    const std::uint32_t n = Take4(b);
    // Lowest byte first: 01 02 00 00 gives 1 + 2 * 256 = 513.
    value = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return n;
}

std::uint32_t WReadStream::Read(std::int32_t& value) {
    std::uint32_t u = 0;
    const std::uint32_t n = Read(u);
    value = static_cast<std::int32_t>(u);
    return n;
}

std::uint32_t WReadStream::Read(float& value) {
    std::uint32_t u = 0;
    const std::uint32_t n = Read(u);
    // Copies the bit pattern without converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&value, &u, sizeof value);
    return n;
}

std::uint32_t WReadStream::Read(std::string& value) {
    value.clear();
    std::int32_t count = 0;
    if (Read(count) == 0) return 0;
    if (count == 0) return 4;
    if (count < 0) throw MapReadError(FormatText("negative string count {0} at byte {1}", count, m_position - 4));
    // With a count of 10 and 6 bytes left, the string gets 6 bytes, yet the return value is 14:
    // the announced count plus its prefix.
    const std::uint32_t take = std::min(static_cast<std::uint32_t>(count), GetSpace());
    value.assign(reinterpret_cast<const char*>(m_current.data() + m_position), take);
    m_position += take;
    return static_cast<std::uint32_t>(count) + 4;
}

// The grid's existing size decides how much is wanted. In a short body the cells past the end keep
// their values, and the return value tells how many were filled.
std::uint32_t WReadStream::Read(ZoneGrid& grid) {
    if (!m_has_stream) return 0;
    const std::uint64_t want = static_cast<std::uint64_t>(grid.cells.size());
    const std::uint32_t take = static_cast<std::uint32_t>(std::min<std::uint64_t>(want, GetSpace()));
    if (take != 0) std::memcpy(grid.cells.data(), m_current.data() + m_position, take);
    m_position += take;
    return take;
}

// Relative and forward only; asking for 160 with 100 left moves 100.
void WReadStream::Seek(std::uint32_t count) { m_position += std::min(count, GetSpace()); }

std::int32_t WReadStream::bytesToInt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // The offset is compared first so that the unsigned subtraction cannot wrap.
    if (offset > bytes.size() || bytes.size() - offset < 4) return 0;
    const std::uint8_t* b = bytes.data() + offset;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                     (static_cast<std::uint32_t>(b[2]) << 16) |
                                     (static_cast<std::uint32_t>(b[3]) << 24));
}

}  // namespace wc
