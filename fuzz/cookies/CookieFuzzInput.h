#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cookiefuzz {

// First byte even: the rest is a saved file. Odd: the rest is a source text,
// saved as a file and loaded into a guarded "Cookies".
void RunOne(const std::uint8_t* data, std::size_t size);
std::vector<std::vector<std::uint8_t>> SeedInputs();

}  // namespace cookiefuzz
