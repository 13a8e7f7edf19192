#pragma once
// Forward little-endian reader over the inflated body of a map data file.
// A fixed-width read with fewer bytes left than it needs, and a string with
// a negative count, are read errors: they throw MapReadError, which the map
// file reader turns into its one analysis error line.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "scene/ZoneGrid.h"

namespace wc {

class MapReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WReadStream {
public:
    WReadStream() = default;
    explicit WReadStream(std::span<const std::uint8_t> stream);

    // Bytes left.
    std::uint32_t GetSpace() const { return m_buffer_size - m_position; }
    std::uint32_t Position() const { return m_position; }

    // Each returns the number of bytes taken.
    std::uint32_t Read(std::int32_t& value);
    std::uint32_t Read(std::uint32_t& value);
    std::uint32_t Read(float& value);
    // An i32 count L, then L bytes of text. A count of 0 is an absent string
    // (4 bytes). Where the body ends first only the bytes present are kept:
    // the count never sizes an allocation beyond the body. Returns L + 4.
    std::uint32_t Read(std::string& value);
    // Fills the grid column by column from the stream; cells past the end of
    // the body stay as they are. Returns min(width * height, bytes left).
    std::uint32_t Read(ZoneGrid& grid);
    // Moves forward by min(count, bytes left).
    void Seek(std::uint32_t count);

    static std::int32_t bytesToInt(std::span<const std::uint8_t> bytes, std::size_t offset);

private:
    std::uint32_t Take4(std::uint8_t out[4]);

    std::span<const std::uint8_t> m_current;
    std::uint32_t m_buffer_size = 0;
    std::uint32_t m_position = 0;
    bool m_has_stream = false;
};

}  // namespace wc
