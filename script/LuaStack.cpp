/*
 * Moves values between host types and a Lua stack in both directions. Vectors and similar values
 * travel as tagged tables, while host objects travel as userdata carrying an id that the
 * ObjectTranslator maps back to the object; script functions, tables and threads come back as
 * handles on registry references. The To reads are lenient and answer a mismatch with a default or
 * nothing, whereas the Check reads raise through TypeError or LuaStackError. Rays, bounds, hits
 * and touches are built by constructors cached in LuaState, or as plain tables before those exist.
 * TypeChecker answers whether arguments fit an overload without converting them, so its rules have
 * to agree with what the Check reads accept.
 */
#include "script/LuaStack.h"

#include "native/kuvra/kuvra.h"
#include "script/BridgeLog.h"
#include "script/LuaFunction.h"
#include "script/LuaState.h"
#include "script/LuaTable.h"
#include "script/ObjectTranslator.h"

extern "C" {
#include <lauxlib.h>
}

namespace wc {

using namespace native;

namespace {

struct Marker {};
// This and the next three are empty; each gives LuaType::Of a distinct C++ type, because type
// tests here compare descriptor pointers.
struct LuaFunctionMarker {};
struct LuaTableMarker {};
struct LuaThreadMarker {};
struct LightUserDataMarker {};

void NameValueTypes() {
    // The initialiser of a static local runs once, so every later call costs only a check and
    // callers may repeat it freely.
    static const bool done = [] {
        LuaType::Declare<LuaVector2, std::nullptr_t>("Vector2");
        LuaType::Declare<LuaVector3, std::nullptr_t>("Vector3");
        LuaType::Declare<LuaVector4, std::nullptr_t>("Vector4");
        LuaType::Declare<LuaQuaternion, std::nullptr_t>("Quaternion");
        LuaType::Declare<LuaColor, std::nullptr_t>("Color");
        LuaType::Declare<LuaLayerMask, std::nullptr_t>("LayerMask");
        LuaType::Declare<LuaRay, std::nullptr_t>("Ray");
        LuaType::Declare<LuaBounds, std::nullptr_t>("Bounds");
        // The array flag is what makes CheckType accept a table and PushObject fall back to the
        // shared array metatable.
        LuaType::Declare<LuaArray>("Array")->isArray = true;
        LuaType::Declare<LuaType>("Type");
        return true;
    }();
    (void)done;
}

// The inverse of TypeOfTag. Both list the same eight types, so a new value type has to be added to
// both; raycast hits and touches are in neither and give kValueNone.
int ValueTagOf(const LuaType* t) {
    if (t == LuaType::Of<LuaVector3>()) return kValueVector3;
    if (t == LuaType::Of<LuaQuaternion>()) return kValueQuaternion;
    if (t == LuaType::Of<LuaVector2>()) return kValueVector2;
    if (t == LuaType::Of<LuaColor>()) return kValueColor;
    if (t == LuaType::Of<LuaVector4>()) return kValueVector4;
    if (t == LuaType::Of<LuaRay>()) return kValueRay;
    if (t == LuaType::Of<LuaBounds>()) return kValueBounds;
    if (t == LuaType::Of<LuaLayerMask>()) return kValueLayerMask;
    return kValueNone;
}

const LuaType* TypeOfTag(int tag) {
    switch (tag) {
        case kValueVector3: return LuaType::Of<LuaVector3>();
        case kValueQuaternion: return LuaType::Of<LuaQuaternion>();
        case kValueVector2: return LuaType::Of<LuaVector2>();
        case kValueColor: return LuaType::Of<LuaColor>();
        case kValueVector4: return LuaType::Of<LuaVector4>();
        case kValueRay: return LuaType::Of<LuaRay>();
        case kValueBounds: return LuaType::Of<LuaBounds>();
        case kValueLayerMask: return LuaType::Of<LuaLayerMask>();
        default: return nullptr;
    }
}

// Turns a position counted from the top into one counted from the bottom, so it survives later
// pushes: with five values on the stack, -1 becomes 5 and -2 becomes 4. Pseudo-indices such as the
// registry pass unchanged.
int Abs(lua_State* L, int pos) { return (pos > 0 || pos <= LUA_REGISTRYINDEX) ? pos : lua_gettop(L) + pos + 1; }

// Calls a cached script function with `nargs` arguments already pushed above
// it; leaves `nresults` results. A script error becomes LuaException.
void CallCached(lua_State* L, int nargs, int nresults) {
    if (lua_pcall(L, nargs, nresults, 0) != 0) {
        // Copied before the pop, which may let Lua free the text. An error value that has no text
        // gets the fixed message.
        std::string msg = lua_tostring(L, -1) ? lua_tostring(L, -1) : "value-type constructor failed";
        lua_pop(L, 1);
        throw LuaException(msg);
    }
}

std::string ObjectTypeName(const HostObject& o) { return o.type() ? o.type()->fullName : std::string("object"); }

}  // namespace

const LuaType* LuaFunctionType() {
    // Named once, on the first call. The pointer returned is the same each time, and CheckType
    // relies on comparing it.
    static LuaType* t = [] {
        LuaType* x = LuaType::Of<LuaFunctionMarker>();
        x->SetName("LuaFunction");
        return x;
    }();
    return t;
}
const LuaType* LuaTableType() {
    static LuaType* t = [] {
        LuaType* x = LuaType::Of<LuaTableMarker>();
        x->SetName("LuaTable");
        return x;
    }();
    return t;
}
const LuaType* LuaThreadType() {
    static LuaType* t = [] {
        LuaType* x = LuaType::Of<LuaThreadMarker>();
        x->SetName("LuaThread");
        return x;
    }();
    return t;
}
const LuaType* LightUserDataType() {
    static LuaType* t = [] {
        LuaType* x = LuaType::Of<LightUserDataMarker>();
        x->SetName("IntPtr");
        return x;
    }();
    return t;
}
const LuaType* ByteArrayType() {
    static const LuaType* t = [] {
        const LuaType* x = LuaByteArray::Declared();
        // Declared hands out a const pointer, so the cast is needed to rename the shared
        // descriptor. OpenLibs calls this early so that the name is set before scripts run.
        const_cast<LuaType*>(x)->SetName("byte[]");
        return x;
    }();
    return t;
}
const LuaType* CharArrayType() {
    static const LuaType* t = [] {
        const LuaType* x = LuaCharArray::Declared();
        const_cast<LuaType*>(x)->SetName("char[]");
        return x;
    }();
    return t;
}

// ---- pushes ---------------------------------------------------------------------------

void LuaStack::Push(lua_State* L, const char* v) {
    // Keeps null and empty apart for scripts: a null pointer becomes nil, while "" stays an empty
    // string.
    if (v)
        lua_pushstring(L, v);
    else
        lua_pushnil(L);
}

void LuaStack::Push(lua_State* L, const std::optional<std::string>& v) {
    if (v)
        Push(L, *v);
    else
        lua_pushnil(L);
}

void LuaStack::Push(lua_State* L, const LuaValue& value) {
    std::visit(
        [L](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The branch is picked at compile time for each alternative of the variant, so a new
            // alternative needs a Push it can bind to.
            if constexpr (std::is_same_v<T, std::monostate>)
                lua_pushnil(L);
            else if constexpr (std::is_same_v<T, LightUserData>)
                lua_pushlightuserdata(L, v.pointer);
            else if constexpr (std::is_same_v<T, LuaLayerMask>)
                lua_pushnumber(L, v.value);  // only the typed push gives the value table
            else
                LuaStack::Push(L, v);
        },
        value.var());
}

void LuaStack::Push(lua_State* L, const LuaValues& values) {
    lua_createtable(L, static_cast<int>(values.size()), 0);
    // Lua arrays start at 1. A null element leaves a hole, and the length a script reads from such
    // a table is then not reliable.
    int i = 1;
    for (const LuaValue& v : values) {
        Push(L, v);
        lua_rawseti(L, -2, i++);
    }
}

void LuaStack::Push(lua_State* L, const LuaBaseRef* ref) {
    if (ref == nullptr)
        lua_pushnil(L);
    else
        ref->Push(L);
}

void LuaStack::Push(lua_State* L, const LuaType* type) {
    if (type == nullptr) {
        lua_pushnil(L);
        return;
    }
    // The names must be in place before a script can ask the descriptor for one.
    NameValueTypes();
    LuaState* state = LuaState::Get(L);
    PushUserData(L, HostObject::Unowned(const_cast<LuaType*>(type)), state ? state->TypeMetatable : 0);
}

void LuaStack::Push(lua_State* L, const LuaByteBuffer& b) {
    // No buffer gives nil, whereas a buffer of length zero gives an empty string.
    if (!b.buffer) {
        lua_pushnil(L);
        return;
    }
    lua_pushlstring(L, reinterpret_cast<const char*>(b.buffer->data()), b.buffer->size());
}

void LuaStack::Push(lua_State* L, const LuaVector2& v) { kuvra_pushvec2(L, v.x, v.y); }
void LuaStack::Push(lua_State* L, const LuaVector3& v) { kuvra_pushvec3(L, v.x, v.y, v.z); }
void LuaStack::Push(lua_State* L, const LuaVector4& v) { kuvra_pushvec4(L, v.x, v.y, v.z, v.w); }
void LuaStack::Push(lua_State* L, const LuaQuaternion& v) { kuvra_pushquat(L, v.x, v.y, v.z, v.w); }
void LuaStack::Push(lua_State* L, const LuaColor& v) { kuvra_pushclr(L, v.r, v.g, v.b, v.a); }
void LuaStack::PushLayerMask(lua_State* L, const LuaLayerMask& v) { kuvra_pushlayermask(L, v.value); }
void LuaStack::Push(lua_State* L, std::int64_t v) { kuvra_pushint64(L, v); }

void LuaStack::Push(lua_State* L, const LuaRay& v) {
    LuaState* state = LuaState::Get(L);
    if (state && state->PackRay > 0) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, state->PackRay);
        // Direction goes before origin, the argument order of the cached constructor; ToRay takes
        // its two results back in the same order.
        Push(L, v.direction);
        Push(L, v.origin);
        CallCached(L, 2, 1);
        return;
    }
    // Before the value libraries exist: a plain tagged table.
    lua_createtable(L, 0, 2);
    Push(L, v.origin);
    lua_setfield(L, -2, "origin");
    Push(L, v.direction);
    lua_setfield(L, -2, "direction");
    // The metatable carries the tag by which kuvra_getvaluetype knows the table as a ray; without
    // it CheckRay would reject the value.
    kuvra_pushvaluemeta(L, kValueRay);
    lua_setmetatable(L, -2);
}

void LuaStack::Push(lua_State* L, const LuaBounds& v) {
    LuaState* state = LuaState::Get(L);
    // The same two ways as for a ray, with center before size in both the constructor call here
    // and the results ToBounds reads.
    if (state && state->PackBounds > 0) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, state->PackBounds);
        Push(L, v.center);
        Push(L, v.size);
        CallCached(L, 2, 1);
        return;
    }
    lua_createtable(L, 0, 2);
    Push(L, v.center);
    lua_setfield(L, -2, "center");
    Push(L, v.size);
    lua_setfield(L, -2, "size");
    kuvra_pushvaluemeta(L, kValueBounds);
    lua_setmetatable(L, -2);
}

namespace {
// Pushes the cached constructor `ref`, or a plain table tagged `tag` when the
// value libraries are not there (before start): then `fields` name the
// arguments.
bool PushConstructor(lua_State* L, int ref) {
    // On false nothing has been pushed, which the callers rely on when they work out where their
    // arguments begin.
    if (ref <= 0) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return true;
}
// Turns the arguments lying from `first` upward into one table that takes their place. With first
// at 4 and six fields, the arguments fill 4 to 9 and the table is built at 10, then moved into 4
// and the stack cut there. The order of `fields` must match the order of the pushes.
void PlainFromArguments(lua_State* L, int first, std::initializer_list<const char*> fields, int tag) {
    int n = static_cast<int>(fields.size());
    lua_createtable(L, 0, n);
    int i = 0;
    for (const char* f : fields) {
        lua_pushvalue(L, first + i++);
        lua_setfield(L, -2, f);
    }
    kuvra_pushvaluemeta(L, tag);
    lua_setmetatable(L, -2);
    lua_replace(L, first);
    lua_settop(L, first);
}
}  // namespace

void LuaStack::Push(lua_State* L, const LuaRaycastHit& hit, int flag) {
    LuaState* state = LuaState::Get(L);
    bool ctor = PushConstructor(L, state ? state->PackRaycastHit : 0);
    // Taken after the constructor is pushed, so it marks the first argument whether or not there
    // is a constructor below it.
    int first = lua_gettop(L) + 1;
    auto opt = [&](int bit, auto&& push) {
        // A field left out is still pushed as nil, so the arguments keep their places. A flag of 5
        // has bits 0 and 2 set and sends the collider and the point; the distance is sent whatever
        // the flag.
        if (flag & (1 << bit))
            push();
        else
            lua_pushnil(L);
    };
    opt(0, [&] { PushObject(L, hit.collider); });
    lua_pushnumber(L, hit.distance);
    opt(1, [&] { Push(L, hit.normal); });
    opt(2, [&] { Push(L, hit.point); });
    opt(3, [&] { PushObject(L, hit.rigidbody); });
    opt(4, [&] { PushObject(L, hit.transform); });
    if (ctor)
        CallCached(L, 6, 1);
    else
        PlainFromArguments(L, first, {"collider", "distance", "normal", "point", "rigidbody", "transform"},
                           kValueRaycastHit);
}

void LuaStack::Push(lua_State* L, const LuaTouch& t, int flag) {
    LuaState* state = LuaState::Get(L);
    bool ctor = PushConstructor(L, state ? state->PackTouch : 0);
    int first = lua_gettop(L) + 1;
    lua_pushnumber(L, t.fingerId);
    // The bits do not follow the push order: 2 is position, 4 is rawPosition and 1 is
    // deltaPosition. A flag of 3 therefore sends position and deltaPosition, with nil between
    // them.
    if (flag & 2) Push(L, t.position); else lua_pushnil(L);
    if (flag & 4) Push(L, t.rawPosition); else lua_pushnil(L);
    if (flag & 1) Push(L, t.deltaPosition); else lua_pushnil(L);
    lua_pushnumber(L, t.deltaTime);
    lua_pushnumber(L, t.tapCount);
    lua_pushnumber(L, t.phase);
    if (ctor)
        CallCached(L, 7, 1);
    else
        PlainFromArguments(L, first,
                           {"fingerId", "position", "rawPosition", "deltaPosition", "deltaTime", "tapCount", "phase"},
                           kValueTouch);
}

// Finds a metatable in steps: the type's own, then the shared one for arrays, then whatever a
// named module registers when required. If all of them fail the script gets nil and an error is
// logged; nothing is raised.
void LuaStack::PushObject(lua_State* L, const HostObject& obj) {
    if (obj.IsNull()) {
        lua_pushnil(L);
        return;
    }
    const LuaType* type = obj.type();
    // Value types have no identity to keep, so they skip the lookup of an existing userdata in
    // PushUserData.
    if (type->isValueType) {
        PushValue(L, obj);
        return;
    }
    LuaState* state = LuaState::Get(L);
    int meta = state ? state->GetMetaReference(type) : 0;
    if (meta == 0 && type->isArray && state) meta = state->ArrayMetatable;
    if (meta == 0 && state) {
        // A type may name a module that registers it on first use.
        std::string module = state->GetPreModule(type);
        if (!module.empty()) {
            lua_getglobal(L, "require");
            lua_pushlstring(L, module.data(), module.size());
            // Asks for no results, since the module's effect is the registration it performs. A
            // failure is logged and its message popped, leaving the stack level.
            if (lua_pcall(L, 1, 0, 0) != 0) {
                BridgeLog::LuaLog(1, lua_tostring(L, -1) ? lua_tostring(L, -1) : "require failed");
                lua_pop(L, 1);
            }
            // The first lookup was made before the module ran, so it has to be repeated.
            meta = state->GetMetaReference(type);
        }
    }
    if (meta == 0) {
        BridgeLog::LogError("Type {0} not wrap to lua", type->fullName);
        lua_pushnil(L);
        return;
    }
    PushUserData(L, obj, meta);
}

void LuaStack::PushUserData(lua_State* L, const HostObject& obj, int metaRef) {
    ObjectTranslator* translator = LuaState::GetTranslator(L);
    int id = -1;
    // An object already known to the translator is pushed as its existing userdata, so a script
    // sees the same value each time. Both steps have to succeed: if the id is known but its
    // userdata can no longer be pushed, a new id and userdata are made.
    if (translator->Getudata(obj.get(), id) && kuvra_pushudata(L, id)) return;
    id = translator->AddObject(obj);
    kuvra_pushnewudata(L, metaRef, id);
}

void LuaStack::PushValue(lua_State* L, const HostObject& boxed) {
    LuaState* state = LuaState::Get(L);
    int meta = state && boxed.type() ? state->GetMetaReference(boxed.type()) : 0;
    if (meta == 0) {
        BridgeLog::LogError("Type {0} not wrap to lua", boxed.type() ? boxed.type()->fullName : std::string("null"));
        lua_pushnil(L);
        return;
    }
    // Adds a new entry on each push without looking for an old one, so two pushes of one value are
    // separate objects to the script.
    int id = LuaState::GetTranslator(L)->AddObject(boxed);
    kuvra_pushnewudata(L, meta, id);
}

void LuaStack::SetBack(lua_State* L, int pos, const HostObject& obj) {
    // An id of -1 means the slot holds no host object, and then the call does nothing. Otherwise
    // the object behind the same id is replaced, so the script's userdata stays as it is.
    int id = kuvra_rawnetobj(L, pos);
    if (id != -1) LuaState::GetTranslator(L)->SetBack(id, obj);
}

void LuaStack::Destroy(lua_State* L, int pos) {
    int id = kuvra_rawnetobj(L, pos);
    if (id != -1) LuaState::GetTranslator(L)->Destroy(id);
}

void LuaStack::CheckArgsCount(lua_State* L, int n) {
    // The message gives the number of arguments received, not the number wanted.
    int top = lua_gettop(L);
    if (top != n) throw LuaException(FormatText("no overload for method takes '{0}' arguments", top));
}

// ---- reads -------------------------------------------------------------------------------

void LuaStack::TypeError(lua_State* L, int pos, const char* expected) {
    const char* got = lua_type(L, pos) == LUA_TNONE ? "no value" : luaL_typename(L, pos);
    throw LuaStackError(pos, FormatText("{0} expected, got {1}", expected, got));
}


bool LuaStack::CheckBoolean(lua_State* L, int pos) {
    // Lua's truthiness does not apply: nil, a number or a string raises instead of being
    // converted.
    if (lua_type(L, pos) != LUA_TBOOLEAN) TypeError(L, pos, "boolean");
    return lua_toboolean(L, pos) != 0;
}

std::optional<std::string> LuaStack::ToString(lua_State* L, int pos) {
    switch (lua_type(L, pos)) {
        case LUA_TSTRING: {
            std::size_t len = 0;
            const char* s = lua_tolstring(L, pos, &len);
            return std::string(s, len);
        }
        case LUA_TNUMBER: {
            lua_pushvalue(L, pos);  // converting a copy leaves the argument a number
            std::size_t len = 0;
            const char* s = lua_tolstring(L, -1, &len);
            std::string text(s, len);
            lua_pop(L, 1);
            return text;
        }
        case LUA_TUSERDATA: {
            HostObject o = ToObject(L, pos);
            // Descriptors are compared exactly, so only a host string is read; other host objects
            // give no value.
            if (o.type() == LuaType::Of<std::string>()) return *static_cast<std::string*>(o.get());
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

std::optional<std::string> LuaStack::CheckString(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    // Nil and a missing argument are a valid null string here, so callers have to handle the empty
    // result.
    if (t == LUA_TNIL || t == LUA_TNONE) return std::nullopt;
    if (t == LUA_TSTRING || t == LUA_TNUMBER) return ToString(L, pos);
    if (t == LUA_TUSERDATA) {
        HostObject o = ToObject(L, pos);
        if (o.type() == LuaType::Of<std::string>()) return *static_cast<std::string*>(o.get());
    }
    TypeError(L, pos, "string");
}

std::int64_t LuaStack::CheckInt64(lua_State* L, int pos) {
    // A 64-bit integer arrives as its own kind of value, because a Lua number is a double and
    // holds whole numbers exactly only up to 2^53. Plain numbers are still accepted below.
    if (kuvra_isint64(L, pos)) return kuvra_toint64(L, pos);
    if (lua_type(L, pos) == LUA_TNUMBER) return NumberToInteger<std::int64_t>(lua_tonumber(L, pos), pos);
    TypeError(L, pos, "long");
}

HostObject LuaStack::ToObject(lua_State* L, int pos) {
    pos = Abs(L, pos);
    int id = kuvra_rawnetobj(L, pos);
    // A script table may stand for a host object; if so the object it wraps is pushed, its id
    // read, and the push undone.
    if (id == -1 && kuvra_pushvptr(L, pos)) {
        id = kuvra_rawnetobj(L, -1);
        lua_pop(L, 1);
    }
    if (id == -1) return {};
    HostObject o;
    // An unknown id leaves the object empty, so a stale reference reads as nothing and does not
    // raise.
    LuaState::GetTranslator(L)->objects.TryGetValue(id, o);
    return o;
}



HostObject LuaStack::CheckObject(lua_State* L, int pos, const LuaType* type) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) {
        // A value type has no null, so nil is an error for it, while for other types it is an
        // empty result.
        if (type->isValueType) TypeError(L, pos, type->fullName.c_str());
        return {};
    }
    int id = kuvra_rawnetobj(L, pos);
    if (id == -1) {
        // Only a script table that wraps a host object may pass without an id of its own.
        if (!kuvra_isvptrtable(L, pos)) TypeError(L, pos, type->fullName.c_str());
    }
    HostObject o;
    bool found = false;
    if (id != -1) {
        found = LuaState::GetTranslator(L)->objects.TryGetValue(id, o);
    } else {
        o = ToObject(L, pos);
        // Set without a test because the result of ToObject is judged by the empty check below.
        found = true;
    }
    // Tested before the lookup result is used, so the script's null gives an empty object even
    // when the table has no entry for it.
    if (id == 1) return {};  // the script-side null
    // An id the translator no longer holds is a caller's error and raises, in contrast to a
    // destroyed engine object, which reads as null.
    if (!found || o.empty()) throw LuaStackError(pos, FormatText("{0} expected, got nil", type->fullName));
    if (o.IsNull()) return {};  // a destroyed engine object answers null
    // Tests the object's own type, so an object of a derived type is accepted where its base is
    // asked for.
    if (!o.type()->IsAssignableTo(type))
        throw LuaStackError(pos, FormatText("{0} expected, got {1}", type->fullName, ObjectTypeName(o)));
    return o;
}

HostObject LuaStack::CheckObject(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return {};
    if (kuvra_rawnetobj(L, pos) == -1 && !kuvra_isvptrtable(L, pos)) TypeError(L, pos, "object");
    // There is no type to compare with here, and an id that no longer resolves gives an empty
    // object where the typed version would raise.
    return ToObject(L, pos);
}

LuaByteBuffer LuaStack::CheckByteBuffer(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return {};
    if (t == LUA_TSTRING) {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, pos, &len);
        // The bytes are copied because Lua may free the string once it leaves the stack. The
        // byte[] case below copies as well, so writing to the result does not change the host
        // array.
        return LuaByteBuffer{std::make_shared<std::vector<unsigned char>>(s, s + len)};
    }
    if (auto* arr = ToObject(L, pos).As<LuaByteArray>())
        return LuaByteBuffer{std::make_shared<std::vector<unsigned char>>(arr->items)};
    TypeError(L, pos, "string or byte[]");
}

std::vector<char> LuaStack::CheckCharBuffer(lua_State* L, int pos) {
    // Unlike CheckByteBuffer, there is no early answer for nil or a missing argument.
    if (lua_type(L, pos) == LUA_TSTRING) {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, pos, &len);
        return std::vector<char>(s, s + len);
    }
    if (auto* arr = ToObject(L, pos).As<LuaCharArray>()) return arr->items;
    TypeError(L, pos, "string or char[]");
}

std::optional<LuaValues> LuaStack::CheckObjectArray(lua_State* L, int pos) {
    // Made absolute because every element pushed in the loops would shift a negative position.
    pos = Abs(L, pos);
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return std::nullopt;
    LuaValues out;
    if (t == LUA_TTABLE) {
        // A raw length that ignores metamethods; for a table with holes it may stop at one of
        // them.
        int n = static_cast<int>(lua_objlen(L, pos));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, pos, i);
            // A nil element is stored as an empty value, so the later elements keep their
            // positions.
            out.push_back(ToVarObject(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    if (auto* arr = ToObject(L, pos).As<LuaArray>()) {
        for (int i = 0; i < arr->Length(); ++i) {
            // Host arrays count from 0 and tables from 1. Each element passes over the stack so
            // that it goes through the same conversion as a table element.
            arr->PushElement(L, i);
            out.push_back(ToVarObject(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    TypeError(L, pos, "object[] or table");
}

std::optional<std::vector<std::string>> LuaStack::CheckStringArray(lua_State* L, int pos) {
    pos = Abs(L, pos);
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return std::nullopt;
    if (t == LUA_TTABLE) {
        std::vector<std::string> out;
        int n = static_cast<int>(lua_objlen(L, pos));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, pos, i);
            // Numbers are converted too, so {"a", 2, true, "b"} gives "a" and "2" and stops at
            // true.
            auto s = ToString(L, -1);
            lua_pop(L, 1);
            if (!s) break;  // the first element that is no string ends the array
            out.push_back(*s);
        }
        return out;
    }
    if (auto* arr = ToObject(L, pos).As<LuaArrayOf<std::string>>()) return arr->items;
    TypeError(L, pos, "string[]");
}

std::optional<std::vector<double>> LuaStack::CheckNumberArray(lua_State* L, int pos) {
    pos = Abs(L, pos);
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return std::nullopt;
    if (t == LUA_TTABLE) {
        std::vector<double> out;
        int n = static_cast<int>(lua_objlen(L, pos));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, pos, i);
            // Tests the type itself, because lua_tonumber would also accept text that looks like a
            // number: {1, 2, "3", 4} gives 1 and 2.
            bool ok = lua_type(L, -1) == LUA_TNUMBER;
            double d = lua_tonumber(L, -1);
            lua_pop(L, 1);
            if (!ok) break;
            out.push_back(d);
        }
        return out;
    }
    if (auto* arr = ToObject(L, pos).As<LuaArrayOf<double>>()) return arr->items;
    TypeError(L, pos, "double[]");
}

std::vector<bool> LuaStack::CheckBoolArray(lua_State*, int) { throw LuaException("not defined CheckBoolArray"); }

LuaValues LuaStack::CheckParamsObject(lua_State* L, int pos, int count) { return ToParamsObject(L, pos, count); }

LuaValues LuaStack::ToParamsObject(lua_State* L, int pos, int count) {
    LuaValues out;
    // Reads upward from pos, so with pos 2 and count 3 it takes arguments 2, 3 and 4. A count of
    // zero or less gives an empty list.
    for (int i = 0; i < count; ++i) out.push_back(ToVarObject(L, pos + i));
    return out;
}

namespace {
template <class H> std::shared_ptr<H> RefOf(lua_State* L, int pos) {
    // The reference is made from a copy, so the argument itself stays where the caller expects it.
    lua_pushvalue(L, pos);
    int ref = kuvraL_ref(L);
    LuaState* state = LuaState::Get(L);
    // Chosen at compile time from the handle type. The caller has already tested the Lua type, and
    // nothing here tests it again.
    if constexpr (std::is_same_v<H, LuaFunction>)
        return state->GetFunction(ref);
    else if constexpr (std::is_same_v<H, LuaTable>)
        return state->GetTable(ref);
    else
        return state->GetLuaThread(ref);
}
}  // namespace

LuaFunctionPtr LuaStack::CheckLuaFunction(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    // The Check reads for functions, tables and threads share this rule: nil or a missing argument
    // gives a null handle and another wrong type raises. Their To partners give null for both.
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    if (t != LUA_TFUNCTION) TypeError(L, pos, "function");
    return RefOf<LuaFunction>(L, pos);
}
LuaFunctionPtr LuaStack::ToLuaFunction(lua_State* L, int pos) {
    return lua_type(L, pos) == LUA_TFUNCTION ? RefOf<LuaFunction>(L, pos) : nullptr;
}
LuaTablePtr LuaStack::CheckLuaTable(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    if (t != LUA_TTABLE) TypeError(L, pos, "table");
    return RefOf<LuaTable>(L, pos);
}
LuaTablePtr LuaStack::ToLuaTable(lua_State* L, int pos) {
    return lua_type(L, pos) == LUA_TTABLE ? RefOf<LuaTable>(L, pos) : nullptr;
}
LuaThreadPtr LuaStack::CheckLuaThread(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    if (t != LUA_TTHREAD) TypeError(L, pos, "thread");
    return RefOf<LuaThread>(L, pos);
}
LuaThreadPtr LuaStack::ToLuaThread(lua_State* L, int pos) {
    return lua_type(L, pos) == LUA_TTHREAD ? RefOf<LuaThread>(L, pos) : nullptr;
}

namespace {
void RequireTag(lua_State* L, int pos, int tag) {
    // Names the wanted type in the error from the tag itself, so the message always matches the
    // test.
    if (kuvra_getvaluetype(L, pos) != tag) LuaStack::TypeError(L, pos, kuvra_valuetypename(tag));
}
}  // namespace

LuaVector2 LuaStack::ToVector2(lua_State* L, int pos) {
    LuaVector2 v;
    // Looks only for a table, not for its tag, so an untagged table is read as well; other values
    // leave the default vector. The other To reads of value types begin with the same test.
    if (lua_istable(L, pos)) kuvra_tovec2(L, pos, &v.x, &v.y);
    return v;
}
LuaVector3 LuaStack::ToVector3(lua_State* L, int pos) {
    LuaVector3 v;
    if (lua_istable(L, pos)) kuvra_tovec3(L, pos, &v.x, &v.y, &v.z);
    return v;
}
LuaVector4 LuaStack::ToVector4(lua_State* L, int pos) {
    LuaVector4 v;
    if (lua_istable(L, pos)) kuvra_tovec4(L, pos, &v.x, &v.y, &v.z, &v.w);
    return v;
}
LuaQuaternion LuaStack::ToQuaternion(lua_State* L, int pos) {
    LuaQuaternion v;
    if (lua_istable(L, pos)) kuvra_toquat(L, pos, &v.x, &v.y, &v.z, &v.w);
    return v;
}
LuaColor LuaStack::ToColor(lua_State* L, int pos) {
    LuaColor v;
    if (lua_istable(L, pos)) kuvra_toclr(L, pos, &v.r, &v.g, &v.b, &v.a);
    return v;
}
LuaRay LuaStack::ToRay(lua_State* L, int pos) {
    // Needed because the function and the fields pushed below would shift a negative position.
    pos = Abs(L, pos);
    LuaRay r;
    if (!lua_istable(L, pos)) return r;
    LuaState* state = LuaState::Get(L);
    if (state && state->UnpackRay > 0) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, state->UnpackRay);
        lua_pushvalue(L, pos);
        CallCached(L, 1, 2);  // direction, origin: the order of Ray.New
        // The first of two results lies deeper, so -2 is the direction and -1 the origin.
        r.direction = ToVector3(L, -2);
        r.origin = ToVector3(L, -1);
        lua_pop(L, 2);
        return r;
    }
    // Matches the plain table that Push builds before the value libraries exist. Both fields are
    // left on the stack and popped together.
    lua_getfield(L, pos, "origin");
    r.origin = ToVector3(L, -1);
    lua_getfield(L, pos, "direction");
    r.direction = ToVector3(L, -1);
    lua_pop(L, 2);
    return r;
}
LuaBounds LuaStack::ToBounds(lua_State* L, int pos) {
    pos = Abs(L, pos);
    LuaBounds b;
    if (!lua_istable(L, pos)) return b;
    LuaState* state = LuaState::Get(L);
    if (state && state->UnpackBounds > 0) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, state->UnpackBounds);
        lua_pushvalue(L, pos);
        CallCached(L, 1, 2);
        // Center is the first result and size the second, the order in which Push hands them to
        // the constructor.
        b.center = ToVector3(L, -2);
        b.size = ToVector3(L, -1);
        lua_pop(L, 2);
        return b;
    }
    lua_getfield(L, pos, "center");
    b.center = ToVector3(L, -1);
    lua_getfield(L, pos, "size");
    b.size = ToVector3(L, -1);
    lua_pop(L, 2);
    return b;
}

namespace {
// Pushes field `name` of the table at pos, or its element `index` when the
// field is nil.
void PushField(lua_State* L, int pos, const char* name, int index) {
    // pos has to be absolute, since it is used again after the push. Exactly one value is left in
    // either case, nil included, which lets callers pop by the number of fields they read.
    lua_getfield(L, pos, name);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_rawgeti(L, pos, index);
}
}  // namespace

LuaRaycastHit LuaStack::ToRaycastHit(lua_State* L, int pos) {
    pos = Abs(L, pos);
    LuaRaycastHit h;
    if (!lua_istable(L, pos)) return h;
    // The fallback indices 1 to 6 follow the argument order of the push, so a table without names
    // works too: in {c, 2.5} the distance is 2.5.
    PushField(L, pos, "collider", 1);
    h.collider = ToObject(L, -1);
    PushField(L, pos, "distance", 2);
    h.distance = static_cast<float>(lua_tonumber(L, -1));
    PushField(L, pos, "normal", 3);
    h.normal = ToVector3(L, -1);
    PushField(L, pos, "point", 4);
    h.point = ToVector3(L, -1);
    PushField(L, pos, "rigidbody", 5);
    h.rigidbody = ToObject(L, -1);
    PushField(L, pos, "transform", 6);
    h.transform = ToObject(L, -1);
    // Each of the six reads left one value behind.
    lua_pop(L, 6);
    return h;
}

LuaTouch LuaStack::ToTouch(lua_State* L, int pos) {
    pos = Abs(L, pos);
    LuaTouch t;
    if (!lua_istable(L, pos)) return t;
    PushField(L, pos, "fingerId", 1);
    // The cast drops any fraction, and a missing field reads as 0 because lua_tonumber gives 0 for
    // nil.
    t.fingerId = static_cast<int>(lua_tonumber(L, -1));
    PushField(L, pos, "position", 2);
    t.position = ToVector2(L, -1);
    PushField(L, pos, "rawPosition", 3);
    t.rawPosition = ToVector2(L, -1);
    PushField(L, pos, "deltaPosition", 4);
    t.deltaPosition = ToVector2(L, -1);
    PushField(L, pos, "deltaTime", 5);
    t.deltaTime = static_cast<float>(lua_tonumber(L, -1));
    PushField(L, pos, "tapCount", 6);
    t.tapCount = static_cast<int>(lua_tonumber(L, -1));
    PushField(L, pos, "phase", 7);
    t.phase = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 7);
    return t;
}

LuaVector2 LuaStack::CheckVector2(lua_State* L, int pos) {
    // The tag is required first, so a hand-made table with x and y but no tag raises here although
    // ToVector2 would read it. The other Check reads of value types work in the same way.
    RequireTag(L, pos, kValueVector2);
    return ToVector2(L, pos);
}
LuaVector3 LuaStack::CheckVector3(lua_State* L, int pos) {
    RequireTag(L, pos, kValueVector3);
    return ToVector3(L, pos);
}
LuaVector4 LuaStack::CheckVector4(lua_State* L, int pos) {
    RequireTag(L, pos, kValueVector4);
    return ToVector4(L, pos);
}
LuaQuaternion LuaStack::CheckQuaternion(lua_State* L, int pos) {
    RequireTag(L, pos, kValueQuaternion);
    return ToQuaternion(L, pos);
}
LuaColor LuaStack::CheckColor(lua_State* L, int pos) {
    RequireTag(L, pos, kValueColor);
    return ToColor(L, pos);
}
LuaLayerMask LuaStack::CheckLayerMask(lua_State* L, int pos) {
    // A plain number is accepted before the tag is tested, because a layer mask held in a LuaValue
    // is pushed as a number.
    if (lua_type(L, pos) == LUA_TNUMBER) return LuaLayerMask{static_cast<int>(lua_tointeger(L, pos))};
    RequireTag(L, pos, kValueLayerMask);
    return LuaLayerMask{kuvra_tolayermask(L, pos)};
}
LuaRay LuaStack::CheckRay(lua_State* L, int pos) {
    RequireTag(L, pos, kValueRay);
    return ToRay(L, pos);
}
LuaBounds LuaStack::CheckBounds(lua_State* L, int pos) {
    RequireTag(L, pos, kValueBounds);
    return ToBounds(L, pos);
}

LuaValue LuaStack::ToVarObject(lua_State* L, int pos) {
    // Fixed once here, so each branch can pass the position on to helpers that push.
    pos = Abs(L, pos);
    switch (lua_type(L, pos)) {
        case LUA_TBOOLEAN: return LuaValue(lua_toboolean(L, pos) != 0);
        case LUA_TLIGHTUSERDATA: return LuaValue(LightUserData{lua_touserdata(L, pos)});
        case LUA_TNUMBER: return LuaValue(static_cast<double>(lua_tonumber(L, pos)));
        case LUA_TSTRING: {
            std::size_t len = 0;
            const char* s = lua_tolstring(L, pos, &len);
            return LuaValue(std::string(s, len));
        }
        case LUA_TTABLE:
            // The tag decides between a host value and a table handle. Raycast hits and touches
            // have no case, so they arrive as ordinary script tables.
            switch (kuvra_getvaluetype(L, pos)) {
                case kValueVector3: return LuaValue(ToVector3(L, pos));
                case kValueQuaternion: return LuaValue(ToQuaternion(L, pos));
                case kValueVector2: return LuaValue(ToVector2(L, pos));
                case kValueColor: return LuaValue(ToColor(L, pos));
                case kValueVector4: return LuaValue(ToVector4(L, pos));
                case kValueRay: return LuaValue(ToRay(L, pos));
                case kValueBounds: return LuaValue(ToBounds(L, pos));
                case kValueLayerMask: return LuaValue(LuaLayerMask{kuvra_tolayermask(L, pos)});
                default: return LuaValue(RefOf<LuaTable>(L, pos));
            }
        case LUA_TFUNCTION: return LuaValue(RefOf<LuaFunction>(L, pos));
        case LUA_TUSERDATA:
            // Has to come before ToObject, because a 64-bit integer is userdata too and would
            // otherwise be looked up as a host object.
            if (kuvra_isint64(L, pos)) return LuaValue(kuvra_toint64(L, pos));
            return LuaValue(ToObject(L, pos));
        case LUA_TTHREAD: return LuaValue(RefOf<LuaThread>(L, pos));
        default: return {};
    }
}

// ---- guard -----------------------------------------------------------------------------------

int LuaStack::RaiseFromTop(lua_State* L, int argument) {
    // Expects the message on top of the stack. With an argument number Lua adds its "bad argument"
    // text; otherwise the message is raised as it stands. Neither call returns, and Lua built as C
    // leaves by longjmp, so no C++ object that needs its destructor may be live in the frames it
    // skips.
    if (argument > 0) return luaL_argerror(L, argument, lua_tostring(L, -1));
    return lua_error(L);
}

// ---- script utilities ---------------------------------------------------------------------------

namespace {

int IsNull(lua_State* L) {
    int t = lua_type(L, 1);
    if (t == LUA_TNIL || t == LUA_TNONE) {
        lua_pushboolean(L, 1);
        return 1;
    }
    int id = kuvra_rawnetobj(L, 1);
    // Values that are not host objects, such as 0, "" or a table, are not null.
    if (id == -1) {
        lua_pushboolean(L, 0);
        return 1;
    }
    HostObject o;
    bool found = LuaState::GetTranslator(L)->objects.TryGetValue(id, o);
    // An id that no longer resolves counts as null just like a destroyed engine object, so a
    // script can test a reference before using it.
    lua_pushboolean(L, !found || o.IsNull());
    return 1;
}

int ToLString(lua_State* L) {
    HostObject o = LuaStack::ToObject(L, 1);
    if (auto* bytes = o.As<LuaByteArray>()) {
        // Pushed with its length, so zero bytes in the array survive in the string.
        lua_pushlstring(L, reinterpret_cast<const char*>(bytes->items.data()), bytes->items.size());
        return 1;
    }
    if (auto* chars = o.As<LuaCharArray>()) {  // host chars are UTF-8 code units already
        lua_pushlstring(L, chars->items.data(), chars->items.size());
        return 1;
    }
    LuaStack::TypeError(L, 1, "byte[] or char[]");
}

int TypeOf(lua_State* L) {
    // A registered class is tried first, then a tagged value: passing a Vector3 table has no class
    // reference and is answered by its tag.
    int ref = kuvra_classref(L, 1);
    if (ref != 0) {
        if (const LuaType* t = LuaStatic::GetClassType(L, ref)) {
            LuaStack::Push(L, t);
            return 1;
        }
    }
    if (const LuaType* t = TypeOfTag(kuvra_getvaluetype(L, 1))) {
        LuaStack::Push(L, t);
        return 1;
    }
    BridgeLog::LogError("type not register to lua");
    // An unknown type is logged and gives nil, so the script goes on running.
    lua_pushnil(L);
    return 1;
}

}  // namespace

void LuaStack::OpenLibs(lua_State* L) {
    // These calls give the shared descriptors their names before a script can reach them.
    NameValueTypes();
    ByteArrayType();
    CharArrayType();
    int top = lua_gettop(L);
    kuvra_createtable(L, "kuvra", 0);
    // Registered through Guard because the helpers report errors by throwing, and a C++ exception
    // must not pass through Lua's C frames.
    lua_pushcfunction(L, Guard<IsNull>);
    lua_setfield(L, -2, "isnull");
    lua_pushcfunction(L, Guard<ToLString>);
    lua_setfield(L, -2, "tolstring");
    lua_pushcfunction(L, Guard<TypeOf>);
    lua_setfield(L, -2, "typeof");
    kuvra_pushnull(L);
    lua_setfield(L, -2, "null");
    // Pushed a second time because lua_setfield has taken the first one off the stack.
    kuvra_pushnull(L);
    lua_setglobal(L, "null");
    lua_settop(L, top);
}

// ---- overload tests -----------------------------------------------------------------------------

bool TypeChecker::CheckType(lua_State* L, const LuaType* type, int pos) {
    if (type == nullptr) return false;
    // Enums are compared as 32-bit integers, so a number fits an enum parameter.
    if (type->isEnum) type = LuaType::Of<std::int32_t>();
    // The root type accepts everything, nil included, so it has to be tested before the nil rule
    // below.
    if (type == LuaType::Root()) return true;
    int t = lua_type(L, pos);
    // A number fits a string parameter because CheckString converts it.
    if (t == LUA_TNUMBER && type->isString) return true;
    switch (t) {
        case LUA_TNIL:
        case LUA_TNONE: return !type->isValueType;
        case LUA_TBOOLEAN: return type == LuaType::Of<bool>();
        case LUA_TLIGHTUSERDATA: return type == LightUserDataType();
        // A number fits every primitive type, so 1.5 also matches an integer parameter and this
        // test cannot separate an int overload from a double one.
        case LUA_TNUMBER: return type->isPrimitive;
        // Text also fits byte[] and char[], in step with CheckByteBuffer and CheckCharBuffer,
        // which read strings.
        case LUA_TSTRING: return type->isString || type == ByteArrayType() || type == CharArrayType();
        case LUA_TTABLE: {
            // The elements are not looked at, so a table fits an array of whatever element type.
            if (type->isArray || type == LuaTableType()) return true;
            if (type->isValueType) {
                int tag = ValueTagOf(type);
                // A value type with no tag of its own cannot match a table; the first half also
                // stops an untagged table from matching it by accident.
                return tag != kValueNone && kuvra_getvaluetype(L, pos) == tag;
            }
            if (!kuvra_pushvptr(L, pos)) return false;
            // Tests the wrapped host object in place of the table, at an absolute position so that
            // the recursion can push freely. The pop after it keeps the stack level.
            bool ok = CheckType(L, type, lua_gettop(L));
            lua_pop(L, 1);
            return ok;
        }
        case LUA_TFUNCTION: return type == LuaFunctionType();
        case LUA_TUSERDATA: {
            if (kuvra_isint64(L, pos)) return type == LuaType::Of<std::int64_t>();
            int id = kuvra_rawnetobj(L, pos);
            if (id == -1) return false;
            HostObject o;
            LuaState::GetTranslator(L)->objects.TryGetValue(id, o);
            // An id that no longer resolves is treated like nil and fits only types that can be
            // null.
            if (o.empty()) return !type->isValueType;
            return o.type()->IsAssignableTo(type);
        }
        default:
            BridgeLog::LuaLog(1, std::string("undefined type to check") + lua_typename(L, t));
            return false;
    }
}

bool TypeChecker::CheckTypes(lua_State* L, int first, std::initializer_list<const LuaType*> types) {
    int pos = first;
    // Stops at the first mismatch. With first at 2, two types are tested at positions 2 and 3;
    // surplus arguments are not noticed, so the caller has to compare the count itself.
    for (const LuaType* t : types)
        if (!CheckType(L, t, pos++)) return false;
    return true;
}

}  // namespace wc
