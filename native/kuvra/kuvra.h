#pragma once
// The Lua extension library of the client: the functions the Lua bridge needs
// on top of the Lua 5.1 C API (LuaJIT). Everything here runs on the thread
// that owns the state; nothing here allocates host objects or logs.
//
// Host objects appear in Lua as small userdata holding only an object id; the
// library keeps one userdata per id through a weak cache. Classes are tables
// that double as the metatable of their instances; methods are raw fields,
// properties are getter/setter tables, inheritance walks a base link at
// lookup time so classes may register in any order.
#include <cstdint>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace native {

// Value-type tags of the script-side value tables.
enum KuvraValueType : int {
    kValueNone = 0,
    kValueVector3 = 1,
    kValueQuaternion = 2,
    kValueVector2 = 3,
    kValueColor = 4,
    kValueVector4 = 5,
    kValueRay = 6,
    kValueBounds = 7,
    kValueTouch = 8,
    kValueLayerMask = 9,
    kValueRaycastHit = 10,
    kValueTypeCount = 11,
};
// The script-side global table name of a tag ("Vector3", ...), or "" for none.
const char* kuvra_valuetypename(int tag);

// Standard libraries, the global table "kuvra" and the library's own
// registry tables. Returns 0.
int kuvra_openlibs(lua_State* L);
// 64-bit integer userdata with arithmetic, comparison and text form; the
// global table "int64" with "new" and "tostring". Returns 0.
int kuvra_openint64(lua_State* L);
// Binds the native value pushes to the script-side value tables (globals
// "Vector3", "Vector2", "Vector4", "Color", "Quaternion", "LayerMask", and
// when present "Ray", "Bounds", "Touch", "RaycastHit"). 0 on success; else 1
// with an error text pushed on the stack.
int kuvra_openlualibs(lua_State* L);
lua_CFunction kuvra_atpanic(lua_State* L, lua_CFunction panic);

// Modules and classes. A module or class opened here stays on the stack until
// it is closed.
// Opens the named table of the table on top (name null: the globals),
// creating it when absent; false (stack unchanged) when the field exists and
// is no table or when no table is open for a named module.
bool kuvra_beginmodule(lua_State* L, const char* name);
// Opens class `name` in the open module: the class table of registry
// reference `ref` (a new one when 0), inheriting the class table of registry
// reference `baseRef` when non-zero. Returns the class table's reference.
int kuvra_beginclass(lua_State* L, const char* name, int baseRef, int ref);
void kuvra_endclass(lua_State* L);
void kuvra_beginstaticclass(lua_State* L, const char* name);
void kuvra_endstaticclass(lua_State* L);
// Entries of the open class or static table.
void kuvra_function(lua_State* L, const char* name, lua_CFunction fn);
void kuvra_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set);
// Pushes the one function value of `fn`: every class that registers the same
// C function holds the same value, so Lua's "__eq", which it calls only for
// two userdata whose metatables hold the same function, reaches across them.
void kuvra_pushcfunction(lua_State* L, lua_CFunction fn);
// The handler of assignments the classes refuse (a read-only variable, a name
// the class does not have): called with the message; without one (null) the
// assignment raises a Lua error with it.
void kuvra_setrefuse(lua_State* L, lua_CFunction handler);
// Turns the value on top into an indexer accessor: accessor[k] calls
// get(value, k); accessor[k] = v calls set(value, k, v).
void kuvra_bindthis(lua_State* L, lua_CFunction get, lua_CFunction set);

// References: pops the top value and returns its registry reference; the same
// value gets the same id for as long as it is referenced (nil gives
// LUA_REFNIL and is not kept).
int kuvraL_ref(lua_State* L);
void kuvraL_unref(lua_State* L, int ref);
// Pushes the value of a registry reference.
void kuvra_getref(lua_State* L, int ref);

// The traceback handler: a function that turns an error message into the
// message followed by the Lua stack traceback.
void kuvra_pushtraceback(lua_State* L);
// The registry reference of this state's traceback handler.
int kuvra_tracebackref(lua_State* L);
// Pushes the traceback handler and the function of `ref`; returns the
// handler's stack index.
int kuvra_beginpcall(lua_State* L, int ref);

// Dotted paths of global tables: pushes the table at "a.b.c" and answers
// true; false with the stack unchanged when any step is no table.
bool kuvra_pushluatable(lua_State* L, const char* path);
// Pushes the value at dotted path "a.b.c" (the last step read raw); false
// with nil pushed when a step before the last is no table.
bool kuvra_getpath(lua_State* L, const char* path);
// A named global table (created when absent), left on the stack.
void kuvra_createtable(lua_State* L, const char* name, int size);

// Host-object userdata: a marker and the object id.
struct KuvraHostUd {
    static constexpr std::uint32_t kMagic = 0x6b757672u;
    std::uint32_t magic;
    std::int32_t id;
};
// The object id of a host-object userdata, else -1. (A light userdata also
// gives a pointer, but its length reads 0.)
inline int kuvra_rawnetobj(lua_State* L, int index) {
    auto* p = static_cast<KuvraHostUd*>(lua_touserdata(L, index));
    if (p == nullptr || lua_objlen(L, index) != sizeof(KuvraHostUd) || p->magic != KuvraHostUd::kMagic) return -1;
    return p->id;
}
bool kuvra_pushudata(lua_State* L, int id);        // live userdata of id
void kuvra_pushnewudata(lua_State* L, int metaRef, int id);
// The reserved userdata of id 1, the script-side null.
void kuvra_pushnull(lua_State* L);

// Value tables.
void kuvra_pushvec2(lua_State* L, float x, float y);
void kuvra_pushvec3(lua_State* L, float x, float y, float z);
void kuvra_pushvec4(lua_State* L, float x, float y, float z, float w);
void kuvra_pushquat(lua_State* L, float x, float y, float z, float w);
void kuvra_pushclr(lua_State* L, float r, float g, float b, float a);
void kuvra_pushlayermask(lua_State* L, int value);
// Reads fields of a value table (absent or non-numeric fields read 0).
void kuvra_tovec2(lua_State* L, int index, float* x, float* y);
void kuvra_tovec3(lua_State* L, int index, float* x, float* y, float* z);
void kuvra_tovec4(lua_State* L, int index, float* x, float* y, float* z, float* w);
void kuvra_toquat(lua_State* L, int index, float* x, float* y, float* z, float* w);
void kuvra_toclr(lua_State* L, int index, float* r, float* g, float* b, float* a);
int kuvra_tolayermask(lua_State* L, int index);
// The value-type tag of the value at index (kValueNone for anything else).
int kuvra_getvaluetype(lua_State* L, int index);
// Pushes the metatable used for value tables of `tag`.
void kuvra_pushvaluemeta(lua_State* L, int tag);

// A table that wraps a host object (its raw field ".host" holds a host-object
// userdata); pushes nothing.
bool kuvra_isvptrtable(lua_State* L, int index);
// Pushes the wrapped userdata of such a table.
bool kuvra_pushvptr(lua_State* L, int index);

// 64-bit integers.
bool kuvra_isint64(lua_State* L, int index);
void kuvra_pushint64(lua_State* L, std::int64_t value);
std::int64_t kuvra_toint64(lua_State* L, int index);  // numbers convert, others 0

// Class tables: name and class-table reference of a class table or of the
// class of a host-object userdata; 0 when none.
int kuvra_classref(lua_State* L, int index);

}  // namespace native
