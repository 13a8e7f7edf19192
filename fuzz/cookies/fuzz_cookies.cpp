/*
 * Passes each input to the cookie checks and reports success.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz/cookies/CookieFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cookiefuzz::RunOne(data, size);
    return 0;
}
