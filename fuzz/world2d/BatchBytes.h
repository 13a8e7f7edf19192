#pragma once
// Bytes -> a Lua array of mixed values, shared by the fuzz target and its
// seed maker. Each element is a tag byte and its payload:
//   0 int8, 1 double (8 bytes), 2 an extreme number (index byte), 3 a string
//   (length byte, bytes), 4 true, 5 false, 6 nil (a hole), other: int8.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace w2dfuzz {

inline const double kExtremes[] = {
    std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), 1e300, -1e300, 2147483647.0, 2147483648.0, -2147483649.0,
    9007199254740993.0, 3.5e38, -3.5e38, 1e-45, 0.0, -0.0, 16777217.0, 4294967296.0};

// Reads one array from data; returns the bytes used. Pushes the table.
inline std::size_t PushArray(lua_State* L, const std::uint8_t* data, std::size_t size, std::size_t maxElements) {
    lua_createtable(L, 0, 0);
    std::size_t p = 0;
    int index = 0;
    while (p < size && static_cast<std::size_t>(index) < maxElements) {
        const std::uint8_t tag = data[p++];
        ++index;
        if (tag == 0xFF) break;  // end of this array
        switch (tag % 8) {
            case 1: {
                double d = 0;
                if (p + 8 > size) return p;
                std::memcpy(&d, data + p, 8);
                p += 8;
                lua_pushnumber(L, d);
                break;
            }
            case 2:
                lua_pushnumber(L, p < size ? kExtremes[data[p++] % (sizeof kExtremes / sizeof kExtremes[0])] : 0);
                break;
            case 3: {
                const std::size_t n = p < size ? data[p++] % 16 : 0;
                const std::size_t take = std::min(n, size - p);
                lua_pushlstring(L, reinterpret_cast<const char*>(data + p), take);
                p += take;
                break;
            }
            case 4:
                lua_pushboolean(L, 1);
                break;
            case 5:
                lua_pushboolean(L, 0);
                break;
            case 6:
                continue;  // a hole
            default:
                lua_pushnumber(L, p < size ? static_cast<std::int8_t>(data[p++]) : 0);
                break;
        }
        lua_rawseti(L, -2, index);
    }
    return p;
}

// Encoding helpers for the seeds.
inline void Int(std::vector<std::uint8_t>& out, int v) {
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(v)));
}
inline void Num(std::vector<std::uint8_t>& out, double v) {
    out.push_back(1);
    std::uint8_t b[8];
    std::memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
}

}  // namespace w2dfuzz
