/*
 * Inflates one zlib stream in a single pass into memory the caller owns. The vector overload
 * checks lengths against the vectors' sizes, then hands over to the pointer overload, which does
 * the work.
 */
#include "core/crypto/DataDeflate.h"

#include <zlib.h>

namespace wc {

int DataDeflate::Inflate(const std::uint8_t* compr, int comprLen, std::uint8_t* uncompr, int uncomprLen,
                         int* produced, int* consumed) {
    // Zeroed ahead of the checks, so the early returns report 0.
    if (produced) *produced = 0;
    if (consumed) *consumed = 0;
    if (compr == nullptr || uncompr == nullptr || comprLen < 0 || uncomprLen < 0) return -1;
    z_stream zs{};
    zs.next_in = const_cast<Bytef*>(compr);
    zs.avail_in = static_cast<uInt>(comprLen);
    zs.next_out = uncompr;
    zs.avail_out = static_cast<uInt>(uncomprLen);
    if (inflateInit(&zs) != Z_OK) return -1;
    int rc = Z_OK;
    while (rc == Z_OK) {
        // One call normally finishes; the loop covers zlib stopping early.
        const uInt inBefore = zs.avail_in;
        const uInt outBefore = zs.avail_out;
        rc = inflate(&zs, Z_FINISH);
        // Z_OK without progress would otherwise repeat forever.
        if (rc == Z_OK && zs.avail_in == inBefore && zs.avail_out == outBefore) break;
    }
    if (produced) *produced = static_cast<int>(static_cast<uInt>(uncomprLen) - zs.avail_out);
    if (consumed) *consumed = static_cast<int>(static_cast<uInt>(comprLen) - zs.avail_in);
    const bool ended = rc == Z_STREAM_END;
    // Kept apart from the return expression so that zlib's state is released even when the stream
    // did not end.
    const bool closed = inflateEnd(&zs) == Z_OK;
    // Success yields the capacity: 10 bytes inflated into a 16-byte buffer return 16, with
    // produced at 10.
    return ended && closed ? uncomprLen : -1;
}

int DataDeflate::Inflate(const std::vector<std::uint8_t>& compr, int comprLen, std::vector<std::uint8_t>& uncompr,
                         int uncomprLen, int* produced) {
    if (comprLen < 0 || uncomprLen < 0 || static_cast<std::size_t>(comprLen) > compr.size() ||
        static_cast<std::size_t>(uncomprLen) > uncompr.size()) {
        if (produced) *produced = 0;
        return -1;
    }
    // An empty vector's data() may be null, which the pointer overload rejects; with length 0 this
    // byte is not touched.
    static std::uint8_t empty = 0;
    return Inflate(compr.empty() ? &empty : compr.data(), comprLen, uncompr.empty() ? &empty : uncompr.data(),
                   uncomprLen, produced);
}

}  // namespace wc
