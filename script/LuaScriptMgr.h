#pragma once
// The host's single entry point to the scripts: owns the Lua state, runs
// script files and chunks, calls global script functions by dotted name,
// forwards the per-frame updates, and turns module names into script bytes
// through two replaceable hooks (script path, script bytes).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/BridgeLog.h"
#include "script/LuaException.h"
#include "script/LuaFunction.h"
#include "script/LuaState.h"
#include "script/LuaTable.h"

struct lua_State;

namespace wc {

class ObjectTranslator;

class LuaScriptMgr {
public:
    // (module file name) -> script path; "" means not found.
    using LuaPathDelegate = std::function<std::string(const std::string& name)>;
    // (script path) -> the script's bytes, or nothing when it cannot be read.
    using LuaGetBuffDelegate = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& path)>;

    static LuaScriptMgr& GetInstance();
    // Drops the instance and its Lua state (process end and tests); the next
    // GetInstance starts afresh with no hooks.
    static void DestroyInstance();

    // Starts the state ("core/global") and installs the print and error
    // replacements. Throws LuaException when the scripts define no global
    // function "traceback" (or a value-type function is missing).
    void Start();
    void Update();
    void LateUpate();
    void FixedUpdate();
    // Chooses a per-frame function by global name; an empty name clears it.
    // A missing function raises LuaException and leaves the choice as it was.
    void SetLuaUpdateFun(std::string_view name);
    void SetLuaLateUpdateFun(std::string_view name);
    void SetLuaFixedUpdateFun(std::string_view name);
    lua_State* GetL() const;

    // Hooks: the first value set wins, later sets are ignored.
    static void LuaPath(LuaPathDelegate hook);
    static void LuaGetBuf(LuaGetBuffDelegate hook);
    // The bytes of module `name` through the path and read hooks; nothing
    // when either finds none.
    std::optional<std::vector<std::uint8_t>> Loader(const std::string& name);

    std::optional<LuaValues> DoFile(const std::string& fileName);
    std::optional<LuaValues> DoFile(std::vector<std::uint8_t>* text, const std::string& fileName);
    std::optional<LuaValues> DoFile(std::vector<std::uint8_t>* text, const std::string& fileName, std::string& err);
    std::optional<LuaValues> DoString(std::string_view text);
    void ReloadFile(const std::string& fileName);

    // Calls a global function by dotted name with typed arguments; a missing
    // function is a warning. Script errors are logged, results discarded.
    template <class... A> void CallLuaFunction(std::string_view name, const A&... args) {
        LuaFunctionPtr f = FunctionByName(name);
        if (!f) {
            BridgeLog::LogWarning("Lua function {0} not exists", std::string(name));
            return;
        }
        if constexpr (sizeof...(A) == 0)
            f->Call();
        else
            f->Call(args...);
    }
    template <class R, class A> R InvokeLuaFunction(std::string_view name, const A& arg) {
        LuaFunctionPtr f = FunctionByName(name);
        if (!f) {
            BridgeLog::LogWarning("Lua function {0} not exists", std::string(name));
            return R{};
        }
        return f->template Invoke<R>(arg);
    }
    // The handle of the function a dotted global name holds now, or null.
    // Handles of functions called by name stay alive for the life of the
    // state, so a call queues no release; when the name has been given
    // another function since, that one is called.
    LuaFunctionPtr FunctionByName(std::string_view name);
    // Throws LuaException "Lua function {0} not exists" when missing.
    LuaFunctionPtr GetLuaFunction(std::string_view name);
    LuaTablePtr GetLuaTable(std::string_view name, bool beLogMiss);

    bool IsFuncExists(std::string_view name);
    bool ObjectIsExist(const void*) const { return true; }
    // Sets a boolean global; false (nothing set) for an empty name.
    bool SetLuaBool(std::string_view name, bool value);
    // A full collection of the state (finalizers run). False with the reason
    // in `error` when a finalizer raised; true with no state.
    bool CollectGarbage(std::string& error);
    void ClearTable(std::string_view) {}
    // Drops the host object from the object table at once.
    static void ReleaseLuaObj(const void* identity);

    // Dotted-name pushes on a native state (see the .cpp for the stack rules).
    static bool PushLuaTable(lua_State* L, std::string_view fullPath);
    static bool PushLuaFunction(lua_State* L, std::string_view fullPath);

    // Stack helpers of hand-written bindings (called inside guarded host
    // functions: their Lua errors are thrown as LuaStackError).
    static double GetNumber(lua_State* L, int pos);
    static std::optional<std::string> GetString(lua_State* L, int pos);
    static std::optional<std::string> GetLuaString(lua_State* L, int pos);
    static std::optional<std::vector<std::uint8_t>> GetStringBuffer(lua_State* L, int pos);
    static bool CheckArgsCount(lua_State* L, int count);
    static HostObject GetNetObject(lua_State* L, int pos, const LuaType* type);
    static HostObject GetLuaObject(lua_State* L, int pos);
    static ObjectTranslator* GetTranslator(lua_State* L);
    static void Push(lua_State* L, std::span<const std::uint8_t> bytes);
    template <class T> static void Push(lua_State* L, const T& value) { LuaStack::Push(L, value); }
    // Name of the calling binding ("Class.Method"); the host keeps no
    // source-file stack frames, so it is the empty text.
    static std::string GetErrorFunc() { return {}; }

    // Copies the folders that Util.Initpath found.
    static void CopyPaths();

    static std::unique_ptr<LuaScriptMgr> mInstance;
    static LuaPathDelegate mLuaPath;
    static LuaGetBuffDelegate mLuaGetBuf;
    static std::string m_data_path, m_persistent_data_path, m_streaming_assets_path, m_temporary_cache_path;
    static ObjectTranslator* _translator;
    static LuaFunctionPtr traceback;

    std::unique_ptr<LuaState> lua;
    std::set<std::string> fileList;
    LuaFunctionPtr updateFunc, lateUpdateFunc, fixedUpdateFunc;
    // The update interval the scripts set (Util.SetUpdateInterval); kept
    // for them to read back, the driver steps the scripts every frame.
    static inline int mUpdateInterval = 0;

private:
    LuaScriptMgr();
    void OnBundleLoaded();
    void SetFrameFunction(LuaFunctionPtr& field, std::string_view name);

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // The functions called by name, by the name they were called with.
    std::unordered_map<std::string, LuaFunctionPtr, NameHash, std::equal_to<>> calledByName_;
};

}  // namespace wc
