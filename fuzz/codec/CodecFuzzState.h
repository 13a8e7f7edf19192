#pragma once
// The Lua state the codec's fuzz targets read into: made once, received file
// blobs written nowhere, no console lines.
#include <lua.hpp>

#include <cstdint>
#include <span>
#include <string>

#include "core/log/ZLog.h"
#include "net/Protocal.h"

namespace codecfuzz {

inline lua_State* State() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        wc::Protocal::writeFile = [](const std::string&, std::span<const std::uint8_t>) { return true; };
        wc::ZLog::m_out_to_console = false;
        return s;
    }();
    return L;
}

}  // namespace codecfuzz
