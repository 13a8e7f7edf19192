/*
 * Exposes host classes, value structs and 64-bit integers to a Lua state through the C API. State
 * shared between calls lives in the Lua registry, keyed by the addresses of static chars, and
 * kuvra_openlibs has to fill it before the other functions are used. Registration then works on
 * the table on top of the stack: a begin call leaves a module or class table there, kuvra_function
 * and kuvra_variable add to it, and an end call pops a class. Host objects travel as userdata
 * holding an id and are found again through a cache, while value structs travel as plain tables
 * recognised by their metatable.
 */
#include "native/kuvra/kuvra.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace native {
namespace {

// Registry keys: addresses of these statics as light userdata.
char kUdCacheKey, kRefOfKey, kValueMetaKey, kValueTagKey, kClassRefKey, kInitClassKey, kNullKey, kInt64MetaKey,
    kTracebackKey, kTracebackRefKey, kClassHooksKey, kSharedFnKey;

constexpr std::uint32_t kHostMagic = KuvraHostUd::kMagic;  // host-object userdata
constexpr std::uint32_t kInt64Magic = 0x6b693634u;  // 64-bit integer userdata

// Holds the slot from the latest kuvra_openlibs call in the process. Each state also keeps its own
// number under kTracebackRefKey, which is what kuvra_tracebackref reads.
int g_tracebackRef = LUA_NOREF;

using HostUd = KuvraHostUd;
struct Int64Ud {
    // Checked together with the userdata's size before value is read, because scripts can pass any
    // userdata.
    std::uint32_t magic;
    // Fills the four bytes before the 8-byte value, so that the block has no unset gap.
    std::uint32_t pad;
    std::int64_t value;
};

// Raw access, so no metamethod runs; a key that was never set pushes nil.
void PushRegistry(lua_State* L, void* key) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}
void SetRegistry(lua_State* L, void* key) {  // pops the value
    lua_pushlightuserdata(L, key);
    // lua_rawset expects the key below the value, so the key is moved under the value the caller
    // pushed.
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Indexed by tag, and also the global names under which kuvra_openlualibs looks for the
// script-side tables. The order therefore has to follow the tag numbers.
const char* const kValueNames[kValueTypeCount] = {"",    "Vector3", "Quaternion", "Vector2",   "Color",     "Vector4",
                                                  "Ray", "Bounds",  "Touch",      "LayerMask", "RaycastHit"};

// Class machinery in Lua so that lookups stay inside the VM: a method is a
// raw field of the class table, a property a getter in ".get"/".set", and
// inheritance follows ".base" at lookup time.
const char kClassCode[] = R"LUA(
local hooks = ...
local rawget, rawset, setmetatable, error, tostring = rawget, rawset, setmetatable, error, tostring
local type = type
-- An assignment the class cannot take: a read-only variable, or a name the
-- class does not have. The host's handler logs it; without one it is a Lua
-- error (`level` counts from the caller of refuse).
local function refuse(M, k, level)
  local msg = "field or property '" .. tostring(rawget(M, ".name")) .. "." .. tostring(k) ..
              "' does not exist or is read-only"
  local handler = hooks.refuse
  if handler ~= nil then handler(msg) return end
  error(msg, level + 1)
end
-- Numeric keys reach the element accessors ".geti"/".seti" of array classes.
local function find(M, name)
  local c = M
  repeat
    local f = rawget(c, name)
    if f ~= nil then return f end
    c = rawget(c, ".base")
  until c == nil
  return nil
end
-- The first class level is looked up without a loop so that the lookup
-- compiles into the caller's trace; inherited entries take the slow path.
local function index_of(M)
  local getters = rawget(M, ".get")
  local function slow(self, k)
    if type(k) == "number" then
      local geti = find(M, ".geti")
      if geti ~= nil then return geti(self, k) end
      return nil
    end
    local c = rawget(M, ".base")
    while c ~= nil do
      local v = rawget(c, k)
      if v ~= nil then return v end
      local g = rawget(c, ".get")[k]
      if g ~= nil then return g(self) end
      c = rawget(c, ".base")
    end
    return nil
  end
  return function(self, k)
    local v = rawget(M, k)
    if v ~= nil then return v end
    local g = rawget(getters, k)
    if g ~= nil then return g(self) end
    return slow(self, k)
  end
end
local function newindex_of(M)
  local setters = rawget(M, ".set")
  local function slow(self, k, v)
    if type(k) == "number" then
      local seti = find(M, ".seti")
      if seti ~= nil then seti(self, k, v) return end
    end
    local c = rawget(M, ".base")
    while c ~= nil do
      local s = rawget(c, ".set")[k]
      if s ~= nil then s(self, v) return end
      c = rawget(c, ".base")
    end
    refuse(M, k, 3)
  end
  -- The setter as a tail call, as the getters are (a setter returns
  -- nothing); the slow path is no tail call, so that its error names the
  -- assignment's line.
  return function(self, k, v)
    local s = rawget(setters, k)
    if s ~= nil then return s(self, v) end
    slow(self, k, v)
  end
end
local classmeta = {
  __index = function(cls, k)
    local g = rawget(cls, ".get")[k]
    if g ~= nil then return g(cls) end
    local c = rawget(cls, ".base")
    while c ~= nil do
      local v = rawget(c, k)
      if v ~= nil then return v end
      g = rawget(c, ".get")[k]
      if g ~= nil then return g(cls) end
      c = rawget(c, ".base")
    end
    return nil
  end,
  -- A setter takes the value; a method inherited from a base may be replaced
  -- on this class. A getter without a setter is read-only, and a name no
  -- class of the chain has is refused: stored raw, either would hide what
  -- the class answers.
  __newindex = function(cls, k, v)
    local c = cls
    repeat
      local s = rawget(c, ".set")[k]
      if s ~= nil then s(cls, v) return end
      c = rawget(c, ".base")
    until c == nil
    c = rawget(cls, ".base")
    while c ~= nil do
      if rawget(c, k) ~= nil then rawset(cls, k, v) return end
      c = rawget(c, ".base")
    end
    refuse(cls, k, 2)
  end,
}
return function(M, instances)
  if rawget(M, ".get") == nil then
    rawset(M, ".get", {})
    rawset(M, ".set", {})
    if instances then
      rawset(M, "__index", index_of(M))
      rawset(M, "__newindex", newindex_of(M))
    end
    setmetatable(M, classmeta)
  elseif instances and rawget(M, "__index") == nil then
    rawset(M, "__index", index_of(M))
    rawset(M, "__newindex", newindex_of(M))
  end
end
)LUA";

// Prepares the table on top as a class table (idempotent).
void InitClassTable(lua_State* L, bool instances) {
    int t = lua_gettop(L);
    PushRegistry(L, &kInitClassKey);
    lua_pushvalue(L, t);
    lua_pushboolean(L, instances ? 1 : 0);
    // The call consumes the function and both arguments, so the class table is on top again
    // afterwards, as the callers expect.
    lua_call(L, 2, 0);
}

// Message handler for protected calls: turns the error value into text and appends the stack. An
// error object that is not a string goes through the global tostring, which honours its
// __tostring; nil gets the fixed text below.
int Traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (msg == nullptr && !lua_isnoneornil(L, 1)) {
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        msg = lua_tostring(L, -1);
    }
    // Level 1 leaves this handler out of the trace; level 0 would list it first.
    luaL_traceback(L, L, msg ? msg : "(error object is not a string)", 1);
    return 1;
}

int NullToString(lua_State* L) {
    lua_pushliteral(L, "null");
    return 1;
}

// ---- 64-bit integers -------------------------------------------------------

bool ReadInt64(lua_State* L, int index, std::int64_t* out) {
    // Numbers, int64 userdata and decimal strings are accepted, in that order. A number loses its
    // fraction towards zero, so 3.9 gives 3 and -3.9 gives -3, while the string "3.9" is rejected
    // further down.
    if (lua_type(L, index) == LUA_TNUMBER) {
        double d = lua_tonumber(L, index);
        // Written as a negated test so that NaN, which fails every comparison, is rejected too.
        // The upper bound is exclusive because 2^63 itself does not fit, and casting an
        // out-of-range double is undefined.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
        *out = static_cast<std::int64_t>(d);
        return true;
    }
    auto* p = static_cast<Int64Ud*>(lua_touserdata(L, index));
    // The size is compared before the magic is read, so a smaller userdata is not read past its
    // end. Light userdata has length 0 and stops here as well.
    if (p && lua_objlen(L, index) == sizeof(Int64Ud) && p->magic == kInt64Magic) {
        *out = p->value;
        return true;
    }
    if (lua_type(L, index) == LUA_TSTRING) {
        const char* s = lua_tostring(L, index);
        char* end = nullptr;
        // strtoll reports overflow through errno but never clears it, so an old error would make a
        // good number look bad.
        errno = 0;
        long long v = std::strtoll(s, &end, 10);
        // The three tests reject a string without digits, trailing text such as "12x", and a value
        // outside the 64-bit range.
        if (end != s && *end == '\0' && errno == 0) {
            *out = v;
            return true;
        }
    }
    return false;
}

// luaL_error never returns, but its declaration does not say so: both
// operands start at zero so that no path reads them unset.
void Operands(lua_State* L, std::int64_t* a, std::int64_t* b) {
    *a = 0;
    *b = 0;
    if (!ReadInt64(L, 1, a) || !ReadInt64(L, 2, b)) luaL_error(L, "int64 expected");
}
// Callers compute in unsigned, where overflow wraps modulo 2^64; in signed arithmetic it would be
// undefined. For example 9223372036854775807 + 1 comes out as -9223372036854775808.
std::int64_t Wrap(std::uint64_t v) { return static_cast<std::int64_t>(v); }

int I64Add(lua_State* L) {
    std::int64_t a, b;
    Operands(L, &a, &b);
    kuvra_pushint64(L, Wrap(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b)));
    return 1;
}
int I64Sub(lua_State* L) {
    std::int64_t a, b;
    Operands(L, &a, &b);
    kuvra_pushint64(L, Wrap(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)));
    return 1;
}
int I64Mul(lua_State* L) {
    std::int64_t a, b;
    Operands(L, &a, &b);
    kuvra_pushint64(L, Wrap(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b)));
    return 1;
}
int I64Div(lua_State* L) {
    std::int64_t a, b;
    Operands(L, &a, &b);
    if (b == 0) return luaL_error(L, "int64 division by zero");
    // The smallest int64 divided by -1 does not fit and can trap the processor, so -1 is handled
    // as a wrapping negation, which returns that value unchanged. Other quotients round towards
    // zero: -7 / 2 gives -3.
    kuvra_pushint64(L, (b == -1) ? Wrap(0u - static_cast<std::uint64_t>(a)) : a / b);
    return 1;
}
int I64Mod(lua_State* L) {
    std::int64_t a, b;
    Operands(L, &a, &b);
    if (b == 0) return luaL_error(L, "int64 division by zero");
    // A divisor of -1 has remainder 0 and skips the same overflowing division. The sign otherwise
    // follows the dividend: -7 % 2 gives -1, whereas Lua's own numbers give 1.
    kuvra_pushint64(L, (b == -1) ? 0 : a % b);
    return 1;
}
int I64Unm(lua_State* L) {
    std::int64_t a = kuvra_toint64(L, 1);
    kuvra_pushint64(L, Wrap(0u - static_cast<std::uint64_t>(a)));
    return 1;
}
int I64Eq(lua_State* L) {
    std::int64_t a, b;
    // An unreadable operand makes the result false instead of raising an error as Operands does.
    // The && chain also keeps a and b from being compared before both are set.
    lua_pushboolean(L, ReadInt64(L, 1, &a) && ReadInt64(L, 2, &b) && a == b);
    return 1;
}
int I64Lt(lua_State* L) {
    std::int64_t a, b;
    Operands(L, &a, &b);
    lua_pushboolean(L, a < b);
    return 1;
}
int I64Le(lua_State* L) {
    std::int64_t a, b;
    Operands(L, &a, &b);
    lua_pushboolean(L, a <= b);
    return 1;
}
int I64ToString(lua_State* L) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64, kuvra_toint64(L, 1));
    lua_pushstring(L, buf);
    return 1;
}
int I64New(lua_State* L) {
    std::int64_t v = 0;
    // No argument or nil gives 0; anything else has to be readable by ReadInt64.
    if (!lua_isnoneornil(L, 1) && !ReadInt64(L, 1, &v)) return luaL_argerror(L, 1, "number, string or int64 expected");
    kuvra_pushint64(L, v);
    return 1;
}
int I64ToNumber(lua_State* L) {
    // A Lua number is a double, so beyond 2^53 the result may be rounded: 9007199254740993 becomes
    // 9007199254740992.
    lua_pushnumber(L, static_cast<lua_Number>(kuvra_toint64(L, 1)));
    return 1;
}

// ---- indexer accessor ------------------------------------------------------

int ThisIndex(lua_State* L) {  // (accessor, key) with upvalues (value, get)
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
}
int ThisNewIndex(lua_State* L) {  // (accessor, key, value) with upvalues (value, set)
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    return 0;
}

// Pushes the segment [b, e) of a path as a string.
void PushSegment(lua_State* L, const char* b, const char* e) { lua_pushlstring(L, b, static_cast<size_t>(e - b)); }

}  // namespace

const char* kuvra_valuetypename(int tag) {
    return (tag > 0 && tag < kValueTypeCount) ? kValueNames[tag] : "";
}

// Sets up the registry entries the rest of the code relies on, then puts the stack back to its old
// height. Run it once per state before any class is registered or value pushed.
int kuvra_openlibs(lua_State* L) {
    luaL_openlibs(L);
    int top = lua_gettop(L);

    // The weak values let the garbage collector take a userdata once scripts have dropped it. The
    // cache alone keeps no host object alive.
    lua_newtable(L);  // id -> userdata, weak values
    lua_newtable(L);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    SetRegistry(L, &kUdCacheKey);

    lua_newtable(L);
    SetRegistry(L, &kRefOfKey);
    lua_newtable(L);
    SetRegistry(L, &kClassRefKey);

    // Value metatables until the script-side libraries are bound.
    lua_newtable(L);  // tag -> metatable
    lua_newtable(L);  // metatable -> tag
    for (int tag = 1; tag < kValueTypeCount; ++tag) {
        lua_newtable(L);
        // Each placeholder serves as its own __index. It is then entered in both maps: -4 is the
        // tag-to-metatable table, and after that store -3 is the metatable-to-tag table.
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
        lua_pushvalue(L, -1);
        lua_rawseti(L, -4, tag);
        lua_pushinteger(L, tag);
        lua_rawset(L, -3);
    }
    // SetRegistry pops the top, so the two tables are stored in the reverse order of their
    // creation.
    SetRegistry(L, &kValueTagKey);
    SetRegistry(L, &kValueMetaKey);

    lua_newtable(L);  // kuvra_pushcfunction's cache: C function -> its one function value
    SetRegistry(L, &kSharedFnKey);

    // The chunk takes the hooks table as its argument and returns the initializer that
    // InitClassTable calls. The length leaves out the terminating zero of the literal.
    if (luaL_loadbuffer(L, kClassCode, sizeof kClassCode - 1, "=kuvra") != 0) lua_error(L);
    lua_newtable(L);  // the class machinery's hooks
    // The same table goes to the chunk and to the registry. The Lua side reads hooks.refuse at
    // each refusal, so kuvra_setrefuse takes effect for classes that already exist.
    lua_pushvalue(L, -1);
    SetRegistry(L, &kClassHooksKey);
    lua_call(L, 1, 1);
    SetRegistry(L, &kInitClassKey);

    lua_pushcfunction(L, Traceback);
    // One copy is consumed by luaL_ref for the integer slot; the other stays below for
    // kTracebackKey at the end of this block.
    lua_pushvalue(L, -1);
    g_tracebackRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, g_tracebackRef);
    SetRegistry(L, &kTracebackRefKey);
    SetRegistry(L, &kTracebackKey);

    // The reserved null userdata (id 1), kept alive by the registry.
    auto* ud = static_cast<HostUd*>(lua_newuserdata(L, sizeof(HostUd)));
    ud->magic = kHostMagic;
    ud->id = 1;
    lua_newtable(L);
    lua_pushcfunction(L, NullToString);
    lua_setfield(L, -2, "__tostring");
    lua_setmetatable(L, -2);
    // Also entered in the cache, so that kuvra_pushudata with id 1 gives the same userdata as
    // kuvra_pushnull. The weak entry lasts because kNullKey holds a strong reference.
    PushRegistry(L, &kUdCacheKey);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, 1);
    lua_pop(L, 1);
    SetRegistry(L, &kNullKey);

    kuvra_createtable(L, "kuvra", 0);
    lua_settop(L, top);
    return 0;
}

// Builds the metatable that kuvra_pushint64 attaches, plus the global int64 table. An int64 pushed
// before this has run gets no metatable, and so no arithmetic or comparison operators.
int kuvra_openint64(lua_State* L) {
    int top = lua_gettop(L);
    lua_newtable(L);
    const luaL_Reg meta[] = {{"__add", I64Add}, {"__sub", I64Sub}, {"__mul", I64Mul},
                             {"__div", I64Div}, {"__mod", I64Mod}, {"__unm", I64Unm},
                             {"__eq", I64Eq},   {"__lt", I64Lt},   {"__le", I64Le},
                             {"__tostring", I64ToString}, {nullptr, nullptr}};
    for (const luaL_Reg* r = meta; r->name; ++r) {
        lua_pushcfunction(L, r->func);
        lua_setfield(L, -2, r->name);
    }
    SetRegistry(L, &kInt64MetaKey);
    kuvra_createtable(L, "int64", 0);
    lua_pushcfunction(L, I64New);
    lua_setfield(L, -2, "new");
    lua_pushcfunction(L, I64ToString);
    lua_setfield(L, -2, "tostring");
    lua_pushcfunction(L, I64ToNumber);
    lua_setfield(L, -2, "tonumber");
    lua_settop(L, top);
    return 0;
}

// Replaces the placeholder metatables with the script's own value tables, such as the global
// Vector3. Returns 0 with nothing pushed on success, or 1 with a message on the stack when a
// required table is missing.
int kuvra_openlualibs(lua_State* L) {
    int top = lua_gettop(L);
    const int required[] = {kValueVector3, kValueVector2, kValueVector4, kValueColor, kValueQuaternion, kValueLayerMask};
    // All required tables are checked before any is bound, so a failure leaves the placeholders as
    // they were. The other value types are optional and keep their placeholder when no global
    // exists.
    for (int tag : required) {
        lua_getglobal(L, kValueNames[tag]);
        bool ok = lua_istable(L, -1);
        lua_settop(L, top);
        if (!ok) {
            lua_pushfstring(L, "kuvra_openlualibs: value table %s is not defined", kValueNames[tag]);
            return 1;
        }
    }
    PushRegistry(L, &kValueMetaKey);
    PushRegistry(L, &kValueTagKey);
    for (int tag = 1; tag < kValueTypeCount; ++tag) {
        lua_getglobal(L, kValueNames[tag]);
        if (lua_istable(L, -1)) {
            // The old placeholder stays in the metatable-to-tag map, so a value pushed before this
            // binding is still recognised by kuvra_getvaluetype.
            lua_pushvalue(L, -1);
            lua_rawseti(L, top + 1, tag);
            lua_pushinteger(L, tag);
            lua_rawset(L, top + 2);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return 0;
}

lua_CFunction kuvra_atpanic(lua_State* L, lua_CFunction panic) { return lua_atpanic(L, panic); }

// Opens the table called name inside the table on top, creating it if absent; a null name opens
// the globals. True leaves the module table pushed for the caller to pop; false pushes nothing, so
// there is nothing to pop.
bool kuvra_beginmodule(lua_State* L, const char* name) {
    if (name == nullptr) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        return true;
    }
    if (!lua_istable(L, -1)) return false;
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) return true;
    // A name already taken by something other than a table is left alone and reported as failure.
    if (!lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, name);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    return true;
}

// Opens a class and leaves its table on top until kuvra_endclass. A ref of 0 creates a new table
// and slot, otherwise ref must already name a table in the registry. The slot number is returned
// and serves as baseRef for derived classes and as metaRef for kuvra_pushnewudata.
int kuvra_beginclass(lua_State* L, const char* name, int baseRef, int ref) {
    int module = lua_gettop(L);
    if (ref == 0) {
        lua_newtable(L);
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    InitClassTable(L, true);
    lua_pushliteral(L, ".name");
    lua_pushstring(L, name);
    lua_rawset(L, -3);
    // Slot 0 is never handed out by luaL_ref, so it can stand for "no base".
    if (baseRef != 0) {
        lua_pushliteral(L, ".base");
        lua_rawgeti(L, LUA_REGISTRYINDEX, baseRef);
        // Lookups read ".get" and ".set" of every class in the chain without a nil test, so the
        // base is prepared here even if its own registration comes later.
        InitClassTable(L, true);
        lua_rawset(L, -3);
    }
    // Maps the class table back to its slot, which is what kuvra_classref looks up.
    PushRegistry(L, &kClassRefKey);
    lua_pushvalue(L, -2);
    lua_pushinteger(L, ref);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    if (lua_istable(L, module)) {
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, module);
    }
    return ref;
}

void kuvra_endclass(lua_State* L) { lua_pop(L, 1); }

// Needs the enclosing module table on top. An existing table of that name is reused, so static
// members can be added to a class registered earlier; a new one gets no instance __index or
// __newindex.
void kuvra_beginstaticclass(lua_State* L, const char* name) {
    int module = lua_gettop(L);
    lua_pushstring(L, name);
    lua_rawget(L, module);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, module);
    }
    InitClassTable(L, false);
    lua_pushliteral(L, ".name");
    lua_pushstring(L, name);
    lua_rawset(L, -3);
}

void kuvra_endstaticclass(lua_State* L) { lua_pop(L, 1); }

// Pushing a C function with lua_pushcfunction makes a new function value each time. Caching by
// address gives one value per function, so that two pushes compare equal in Lua.
void kuvra_pushcfunction(lua_State* L, lua_CFunction fn) {
    PushRegistry(L, &kSharedFnKey);
    void* key = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(fn));
    lua_pushlightuserdata(L, key);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, fn);
        lua_pushlightuserdata(L, key);
        lua_pushvalue(L, -2);
        // The stack is cache, function, key, function, so -4 is the cache; one function is left
        // for the caller.
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

void kuvra_function(lua_State* L, const char* name, lua_CFunction fn) {
    lua_pushstring(L, name);
    kuvra_pushcfunction(L, fn);
    // A raw store is needed here: through the class metatable, a name the class does not have yet
    // would be refused.
    lua_rawset(L, -3);
}

// A null handler removes the hook, after which a refused assignment raises a Lua error again.
void kuvra_setrefuse(lua_State* L, lua_CFunction handler) {
    PushRegistry(L, &kClassHooksKey);
    if (handler)
        lua_pushcfunction(L, handler);
    else
        lua_pushnil(L);
    lua_setfield(L, -2, "refuse");
    lua_pop(L, 1);
}

// The class table on top must have been through InitClassTable, since ".get" and ".set" are
// fetched from it. Passing only a getter makes the variable read-only: assignment finds no setter
// and ends in refuse.
void kuvra_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set) {
    if (get) {
        lua_pushliteral(L, ".get");
        lua_rawget(L, -2);
        lua_pushcfunction(L, get);
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    }
    if (set) {
        lua_pushliteral(L, ".set");
        lua_rawget(L, -2);
        lua_pushcfunction(L, set);
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    }
}

// Replaces the value on top with an accessor table whose reads and writes call get(value, key) and
// set(value, key, v). The closures hold the value, so it lives at least as long as the accessor's
// metatable.
void kuvra_bindthis(lua_State* L, lua_CFunction get, lua_CFunction set) {
    int value = lua_gettop(L);
    lua_newtable(L);  // accessor
    lua_newtable(L);  // its metatable
    lua_pushvalue(L, value);
    lua_pushcfunction(L, get);
    lua_pushcclosure(L, ThisIndex, 2);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, value);
    lua_pushcfunction(L, set);
    lua_pushcclosure(L, ThisNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_replace(L, value);
}

// Pops the value and returns a registry slot for it. The same value gives the same slot while it
// is referenced, and no count is kept, so one kuvraL_unref releases the slot for all holders.
int kuvraL_ref(lua_State* L) {
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return LUA_REFNIL;
    }
    PushRegistry(L, &kRefOfKey);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    if (lua_isnumber(L, -1)) {
        int ref = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 3);
        return ref;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, -2);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, -2);
    lua_pushinteger(L, ref);
    lua_rawset(L, -3);
    lua_pop(L, 2);
    return ref;
}

void kuvraL_unref(lua_State* L, int ref) {
    // Covers LUA_REFNIL and LUA_NOREF, both negative, and 0, which means no reference here.
    if (ref <= 0) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (!lua_isnil(L, -1)) {
        PushRegistry(L, &kRefOfKey);
        lua_pushvalue(L, -2);
        lua_rawget(L, -2);
        // The value may have another slot, taken by luaL_ref directly as kuvra_beginclass does.
        // Its map entry is removed only when it names the slot being freed.
        if (lua_isnumber(L, -1) && lua_tointeger(L, -1) == ref) {
            lua_pop(L, 1);
            lua_pushvalue(L, -2);
            lua_pushnil(L);
            lua_rawset(L, -3);
        } else {
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // Freed last, after the map entry is gone: luaL_ref reuses free slots, and a stale entry would
    // hand out a number that belongs to another value.
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void kuvra_getref(lua_State* L, int ref) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }

void kuvra_pushtraceback(lua_State* L) {
    // The handler's integer slot is the quick way; it is the same in every
    // state made the same way, and checked, so another state falls back to
    // the keyed entry.
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_tracebackRef);
    if (lua_tocfunction(L, -1) == Traceback) return;
    lua_pop(L, 1);
    PushRegistry(L, &kTracebackKey);
}

int kuvra_tracebackref(lua_State* L) {
    PushRegistry(L, &kTracebackRefKey);
    int ref = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return ref;
}

// Leaves the traceback handler and the referenced function on the stack and returns the handler's
// index. The caller pushes the arguments, passes that index to lua_pcall, and removes the handler
// afterwards.
int kuvra_beginpcall(lua_State* L, int ref) {
    kuvra_pushtraceback(L);
    int handler = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return handler;
}

bool kuvra_pushluatable(lua_State* L, const char* path) {
    if (path == nullptr) return false;
    int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const char* b = path;
    for (;;) {
        const char* e = std::strchr(b, '.');
        if (e == nullptr) e = b + std::strlen(b);
        // Each round replaces the current table with its field, so one value is held at a time.
        // "a.b" goes from the globals to a and then to b, and every step has to be a table.
        PushSegment(L, b, e);
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (!lua_istable(L, -1)) {
            lua_settop(L, top);
            return false;
        }
        if (*e == '\0') return true;
        b = e + 1;
    }
}

// Pushes exactly one value in every case. False means a null path or a parent that is not a table;
// a last name that is merely absent gives true with nil on the stack.
bool kuvra_getpath(lua_State* L, const char* path) {
    int top = lua_gettop(L);
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (path == nullptr) {
        lua_pushnil(L);
        return false;
    }
    if (dot == nullptr) {
        lua_pushstring(L, path);
        lua_rawget(L, LUA_GLOBALSINDEX);
        return true;
    }
    // For "a.b.c" this pushes "a.b". Keeping the prefix on the stack gives a zero-terminated copy
    // that Lua will not collect while kuvra_pushluatable reads it.
    lua_pushlstring(L, path, static_cast<size_t>(dot - path));
    bool ok = kuvra_pushluatable(L, lua_tostring(L, -1));
    if (!ok) {
        lua_settop(L, top);
        lua_pushnil(L);
        return false;
    }
    lua_pushstring(L, dot + 1);
    lua_rawget(L, -2);
    // The result overwrites the prefix string, and the line below drops the parent table.
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
    return true;
}

// Leaves the global table on the stack, an existing one untouched. The size only preallocates
// array slots when the table is new.
void kuvra_createtable(lua_State* L, const char* name, int size) {
    lua_getglobal(L, name);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, size > 0 ? size : 0, 0);
    lua_pushvalue(L, -1);
    lua_setglobal(L, name);
}

// Pushes the live userdata for id, or returns false with the stack unchanged when there was none
// or it has been collected. A caller can then make one with kuvra_pushnewudata.
bool kuvra_pushudata(lua_State* L, int id) {
    PushRegistry(L, &kUdCacheKey);
    lua_rawgeti(L, -1, id);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 2);
    return false;
}

void kuvra_pushnewudata(lua_State* L, int metaRef, int id) {
    auto* p = static_cast<HostUd*>(lua_newuserdata(L, sizeof(HostUd)));
    p->magic = kHostMagic;
    p->id = id;
    if (metaRef > 0) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, metaRef);
        if (lua_istable(L, -1))
            lua_setmetatable(L, -2);
        else
            lua_pop(L, 1);
    }
    // Replaces whatever the cache held under this id, so later kuvra_pushudata calls find the new
    // userdata.
    PushRegistry(L, &kUdCacheKey);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, id);
    lua_pop(L, 1);
}

void kuvra_pushnull(lua_State* L) { PushRegistry(L, &kNullKey); }

namespace {
// The fields argument presizes the hash part, so filling in the components does not make the table
// grow. The metatable is the one bound to the tag at this moment.
void NewValueTable(lua_State* L, int tag, int fields) {
    lua_createtable(L, 0, fields);
    PushRegistry(L, &kValueMetaKey);
    lua_rawgeti(L, -1, tag);
    lua_setmetatable(L, -3);
    lua_pop(L, 1);
}
void SetNumber(lua_State* L, const char* k, double v) {
    lua_pushnumber(L, v);
    lua_setfield(L, -2, k);
}
// A field that is missing or not numeric reads as 0, after the metatable's __index has had its
// say.
float GetNumber(lua_State* L, int index, const char* k) {
    lua_getfield(L, index, k);
    float v = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return v;
}
// Turns a relative index into an absolute one, as later pushes would shift it: with 5 values on
// the stack, -1 becomes 5 - 1 + 1 = 5. Pseudo-indices such as the registry pass unchanged.
int Abs(lua_State* L, int index) { return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1; }
}  // namespace

void kuvra_pushvec2(lua_State* L, float x, float y) {
    NewValueTable(L, kValueVector2, 2);
    SetNumber(L, "x", x);
    SetNumber(L, "y", y);
}
void kuvra_pushvec3(lua_State* L, float x, float y, float z) {
    NewValueTable(L, kValueVector3, 3);
    SetNumber(L, "x", x);
    SetNumber(L, "y", y);
    SetNumber(L, "z", z);
}
void kuvra_pushvec4(lua_State* L, float x, float y, float z, float w) {
    NewValueTable(L, kValueVector4, 4);
    SetNumber(L, "x", x);
    SetNumber(L, "y", y);
    SetNumber(L, "z", z);
    SetNumber(L, "w", w);
}
void kuvra_pushquat(lua_State* L, float x, float y, float z, float w) {
    NewValueTable(L, kValueQuaternion, 4);
    SetNumber(L, "x", x);
    SetNumber(L, "y", y);
    SetNumber(L, "z", z);
    SetNumber(L, "w", w);
}
void kuvra_pushclr(lua_State* L, float r, float g, float b, float a) {
    NewValueTable(L, kValueColor, 4);
    SetNumber(L, "r", r);
    SetNumber(L, "g", g);
    SetNumber(L, "b", b);
    SetNumber(L, "a", a);
}
void kuvra_pushlayermask(lua_State* L, int value) {
    NewValueTable(L, kValueLayerMask, 1);
    SetNumber(L, "value", value);
}

void kuvra_tovec2(lua_State* L, int index, float* x, float* y) {
    index = Abs(L, index);
    *x = GetNumber(L, index, "x");
    *y = GetNumber(L, index, "y");
}
void kuvra_tovec3(lua_State* L, int index, float* x, float* y, float* z) {
    index = Abs(L, index);
    *x = GetNumber(L, index, "x");
    *y = GetNumber(L, index, "y");
    *z = GetNumber(L, index, "z");
}
void kuvra_tovec4(lua_State* L, int index, float* x, float* y, float* z, float* w) {
    index = Abs(L, index);
    *x = GetNumber(L, index, "x");
    *y = GetNumber(L, index, "y");
    *z = GetNumber(L, index, "z");
    *w = GetNumber(L, index, "w");
}
void kuvra_toquat(lua_State* L, int index, float* x, float* y, float* z, float* w) {
    kuvra_tovec4(L, index, x, y, z, w);
}
void kuvra_toclr(lua_State* L, int index, float* r, float* g, float* b, float* a) {
    index = Abs(L, index);
    *r = GetNumber(L, index, "r");
    *g = GetNumber(L, index, "g");
    *b = GetNumber(L, index, "b");
    *a = GetNumber(L, index, "a");
}
int kuvra_tolayermask(lua_State* L, int index) {
    // A mask may come as a plain number or as a table with a "value" field.
    if (lua_type(L, index) == LUA_TNUMBER) return static_cast<int>(lua_tointeger(L, index));
    index = Abs(L, index);
    lua_getfield(L, index, "value");
    int v = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return v;
}

// Identifies a value struct by its metatable alone, not by its fields. A table with no metatable,
// or one not in the map, gives kValueNone.
int kuvra_getvaluetype(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TTABLE || !lua_getmetatable(L, index)) return kValueNone;
    PushRegistry(L, &kValueTagKey);
    lua_insert(L, -2);
    lua_rawget(L, -2);
    int tag = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : kValueNone;
    lua_pop(L, 2);
    return tag;
}

void kuvra_pushvaluemeta(lua_State* L, int tag) {
    PushRegistry(L, &kValueMetaKey);
    lua_rawgeti(L, -1, tag);
    lua_remove(L, -2);
}

// True for a script table whose raw ".host" field holds a host object. kuvra_pushvptr makes the
// same test but leaves that object pushed on success.
bool kuvra_isvptrtable(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TTABLE) return false;
    // Made absolute first, because the key pushed next would shift a negative index by one.
    index = Abs(L, index);
    lua_pushliteral(L, ".host");
    lua_rawget(L, index);
    bool ok = kuvra_rawnetobj(L, -1) != -1;
    lua_pop(L, 1);
    return ok;
}

bool kuvra_pushvptr(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TTABLE) return false;
    index = Abs(L, index);
    lua_pushliteral(L, ".host");
    lua_rawget(L, index);
    if (kuvra_rawnetobj(L, -1) != -1) return true;
    lua_pop(L, 1);
    return false;
}

// Stricter than ReadInt64: numbers and numeric strings do not count, only the userdata made by
// kuvra_pushint64.
bool kuvra_isint64(lua_State* L, int index) {
    auto* p = static_cast<Int64Ud*>(lua_touserdata(L, index));
    return p && lua_type(L, index) == LUA_TUSERDATA && lua_objlen(L, index) == sizeof(Int64Ud) &&
           p->magic == kInt64Magic;
}

void kuvra_pushint64(lua_State* L, std::int64_t value) {
    auto* p = static_cast<Int64Ud*>(lua_newuserdata(L, sizeof(Int64Ud)));
    p->magic = kInt64Magic;
    p->pad = 0;
    p->value = value;
    PushRegistry(L, &kInt64MetaKey);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
}

// Unreadable input gives 0, which the caller cannot tell from a real zero; kuvra_isint64 can check
// beforehand.
std::int64_t kuvra_toint64(lua_State* L, int index) {
    std::int64_t v = 0;
    return ReadInt64(L, index, &v) ? v : 0;
}

// Returns the registry slot of a class, given an instance or the class table itself, and 0 for
// anything not registered by kuvra_beginclass. An instance is resolved through its metatable,
// which is the class table. The stack is left unchanged.
int kuvra_classref(lua_State* L, int index) {
    index = Abs(L, index);
    if (lua_type(L, index) == LUA_TUSERDATA) {
        if (!lua_getmetatable(L, index)) return 0;
    } else if (lua_type(L, index) == LUA_TTABLE) {
        lua_pushvalue(L, index);
    } else {
        return 0;
    }
    PushRegistry(L, &kClassRefKey);
    lua_insert(L, -2);
    lua_rawget(L, -2);
    int ref = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 2);
    return ref;
}

}  // namespace native
