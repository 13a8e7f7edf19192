#pragma once
// Inflate of one zlib stream (RFC 1950) into a buffer of known size.
#include <cstdint>
#include <vector>

namespace wc {

class DataDeflate {
public:
    // Inflates the stream in the first comprLen bytes of compr into uncompr
    // (uncomprLen bytes). Returns uncomprLen when the stream ended cleanly,
    // -1 on any failure: bad arguments, damaged data, a stream cut short, or
    // an output buffer too small for the whole stream. When produced is given
    // it receives the count of bytes actually written (also on failure).
    // Bytes of uncompr past the produced count stay as they were. When
    // consumed is given it receives the count of input bytes the stream took
    // (bytes after the stream's end are left unread). Logs nothing.
    static int Inflate(const std::uint8_t* compr, int comprLen, std::uint8_t* uncompr, int uncomprLen,
                       int* produced = nullptr, int* consumed = nullptr);
    static int Inflate(const std::vector<std::uint8_t>& compr, int comprLen, std::vector<std::uint8_t>& uncompr,
                       int uncomprLen, int* produced = nullptr);
};

}  // namespace wc
