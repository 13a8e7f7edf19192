#pragma once
// Letter scrambler applied to one resource file name (the data database).
//
// Generator of the draws (the server-side naming tool must use the same):
// state = key as uint32; each draw: state = state * 1664525 + 1013904223
// (mod 2^32), r = 1 + ((state >> 8) mod 25), so r is in 1..25. Only ASCII
// letters draw; every other byte is copied.
#include <cstdint>
#include <string>

namespace wc {

class ROTEncrypt {
public:
    // Do(text, TextEncrypt::Key(), 1) when the resource ciphers are on, else text.
    static std::string Encode(const std::string& text);
    // v = 1 scrambles, v = -1 undoes it.
    static std::string Do(const std::string& text, std::int32_t key, std::int32_t v);
};

}  // namespace wc
