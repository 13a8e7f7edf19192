#pragma once
// The input layout of the sprite fuzz target, shared with its seed maker:
// a flags byte, a two-byte length (little end first) and that many bytes of
// a frame bundle's FrameInfo payload, then sprite batches in the world
// target's array bytes, each ended by 0xFF.
#include <cstdint>
#include <vector>

namespace spritefuzz {

inline void PutFrames(std::vector<std::uint8_t>& out, std::uint8_t flags, const std::vector<std::uint8_t>& payload) {
    out.push_back(flags);
    out.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>((payload.size() >> 8) & 0xFF));
    out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace spritefuzz
