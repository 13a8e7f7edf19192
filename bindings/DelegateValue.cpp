#include "bindings/DelegateValue.h"

#include <new>

#include "script/LuaStack.h"

namespace wc::bind::delegate_detail {
namespace {

HostObject* Slot(lua_State* L, int pos) { return static_cast<HostObject*>(lua_touserdata(L, pos)); }

int Collect(lua_State* L) {
    if (HostObject* o = Slot(L, 1)) o->~HostObject();
    return 0;
}

int ToText(lua_State* L) {
    lua_pushstring(L, lua_tostring(L, lua_upvalueindex(1)));
    return 1;
}

}  // namespace

std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (n & 0x3F);
        }
        if (!ok) {
            out += u'\uFFFD';  // a damaged byte reads as the replacement character
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

void PushDelegateMeta(lua_State* L, const LuaType* type, lua_CFunction call) {
    lua_pushlightuserdata(L, const_cast<LuaType*>(type));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, 0, 4);
    lua_pushcfunction(L, call);
    lua_setfield(L, -2, "__call");
    lua_pushcfunction(L, &Collect);
    lua_setfield(L, -2, "__gc");
    lua_pushstring(L, type ? type->fullName.c_str() : "callback");
    lua_pushcclosure(L, &ToText, 1);
    lua_setfield(L, -2, "__tostring");
    lua_pushlightuserdata(L, const_cast<LuaType*>(type));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

const HostObject* ToDelegateValue(lua_State* L, int pos, const LuaType* type) {
    if (lua_type(L, pos) != LUA_TUSERDATA || !lua_getmetatable(L, pos)) return nullptr;
    lua_pushlightuserdata(L, const_cast<LuaType*>(type));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same ? Slot(L, pos) : nullptr;
}

void PushDelegateValue(lua_State* L, HostObject obj, const LuaType* type, lua_CFunction call) {
    void* mem = lua_newuserdata(L, sizeof(HostObject));
    new (mem) HostObject(std::move(obj));
    PushDelegateMeta(L, type, call);
    lua_setmetatable(L, -2);
}

void LogNotCallback(lua_State* L, int pos, const LuaType* type) {
    BridgeLog::LogError("{0} expected, got {1}", type ? type->fullName : std::string("callback"),
                        std::string(luaL_typename(L, pos)));
}

LuaFunctionPtr FunctionAt(lua_State* L, int pos) { return LuaStack::ToLuaFunction(L, pos); }

}  // namespace wc::bind::delegate_detail
