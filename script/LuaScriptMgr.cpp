/*
 * Gives the host one shared, lazily built owner of the Lua state and the routes by which it runs
 * scripts. A module name goes through Loader, which asks the path hook and then the byte hook and
 * records the name in fileList; the file-running methods consult that set and skip names found in
 * it. Calls by name resolve through FunctionByName, which keeps a handle for each name and
 * compares it with what the global holds now. The constructor wires the hooks into the state, and
 * Start has to follow before the traceback handle exists. The static stack helpers at the end work
 * on the state passed in and lean mostly on LuaStack.
 */
#include "script/LuaScriptMgr.h"

#include <charconv>
#include <cmath>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/crypto/DataEncrypt.h"
#include "core/util/Util.h"
#include "engine/time/Time.h"
#include "native/pak/PackageAnalyser.h"
#include "script/LuaStack.h"
#include "script/ObjectTranslator.h"

namespace wc {

std::unique_ptr<LuaScriptMgr> LuaScriptMgr::mInstance;
LuaScriptMgr::LuaPathDelegate LuaScriptMgr::mLuaPath;
LuaScriptMgr::LuaGetBuffDelegate LuaScriptMgr::mLuaGetBuf;
std::string LuaScriptMgr::m_data_path;
std::string LuaScriptMgr::m_persistent_data_path;
std::string LuaScriptMgr::m_streaming_assets_path;
std::string LuaScriptMgr::m_temporary_cache_path;
ObjectTranslator* LuaScriptMgr::_translator = nullptr;
LuaFunctionPtr LuaScriptMgr::traceback;

LuaScriptMgr& LuaScriptMgr::GetInstance() {
    // The constructor is private, so make_unique could not reach it. mInstance stays empty while
    // the constructor runs, so nothing called from there may use GetInstance, or a second instance
    // would be built.
    if (!mInstance) mInstance.reset(new LuaScriptMgr());
    return *mInstance;
}

void LuaScriptMgr::DestroyInstance() {
    // This handle is static and would outlive the state it points into, so it goes before the
    // instance does.
    traceback.reset();
    // Both hooks are emptied because LuaPath and LuaGetBuf accept a value only while the slot is
    // empty; otherwise the next instance would keep the old ones.
    mLuaPath = nullptr;
    mLuaGetBuf = nullptr;
    if (mInstance) {
        // Handles first: their release needs the state.
        mInstance->calledByName_.clear();
        mInstance->updateFunc.reset();
        mInstance->lateUpdateFunc.reset();
        mInstance->fixedUpdateFunc.reset();
        mInstance.reset();
    }
    // A raw pointer into the state just destroyed; with null here ReleaseLuaObj returns early
    // instead of following it.
    _translator = nullptr;
}

LuaScriptMgr::LuaScriptMgr() {
    lua = std::make_unique<LuaState>();
    _translator = lua->translator.get();
    // The lambda holds this, which works because the state is a member and is destroyed with the
    // manager.
    lua->loader = [this](const std::string& name) { return Loader(name); };
    // Reads the static hook at call time, so a hook set after construction still takes effect.
    // Without one the answer is empty text, whereas Loader falls back to the name itself.
    lua->sourcePath = [](const std::string& name) { return mLuaPath ? mLuaPath(name) : std::string(); };
    lua_pushnumber(lua->L, 0);
    lua_setglobal(lua->L, "_LuaScriptMgr");
    CopyPaths();
}

// Takes a snapshot: a later change to the folders in Util shows here only after another call.
void LuaScriptMgr::CopyPaths() {
    m_data_path = Util::m_data_path;
    m_persistent_data_path = Util::m_persistent_data_path;
    m_streaming_assets_path = Util::m_streaming_assets_path;
    m_temporary_cache_path = Util::m_temporary_cache_path;
}

void LuaScriptMgr::Start() {
    // The state has to start first, because the lookup of "traceback" that follows throws when no
    // script has defined that function.
    lua->Start();
    OnBundleLoaded();
}

void LuaScriptMgr::OnBundleLoaded() {
    lua->InstallPrintAndError();
    traceback = GetLuaFunction("traceback");
}

lua_State* LuaScriptMgr::GetL() const { return lua->L; }

// ---- per-frame -----------------------------------------------------------------------------

void LuaScriptMgr::Update() {
    // With no update function the frame ends here, so Collect below is skipped too.
    if (IsNull(updateFunc)) return;
    updateFunc->Call(engine::Time::deltaTime());
    lua->Collect();
}

void LuaScriptMgr::LateUpate() {
    if (!IsNull(lateUpdateFunc)) lateUpdateFunc->Call();
}

void LuaScriptMgr::FixedUpdate() {
    if (!IsNull(fixedUpdateFunc)) fixedUpdateFunc->Call(engine::Time::fixedDeltaTime());
}

void LuaScriptMgr::SetFrameFunction(LuaFunctionPtr& field, std::string_view name) {
    if (name.empty()) {
        // Dropping the handle is what turns the hook off, since the frame methods test it on each
        // call.
        field.reset();
        return;
    }
    // The handle it replaces keeps its use: global functions stay alive.
    field = GetLuaFunction(name);
}

// The three setters differ only in the member they pass by reference. GetLuaFunction throws before
// the assignment happens, which is how a failed lookup leaves the earlier choice in place.
void LuaScriptMgr::SetLuaUpdateFun(std::string_view name) { SetFrameFunction(updateFunc, name); }
void LuaScriptMgr::SetLuaLateUpdateFun(std::string_view name) { SetFrameFunction(lateUpdateFunc, name); }
void LuaScriptMgr::SetLuaFixedUpdateFun(std::string_view name) { SetFrameFunction(fixedUpdateFunc, name); }

// ---- hooks and the loader ------------------------------------------------------------------

void LuaScriptMgr::LuaPath(LuaPathDelegate hook) {
    // Passing an empty hook while the slot is empty leaves it open for a later one.
    if (!mLuaPath) mLuaPath = std::move(hook);
}

void LuaScriptMgr::LuaGetBuf(LuaGetBuffDelegate hook) {
    if (!mLuaGetBuf) mLuaGetBuf = std::move(hook);
}

std::optional<std::vector<std::uint8_t>> LuaScriptMgr::Loader(const std::string& name) {
    // Without a path hook the module name serves as the path unchanged.
    std::string path = mLuaPath ? mLuaPath(name) : name;
    if (path.empty()) {
        BridgeLog::LuaLog(1, FormatText("lua error\n loader {0} lua file faild", name));
        // Returns before the name is recorded, so a module whose path was not found can be asked
        // for again.
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    if (mLuaGetBuf) bytes = mLuaGetBuf(path);
    // Records the module name, not the resolved path, because DoFile looks up the name its caller
    // gives.
    fileList.insert(name);
    return bytes;
}

// ---- running code --------------------------------------------------------------------------

std::optional<LuaValues> LuaScriptMgr::DoFile(const std::string& fileName) {
    // No value here means the name was loaded before. The name is added by Loader, not by this
    // method, and ReloadFile empties the set.
    if (fileList.count(fileName)) return std::nullopt;
    return lua->DoFile(fileName);
}

std::optional<LuaValues> LuaScriptMgr::DoFile(std::vector<std::uint8_t>* text, const std::string& fileName) {
    std::string err;
    return DoFile(text, fileName, err);
}

std::optional<LuaValues> LuaScriptMgr::DoFile(std::vector<std::uint8_t>* text, const std::string& fileName,
                                              std::string& err) {
    // A null buffer gets the same quiet answer as a name already loaded; err is left untouched in
    // both cases.
    if (fileList.count(fileName) || !text) return std::nullopt;
    // Decrypts in the caller's own buffer, which the load below then reads, so the caller may find
    // its bytes changed afterwards.
    if (DataEncrypt::IsBufferEncrypt(*text)) DataEncrypt::LoadEncryptBufferFromMemory(*text);
    return lua->LuaLoadBuffer(*text, fileName, err);
}

std::optional<LuaValues> LuaScriptMgr::DoString(std::string_view text) {
    return lua->DoString(text, "LuaState.DoString");
}

void LuaScriptMgr::ReloadFile(const std::string&) {
    // Forgets every recorded name, not just one. It must come before the final DoFile, which would
    // otherwise return at once if "reload" had been loaded earlier.
    fileList.clear();
    lua_State* L = lua->L;
    int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaded");
        if (lua_istable(L, -1)) {
            // An absolute index, because the walk keeps pushing and popping above the table.
            int loaded = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, loaded) != 0) {
                lua_pop(L, 1);            // the value
                lua_pushvalue(L, -1);     // the key, kept for lua_next
                // The stack above the table is now key, key, nil. The rawset takes the upper two
                // and leaves the first key for the next lua_next.
                lua_pushnil(L);
                lua_rawset(L, loaded);    // clearing a visited key is allowed during a walk
            }
        }
    }
    // Drops "package" and "loaded" in one step, also when either was not a table and the walk was
    // skipped.
    lua_settop(L, top);
    BridgeLog::Log("Reload lua files over");
    DoFile("reload");
}

// ---- calls by name -------------------------------------------------------------------------

LuaFunctionPtr LuaScriptMgr::FunctionByName(std::string_view name) {
    lua_State* L = lua->L;
    const int top = lua_gettop(L);
    const bool found = lua->PushLuaFunction(name);  // the function the name holds now
    // The transparent hash lets the map be searched with the view, without building a string for
    // each call.
    auto it = calledByName_.find(name);
    if (it != calledByName_.end()) {
        bool same = false;
        if (found && !IsNull(it->second)) {
            // Puts the cached function above the current one and compares them by identity, so a
            // function redefined with the same body still counts as a different one.
            lua_rawgeti(L, LUA_REGISTRYINDEX, it->second->GetReference());
            same = lua_rawequal(L, -1, -2) != 0;
            lua_pop(L, 1);
        }
        if (same) {
            lua_settop(L, top);
            return it->second;
        }
        // The name holds another function, or none, now: the use taken for
        // the old one is given back.
        LuaFunctionPtr old = std::move(it->second);
        // The handle was moved into old first, because erasing the entry destroys what the map
        // holds and Dispose is still to be called on it.
        calledByName_.erase(it);
        if (old && old->IsAlive()) old->Dispose();
    }
    // A missing name is not remembered, so a function defined later is found by the next call.
    if (!found) {
        lua_settop(L, top);
        return nullptr;
    }
    // By value: one handle per function, whatever name it was found under.
    LuaFunctionPtr f = lua->GetFunction(native::kuvraL_ref(L));
    lua_settop(L, top);
    calledByName_.emplace(std::string(name), f);
    return f;
}

LuaFunctionPtr LuaScriptMgr::GetLuaFunction(std::string_view name) {
    // Keeps nothing in calledByName_: the caller holds the returned handle and later redefinitions
    // of the name do not reach it.
    LuaFunctionPtr f = lua->GetFunction(name, false);
    if (IsNull(f)) throw LuaException(FormatText("Lua function {0} not exists", std::string(name)));
    return f;
}

LuaTablePtr LuaScriptMgr::GetLuaTable(std::string_view name, bool beLogMiss) {
    LuaTablePtr t = lua->GetTable(name, beLogMiss);
    // Folds a handle that IsNull rejects into a plain null pointer, so callers need to test only
    // the pointer.
    return IsNull(t) ? nullptr : t;
}

bool LuaScriptMgr::IsFuncExists(std::string_view name) {
    lua_State* L = lua->L;
    int top = lua_gettop(L);
    bool found = PushLuaFunction(L, name);
    // Needed even on failure, because an undotted name leaves its value pushed whatever its type.
    lua_settop(L, top);
    return found;
}

bool LuaScriptMgr::SetLuaBool(std::string_view name, bool value) { return lua->SetGlobalBool(name, value); }

bool LuaScriptMgr::CollectGarbage(std::string& error) {
    lua_State* L = GetL();
    if (!L) return true;
    // Protected: a finalizer that raises must not unwind through the host.
    const int rc = lua_cpcall(
        L,
        [](lua_State* s) -> int {
            lua_gc(s, LUA_GCCOLLECT, 0);
            return 0;
        },
        nullptr);
    if (rc == 0) return true;
    const char* message = lua_tostring(L, -1);
    // Copied before the pop, since the text belongs to the Lua value on the stack. An error value
    // that is neither string nor number has no text and gets the fallback.
    error = message ? message : "unknown error";
    lua_pop(L, 1);
    return false;
}

void LuaScriptMgr::ReleaseLuaObj(const void* identity) {
    if (!_translator || !identity) return;
    int id = -1;
    // An address the translator does not know is ignored, so releasing an object that was not
    // pushed has no effect.
    if (_translator->Getudata(identity, id)) _translator->Destroy(id);
}

// Walks the path one part at a time with raw reads, so no __index runs. For "a.b.c" start is 0, 2
// and 4 and the parts are "a", "b" and "c". Success adds exactly one value, the deepest table.
bool LuaScriptMgr::PushLuaTable(lua_State* L, std::string_view fullPath) {
    int top = lua_gettop(L);
    std::size_t start = 0;
    bool first = true;
    while (true) {
        std::size_t dot = fullPath.find('.', start);
        std::string part(fullPath.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (first) {
            lua_pushstring(L, part.c_str());
            lua_rawget(L, LUA_GLOBALSINDEX);
            if (!lua_istable(L, -1)) {
                lua_settop(L, top);
                // A miss on the first part leaves a nil pushed, while a miss further down leaves
                // the stack as it was, so callers restore the top themselves.
                lua_pushnil(L);
                BridgeLog::Write(false, 1, FormatText("Push lua table {0} failed", part));
                return false;
            }
            first = false;
        } else {
            lua_pushstring(L, part.c_str());
            lua_rawget(L, -2);
            if (!lua_istable(L, -1)) {
                lua_settop(L, top);
                BridgeLog::Write(false, 1, FormatText("Push lua table {0} failed", std::string(fullPath)));
                return false;
            }
            lua_remove(L, -2);  // keep only the deepest table
        }
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

bool LuaScriptMgr::PushLuaFunction(lua_State* L, std::string_view fullPath) {
    int top = lua_gettop(L);
    // Splits at the last dot: "a.b.f" gives the table path "a.b" and the key "f". Text with no
    // dot, or whose last dot is its first character, is looked up whole as a global.
    std::size_t last = fullPath.rfind('.');
    if (last == std::string_view::npos || last == 0) {
        std::string name(fullPath);
        lua_getglobal(L, name.c_str());
        // The value stays pushed even when it is not a function, so a false answer does not mean
        // an unchanged stack.
        return lua_isfunction(L, -1);
    }
    if (!PushLuaTable(L, fullPath.substr(0, last))) {
        lua_settop(L, top);
        return false;
    }
    std::string key(fullPath.substr(last + 1));
    lua_pushstring(L, key.c_str());
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
        // Takes out the table below, leaving the function as the only new value.
        lua_remove(L, -2);
        return true;
    }
    lua_settop(L, top);
    return false;
}

// ---- stack helpers -------------------------------------------------------------------------

double LuaScriptMgr::GetNumber(lua_State* L, int pos) { return lua_tonumber(L, pos); }

std::optional<std::string> LuaScriptMgr::GetString(lua_State* L, int pos) { return LuaStack::CheckString(L, pos); }

std::optional<std::string> LuaScriptMgr::GetLuaString(lua_State* L, int pos) {
    switch (lua_type(L, pos)) {
        case LUA_TNIL:
            return std::nullopt;
        case LUA_TBOOLEAN:
            // Capitalised, unlike Lua's own tostring, which gives "true" and "false".
            return std::string(lua_toboolean(L, pos) ? "True" : "False");
        case LUA_TNUMBER: {
            // The shortest text that reads back as the same double, with an
            // upper-case exponent mark ("1.5", "1E+20").
            char buf[64];
            auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), static_cast<double>(lua_tonumber(L, pos)));
            // If the conversion failed the range is empty, and so is the text.
            std::string text(buf, ec == std::errc() ? end : buf);
            for (char& c : text)
                if (c == 'e') c = 'E';
            return text;
        }
        case LUA_TSTRING: {
            std::size_t len = 0;
            const char* s = lua_tolstring(L, pos, &len);
            return std::string(s, len);
        }
        case LUA_TUSERDATA: {
            HostObject obj = LuaStack::ToObject(L, pos);
            if (obj.IsNull()) throw LuaStackError(pos, "string expected, got nil");
            if (obj.type() && obj.type()->isString) return *static_cast<const std::string*>(obj.get());
            // A host object that is not a string answers with its type's full name, not with its
            // contents.
            return obj.type() ? obj.type()->fullName : std::string();
        }
        default: {
            int top = lua_gettop(L);
            lua_getglobal(L, "tostring");
            // pos has to be a positive index here, because the push of tostring has already
            // shifted what a negative one means.
            lua_pushvalue(L, pos);
            std::optional<std::string> text;
            // A protected call, so a raising __tostring yields no value instead of an error.
            if (lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1)) text = lua_tostring(L, -1);
            lua_settop(L, top);
            return text;
        }
    }
}

std::optional<std::vector<std::uint8_t>> LuaScriptMgr::GetStringBuffer(lua_State* L, int pos) {
    if (lua_isnil(L, pos)) return std::nullopt;
    // Numbers are refused here; lua_tolstring would otherwise turn the stack slot itself into a
    // string.
    if (lua_type(L, pos) != LUA_TSTRING) LuaStack::TypeError(L, pos, "string");
    std::size_t len = 0;
    const char* s = lua_tolstring(L, pos, &len);
    return std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s),
                                     reinterpret_cast<const std::uint8_t*>(s) + len);
}

bool LuaScriptMgr::CheckArgsCount(lua_State* L, int count) {
    int n = lua_gettop(L);
    // There is no false result: a wrong count throws.
    if (n == count) return true;
    throw LuaStackError(0, FormatText("no overload for method '{0}' takes '{1}' arguments", GetErrorFunc(), n));
}

HostObject LuaScriptMgr::GetNetObject(lua_State* L, int pos, const LuaType* type) {
    // Nil is answered before CheckObject sees it, because that raises on nil for a value type.
    if (lua_isnil(L, pos)) return {};
    return LuaStack::CheckObject(L, pos, type);
}

HostObject LuaScriptMgr::GetLuaObject(lua_State* L, int pos) { return LuaStack::ToObject(L, pos); }

ObjectTranslator* LuaScriptMgr::GetTranslator(lua_State* L) { return LuaState::GetTranslator(L); }

void LuaScriptMgr::Push(lua_State* L, std::span<const std::uint8_t> bytes) {
    // The explicit length keeps zero bytes inside the data.
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace wc
