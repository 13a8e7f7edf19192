#pragma once
// Engine helpers the Lua state adds to the scripts: "Mathf.PerlinNoise", the
// global table "Layer", and at start the "out" properties of the value tables.
struct lua_State;

namespace wc {

class LuaMirelLibs {
public:
    static void OpenLibs(lua_State* L);
    // Binds the value libraries of "core/global"; a failure is logged and
    // leaves the value tables without their "out" property.
    static void OpenLuaLibs(lua_State* L);
    // Two-dimensional gradient noise in [0, 1].
    static float PerlinNoise(float x, float y);
};

}  // namespace wc
