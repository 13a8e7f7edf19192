/*
 * Hands each libFuzzer input to RunOne, which does the checking.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz/pak/PakFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pakfuzz::RunOne(data, size);
    return 0;
}
