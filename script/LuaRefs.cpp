// Function, table and thread handles.
#include <cinttypes>
#include <cstdio>

#include "script/BridgeLog.h"
#include "script/LuaFunction.h"
#include "script/LuaStack.h"
#include "script/LuaState.h"
#include "script/LuaTable.h"
#include "native/kuvra/kuvra.h"

extern "C" {
#include <lauxlib.h>
}

namespace wc {

using native::kuvra_pushtraceback;

LuaBaseRef::LuaBaseRef(int ref, LuaState* state, std::string n) : name(std::move(n)), reference(ref), luaState(state) {}

LuaBaseRef::~LuaBaseRef() { Dispose(false); }

// Gives back one use; the Lua reference is released only when the last goes. With a count of 2,
// the first call leaves the handle working.
void LuaBaseRef::Dispose() {
    if (--count <= 0) Dispose(true);
}

void LuaBaseRef::Dispose(bool disposeManagedResources) {
    // The flag makes the release happen once, even when an explicit Dispose is followed by the
    // destructor.
    if (beDisposed) return;
    beDisposed = true;
    // Only positive references are handed back, as Lua's own markers for "no reference" and "nil"
    // are negative.
    if (reference > 0 && luaState != nullptr) luaState->CollectRef(reference, name, !disposeManagedResources);
    luaState = nullptr;
    reference = 0;
}

// Pushes exactly one value in either case, nil for a released handle, so callers can count on the
// stack height.
void LuaBaseRef::Push(lua_State* L) const {
    if (reference == 0 || luaState == nullptr)
        lua_pushnil(L);
    else
        lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
}

// A null pointer equals a released handle, much as both are nil to a script. Otherwise registry
// slots are compared, not the Lua values in them.
bool LuaBaseRef::Same(const LuaBaseRef* a, const LuaBaseRef* b) {
    if (a == b) return true;
    if (a == nullptr) return b->reference == 0;
    if (b == nullptr) return a->reference == 0;
    return a->reference == b->reference;
}

// ---- LuaFunction ---------------------------------------------------------------

lua_State* LuaFunction::State() const {
    // The handle may be released while its own call is running; the main state then takes over so
    // that pushes still have a target.
    if (luaState) return luaState->L;
    return LuaState::mainState ? LuaState::mainState->L : nullptr;
}

// Opens a call frame; the order is BeginPCall, pushes, PCall, EndPCall. The enclosing call's
// positions are saved first, which lets a function be entered again while it is running.
void LuaFunction::BeginPCall() {
    if (luaState == nullptr) throw LuaException("LuaFunction has been disposed");
    stack.push_back(FuncData{oldTop, stackPos});
    oldTop = luaState->BeginPCall(reference);
    argCount = 0;
    stackPos = -1;
}

void LuaFunction::Push(std::string_view text) {
    LuaStack::Push(State(), text);
    ++argCount;
}

void LuaFunction::PushArgs(const LuaValues* args) {
    if (args == nullptr) return;
    for (const LuaValue& v : *args) LuaStack::Push(State(), v);
    // argCount has to match the values actually pushed, because PCall tells Lua how many arguments
    // to take from the stack.
    argCount += static_cast<int>(args->size());
}

void LuaFunction::PCall() {
    // Results start just above oldTop: if oldTop is 5, the first result is at 6, and EndPCall
    // later cuts the stack to 4.
    stackPos = oldTop + 1;
    LuaState* state = luaState ? luaState : LuaState::mainState;
    try {
        state->PCall(argCount, oldTop);
    } catch (const std::exception& e) {
        EndPCall();
        BridgeLog::LogError("Error {0}", std::string(e.what()));
    }
}

void LuaFunction::EndPCall() {
    // -1 means that no call is open, so there is nothing to unwind.
    if (oldTop == -1) return;
    if (luaState != nullptr) {
        lua_settop(luaState->L, oldTop - 1);
        argCount = 0;
        FuncData d = stack.back();
        stack.pop_back();
        oldTop = d.oldTop;
        stackPos = d.stackPos;
        return;
    }
    // Released during its own call: restore the main state's stack.
    if (LuaState::mainState) lua_settop(LuaState::mainState->L, oldTop - 1);
    argCount = 0;
    if (!stack.empty()) {
        FuncData d = stack.back();
        stack.pop_back();
        oldTop = d.oldTop;
        stackPos = d.stackPos;
    } else {
        oldTop = -1;
    }
}

void LuaFunction::Call() {
    BeginPCall();
    PCall();
    EndPCall();
}

std::optional<LuaValues> LuaFunction::Call(const LuaValues& args) {
    BeginPCall();
    // Room for the arguments plus six spare slots is secured before pushing, since Lua does not
    // grow the stack by itself. The frame is closed before throwing.
    if (!luaState->LuaCheckStack(static_cast<int>(args.size()) + 6)) {
        EndPCall();
        throw LuaException("stack overflow");
    }
    PushArgs(&args);
    PCall();
    // luaState is read again because the script may have released this handle during the call.
    LuaState* state = luaState ? luaState : LuaState::mainState;
    std::optional<LuaValues> results;
    if (oldTop != -1 && state) results = state->CheckObjects(oldTop);
    EndPCall();
    return results;
}

// ---- LuaTable --------------------------------------------------------------------

namespace {
// Receives the table at index 1 and the key at 2. Running the lookup inside a C function puts it
// under lua_pcall, so an error in __index can be caught.
int GetTableFn(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}
int SetTableFn(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}
// t[key] with metamethods, protected: a script error in a metamethod is
// logged and reads as nil. Leaves one value on the stack.
void ProtectedGet(lua_State* L, const LuaBaseRef& t, std::string_view key) {
    // The handler goes below the function and its arguments, so its index stays valid while
    // lua_pcall consumes them.
    kuvra_pushtraceback(L);
    int handler = lua_gettop(L);
    lua_pushcfunction(L, GetTableFn);
    t.Push(L);
    LuaStack::Push(L, key);
    if (lua_pcall(L, 2, 1, handler) != 0) {
        const char* msg = lua_tostring(L, -1);
        BridgeLog::LuaLog(1, msg ? msg : "error in table access");
        lua_pop(L, 1);
        // A nil replaces the error message, so both outcomes leave one value above the handler,
        // which is then taken out from beneath it.
        lua_pushnil(L);
    }
    lua_remove(L, handler);
}
// Restores the stack height on every way out of a scope, including early returns and exceptions.
struct TopGuard {
    lua_State* L;
    int top;
    explicit TopGuard(lua_State* s) : L(s), top(lua_gettop(s)) {}
    ~TopGuard() { lua_settop(L, top); }
};
}  // namespace

LuaValue LuaTable::Get(std::string_view key) const {
    if (luaState == nullptr) {
        BridgeLog::LuaLog(1, "LuaTable has been disposed");
        return {};
    }
    lua_State* L = luaState->L;
    TopGuard guard(L);
    ProtectedGet(L, *this, key);
    // The value is converted before the guard's destructor cuts the stack, so it is still there to
    // be read.
    return LuaStack::ToVarObject(L, -1);
}

// Assigns through lua_settable, so __newindex runs. A script error is logged and not passed on,
// and the guard clears whatever remains on the stack.
void LuaTable::Set(std::string_view key, const LuaValue& value) {
    if (luaState == nullptr) {
        BridgeLog::LuaLog(1, "LuaTable has been disposed");
        return;
    }
    lua_State* L = luaState->L;
    TopGuard guard(L);
    kuvra_pushtraceback(L);
    int handler = lua_gettop(L);
    lua_pushcfunction(L, SetTableFn);
    Push(L);
    LuaStack::Push(L, key);
    LuaStack::Push(L, value);
    if (lua_pcall(L, 3, 0, handler) != 0) {
        const char* msg = lua_tostring(L, -1);
        BridgeLog::LuaLog(1, msg ? msg : "error in table access");
    }
}

std::optional<std::string> LuaTable::GetStringField(std::string_view fieldName) const {
    if (luaState == nullptr) {
        BridgeLog::LuaLog(1, "LuaTable has been disposed");
        return std::nullopt;
    }
    lua_State* L = luaState->L;
    TopGuard guard(L);
    ProtectedGet(L, *this, fieldName);
    // A failed string check arrives as an exception and is turned into a logged nullopt, so
    // callers need no handler of their own.
    try {
        return LuaStack::CheckString(L, -1);
    } catch (const std::exception& e) {
        BridgeLog::LuaLog(1, e.what());
        return std::nullopt;
    }
}

// Copies elements 1 to n by raw access, without metamethods; other keys are left out. {10, 20, x =
// 1} gives two values.
LuaValues LuaTable::ToArray() const {
    LuaValues out;
    if (luaState == nullptr) {
        BridgeLog::LuaLog(1, "LuaTable has been disposed");
        return out;
    }
    lua_State* L = luaState->L;
    TopGuard guard(L);
    Push(L);
    int n = static_cast<int>(lua_objlen(L, -1));
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, i);
        out.push_back(LuaStack::ToVarObject(L, -1));
        lua_pop(L, 1);
    }
    return out;
}

std::string LuaTable::ToString() const {
    const void* p = nullptr;
    if (luaState != nullptr) {
        lua_State* L = luaState->L;
        TopGuard guard(L);
        Push(L);
        p = lua_topointer(L, -1);
    }
    // Forty bytes are ample: 8 for the prefix, up to 16 hex digits on a 64-bit platform and the
    // terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "table:0x%" PRIXPTR, reinterpret_cast<std::uintptr_t>(p));
    return buf;
}

LuaDictTable LuaTable::ToDictTable() {
    if (luaState == nullptr) return LuaDictTable(nullptr);
    // shared_from_this requires that the table is already owned by a shared_ptr.
    return LuaDictTable(std::static_pointer_cast<LuaTable>(shared_from_this()));
}

LuaDictTable::LuaDictTable(std::shared_ptr<LuaTable> t) : table(std::move(t)) {
    if (table) {
        table->AddRef();
        state = table->luaState;
    }
}

LuaDictTable::~LuaDictTable() {
    // Gives back the use taken at construction; other holders of the same
    // handle keep it.
    if (table && table->IsAlive()) table->Dispose();
}

// Releases the table at once whatever its use count, unlike the destructor, so other holders of
// the handle lose it too.
void LuaDictTable::Dispose() {
    if (table) table->Dispose(true);
}

LuaDictTable::Enumerator LuaDictTable::GetEnumerator() const {
    // A released table is passed on as reference 0, which gives an enumerator that ends
    // immediately.
    return Enumerator(state, table && table->luaState ? table->reference : 0);
}

// Leaves the table and a nil key on the Lua stack between steps; nil makes lua_next start at the
// first entry. Callers must keep the stack balanced until Dispose.
LuaDictTable::Enumerator::Enumerator(LuaState* s, int reference) : state(s) {
    if (state == nullptr || reference == 0) {
        state = nullptr;
        return;
    }
    lua_rawgeti(state->L, LUA_REGISTRYINDEX, reference);
    tableIndex_ = lua_gettop(state->L);
    lua_pushnil(state->L);
}

bool LuaDictTable::Enumerator::MoveNext() {
    current = {};
    if (state == nullptr || tableIndex_ == 0) return false;
    lua_State* L = state->L;
    if (lua_gettop(L) != tableIndex_ + 1) return false;  // the key must be on top
    // lua_next takes the old key and pushes the next key and value, or nothing at the end. Only
    // the table then remains, so further calls fail the height check above.
    if (lua_next(L, tableIndex_) == 0) {
        lua_settop(L, tableIndex_);
        return false;
    }
    current = {LuaStack::ToVarObject(L, -2), LuaStack::ToVarObject(L, -1)};
    // Drops the value but keeps the key, from which the next step continues.
    lua_pop(L, 1);
    return true;
}

void LuaDictTable::Enumerator::Dispose() {
    if (state == nullptr || tableIndex_ == 0) return;
    // Cuts away the table and everything above it, so nested enumerators must be disposed
    // innermost first. Clearing the index makes a second call do nothing.
    lua_settop(state->L, tableIndex_ - 1);
    tableIndex_ = 0;
}

}  // namespace wc
