// Any script part: it runs as bounded data or is refused; the host state
// keeps its stack, its globals and its string methods either way.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/update/config_request/ConfigReply.h"

namespace {
lua_State* State() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        return s;
    }();
    return L;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lua_State* L = State();
    std::string error;
    const bool ran = wc::RunMobileTableScript(L, std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!ran && error.empty()) std::abort();
    if (lua_gettop(L) != 0) std::abort();
    (void)wc::MobileTableInt(L, "remote_version");
    (void)wc::MobileTableText(L, "res_root");
    if (lua_gettop(L) != 0) std::abort();
    // The string methods are back, and the host's globals are untouched.
    if (luaL_dostring(L, "assert(('ab'):upper() == 'AB' and os and print)") != 0) std::abort();
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
