#pragma once
// Turns fuzz bytes into reader work, shared by the target and the program
// that writes its seed corpus. The first byte picks the mode.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pakfuzz {

inline constexpr const char* kSeed = "F0F1F2F3";

enum Mode : std::uint8_t {
    RawPackage = 0,    // the rest is a package file
    SealedIndex = 1,   // u32 count, then a plain index; entry bytes follow the index
    WriterInput = 2,   // records of u8 path length, path, u16 size, bytes
};

// Runs one input; aborts only when the reader misbehaves (a round trip
// that does not give back what went in).
void RunOne(const std::uint8_t* data, std::size_t size);

// Inputs for the seed corpus, one per mode.
std::vector<std::vector<std::uint8_t>> SeedInputs();

}  // namespace pakfuzz
