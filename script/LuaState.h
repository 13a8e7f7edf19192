#pragma once
// The one Lua interpreter of the client: libraries, the module searcher, the
// registration operations of the binding layer, handles to script functions
// and tables by dotted name or reference id, running files and chunks, and
// the per-frame release of references given up by the host.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "script/LuaValue.h"

extern "C" {
#include <lua.h>
}

namespace wc {

class ObjectTranslator;
class LuaType;

// A host function callable from the scripts: takes the native state and
// returns the number of results it pushed.
using LuaCSFunction = int (*)(lua_State*);

struct GCRef {
    int reference;
    std::string name;
};

class LuaState {
public:
    // Bytes of a script by its file name ("ui/main.lua"), or nullopt when
    // there is none. The script manager sets it.
    using Loader = std::function<std::optional<std::vector<unsigned char>>(const std::string& name)>;

    LuaState();
    ~LuaState();  // the full close; nothing in the client calls it
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Runs "core/global", binds the value libraries and caches the value-type
    // functions. Throws LuaException when a value-type function is missing.
    void Start();

    static ObjectTranslator* GetTranslator(lua_State* L);
    static LuaState* Get(lua_State* L);

    // Registration (binding layer, start-up, main thread).
    bool BeginModule(const char* name);
    void EndModule();
    int BeginClass(const LuaType* t, const LuaType* baseType, const char* name = nullptr);
    template <class T, class Base = void> int BeginClass(const char* name = nullptr);
    void EndClass();
    void BeginStaticLibs(const char* name);
    void EndStaticLibs();
    void RegFunction(const char* name, LuaCSFunction func);
    void RegVar(const char* name, LuaCSFunction get, LuaCSFunction set);
    const LuaType* GetClassType(int reference) const;
    int GetMetaReference(const LuaType* t) const;
    std::string GetPreModule(const LuaType* t) const;

    // Handles.
    LuaFunctionPtr GetFunction(std::string_view name, bool beLogMiss = true);
    LuaFunctionPtr GetFunction(int reference);
    LuaTablePtr GetTable(std::string_view fullPath, bool beLogMiss = true);
    LuaTablePtr GetTable(int reference);
    LuaThreadPtr GetLuaThread(int reference);
    // The host value of a global or dotted field (nil when absent).
    LuaValue operator[](std::string_view fullPath);
    // Reference of the function at a dotted name, outside the handle cache;
    // throws LuaException when there is none.
    int GetFuncRef(std::string_view name);
    // Pushes the function at a dotted name (every step before the last a
    // table, read raw), outside the handle cache; false, pushing nothing,
    // when there is none.
    bool PushLuaFunction(std::string_view name);

    void CollectRef(int reference, const std::string& name, bool isGCThread);
    void DelayDispose(LuaFunctionPtr func);
    // Once per frame: frees the queued references, then runs the deferred
    // disposals and the object table's delayed destroys; returns the number
    // of references freed.
    int Collect();

    // Running code. Results, or nullopt for none or after an error.
    std::optional<LuaValues> DoFile(std::string fileName);
    std::optional<LuaValues> DoString(std::string_view chunk, std::string_view chunkName);
    std::optional<LuaValues> LuaLoadBuffer(std::span<const unsigned char> buffer, std::string_view chunkName,
                                           std::string& err);

    // Protected-call steps of function handles.
    int BeginPCall(int reference) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, tracebackRef_);
        int handler = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
        return handler;
    }
    // The traceback handler, then the function of `reference`, for a
    // protected call that addresses its handler from the top.
    void PushCallee(int reference) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, tracebackRef_);
        lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    }
    void PCall(int args, int oldTop);
    void EndPCall(int oldTop);
    void PushArgs(const LuaValues* args);
    void Push(std::string_view text);
    bool LuaCheckStack(int n);
    std::optional<LuaValues> CheckObjects(int oldTop);

    // Thin stack wrappers.
    int LuaGetTop();
    void LuaSetTop(int top);
    void LuaRawGetI(int index, int n);
    int LuaNext(int index);
    void LuaPushNil();
    void LuaPop(int n);
    std::size_t LuaObjLen(int index);
    void LuaGetTable(int index);
    void LuaSetTable(int index);
    void LuaGetField(int index, const char* key);
    const void* LuaToPointer(int index);
    std::optional<std::string> CheckString(int index);
    LuaValue ToVariant(int index);

    // Sets the boolean global `name` ("OPEN_DEBUG_MODULE"); false, setting
    // nothing, for an empty name.
    bool SetGlobalBool(std::string_view name, bool value);
    // The "__gc" of every class: removes a collected userdata's object from
    // the object table.
    static int Collect(lua_State* L);

    // Replaces the scripts' "print" and "error" (called once the packages are
    // open and "core/global" ran).
    void InstallPrintAndError();
    // The text of the script's global "traceback" function, or empty (also
    // while a traceback is being made).
    std::string Traceback();

    // Names of the 32 scene layers for the "Layer" table (empty names skipped).
    static std::function<std::string(int layer)> layerName;

    static LuaState* mainState;
    static LuaState* injectionState;
    // Never destroyed: a state owned by another static (the script manager's
    // instance) may close after this file's statics are gone.
    static std::map<lua_State*, LuaState*>& StateMap();

    std::unique_ptr<ObjectTranslator> translator;
    int ArrayMetatable = 0;
    int DelegateMetatable = 0;
    int IterMetatable = 0;
    int OutMetatable = 0;
    int EventMetatable = 0;
    int EnumMetatable = 0;
    int TypeMetatable = 0;
    int PackBounds = 0, UnpackBounds = 0, PackRay = 0, UnpackRay = 0, PackRaycastHit = 0, PackTouch = 0;
    lua_State* L = nullptr;
    Loader loader;
    // The path a script file's errors and tracebacks name
    // ("lua_source/ui/main.lua", as an editor opens it) by its file name;
    // empty, or unset, names the file as it was asked for. The script
    // manager sets it.
    std::function<std::string(const std::string& name)> sourcePath;
    // The chunk name of a script file: "@path" when its path is known.
    std::string ChunkName(const std::string& name) const;

    std::unordered_map<std::string, std::weak_ptr<LuaBaseRef>> funcMap;
    std::unordered_map<int, std::weak_ptr<LuaBaseRef>> funcRefMap;
    std::vector<GCRef> gcList;
    std::mutex gcListLock;
    std::vector<LuaFunctionPtr> subList;
    std::unordered_map<const LuaType*, int> metaMap;
    std::unordered_map<const LuaType*, std::string> preLoadMap;
    std::unordered_map<int, const LuaType*> typeMap;
    std::unordered_set<const LuaType*> genericSet;
    int beginCount = 0;

private:
    int tracebackRef_ = 0;  // the traceback handler's registry slot
    bool inTraceback_ = false;  // the scripts' traceback is running
    void OpenBaseLibs();
    void BindTypeRef(int reference, const LuaType* t);
    bool PushLuaTable(std::string_view fullPath, bool checkMap);
    void Collect(int reference, const std::string& name, bool beThread);
    void RemoveFromGCList(int reference);
    std::shared_ptr<LuaBaseRef> TryGetLuaRef(int reference);
    template <class H> std::shared_ptr<H> GetByName(std::string_view name, bool beLogMiss, bool table);
    template <class H> std::shared_ptr<H> GetByReference(int reference);
};

// Script-callable functions of the state and the lookups the stack layer
// needs by native state pointer; each forwards to the main state.
class LuaStatic {
public:
    static int Panic(lua_State* L);
    static int DoFile(lua_State* L);   // the global "dofile"
    static int Loader(lua_State* L);   // the module searcher
    static int Print(lua_State* L);    // the scripts' "print"
    static int Error(lua_State* L);    // the scripts' "error"
    // Logs an assignment the class machinery refused (its message at 1).
    static int RefuseAssignment(lua_State* L);
    static void OpenLibs(lua_State* L);
    static void AddLuaLoader(lua_State* L);
    // The global load, loadstring and loadfile replaced by text-only forms.
    static void TextOnlyLoads(lua_State* L);
    // package.path and package.cpath without their relative templates.
    static void DropRelativeSearchPaths(lua_State* L);

    // Module loads through the searcher: their count and their time in
    // milliseconds, for the first screen's closing line.
    static inline double LoadLuaTotalTime = 0;
    static inline int LoadLuaCount = 0;

    static int GetMetaReference(lua_State* L, const LuaType* t);
    static const LuaType* GetClassType(lua_State* L, int reference);
    static LuaFunctionPtr GetFunction(lua_State* L, int reference);
    static LuaTablePtr GetTable(lua_State* L, int reference);
    static LuaThreadPtr GetLuaThread(lua_State* L, int reference);
};

}  // namespace wc

#include "script/LuaType.h"

template <class T, class Base> int wc::LuaState::BeginClass(const char* name) {
    if constexpr (std::is_same_v<Base, std::nullptr_t>) {
        return BeginClass(LuaType::Declare<T, std::nullptr_t>(), nullptr, name);
    } else {
        const LuaType* t = LuaType::Declare<T, Base>();
        return BeginClass(t, t->base, name);
    }
}
