// Arbitrary bytes as a zlib stream; the first byte picks the output size.
#include <cstdint>
#include <vector>

#include "core/crypto/DataDeflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int outSize = static_cast<int>(data[0]) * 64;
    std::vector<std::uint8_t> compr(data + 1, data + size);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(outSize), 0xA5);
    int produced = -1;
    const int rc = wc::DataDeflate::Inflate(compr, static_cast<int>(compr.size()), out, outSize, &produced);
    if (rc != -1 && rc != outSize) __builtin_trap();
    if (produced < 0 || produced > outSize) __builtin_trap();
    for (std::size_t i = static_cast<std::size_t>(produced); i < out.size(); ++i) {
        if (out[i] != 0xA5) __builtin_trap();  // nothing written past the count
    }
    return 0;
}
