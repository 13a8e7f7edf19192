/*
 * Gives Lua scripts a repeatable noise function, a table from layer names to numbers, and an "out"
 * key on the engine's value tables. OpenLibs registers the first two. OpenLuaLibs binds the value
 * libraries and then passes each value table to a small installer written in Lua; the binding
 * comes first because the installer needs those tables as globals. Both put the Lua stack back to
 * the height they found.
 */
#include "script/LuaMirelLibs.h"

#include <cmath>
#include <memory>

#include "native/kuvra/kuvra.h"
#include "script/BaseWraps.h"
#include "script/BridgeLog.h"
#include "script/LuaStack.h"
#include "script/LuaState.h"

namespace wc {
namespace {

// Classic gradient noise over a fixed permutation (the same every run).
const unsigned char kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask wraps the index, so sums of a table entry and a coordinate need no range check: 255 +
// 12 = 267 reads entry 11.
int Perm(int i) { return kPerm[i & 255]; }
// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so neighbouring noise cells
// meet without a visible crease.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float Lerp(float t, float a, float b) { return a + t * (b - a); }
// The low three bits choose one of eight directions, four diagonal and four along the axes, and
// the result is its dot product with the offset. Hash 10 gives 2, hence x - y.
float Grad(int hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}

int PerlinNoiseFn(lua_State* L) {
    float x = static_cast<float>(LuaStack::CheckNumber(L, 1));
    float y = static_cast<float>(LuaStack::CheckNumber(L, 2));
    lua_pushnumber(L, LuaMirelLibs::PerlinNoise(x, y));
    return 1;
}

// The chunk returns an installer that wraps the metatable's previous __index, whether function or
// table, so other missing keys still resolve as before. Lua consults __index only for absent keys,
// so a real field called "out" takes precedence.
const char kOutPropertyCode[] = R"LUA(
local getmetatable, setmetatable, rawget, rawset, type = getmetatable, setmetatable, rawget, rawset, type
return function(tbl, getter)
  local mt = getmetatable(tbl)
  if mt == nil then mt = {} setmetatable(tbl, mt) end
  local old = rawget(mt, "__index")
  rawset(mt, "__index", function(t, k)
    if k == "out" then return getter() end
    if type(old) == "function" then return old(t, k) end
    if old ~= nil then return old[k] end
    return nil
  end)
end
)LUA";

int OutGetter(lua_State* L) {
    // Every read of "out" makes a fresh holder, so two out arguments in one call do not share a
    // result. The upvalue carries the value type tag bound in OpenLuaLibs.
    auto out = std::make_shared<LuaOut>();
    out->valueType = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
    LuaStack::PushObject(L, HostObject::Shared(out));
    return 1;
}

}  // namespace

float LuaMirelLibs::PerlinNoise(float x, float y) {
    // Must precede the integer casts, which are undefined for infinities and NaN; the answer is
    // the middle of the range.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    // Floor, unlike truncation, keeps offsets in 0 to 1 for negative input: -0.25 lies in cell -1
    // at offset 0.75. The mask turns -1 into 255, and the pattern repeats every 256 units.
    float fx = std::floor(x), fy = std::floor(y);
    int xi = static_cast<int>(static_cast<long long>(fx) & 255), yi = static_cast<int>(static_cast<long long>(fy) & 255);
    x -= fx;
    y -= fy;
    float u = Fade(x), v = Fade(y);
    // Each corner's hash depends only on its own wrapped coordinates, so adjacent cells agree on
    // the corners they share and the noise stays continuous.
    int aa = Perm(Perm(xi) + yi), ab = Perm(Perm(xi) + yi + 1);
    int ba = Perm(Perm(xi + 1) + yi), bb = Perm(Perm(xi + 1) + yi + 1);
    // Blends along x on both edges, then along y. At whole coordinates the offset and both weights
    // are 0, so n is 0 and the result 0.5.
    float n = Lerp(v, Lerp(u, Grad(aa, x, y), Grad(ba, x - 1, y)), Lerp(u, Grad(ab, x, y - 1), Grad(bb, x - 1, y - 1)));
    float r = (n + 1.0f) * 0.5f;  // [-1, 1] -> [0, 1]
    return r < 0 ? 0 : (r > 1 ? 1 : r);
}

void LuaMirelLibs::OpenLibs(lua_State* L) {
    int top = lua_gettop(L);
    native::kuvra_createtable(L, "Mathf", 0);
    lua_pushcfunction(L, LuaStack::Guard<PerlinNoiseFn>);
    lua_setfield(L, -2, "PerlinNoise");
    lua_settop(L, top);

    lua_newtable(L);
    for (int layer = 0; layer < 32; ++layer) {
        std::string name = LuaState::layerName ? LuaState::layerName(layer) : std::string();
        // Unnamed layers are skipped but numbers are not closed up: if only layers 0 and 5 have
        // names, the table holds 0 and 5. If two share a name, the higher number remains.
        if (name.empty()) continue;
        lua_pushlstring(L, name.data(), name.size());
        lua_pushinteger(L, layer);
        lua_rawset(L, -3);
    }
    lua_setglobal(L, "Layer");
    lua_settop(L, top);
}

void LuaMirelLibs::OpenLuaLibs(lua_State* L) {
    int top = lua_gettop(L);
    if (native::kuvra_openlualibs(L) != 0) {
        const char* msg = lua_tostring(L, -1);
        BridgeLog::LuaLog(1, msg ? msg : "kuvra_openlualibs failed");
        lua_settop(L, top);
        return;
    }
    // The length leaves out the literal's terminating null, which is not Lua source. Running the
    // chunk leaves the installer function on the stack.
    if (luaL_loadbuffer(L, kOutPropertyCode, sizeof kOutPropertyCode - 1, "=out") != 0 ||
        lua_pcall(L, 0, 1, 0) != 0) {
        lua_settop(L, top);
        return;
    }
    int installer = lua_gettop(L);
    const int tags[] = {native::kValueVector3, native::kValueVector2,    native::kValueVector4,
                        native::kValueColor,   native::kValueQuaternion, native::kValueRay,
                        native::kValueTouch,   native::kValueLayerMask};
    for (int tag : tags) {
        // lua_pcall consumes the function it calls, so each round works on a copy of the
        // installer.
        lua_pushvalue(L, installer);
        lua_getglobal(L, native::kuvra_valuetypename(tag));
        if (!lua_istable(L, -1)) {
            // Removes the installer copy and the value that was not a table, keeping the stack
            // level for the next tag.
            lua_pop(L, 2);
            continue;
        }
        lua_pushinteger(L, tag);
        lua_pushcclosure(L, LuaStack::Guard<OutGetter>, 1);
        if (lua_pcall(L, 2, 0, 0) != 0) {
            const char* msg = lua_tostring(L, -1);
            BridgeLog::LuaLog(1, msg ? msg : "out property failed");
            // Only the error message is left after a failed call. Dropping it lets the remaining
            // tables still be patched.
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
}

}  // namespace wc
