/*
 * Ties one Lua interpreter to the C++ side. Construction opens the libraries and registers the
 * base classes, Start runs the core script and fetches helper functions, and destruction gives
 * everything back before and after the interpreter closes. Classes register inside open modules,
 * and metaMap and typeMap pair each bound type with a registry reference. Script functions and
 * tables go out as counted handles, which two weak caches, by name and by reference, let later
 * callers share. Releases noted on another thread wait in gcList until the per-frame Collect
 * carries them out. The LuaStatic functions serve the scripts: printing, loading source text and
 * finding modules.
 */
#include "script/LuaState.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Layers.h"
#include "engine/time/Time.h"
#include "native/kuvra/kuvra.h"
#include "script/BaseWraps.h"
#include "script/BridgeLog.h"
#include "script/CStackGuard.h"
#include "script/LuaDLL.h"
#include "script/LuaException.h"
#include "script/LuaFunction.h"
#include "script/LuaMirelLibs.h"
#include "script/LuaStack.h"
#include "script/LuaTable.h"
#include "script/ObjectTranslator.h"

namespace wc {

using namespace native;

// Points to the state constructed last. Code that gets a lua_State not found in the map falls back
// to it, and the log's traceback hook reads it at the time of the call.
LuaState* LuaState::mainState = nullptr;
LuaState* LuaState::injectionState = nullptr;
// Allocated on first use and never deleted, so a LuaState destroyed during static destruction at
// exit can still erase its entry.
std::map<lua_State*, LuaState*>& LuaState::StateMap() {
    static auto* map = new std::map<lua_State*, LuaState*>();
    return *map;
}
std::function<std::string(int)> LuaState::layerName = [](int layer) { return engine::LayerMask::LayerToName(layer); };

namespace {

// Scripts come from downloaded packages: only source text is loaded. The
// interpreter does not verify precompiled chunks, so a forged one could break
// out of the interpreter; they are refused with a load error.
int LoadText(lua_State* L, const unsigned char* data, std::size_t size, const char* name) {
    return luaL_loadbufferx(L, reinterpret_cast<const char*>(data), size, name, "t");
}

// "ui.main" / "ui/main" / "ui/main.lua" -> "ui/main.lua".
std::string ScriptFileName(std::string name) {
    // The extension has to go before the loop, which would take its dot for a separator:
    // "ui/main.lua" would end as "ui/main/lua.lua".
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) name.resize(name.size() - 4);
    for (char& c : name)
        if (c == '.') c = '/';
    // Dots left inside folder or file names have become slashes by now, so "a.b/c" gives
    // "a/b/c.lua"; a script path cannot hold a dot of its own.
    return name + ".lua";
}


}  // namespace

// ---- creation -------------------------------------------------------------------

LuaState::LuaState() {
    mainState = this;
    injectionState = this;
    translator = std::make_unique<ObjectTranslator>();
    // The translator is published before the libraries open, so binding code that runs during
    // construction already finds it.
    ObjectTranslator::_translator = translator.get();
    funcRefMap.reserve(800);
    metaMap.reserve(300);
    // The per-type push, check and read functions are the stack layer's
    // templates: chosen at compile time, nothing to fill here.
    L = luaL_newstate();
    kuvra_openlibs(L);
    GuardCStackReentry(L);
    kuvra_openint64(L);
    tracebackRef_ = kuvra_tracebackref(L);
    LuaStatic::OpenLibs(L);
    // Needed once a newer state has become mainState: callbacks of this interpreter then fail the
    // quick test in Get and find their owner here.
    StateMap()[L] = this;
    // The hook captures no state. It reads mainState when an error is logged, so it gives an empty
    // text when there is none.
    BridgeLog::traceback = [] { return mainState ? mainState->Traceback() : std::string(); };
    OpenBaseLibs();
    lua_settop(L, 0);
}

// Opens an unnamed outer module with System and MirelEngine inside it. Three BeginModule calls
// meet three EndModule calls, which brings beginCount and the stack back to where they were. The
// metatable references are read last because GetMetaReference gives 0 for a type that has not
// registered yet.
void LuaState::OpenBaseLibs() {
    BeginModule(nullptr);
    BeginModule("System");
    System_ObjectWrap::Register(*this);
    System_ArrayWrap::Register(*this);
    System_TypeWrap::Register(*this);
    LuaOutWrap::Register(*this);
    EndModule();
    BeginModule("MirelEngine");
    MirelEngine_ObjectWrap::Register(*this);
    EndModule();
    EndModule();
    LuaStack::OpenLibs(L);
    LuaMirelLibs::OpenLibs(L);
    ArrayMetatable = GetMetaReference(LuaType::Of<LuaArray>());
    TypeMetatable = GetMetaReference(LuaType::Of<LuaType>());
    OutMetatable = 0;  // nothing reads it; the out class is pushed by its type
}

// The order matters. Registry references are released while the interpreter is still open.
// lua_close then runs the remaining __gc functions, which reach the translator through Get, so the
// translator, the StateMap entry and mainState must last until after it.
LuaState::~LuaState() {
    Collect();
    for (auto& [type, ref] : metaMap) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    std::vector<std::shared_ptr<LuaBaseRef>> live;
    // The living handles are locked into a list first, so funcRefMap is not being walked if a
    // Dispose comes back through CollectRef and erases from it.
    for (auto& [ref, weak] : funcRefMap)
        if (auto h = weak.lock()) live.push_back(h);
    for (auto& h : live) h->Dispose(true);
    live.clear();
    for (int ref : {PackBounds, UnpackBounds, PackRay, UnpackRay, PackRaycastHit, PackTouch})
        if (ref > 0) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    subList.clear();
    funcMap.clear();
    funcRefMap.clear();
    metaMap.clear();
    typeMap.clear();
    lua_close(L);
    translator->Dispose();
    // L is only a map key here; the closed interpreter is not touched.
    StateMap().erase(L);
    // The static pointers are cleared only if they still belong to this object. A state
    // constructed later has put its own there, and that one must stay.
    if (ObjectTranslator::_translator == translator.get()) ObjectTranslator::_translator = nullptr;
    if (mainState == this) {
        mainState = nullptr;
        BridgeLog::traceback = nullptr;
    }
    if (injectionState == this) injectionState = nullptr;
    BridgeLog::Log("LuaState quit");
}

// Gives null only if L has no entry and no main state is left, which is why GetTranslator and the
// LuaStatic lookups test the result.
LuaState* LuaState::Get(lua_State* L) {
    if (mainState && mainState->L == L) return mainState;
    auto it = StateMap().find(L);
    return it != StateMap().end() ? it->second : mainState;  // coroutines run on the main state
}

ObjectTranslator* LuaState::GetTranslator(lua_State* L) {
    LuaState* s = Get(L);
    return s ? s->translator.get() : nullptr;
}

// Needs a loader to be set, since DoFile reads through it. A core script that cannot be loaded is
// only logged, but a helper missing afterwards makes GetFuncRef throw, so Start ends with an
// exception.
void LuaState::Start() {
    BridgeLog::Log("LuaState start");
    DoFile("core/global");
    LuaMirelLibs::OpenLuaLibs(L);
    // The helpers are looked up after both script steps, because their tables must exist by then.
    // They are held as plain registry references until the destructor releases them.
    PackBounds = GetFuncRef("Bounds.New");
    UnpackBounds = GetFuncRef("Bounds.Get");
    PackRay = GetFuncRef("Ray.New");
    UnpackRay = GetFuncRef("Ray.Get");
    PackRaycastHit = GetFuncRef("RaycastHit.New");
    PackTouch = GetFuncRef("Touch.New");
}

// ---- registration ---------------------------------------------------------------------

bool LuaState::BeginModule(const char* name) {
    // Success leaves one stack slot in use until EndModule pops it, and the raised counter is what
    // BeginClass and BeginStaticLibs check. Failure empties the whole stack before throwing.
    if (kuvra_beginmodule(L, name)) {
        ++beginCount;
        return true;
    }
    lua_settop(L, 0);
    throw LuaException(FormatText("create table {0} fail", name ? name : ""));
}

// Must pair with a successful BeginModule, because neither the counter nor the stack slot is
// checked here.
void LuaState::EndModule() {
    --beginCount;
    lua_pop(L, 1);
}

// Returns the registry reference that stands for t from now on. Base and derived classes may
// register in either order; a baseRef of 0 means there is no base.
int LuaState::BeginClass(const LuaType* t, const LuaType* baseType, const char* name) {
    if (beginCount == 0) throw LuaException("must call BeginModule first");
    std::string scriptName = name ? std::string(name) : t->shortName;
    int baseRef = 0;
    if (baseType != nullptr) {
        auto it = metaMap.find(baseType);
        if (it == metaMap.end()) {
            // Placeholder: the base class fills this same table when it registers.
            lua_newtable(L);
            baseRef = luaL_ref(L, LUA_REGISTRYINDEX);
            BindTypeRef(baseRef, baseType);
        } else {
            baseRef = it->second;
        }
    }
    int reference;
    auto own = metaMap.find(t);
    // True when a derived class came first. Say B registers before its base A: A is given an empty
    // table under reference 12. When A registers, 12 is passed on to be filled, so the link B
    // already holds stays right and no new binding is made.
    if (own != metaMap.end()) {
        reference = kuvra_beginclass(L, scriptName.c_str(), baseRef, own->second);
    } else {
        reference = kuvra_beginclass(L, scriptName.c_str(), baseRef, 0);
        BindTypeRef(reference, t);
    }
    // Gives the class the static Collect as its finalizer, so an object dropped by the scripts
    // also leaves the translator.
    kuvra_function(L, "__gc", &LuaState::Collect);
    return reference;
}

// Keeps the two maps mirror images: one reference stands for one type. Binding the same pair again
// is allowed, while a reference already held by another type throws before either map changes.
void LuaState::BindTypeRef(int reference, const LuaType* t) {
    auto it = typeMap.find(reference);
    if (it != typeMap.end() && it->second != t)
        throw LuaException(FormatText("type {0} bound to a used reference", t->fullName));
    metaMap[t] = reference;
    typeMap[reference] = t;
}

void LuaState::EndClass() { kuvra_endclass(L); }

void LuaState::BeginStaticLibs(const char* name) {
    if (beginCount == 0) throw LuaException("must call BeginModule first");
    kuvra_beginstaticclass(L, name);
}

void LuaState::EndStaticLibs() { kuvra_endstaticclass(L); }

void LuaState::RegFunction(const char* name, LuaCSFunction func) { kuvra_function(L, name, func); }

void LuaState::RegVar(const char* name, LuaCSFunction get, LuaCSFunction set) { kuvra_variable(L, name, get, set); }

const LuaType* LuaState::GetClassType(int reference) const {
    auto it = typeMap.find(reference);
    return it == typeMap.end() ? nullptr : it->second;
}

// 0 stands for a type that is not registered.
int LuaState::GetMetaReference(const LuaType* t) const {
    auto it = metaMap.find(t);
    return it == metaMap.end() ? 0 : it->second;
}

std::string LuaState::GetPreModule(const LuaType* t) const {
    auto it = preLoadMap.find(t);
    return it == preLoadMap.end() ? std::string() : it->second;
}

// ---- handles ----------------------------------------------------------------------------

bool LuaState::PushLuaTable(std::string_view fullPath, bool checkMap) {
    // With checkMap, a living table handle cached under the full path is pushed without walking
    // the path. It still refers to the table it was made for, even if a script has since stored
    // another one there. An expired entry is dropped on the way, and a handle of another kind is
    // passed over.
    std::string path(fullPath);
    if (checkMap) {
        auto it = funcMap.find(path);
        if (it != funcMap.end()) {
            auto h = it->second.lock();
            if (h && h->IsAlive() && dynamic_cast<LuaTable*>(h.get())) {
                h->Push(L);
                return true;
            }
            if (!h) funcMap.erase(it);
        }
    }
    return kuvra_pushluatable(L, path.c_str());
}

// Splits at the last dot: "Bounds.New" pushes the table "Bounds" and reads "New" from it, while a
// name without a dot is read from the globals. The last step is a raw read, so a function supplied
// through __index is not found. On true exactly one value has been added to the stack; on false it
// is back at its old height.
bool LuaState::PushLuaFunction(std::string_view name) {
    int top = lua_gettop(L);
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        if (!PushLuaTable(name.substr(0, dot), false)) {
            lua_settop(L, top);
            return false;
        }
        Push(name.substr(dot + 1));
        lua_rawget(L, -2);
        // Takes out the table beneath the function, so both branches leave one value.
        lua_remove(L, -2);
    } else {
        Push(name);
        lua_rawget(L, LUA_GLOBALSINDEX);
    }
    if (lua_isfunction(L, -1)) return true;
    lua_settop(L, top);
    return false;
}

// Looks in the name cache, then resolves the name and looks in the reference cache, and only then
// makes a new handle. A cached handle gets AddRef, so a caller gives its result back with its own
// Dispose, as Print does. A missing name gives null, with a log line if asked for.
template <class H> std::shared_ptr<H> LuaState::GetByName(std::string_view nameView, bool beLogMiss, bool table) {
    std::string name(nameView);
    auto it = funcMap.find(name);
    if (it != funcMap.end()) {
        if (auto h = it->second.lock()) {
            auto typed = std::dynamic_pointer_cast<H>(h);
            // Asking for a table under a name cached as a function, or the reverse, is reported as
            // an error and not as a missing name.
            if (!typed) throw LuaException(FormatText("{0} is cached as a handle of another kind", name));
            if (!typed->beDisposed) {
                typed->AddRef();
                // A release of this reference may still be queued. It is in use again, so the
                // record is withdrawn.
                RemoveFromGCList(typed->reference);
                return typed;
            }
        }
        // Reached when the cached handle has expired or was disposed; the name is then resolved
        // afresh.
        funcMap.erase(name);
    }
    int top = lua_gettop(L);
    bool found = table ? PushLuaTable(name, false) : PushLuaFunction(name);
    if (!found) {
        lua_settop(L, top);
        if (beLogMiss) {
            if (table)
                BridgeLog::LogWarning("Lua table {0} not exists", name);
            else
                BridgeLog::Log("Lua function {0} not exists", name);
        }
        return nullptr;
    }
    int reference = kuvraL_ref(L);
    auto byRef = funcRefMap.find(reference);
    // The reference may already have a living handle, for instance when two names lead to one
    // function. The new name is then attached to that handle, so both names share one count.
    if (byRef != funcRefMap.end()) {
        auto typed = std::dynamic_pointer_cast<H>(byRef->second.lock());
        if (typed && !typed->beDisposed) {
            funcMap[name] = typed;
            typed->AddRef();
            RemoveFromGCList(reference);
            return typed;
        }
        if (byRef->second.expired()) funcRefMap.erase(byRef);
    }
    // Both maps hold weak pointers, so the returned pointer alone keeps the handle alive.
    auto h = std::make_shared<H>(reference, this, name);
    funcMap[name] = h;
    funcRefMap[reference] = h;
    RemoveFromGCList(reference);
    return h;
}

LuaFunctionPtr LuaState::GetFunction(std::string_view name, bool beLogMiss) {
    return GetByName<LuaFunction>(name, beLogMiss, false);
}

LuaTablePtr LuaState::GetTable(std::string_view fullPath, bool beLogMiss) {
    return GetByName<LuaTable>(fullPath, beLogMiss, true);
}

// A result carries an added count that the caller must give back. Unknown, expired and disposed
// handles all give null, and an expired entry is forgotten.
std::shared_ptr<LuaBaseRef> LuaState::TryGetLuaRef(int reference) {
    auto it = funcRefMap.find(reference);
    if (it == funcRefMap.end()) return nullptr;
    auto h = it->second.lock();
    if (!h) {
        funcRefMap.erase(it);
        return nullptr;
    }
    if (h->beDisposed) return nullptr;
    h->AddRef();
    return h;
}

// Makes a new handle when no usable H is known for the reference, and records it in place of the
// old entry. A handle made here has no name, so it is found by reference only.
template <class H> std::shared_ptr<H> LuaState::GetByReference(int reference) {
    std::shared_ptr<H> typed = std::dynamic_pointer_cast<H>(TryGetLuaRef(reference));
    if (!typed || typed->reference == 0) {
        typed = std::make_shared<H>(reference, this);
        funcRefMap[reference] = typed;
    }
    RemoveFromGCList(reference);
    return typed;
}

LuaFunctionPtr LuaState::GetFunction(int reference) { return GetByReference<LuaFunction>(reference); }
LuaTablePtr LuaState::GetTable(int reference) { return GetByReference<LuaTable>(reference); }
LuaThreadPtr LuaState::GetLuaThread(int reference) { return GetByReference<LuaThread>(reference); }

// For "a.b.c" it pushes the table "a.b", from the cache if possible, and reads "c" raw. Without a
// dot, or with the only dot in first place, the whole text is taken as a global's name. A missing
// table gives an empty value.
LuaValue LuaState::operator[](std::string_view fullPath) {
    int top = lua_gettop(L);
    auto dot = fullPath.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
        if (!PushLuaTable(fullPath.substr(0, dot), true)) {
            lua_settop(L, top);
            return {};
        }
        Push(fullPath.substr(dot + 1));
        lua_rawget(L, -2);
    } else {
        Push(fullPath);
        lua_rawget(L, LUA_GLOBALSINDEX);
    }
    // The value is converted while it is still on the stack; the next line drops it.
    LuaValue v = ToVariant(-1);
    lua_settop(L, top);
    return v;
}

// Gives a bare registry reference, not a counted handle, so its holder must release it with
// luaL_unref. luaL_ref pops the function, which leaves the stack as it was.
int LuaState::GetFuncRef(std::string_view name) {
    int top = lua_gettop(L);
    if (!PushLuaFunction(name)) {
        lua_settop(L, top);
        throw LuaException("get lua function reference failed: " + std::string(name));
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// ---- release of references ---------------------------------------------------------------

void LuaState::CollectRef(int reference, const std::string& name, bool isGCThread) {
    // The Lua registry may be touched only on the thread that runs the interpreter. A release
    // coming from the GC thread is therefore just noted under the lock, for the next Collect.
    if (!isGCThread) {
        Collect(reference, name, false);
        return;
    }
    std::lock_guard<std::mutex> lock(gcListLock);
    gcList.push_back(GCRef{reference, name});
}

// A direct call releases at once. A queued record is older, and its name or reference may have a
// new living handle by now, so entries go only if they have expired. Two records for one reference
// also release it once: the first erases the entry and the second finds none.
void LuaState::Collect(int reference, const std::string& name, bool beThread) {
    if (!beThread) {
        if (!name.empty()) {
            auto it = funcMap.find(name);
            if (it != funcMap.end()) {
                auto h = it->second.lock();
                // The name may have passed to a handle with another reference, whose entry must
                // stay.
                if (h && h->reference == reference) funcMap.erase(it);
            }
        }
        kuvraL_unref(L, reference);
        funcRefMap.erase(reference);
        return;
    }
    if (!name.empty()) {
        auto it = funcMap.find(name);
        if (it != funcMap.end() && it->second.expired()) funcMap.erase(it);
    }
    auto it = funcRefMap.find(reference);
    if (it != funcRefMap.end() && it->second.expired()) {
        kuvraL_unref(L, reference);
        funcRefMap.erase(it);
    }
}

// Withdraws one record, the newest for this reference, searching from the back.
void LuaState::RemoveFromGCList(int reference) {
    std::lock_guard<std::mutex> lock(gcListLock);
    for (auto it = gcList.rbegin(); it != gcList.rend(); ++it) {
        if (it->reference == reference) {
            // The base of a reverse iterator lies one past its element, so stepping on once before
            // taking the base gives the element itself.
            gcList.erase(std::next(it).base());
            return;
        }
    }
}

// The queue holds a strong pointer, so the function lives at least until the next Collect disposes
// it.
void LuaState::DelayDispose(LuaFunctionPtr func) { subList.push_back(std::move(func)); }

// To be called once a frame on the interpreter's thread. The result counts the queued records
// handled, not the deferred disposals.
int LuaState::Collect() {
    std::vector<GCRef> records;
    {
        // The list is swapped out so that the lock is not held during the releases. Other threads
        // can go on queueing, and RemoveFromGCList, which takes the same mutex, cannot deadlock
        // with this call.
        std::lock_guard<std::mutex> lock(gcListLock);
        records.swap(gcList);
    }
    for (const GCRef& r : records) Collect(r.reference, r.name, true);
    // The deferred disposals and the countdown of delayed destroys run in
    // every frame, also one that freed released references: otherwise a
    // handle given up in every frame would hold them back for good.
    std::vector<LuaFunctionPtr> pending;
    // Functions handed to DelayDispose while this batch is disposed land in the emptied subList
    // and wait for the next call, so the loop never walks a vector that is growing.
    pending.swap(subList);
    for (auto& f : pending)
        if (f) f->Dispose();
    pending.clear();
    translator->Collect();
    return static_cast<int>(records.size());
}

// ---- running code ----------------------------------------------------------------------------

std::optional<LuaValues> LuaState::DoFile(std::string fileName) {
    // A missing loader and a file the loader cannot supply end alike: one log line and an empty
    // result, with no exception.
    std::string name = ScriptFileName(std::move(fileName));
    std::optional<std::vector<unsigned char>> bytes;
    if (loader) bytes = loader(name);
    if (!bytes) {
        BridgeLog::LuaLog(1, FormatText("Load lua file failed: {0}", name));
        return std::nullopt;
    }
    std::string err;
    return LuaLoadBuffer(*bytes, ChunkName(name), err);
}

std::string LuaState::ChunkName(const std::string& name) const {
    // A leading "@" tells Lua that a chunk name is a file name, so messages show the path as it
    // is. Without a source path the bare name is used, which Lua quotes as a string chunk.
    std::string path = sourcePath ? sourcePath(name) : std::string();
    return path.empty() ? name : "@" + path;
}

std::optional<LuaValues> LuaState::DoString(std::string_view chunk, std::string_view chunkName) {
    std::string err;
    return LuaLoadBuffer(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(chunk.data()),
                                                        chunk.size()),
                         chunkName, err);
}

std::optional<LuaValues> LuaState::LuaLoadBuffer(std::span<const unsigned char> buffer, std::string_view chunkName,
                                                 std::string& err) {
    // The handler goes in first, so oldTop is its index and the results begin just above it. With
    // three values on the stack before, the handler is at 4, two results land at 5 and 6, and
    // resetting to oldTop - 1 = 3 removes all of it.
    kuvra_pushtraceback(L);
    int oldTop = lua_gettop(L);
    std::string name(chunkName);
    int status = LoadText(L, buffer.data(), buffer.size(), name.c_str());
    // Skipped if loading failed; either way the error message is then on top of the stack.
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, oldTop);
    if (status == 0) {
        // A chunk that returns nothing also gives nullopt, so only err tells success without
        // results from failure.
        auto results = CheckObjects(oldTop);
        lua_settop(L, oldTop - 1);
        return results;
    }
    const char* msg = lua_tostring(L, -1);
    // Copied before the stack is reset, because the pointer is good only while Lua still holds the
    // string.
    err = msg ? msg : "(error object is not a string)";
    lua_settop(L, oldTop - 1);
    BridgeLog::LuaLog(1, err);
    return std::nullopt;
}


// Expects the error handler at oldTop, then the function and its arguments. A failure is logged,
// and its message stays on the stack until EndPCall clears everything from the handler up.
void LuaState::PCall(int args, int oldTop) {
    if (lua_pcall(L, args, LUA_MULTRET, oldTop) != 0) {
        const char* msg = lua_tostring(L, -1);
        BridgeLog::LuaLog(1, msg ? msg : "(error object is not a string)");
    }
}

void LuaState::EndPCall(int oldTop) { lua_settop(L, oldTop - 1); }

void LuaState::PushArgs(const LuaValues* args) {
    if (!args) return;
    for (const LuaValue& v : *args) LuaStack::Push(L, v);
}

// Pushed by length, so the view needs no terminating zero and zeros inside it are kept.
void LuaState::Push(std::string_view text) { lua_pushlstring(L, text.data(), text.size()); }

bool LuaState::LuaCheckStack(int n) { return lua_checkstack(L, n) != 0; }

// Converts what lies above oldTop, in stack order, and leaves the stack itself to the caller.
std::optional<LuaValues> LuaState::CheckObjects(int oldTop) {
    int top = lua_gettop(L);
    if (top == oldTop) return std::nullopt;
    LuaValues values;
    values.reserve(static_cast<std::size_t>(top - oldTop));
    for (int i = oldTop + 1; i <= top; ++i) values.push_back(LuaStack::ToVarObject(L, i));
    return values;
}

// Of the plain forwards below, LuaGetTable, LuaSetTable and LuaGetField can run metamethods and so
// raise Lua errors, while LuaRawGetI cannot.
int LuaState::LuaGetTop() { return lua_gettop(L); }
void LuaState::LuaSetTop(int top) { lua_settop(L, top); }
void LuaState::LuaRawGetI(int index, int n) { lua_rawgeti(L, index, n); }
int LuaState::LuaNext(int index) { return lua_next(L, index); }
void LuaState::LuaPushNil() { lua_pushnil(L); }
void LuaState::LuaPop(int n) { lua_pop(L, n); }
std::size_t LuaState::LuaObjLen(int index) { return lua_objlen(L, index); }
void LuaState::LuaGetTable(int index) { lua_gettable(L, index); }
void LuaState::LuaSetTable(int index) { lua_settable(L, index); }
void LuaState::LuaGetField(int index, const char* key) { lua_getfield(L, index, key); }
const void* LuaState::LuaToPointer(int index) { return lua_topointer(L, index); }
std::optional<std::string> LuaState::CheckString(int index) { return LuaStack::CheckString(L, index); }
LuaValue LuaState::ToVariant(int index) { return LuaStack::ToVarObject(L, index); }

// Runs as the __gc function of registered classes, also from within lua_close. An id of -1 marks a
// value with no native object behind it.
int LuaState::Collect(lua_State* L) {
    int id = kuvra_rawnetobj(L, 1);
    if (id != -1) {
        if (ObjectTranslator* t = GetTranslator(L)) t->RemoveObject(id);
    }
    return 0;
}

bool LuaState::SetGlobalBool(std::string_view name, bool value) {
    if (name.empty()) return false;
    lua_pushboolean(L, value ? 1 : 0);
    lua_setglobal(L, std::string(name).c_str());
    return true;
}

// A separate step that the constructor does not take. Print and Error can throw C++ exceptions, so
// Lua gets them only wrapped in Guard.
void LuaState::InstallPrintAndError() {
    lua_pushcfunction(L, LuaStack::Guard<LuaStatic::Print>);
    lua_setglobal(L, "print");
    lua_pushcfunction(L, LuaStack::Guard<LuaStatic::Error>);
    lua_setglobal(L, "error");
}

std::string LuaState::Traceback() {
    // An error raised while the traceback is being made (the scripts'
    // traceback calling error, or logging an error itself) gets no traceback
    // of its own: it is reported once, plainly, and never recurses.
    if (inTraceback_) return {};
    inTraceback_ = true;
    // Clears the flag on each way out, early returns and exceptions included; left set, it would
    // silence later tracebacks.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inTraceback_};
    int top = lua_gettop(L);
    // The text comes from a global function of the scripts. If that is missing or fails, the error
    // is reported without a traceback.
    lua_getglobal(L, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return {};
    }
    lua_pushliteral(L, "");
    std::string text;
    if (lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1)) text = lua_tostring(L, -1);
    lua_settop(L, top);
    return text;
}

// ---- script-callable functions -----------------------------------------------------------------


int LuaStatic::Panic(lua_State* L) {
    // Under Lua's rules the process exits once a panic function returns, so this line is the last
    // that is heard of the error.
    const char* msg = lua_tostring(L, -1);
    BridgeLog::LuaLog(1, FormatText("PANIC: unprotected error in call to Lua API ({0})", msg ? msg : ""));
    return 0;
}

int LuaStatic::RefuseAssignment(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    LuaDLL::luaL_throw(L, msg ? msg : "");
    return 0;
}

// AddLuaLoader empties the stack at its end, so a caller must not keep values there across this
// call.
void LuaStatic::OpenLibs(lua_State* L) {
    kuvra_atpanic(L, Panic);
    // An assignment a class refuses is a failure of the binding layer:
    // logged, and the script goes on.
    kuvra_setrefuse(L, LuaStack::Guard<LuaStatic::RefuseAssignment>);
    lua_pushcfunction(L, LuaStack::Guard<LuaStatic::DoFile>);
    lua_setglobal(L, "dofile");
    TextOnlyLoads(L);
    DropRelativeSearchPaths(L);
    AddLuaLoader(L);
}

namespace {
// A standard loading function (upvalue 1) with its mode argument fixed to
// text: the caller's first arguments (as many as upvalue 2 says) are kept,
// padded with nils to the standard function's count (upvalue 3), and the
// mode at its place (upvalue 4) becomes "t". A reader function's first piece
// decides the kind, so bytecode handed over in pieces is refused as well.
int TextOnlyLoad(lua_State* L) {
    // Traced for loadstring(text, name, extra): kept 2 cuts off extra, count 4 pads to text, name,
    // nil, nil, and mode place 3 turns that into text, name, "t", nil. The standard function is
    // then slipped in below and called with four arguments.
    lua_settop(L, static_cast<int>(lua_tointeger(L, lua_upvalueindex(2))));
    const int count = static_cast<int>(lua_tointeger(L, lua_upvalueindex(3)));
    lua_settop(L, count);
    lua_pushliteral(L, "t");
    lua_replace(L, static_cast<int>(lua_tointeger(L, lua_upvalueindex(4))));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, count, LUA_MULTRET);
    // The call has consumed the function and its arguments, so what is left on the stack is just
    // the results.
    return lua_gettop(L);
}

// Keeps only the absolute templates of a search path: a relative one
// ("./?.lua", "?.so") resolves against whatever folder the process runs in.
std::string AbsoluteTemplates(std::string_view path) {
    // For example "./?.lua;/usr/lua/?.lua;" gives "/usr/lua/?.lua": the first entry does not start
    // with a slash, and empty entries are dropped.
    std::string kept;
    while (!path.empty()) {
        std::size_t end = path.find(';');
        std::string_view entry = path.substr(0, end);
        if (!entry.empty() && entry.front() == '/') {
            if (!kept.empty()) kept += ';';
            kept += entry;
        }
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return kept;
}
}  // namespace

void LuaStatic::TextOnlyLoads(lua_State* L) {
    // Precompiled chunks are not verified by the interpreter (a forged one can
    // reach outside it); the scripts' own loading functions take text only,
    // as the host's do.
    struct Entry {
        const char* name;
        const char* original;
        int kept;   // arguments of the caller passed on
        int count;  // arguments of the standard function
        int mode;   // place of its mode argument
    };
    const Entry entries[] = {
        {"load", "load", 4, 4, 3},  // load(chunk, name, mode, env)
        {"loadstring", "load", 2, 4, 3},  // loadstring(text, name)
        {"loadfile", "loadfile", 3, 3, 2},  // loadfile(name, mode, env)
    };
    for (const Entry& e : entries) {
        // When loadstring's turn comes, the global load is already the wrapper from the first
        // entry. A loadstring call thus passes through two wrappers, which does no harm because
        // both set the mode to "t".
        lua_getglobal(L, e.original);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        // The function already pushed becomes upvalue 1 and these numbers 2 to 4, the order in
        // which TextOnlyLoad reads them.
        lua_pushinteger(L, e.kept);
        lua_pushinteger(L, e.count);
        lua_pushinteger(L, e.mode);
        lua_pushcclosure(L, TextOnlyLoad, 4);
        lua_setglobal(L, e.name);
    }
}

void LuaStatic::DropRelativeSearchPaths(lua_State* L) {
    // Modules come through the host's searcher; the standard searchers keep
    // only the system folders.
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        for (const char* field : {"path", "cpath"}) {
            lua_getfield(L, -1, field);
            std::size_t len = 0;
            const char* s = lua_tolstring(L, -1, &len);
            // Copied before the pop, which may free the string. A field that is not a string
            // becomes an empty search path.
            std::string kept = s ? AbsoluteTemplates(std::string_view(s, len)) : std::string();
            lua_pop(L, 1);
            lua_pushlstring(L, kept.data(), kept.size());
            lua_setfield(L, -2, field);
        }
    }
    lua_pop(L, 1);
}

void LuaStatic::AddLuaLoader(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    int loaders = lua_gettop(L);
    lua_pushcfunction(L, LuaStack::Guard<LuaStatic::Loader>);
    int n = static_cast<int>(lua_objlen(L, loaders));
    // Shifts from the top down so that no entry is overwritten before it has moved. With four
    // searchers, 4 goes to 5, 3 to 4 and 2 to 3, which frees slot 2. The preload searcher stays
    // first, and this loader comes ahead of the standard file searchers.
    for (int i = n + 1; i >= 3; --i) {
        lua_rawgeti(L, loaders, i - 1);
        lua_rawseti(L, loaders, i);
    }
    lua_rawseti(L, loaders, 2);
    lua_settop(L, 0);
}

int LuaStatic::Loader(lua_State* L) {
    const char* arg = lua_tostring(L, 1);
    std::string name = ScriptFileName(arg ? arg : "");
    const double start = engine::Time::realtimeSinceStartup();
    LuaState* state = LuaState::Get(L);
    std::optional<std::vector<unsigned char>> bytes;
    if (state && state->loader) bytes = state->loader(name);
    // Returning nothing makes require go on to the next searcher. A file that does not compile is
    // logged and then treated the same way.
    if (!bytes) return 0;
    if (LoadText(L, bytes->data(), bytes->size(), state->ChunkName(name).c_str()) != 0) {
        lua_pop(L, 1);
        BridgeLog::LogError("file {0} failed", name);
        return 0;
    }
    // Covers reading and compiling in milliseconds; the chunk itself is run later by require.
    const double elapsed = (engine::Time::realtimeSinceStartup() - start) * 1000.0;
    LoadLuaTotalTime += elapsed;
    ++LoadLuaCount;
    if (elapsed > 100.0)
        BridgeLog::Log("[timeLog] Load lua {0}, 耗时 = {1} ms, frame = {2}", name, elapsed, engine::Time::frameCount());
    return 1;
}

namespace {
std::optional<std::vector<unsigned char>> ReadAbsoluteFile(const std::string& name) {
    std::error_code ec;
    std::filesystem::path p(name);
    // The error_code overload reports a failed file check as false and does not throw. An empty
    // file, by contrast, gives an empty vector and not nullopt.
    if (!p.is_absolute() || !std::filesystem::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

int LuaStatic::DoFile(lua_State* L) {
    const char* arg = lua_tostring(L, 1);
    std::string name = arg ? arg : "";
    // Only a name without an extension is completed: "/a/b" becomes "/a/b.lua" and "/a/b.txt"
    // stays. Dots are not turned into slashes here, unlike in ScriptFileName.
    if (std::filesystem::path(name).extension().empty()) name += ".lua";
    auto bytes = ReadAbsoluteFile(name);
    if (!bytes) return 0;
    int base = lua_gettop(L);
    // A chunk that does not compile hands its message to the script as the single result, while
    // one that fails when run throws.
    if (LoadText(L, bytes->data(), bytes->size(), name.c_str()) != 0) return 1;
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        const char* msg = lua_tostring(L, -1);
        throw LuaStackError(0, msg ? msg : "(error object is not a string)");
    }
    // The arguments below base are still there, so only the values above it are the chunk's
    // results.
    return lua_gettop(L) - base;
}

namespace {
// Joins the arguments through the global tostring, tab-separated.
std::string JoinArguments(lua_State* L) {
    int n = lua_gettop(L);
    std::string text;
    // Fetched on each call, so a tostring replaced by the scripts takes effect at once.
    lua_getglobal(L, "tostring");
    int tostr = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, tostr);
        lua_pushvalue(L, i);
        if (lua_pcall(L, 1, 1, 0) != 0) {
            const char* msg = lua_tostring(L, -1);
            throw LuaStackError(0, msg ? msg : "error in tostring");
        }
        // Tests the exact type, since lua_isstring would let a number through.
        if (lua_type(L, -1) != LUA_TSTRING) throw LuaStackError(0, "must return a string to print");
        if (i > 1) text += '\t';
        std::size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        text.append(s, len);
        lua_pop(L, 1);
    }
    // Drops the function but keeps the arguments in place for the caller.
    lua_settop(L, n);
    return text;
}
}  // namespace

// Logs unless ConfigTable exists and its open_lua_print is something other than "1". The number 1
// also counts, as Lua converts it to "1", while a missing field or the value true mutes the
// output.
int LuaStatic::Print(lua_State* L) {
    LuaState* state = LuaState::Get(L);
    if (state) {
        LuaTablePtr config = state->GetTable("ConfigTable", true);
        if (config) {
            int top = lua_gettop(L);
            config->Push(L);
            lua_getfield(L, -1, "open_lua_print");
            const char* flag = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
            // Evaluated before the stack is reset, because flag points into a string held there.
            bool open = flag && std::string_view(flag) == "1";
            lua_settop(L, top);
            // Gives back the count taken by GetTable.
            config->Dispose();
            if (!open) return 0;
        }
    }
    BridgeLog::LuaLog(4, JoinArguments(L));
    return 0;
}

// Differs from Lua's standard error: it logs the joined arguments with a traceback and returns, so
// the script goes on after the call.
int LuaStatic::Error(lua_State* L) {
    std::string text = JoinArguments(L);
    if (LuaState* state = LuaState::Get(L)) text += state->Traceback();
    BridgeLog::LuaLog(1, text);
    return 0;
}

// Without a state the answer is 0, the same as for a type that is not registered.
int LuaStatic::GetMetaReference(lua_State* L, const LuaType* t) {
    LuaState* s = LuaState::Get(L);
    return s ? s->GetMetaReference(t) : 0;
}
const LuaType* LuaStatic::GetClassType(lua_State* L, int reference) {
    LuaState* s = LuaState::Get(L);
    return s ? s->GetClassType(reference) : nullptr;
}
LuaFunctionPtr LuaStatic::GetFunction(lua_State* L, int reference) { return LuaState::Get(L)->GetFunction(reference); }
LuaTablePtr LuaStatic::GetTable(lua_State* L, int reference) { return LuaState::Get(L)->GetTable(reference); }
LuaThreadPtr LuaStatic::GetLuaThread(lua_State* L, int reference) { return LuaState::Get(L)->GetLuaThread(reference); }

}  // namespace wc
