/*
 * Checks the zlib decompression wrapper against streams made with zlib itself. A success returns
 * the size of the output buffer and a failure returns -1, while a separate count tells how many
 * bytes were really written. The cases cut, damage or mislabel one valid stream and compare both
 * numbers and the buffer.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "core/crypto/DataDeflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using wc::DataDeflate;

// A fixed pattern that drifts with the index, for example (63 ^ 1) = 62 at i = 9, so misplaced
// output does not match by chance.
Bytes Raw(std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 3));
    return out;
}

Bytes Deflate(const Bytes& raw) {
    // compressBound gives the worst-case size; compress then replaces len with the real one, to
    // which the vector is cut.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(len);
    EXPECT_EQ(compress(out.data(), &len, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    out.resize(len);
    return out;
}

TEST(CryptoInflate, ResultsAndProducedCounts) {
    const Bytes raw = Raw(5000);
    const Bytes z = Deflate(raw);
    Bytes damaged = z;
    damaged[z.size() / 2] ^= 0xFF;
    // A produced value of -2 is a marker, not a result: the exact count depends on where the
    // stream broke, so it only has to be below 5000. Cutting 4 bytes removes the checksum that
    // ends a zlib stream, and skipping 2 removes its header.
    struct Case {
        const char* what;
        Bytes input;
        int comprLen;
        int outSize;
        int result;
        int produced;
    } cases[] = {
        {"exact buffer", z, static_cast<int>(z.size()), 5000, 5000, 5000},
        {"larger buffer: the result is the buffer size, not the count", z, static_cast<int>(z.size()), 6000, 6000,
         5000},
        {"buffer too small", z, static_cast<int>(z.size()), 4999, -1, 4999},
        {"checksum cut off: every byte came out, still refused", z, static_cast<int>(z.size()) - 4, 5000, -1,
         5000},
        {"first half only", z, static_cast<int>(z.size()) / 2, 5000, -1, -2},
        {"no zlib header", Bytes(z.begin() + 2, z.end()), static_cast<int>(z.size()) - 2, 5000, -1, 0},
        {"damaged data", damaged, static_cast<int>(damaged.size()), 5000, -1, -2},
        {"empty input", {}, 0, 10, -1, 0},
        {"negative length", z, -1, 5000, -1, 0},
        {"length past the array", z, static_cast<int>(z.size()) + 1, 5000, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The 0xEE fill exposes writes past the produced count, and the 12345 below exposes a
        // count that was never set.
        Bytes out(static_cast<std::size_t>(c.outSize), 0xEE);
        int produced = 12345;
        EXPECT_EQ(DataDeflate::Inflate(c.input, c.comprLen, out, c.outSize, &produced), c.result);
        if (c.produced == -2) {
            EXPECT_LT(produced, 5000) << "a partial stream reports what it produced";
        } else {
            EXPECT_EQ(produced, c.produced);
        }
        const int good = std::min(produced, 5000);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + good, raw.begin())) << "produced bytes are the stream's";
        for (std::size_t i = static_cast<std::size_t>(std::max(produced, 0)); i < out.size(); ++i) {
            ASSERT_EQ(out[i], 0xEE) << "bytes past the produced count stay as they were, at " << i;
        }
    }
}

TEST(CryptoInflate, EmptyStreamAndZeroOutput) {
    const Bytes z = Deflate({});
    Bytes out;
    int produced = -7;
    // Here 0 means success, because it is the size of the output buffer; failure would be -1.
    EXPECT_EQ(DataDeflate::Inflate(z, static_cast<int>(z.size()), out, 0, &produced), 0);
    EXPECT_EQ(produced, 0);
    EXPECT_EQ(DataDeflate::Inflate(nullptr, 0, nullptr, 0), -1);
}

}  // namespace
