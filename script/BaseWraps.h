#pragma once
// The base classes the Lua state registers itself: the root object, host
// arrays, host types and out parameters in module "System", and the engine's
// object base in module "MirelEngine".
struct lua_State;

namespace wc {

class LuaState;

// An out parameter of a value type, made by "Vector3.out" and the like; the
// called host function stores its result in `value`.
struct LuaOut {
    int valueType = 0;  // the value-type tag
    bool hasValue = false;
};

struct System_ObjectWrap {
    static void Register(LuaState& L);
};
struct System_ArrayWrap {
    static void Register(LuaState& L);
};
struct System_TypeWrap {
    static void Register(LuaState& L);
};
struct LuaOutWrap {
    static void Register(LuaState& L);
};
struct MirelEngine_ObjectWrap {
    static void Register(LuaState& L);
};

// The "__eq" of every engine-object class and of the script-side null. Lua
// compares two userdata through "__eq" only when both metatables hold the
// same function, so this one is registered everywhere (as one Lua value):
// a destroyed object equals null and every other destroyed object.
int EngineObjectEquals(lua_State* L);

}  // namespace wc

