// The logger's script channel, the general utilities and the cookie
// manager.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <cmath>
#include <map>
#include <sstream>

#include "bindings/LuaBinder.h"
#include "bindings/wraps/Wraps.h"
#include "client/config/ClientInfo.h"
#include "client/firstscreen/FirstScreenCtrlProgress.h"
#include "client/wClientProxy.h"
#include "core/helpers/RenderUtil.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/core/GameObject.h"
#include "engine/render/CameraComponent.h"
#include "platform/UtilPlatform.h"
#include "script/LuaArray.h"
#include "script/LuaScriptMgr.h"
#include "script/ObjectTranslator.h"
#include "script/cookies/CookieManager.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UICamera.h"

namespace wc::bind {
namespace {

// ---- ZLog -------------------------------------------------------------------------------------

void ZLogLuaLog(int level, std::string_view text) { ZLog::LuaLog(level, text); }
// Backs the Ctor entry of ZLogWrap. The logging itself goes through the static LuaLog and needs no
// instance.
std::shared_ptr<ZLog> ZLogNew() { return std::make_shared<ZLog>(); }

// ---- Util ---------------------------------------------------------------------------------------

std::string UtGetResPlatform() { return Util::GetResPlatform(); }
// Registered beside UtGetResPlatform under the one name GetResPlatform, so a script may give the
// flag or leave it out.
std::string UtGetResPlatformPC(bool needPCWXRes) { return Util::GetResPlatform(needPCWXRes); }
// The buffer is passed by reference: the digest and the buffer come back.
std::tuple<std::string, std::string> UtMD5Buffer(std::string buffer) {
    // MD5Buffer wants a vector of bytes, so the string is copied from begin to end. Zero bytes
    // inside it are kept, because the string's length decides where it stops and not a terminator.
    std::string digest = Util::MD5Buffer(std::vector<std::uint8_t>(buffer.begin(), buffer.end()));
    // The digest was taken from the copy, so the second result is the same buffer the script
    // passed in.
    return {digest, buffer};
}
std::string UtMd5file(std::string file) { return Util::Md5file(file); }
// The script's byte string is the stream, read from its start to its end.
std::string UtMD5Stream(std::string bytes) {
    // The string is moved into the stream, since it is not used again. Like the buffer above it
    // carries its own length, so a zero byte does not end the input early.
    std::istringstream in(std::move(bytes));
    return Util::MD5Stream(in);
}
// Runs a chunk in the script manager's state; its results are not returned.
void UtDoLuaString(std::string_view chunk) { LuaScriptMgr::GetInstance().DoString(chunk); }
// Without a translator there is nothing to count or list.
ObjectTranslator* Translator() {
    // Both steps can come up empty: the manager may have no Lua state object, and that object may
    // have no translator. The pointer returned is borrowed from the manager, so callers use it at
    // once and do not keep it.
    LuaScriptMgr& mgr = LuaScriptMgr::GetInstance();
    return mgr.lua ? mgr.lua->translator.get() : nullptr;
}
// Returns 0 when there is no translator, which a script cannot tell apart from a translator that
// holds no objects.
int UtGetLuaObjectCount() { return Translator() ? Translator()->GetObjCnt() : 0; }
int UtGetLuaNullObjectCount() { return Translator() ? Translator()->GetNullObjCnt() : 0; }
void UtPrintLuaObject() {
    // The pointer is fetched once and lives just for this statement. Without a translator the call
    // prints nothing and raises no error.
    if (ObjectTranslator* t = Translator()) t->PrintLuaObject();
}
std::shared_ptr<Util> UtNew() { return std::make_shared<Util>(); }
// The video overloads: the shorter ones pass a zero position and size.
void UtLoadVideo3(const std::string& v, engine::GameObject* p, LuaFunctionPtr play) {
    // The two null pointers take the places of the end and error callbacks, which this form does
    // not offer.
    UtilPlatform::LoadVideo(v, p, std::move(play), nullptr, nullptr, {}, {});
}
// Adds the end callback; the error callback is still passed as null. The LoadVideo entry in
// UtilWrap lists all four forms under one name, told apart by their parameter lists.
void UtLoadVideo4(const std::string& v, engine::GameObject* p, LuaFunctionPtr play, LuaFunctionPtr end) {
    UtilPlatform::LoadVideo(v, p, std::move(play), std::move(end), nullptr, {}, {});
}
void UtLoadVideo5(const std::string& v, engine::GameObject* p, LuaFunctionPtr play, LuaFunctionPtr end,
                  LuaFunctionPtr err) {
    // The callbacks are moved because this wrapper has no use for them after the call, so their
    // ownership passes on without an extra reference.
    UtilPlatform::LoadVideo(v, p, std::move(play), std::move(end), std::move(err), {}, {});
}
void UtLoadVideo9(const std::string& v, engine::GameObject* p, LuaFunctionPtr play, LuaFunctionPtr end,
                  LuaFunctionPtr err, float x, float y, float w, float h) {
    // The four numbers are grouped as position and then size: x = 10, y = 20, w = 320, h = 180
    // become {10, 20} and {320, 180}.
    UtilPlatform::LoadVideo(v, p, std::move(play), std::move(end), std::move(err), {x, y}, {w, h});
}

// A script value as a format argument (and as text, for names).
FormatArg ToFormatArg(const LuaValue& v) {
    // Get returns null unless the value holds that type, so each kind is tried in turn and the
    // first match decides.
    if (const bool* b = v.Get<bool>()) return *b;
    if (const double* d = v.Get<double>()) {
        // A whole double becomes an integer: 3.0 gives 3, while 3.5, NaN and infinity stay
        // doubles. The limit lies just under 2^53 (9007199254740992), up to which a double holds
        // each integer exactly, and it also keeps the cast well inside the range of int64.
        if (std::isfinite(*d) && *d == std::trunc(*d) && std::fabs(*d) < 9.0e15) return static_cast<std::int64_t>(*d);
        return *d;
    }
    // A value already stored as an integer passes through at its full size; the limit above
    // concerns doubles alone.
    if (const std::int64_t* i = v.Get<std::int64_t>()) return *i;
    if (const std::string* s = v.Get<std::string>()) return *s;
    // A value of none of the four kinds, such as a table, becomes a null argument instead of
    // stopping the call.
    return nullptr;
}
// Goes through ToFormatArg so that a whole number is turned into text as an integer: 3.0 is
// written from the integer 3. UtGetControl relies on this when a script passes a number where a
// name is expected.
std::string LuaValueText(const LuaValue& v) { return ToFormatArg(v).ToString(); }

// Operations kept for the scripts that have nothing to do on this host.
void UtNoEffect() {}
// Registered together with UtNoEffect as PauseEditor, so the call is accepted with or without a
// flag.
void UtNoEffectFlag(bool) {}
// Backs SetGameScreenSize. The two parameters exist so that the script's arguments have somewhere
// to go; neither is read.
void UtNoEffectSize(int, int) {}
// Clears the cached web requests: this host keeps none.
void UtClearUrlCache() {}

float UtGetDeviceScreenSize() { return Util::GetDeviceScreenSize(); }
// Returns a copy of the position as it stands at the call; a script that needs a later one has to
// ask again.
engine::Vector3 UtLastWorldPosition() { return UICamera::lastWorldPosition; }
engine::Vector2 UtLastTouchPosition() { return UICamera::lastTouchPosition; }
std::tuple<float, float> UtGetScreenSize() {
    const engine::Vector2 s = BrimTools::screenSize();
    // The vector is split into two plain numbers, so the script receives width and height as
    // separate results and no vector object.
    return {s.x, s.y};
}

void UtIflog(bool flag, std::string content, Rest args) {
    // Tested before the conversion, so a call with the flag off costs no list of format arguments.
    if (!flag) return;
    std::vector<FormatArg> list;
    list.reserve(args.values.size());
    // The order is kept: the first trailing argument becomes item 0 of the list, the second item
    // 1. A value that cannot be formatted still takes its place as a null, so the ones after it do
    // not shift.
    for (const LuaValue& v : args.values) list.push_back(ToFormatArg(v));
    ZLog::EngineLog(4, content, list);
}

// The script call stack, caller first: the name the caller gave each Lua
// function (or the chunk's source line), up to the first host frame.
std::vector<std::string> ScriptCallers(lua_State* L, bool stopAtHost) {
    std::vector<std::string> names;
    lua_Debug ar;
    // Level 0 is the function now running, here the host function the script called, so the walk
    // starts at 1 with its caller. lua_getstack returns 0 past the outermost frame, which ends the
    // loop.
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        // The letters choose which fields Lua fills in: n sets ar.name and l sets ar.currentline,
        // the two read below. A field whose letter is missing from the string must not be read.
        if (!lua_getinfo(L, "nSl", &ar)) break;
        // Lua reports -1 when a frame has no current line, as for a C function. That is how a host
        // frame is recognised: it ends the list when stopAtHost is set and is otherwise passed
        // over.
        if (ar.currentline < 0) {
            if (stopAtHost) break;
            continue;
        }
        // Lua leaves name null when it finds no name for the call. An empty string is stored then,
        // so each script frame still has its own entry and the positions in the list stay true to
        // the stack.
        names.emplace_back(ar.name ? ar.name : "");
    }
    return names;
}
// Works on the lua_State itself, which the stack walk needs, and is therefore registered with Raw
// instead of Fn. The list handed to StackTraceModelName stops at the first host frame, so script
// code further out, on the far side of a host call, is not considered.
int UtGetStackTraceModelName(lua_State* L) {
    return Frame(L, [L] {
        LuaStack::CheckArgsCount(L, 0);
        LuaStack::Push(L, Util::StackTraceModelName(ScriptCallers(L, true)));
        // The number returned to Lua is the count of results on the stack: one, the name just
        // pushed.
        return 1;
    });
}
// Builds one line of text per frame, starting with the caller. In contrast to ScriptCallers it
// keeps host frames and goes on to the outermost level.
int UtStackTrace(lua_State* L) {
    return Frame(L, [L] {
        LuaStack::CheckArgsCount(L, 0);
        std::string text;
        lua_Debug ar;
        for (int level = 1; lua_getstack(L, level, &ar); ++level) {
            if (!lua_getinfo(L, "nSl", &ar)) break;
            text += ar.short_src;
            // A script frame gets its line number, as in "main.lua:12: in function 'Start'". A C
            // frame has currentline -1 and goes without: "[C]: in function 'pcall'".
            if (ar.currentline >= 0) text += ":" + std::to_string(ar.currentline);
            text += ": in ";
            // A frame without a name falls back to ar.what, which is "main" for the body of a
            // chunk, giving "main.lua:40: in main".
            text += ar.name ? std::string("function '") + ar.name + "'" : std::string(ar.what);
            text += '\n';
        }
        // Each frame adds its own line break, so the text ends with one; with no caller on the
        // stack it is an empty string.
        LuaStack::Push(L, text);
        return 1;
    });
}

engine::GameObject* UtGetChild(engine::GameObject* go, std::string name) { return Util::GetChild(go, name); }
// includeSelf has no effect: the object itself is always searched first.
engine::GameObject* UtGetChildSelf(engine::GameObject* go, std::string name, bool) { return Util::GetChild(go, name); }
// The component type is passed as text. This and the next two differ in that name alone, so a
// further kind needs one more such wrapper and its own entry in UtilWrap.
engine::Component* UtGetChildUILabel(engine::GameObject* go, std::string name) {
    return Util::GetChildComponent(go, name, "UILabel");
}
engine::Component* UtGetChildUIButton(engine::GameObject* go, std::string name) {
    return Util::GetChildComponent(go, name, "UIButton");
}
engine::Component* UtGetChildUISprite(engine::GameObject* go, std::string name) {
    return Util::GetChildComponent(go, name, "UISprite");
}
engine::Component* UtAddSlicedSpriteComponent(engine::GameObject* go, std::string name) {
    return Util::AddSlicedSpriteComponent(go, name);
}
// The pairs come as trailing arguments or as one array table.
std::shared_ptr<LuaArrayOf<HostObject>> UtGetControl(engine::GameObject* go, Rest args) {
    // args was passed by value, so its list can be taken over without copying.
    LuaValues values = std::move(args.values);
    // A lone argument is unpacked when it is a table and otherwise kept as a single value. t
    // points into values, which the assignment replaces; this works because ToArray has finished
    // building its result before values is overwritten, and t is not used afterwards.
    if (values.size() == 1)
        if (const LuaTablePtr* t = values[0].Get<LuaTablePtr>(); t && *t) values = (*t)->ToArray();
    std::vector<std::string> pairs;
    pairs.reserve(values.size());
    // Each value becomes text through LuaValueText and keeps its position, which matters because
    // the list is read as pairs. A value with no text form is still added, so later pairs stay
    // aligned.
    for (const LuaValue& v : values) pairs.push_back(LuaValueText(v));
    auto out = std::make_shared<LuaArrayOf<HostObject>>();
    // Each component is wrapped as an engine object, in the order GetControl gave them, so the
    // script can match the results to the pairs it asked for.
    for (engine::Component* c : Util::GetControl(go, pairs)) out->items.push_back(HostObject::Engine(c));
    return out;
}

bool UtIsFunctionExist(std::string name) { return LuaScriptMgr::GetInstance().IsFuncExists(name); }
bool UtObjectIsExisted(LuaValue o) {
    const HostObject* h = o.Get<HostObject>();
    // Anything that is not a host object, nil and plain numbers included, counts as not existing,
    // and so does a wrapper whose object is null. The manager is asked just about the rest.
    if (!h || h->IsNull()) return false;
    return LuaScriptMgr::GetInstance().ObjectIsExist(h->get());
}
// A name of any overload counts: the scripts ask whether they may call it.
bool UtIsMemExist(const LuaType* type, std::string m) {
    // An empty name or a missing type is answered with false; the loops below are not entered.
    if (m.empty() || !type) return false;
    // The tables are taken once, before the walk, because each step up the chain of bases searches
    // the whole list again.
    const std::vector<LuaBinder::Table> tables = LuaBinder::Tables();
    // Goes from the type to its base and on until there is none, so an inherited name counts: for
    // UILoadPanel the table of engine::Behaviour is searched after its own. The first match ends
    // the search. Entries without a name are skipped, since comparing a string with a null pointer
    // is undefined.
    for (const LuaType* t = type; t; t = t->base)
        for (const LuaBinder::Table& table : tables)
            if (table.cls.type == t)
                for (const Entry& e : table.cls.entries)
                    if (e.name && m == e.name) return true;
    return false;
}
void UtDoGCCollect() { wClientProxy::DoGCCollect(); }
void UtSetPlayerLevel(int level) { ClientInfo::PlayerLevel = level; }
void UtSetUpdateInterval(int interval) { LuaScriptMgr::mUpdateInterval = interval; }

// The transform reads with their out parameters as extra results.
template <void (*Get)(engine::Transform*, float&, float&, float&)>
std::tuple<float, float, float> UtRead3(engine::Transform* t) {
    // The three start without a value, so a function used as Get must write all of them on each
    // path before the tuple is built.
    float x, y, z;
    Get(t, x, y, z);
    return {x, y, z};
}
// A rotation has four components, so the three-value template above does not fit and the same
// pattern is written out here.
std::tuple<float, float, float, float> UtGetTransformRotation(engine::Transform* t) {
    float x, y, z, w;
    Util::GetTransformRotation(t, x, y, z, w);
    return {x, y, z, w};
}
// The host call fills four reference parameters, which come back as four results: hit first, then
// the three coordinates. They are returned whatever hit says, so the script has to look at hit
// itself.
std::tuple<int, float, float, float> UtPhysicRaycast(float x1, float y1, float z1, float x2, float y2, float z2,
                                                     float distance, int layer) {
    int hit;
    float px, py, pz;
    Util::PhysicRaycast(x1, y1, z1, x2, y2, z2, distance, layer, hit, px, py, pz);
    return {hit, px, py, pz};
}

void UtLuaSetFirstScreenErrorState(std::string errorInfo) {
    // Instance is null when there is no first-screen controller; the error text is then dropped
    // without a log line.
    if (FirstScreenCtrlProgress::Instance)
        FirstScreenCtrlProgress::Instance->EnterErrorState(
            FirstScreenCtrlProgress::FirstScreenErrorState::LuaProgressError, errorInfo);
}
// The callback is let go once it has run: nothing calls it again.
void UtDelayRunFunction(LuaFunctionPtr cb, std::string p, float time) {
    // With no callback nothing is scheduled at all.
    if (!cb) return;
    // The callback and its argument are moved into the lambda, because this function's parameters
    // are gone by the time the delay has passed. The lambda then holds the reference that keeps
    // the callback object in being.
    Util::DelayRunFunction(
        [cb = std::move(cb), p = std::move(p)] {
            // The wait leaves time for the function to go away, so it is checked when the delay
            // ends and not when it is scheduled. If it is no longer alive, neither Call nor
            // Dispose is reached.
            if (!cb->IsAlive()) return;
            cb->Call(p);
            // Dispose must follow Call, as the function is given up here.
            cb->Dispose();
        },
        time);
}
void UtPrintWxMemory() { wClientProxy::PrintWxMemory(); }
void UtSetGCWeightThreshold(int threshold) { wClientProxy::SetGCWeightThreshold(threshold); }
bool UtIsShenheStatus() { return ClientInfo::IsCheckServer; }
// Registered with Var and a getter alone, so scripts read IsFullPackage like a field, without
// calling it, and have no setter for it.
bool UtIsFullPackage() { return ClientInfo::IsFullPackage(); }

// The managed-heap figures of the scripts: this host has no managed heap,
// so the heap is what the allocator has handed out and the used size what
// the script state has allocated (docs/core/util.md).
std::int64_t UtGetMonoUsedSize() {
    LuaScriptMgr& mgr = LuaScriptMgr::GetInstance();
    // Before a script state exists the answer is 0, so the call can be made at any stage of
    // startup.
    if (!mgr.lua || !mgr.lua->L) return 0;
    lua_State* L = mgr.lua->L;
    // LUA_GCCOUNT gives whole kilobytes and LUA_GCCOUNTB the bytes left over: 2048 and 300 make
    // 2048 * 1024 + 300 = 2097452. The cast comes before the multiplication because 2097152
    // kilobytes, which is 2 GB, would already overflow an int.
    return static_cast<std::int64_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
}

// The folder-name table of the obfuscated resources, as a new table each
// read; assigning a table replaces it (its string pairs), nil empties it.
int UtGetConfuseDirMap(lua_State* L) {
    return Frame(L, [L] {
        // No array slots and one hash slot per entry are reserved, so the table need not grow
        // while it is filled. It is a copy: a script that changes it has to assign it back before
        // the host sees the change.
        lua_createtable(L, 0, static_cast<int>(Util::resConfuseDirMap.size()));
        for (const auto& [k, v] : Util::resConfuseDirMap) {
            LuaStack::Push(L, k);
            LuaStack::Push(L, v);
            // With key and value on top, the table sits at -3. lua_rawset pops both, which leaves
            // the table on top again for the next pair and, after the loop, as the result.
            lua_rawset(L, -3);
        }
        return 1;
    });
}
// Nil, a wrong type and a table are handled in that order, and the host's map is touched only once
// the new content is known. No branch leaves a result for Lua.
int UtSetConfuseDirMap(lua_State* L) {
    return Frame(L, [L] {
        // As every setter: argument 1 is the class table, 2 the value.
        constexpr int kValue = 2;
        // Has to come before the table test, which would otherwise report nil as a type error
        // instead of emptying the map.
        if (lua_type(L, kValue) == LUA_TNIL) {
            Util::resConfuseDirMap.clear();
            return 0;
        }
        if (!lua_istable(L, kValue)) {
            // The map keeps its entries when the value is neither nil nor a table.
            TypeError(L, kValue, "table");
            return 0;
        }
        // The new map is built on the side, so the one in use stays whole until each pair has been
        // read.
        std::map<std::string, std::string> next;
        // lua_next takes the previous key from the top of the stack; nil asks for the first pair.
        // Each successful call leaves the key at -2 and the value at -1.
        lua_pushnil(L);
        while (lua_next(L, kValue)) {
            // The types are checked before lua_tostring, because that call turns a number into a
            // string in place, and doing so to a key would confuse lua_next. Pairs with a
            // non-string side are left out: {a = "x", [1] = "y"} yields just a = "x".
            if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING)
                next[lua_tostring(L, -2)] = lua_tostring(L, -1);
            // Removes the value and leaves the key, which the next lua_next needs.
            lua_pop(L, 1);
        }
        // The old map is replaced and not merged, so a folder name absent from the assigned table
        // is gone afterwards.
        Util::resConfuseDirMap = std::move(next);
        return 0;
    });
}

// ---- CookieManager ----------------------------------------------------------------------------------

// The singleton lives on after the state; the script side does not own it.
auto CmShared() { return Unowned{&CookieManager::sharedCookieManager()}; }

}  // namespace

// LuaLog is the one logging function offered here. It goes through ZLogLuaLog, which hands level
// and text to the host unchanged.
ClassReg ZLogWrap() {
    LuaType::Declare<ZLog>("ZLog");
    return {LuaType::Of<ZLog>(), LuaType::Root(), "ZLog", false,
            {
                Fn<ZLog, "LuaLog", &ZLogLuaLog>(),
                Ctor<ZLog, &ZLogNew>(),
                ToStringFn(),
                ClassTypeEntry<ZLog>(),
            }};
}

// Gathers functions of several host classes under the one script name Util: those of Util itself,
// of UtilPlatform and of RenderUtil. A host function is bound directly where its signature suits a
// script; the Ut wrappers cover out parameters, overloads, callbacks and values that need
// converting. Raw and RawVar entries state their type by hand, since a function taking a lua_State
// does not show it. GetHTTPDownloadPath is cast to pick one overload by its parameter types.
ClassReg UtilWrap() {
    using U = Util;
    // The alias U ties each entry below to Util, even those whose function lives in another host
    // class, so scripts find them all in one table.
    LuaType::Declare<U>("Util");
    return {LuaType::Of<U>(), LuaType::Root(), "Util", false,
            {
                Fn<U, "IsHttpCdn", &Util::IsHttpCdn>(),
                Fn<U, "GetWebResRootUrl", &Util::GetWebResRootUrl>(),
                Fn<U, "GetWebResNoCDNUrl", &Util::GetWebResNoCDNUrl>(),
                Fn<U, "Md5file", &UtMd5file>(),
                Fn<U, "MD5Buffer", &UtMD5Buffer>(),
                Fn<U, "MD5Stream", &UtMD5Stream>(),
                Fn<U, "LuaPath", &Util::LuaPath>(),
                Fn<U, "GetWritablePath", &Util::GetWritablePath>(),
                Fn<U, "GetReadOnlyPath", &Util::GetReadOnlyPath>(),
                Fn<U, "GetReadOnlyPathForLoadFromFile", &Util::GetReadOnlyPathForLoadFromFile>(),
                Fn<U, "GetLocalIp", &Util::GetLocalIp>(),
                Fn<U, "GetReadablePath", &Util::GetReadablePath>(),
                Fn<U, "GetReadablePathForLoadFromFile", &Util::GetReadablePathForLoadFromFile>(),
                Fn<U, "GetReadOnlyConfuseJsonPath", &Util::GetReadOnlyConfuseJsonPath>(),
                Fn<U, "GetDownWritablePath", &Util::GetDownWritablePath>(),
                Fn<U, "GetDownReadOnlyPath", &Util::GetDownReadOnlyPath>(),
                Fn<U, "GetDownStreamPath", &Util::GetDownStreamPath>(),
                Fn<U, "GetCachePath", &Util::GetCachePath>(),
                Fn<U, "GetHTTPDownloadPath",
                   static_cast<std::string (*)(std::string_view, int, bool)>(&Util::GetHTTPDownloadPath)>(),
                Fn<U, "GetPlatForm", &Util::GetPlatForm>(),
                Fn<U, "GetResPlatform", &UtGetResPlatform, &UtGetResPlatformPC>(),
                Fn<U, "GetHardWareOSType", &UtilPlatform::GetHardWareOSType>(),
                Fn<U, "GetWXPlatform", &UtilPlatform::GetWXPlatform>(),
                Fn<U, "IsCustomMiniGameVersion", &Util::IsCustomMiniGameVersion>(),
                Fn<U, "GetAssetPath", &Util::GetAssetPath>(),
                Fn<U, "GetDeviceScreenSize", &UtGetDeviceScreenSize>(),
                Fn<U, "NormalizePath", &Util::NormalizePath>(),
                Fn<U, "StripFirstSplash", &Util::StripFirstSplash>(),
                Fn<U, "GetLastWorldPosition", &UtLastWorldPosition>(),
                Fn<U, "ClearUrlCache", &UtClearUrlCache>(),
                Raw<U, std::string()>("StackTrace", &UtStackTrace),
                Fn<U, "Iflog", &UtIflog>(),
                Fn<U, "GetPlatformBundleTexture", &Util::GetPlatformBundleTexture>(),
                Fn<U, "SetUICameraDebug", &Util::SetUICameraDebug>(),
                Fn<U, "SetObjectAndChildrenLayer", &Util::SetObjectAndChildrenLayer>(),
                Fn<U, "GetChild", &UtGetChild, &UtGetChildSelf>(),
                Fn<U, "GetLastTouchPosition", &UtLastTouchPosition>(),
                Fn<U, "GetChildUILabel", &UtGetChildUILabel>(),
                Fn<U, "GetChildUIButton", &UtGetChildUIButton>(),
                Fn<U, "GetChildUISprite", &UtGetChildUISprite>(),
                Fn<U, "AddSlicedSpriteComponent", &UtAddSlicedSpriteComponent>(),
                Fn<U, "GetControl", &UtGetControl>(),
                Fn<U, "LoadVideo", &UtLoadVideo3, &UtLoadVideo4, &UtLoadVideo5, &UtLoadVideo9>(),
                Fn<U, "DestroyWxVideo", &UtilPlatform::DestroyWxVideo>(),
                Fn<U, "IsWX", &Util::IsWX>(),
                Fn<U, "IsQQ", &Util::IsQQ>(),
                Fn<U, "IsTT", &Util::IsTT>(),
                Fn<U, "IsKS", &Util::IsKS>(),
                Fn<U, "IsMT", &Util::IsMT>(),
                Fn<U, "IsMiniGame", &Util::IsMiniGame>(),
                Raw<U, std::string()>("GetStackTraceModelName", &UtGetStackTraceModelName),
                Fn<U, "GetMemoryVail", &UtilPlatform::GetMemoryVail>(),
                Fn<U, "Upgrade", &UtNoEffect>(),
                Fn<U, "IsFunExist", &Util::IsFunExist>(),
                Fn<U, "IsFunctionExist", &UtIsFunctionExist>(),
                Fn<U, "IsMemExist", &UtIsMemExist>(),
                Fn<U, "DoLuaString", &UtDoLuaString>(),
                Fn<U, "ClearLuaPak", &UtNoEffect>(),
                Fn<U, "ObjectIsExisted", &UtObjectIsExisted>(),
                Fn<U, "DoGCCollect", &UtDoGCCollect>(),
                Fn<U, "SetScreenResolution", &Util::SetScreenResolution>(),
                Fn<U, "SetCanvasSize", &UtilPlatform::SetCanvasSize>(),
                Fn<U, "GetLuaObjectCount", &UtGetLuaObjectCount>(),
                Fn<U, "GetLuaNullObjectCount", &UtGetLuaNullObjectCount>(),
                Fn<U, "PrintLuaObject", &UtPrintLuaObject>(),
                Fn<U, "SetPlayerLevel", &UtSetPlayerLevel>(),
                Fn<U, "PauseEditor", &UtNoEffect, &UtNoEffectFlag>(),
                Fn<U, "GetTransformPos", &UtRead3<&Util::GetTransformPos>>(),
                Fn<U, "GetTransformLocalPos", &UtRead3<&Util::GetTransformLocalPos>>(),
                Fn<U, "SetTransformPos", &Util::SetTransformPos>(),
                Fn<U, "SetTransformLocalPos", &Util::SetTransformLocalPos>(),
                Fn<U, "GetTransformRotation", &UtGetTransformRotation>(),
                Fn<U, "SetTransformRotation", &Util::SetTransformRotation>(),
                Fn<U, "GetTransformEulerAngles", &UtRead3<&Util::GetTransformEulerAngles>>(),
                Fn<U, "SetTransformLocalRotation", &Util::SetTransformLocalRotation>(),
                Fn<U, "GetTransformForward", &UtRead3<&Util::GetTransformForward>>(),
                Fn<U, "SetTransformLocalScale", &Util::SetTransformLocalScale>(),
                Fn<U, "GetTransformLocalScale", &UtRead3<&Util::GetTransformLocalScale>>(),
                Fn<U, "PhysicRaycast", &UtPhysicRaycast>(),
                Fn<U, "SetGameScreenSize", &UtNoEffectSize>(),
                Fn<U, "GetScreenSize", &UtGetScreenSize>(),
                Fn<U, "GetSDCardAvailaleSize", &UtilPlatform::GetSDCardAvailaleSize>(),
                Fn<U, "DoUnloadUnusedAssets", &Util::DoUnloadUnusedAssets>(),
                Fn<U, "GetBatteryLevel", &UtilPlatform::GetBatteryLevel>(),
                Fn<U, "InitEncryptKey", &Util::InitEncryptKey>(),
                Fn<U, "LoadTexture2DInResource", &Util::LoadTexture2DInResource>(),
                Fn<U, "LuaSetFirstScreenCtrlProgress", &Util::LuaSetFirstScreenCtrlProgress>(),
                Fn<U, "ClearAllWxCache", &UtilPlatform::ClearAllWxCache>(),
                Fn<U, "SetStrPlayerPrefs", &UtilPlatform::SetStrPlayerPrefs>(),
                Fn<U, "UploadCurrentWxLog", &UtilPlatform::UploadCurrentWxLog>(),
                Fn<U, "UploadLastWxLog", &UtilPlatform::UploadLastWxLog>(),
                Fn<U, "UploadLastWxLogCoroutine", &UtilPlatform::UploadLastWxLogCoroutine>(),
                Fn<U, "LuaSetFirstScreenErrorState", &UtLuaSetFirstScreenErrorState>(),
                Fn<U, "GetWXBenchmarkLevel", &UtilPlatform::GetWXBenchmarkLevel>(),
                Fn<U, "SetUpdateInterval", &UtSetUpdateInterval>(),
                Fn<U, "SetJsInterval", &UtilPlatform::SetJsInterval>(),
                Fn<U, "ClearJsInterval", &UtilPlatform::ClearJsInterval>(),
                Fn<U, "OnMinigameHideCallback", &UtilPlatform::OnMinigameHideCallback>(),
                Fn<U, "OnMinigameShowCallback", &UtilPlatform::OnMinigameShowCallback>(),
                Fn<U, "GetMinigameWindowStatusBarHeight", &UtilPlatform::GetMinigameWindowStatusBarHeight>(),
                Fn<U, "IsWxFirst", &UtilPlatform::IsWxFirst>(),
                Fn<U, "DelayRunFunction", &UtDelayRunFunction>(),
                Fn<U, "PrintWxMemory", &UtPrintWxMemory>(),
                Fn<U, "GetMonoHeapSize", &UtilPlatform::GetMonoHeapSize>(),
                Fn<U, "GetMonoUsedSize", &UtGetMonoUsedSize>(),
                Fn<U, "GetDynamicMemorySize", &UtilPlatform::GetDynamicMemorySize>(),
                Fn<U, "SetGCWeightThreshold", &UtSetGCWeightThreshold>(),
                Fn<U, "IsShenheStatus", &UtIsShenheStatus>(),
                Fn<U, "CreateGameClub", &UtilPlatform::CreateGameClub>(),
                Fn<U, "RemoveGameClub", &UtilPlatform::RemoveGameClub>(),
                Fn<U, "GetGameClubData", &UtilPlatform::GetGameClubData>(),
                Fn<U, "CheckIsAddedToMyMiniProgram", &UtilPlatform::CheckIsAddedToMyMiniProgram>(),
                Fn<U, "GetSceneToUIMatrix", &Util::GetSceneToUIMatrix>(),
                Fn<U, "SupportInstancing", &RenderUtil::SupportInstancing>(),
                Ctor<U, &UtNew>(),
                ToStringFn(),
                Var<U, "m_persistent_data_path", &Util::m_persistent_data_path>(),
                Var<U, "m_streaming_assets_path", &Util::m_streaming_assets_path>(),
                Var<U, "m_android_loadfromfile_path", &Util::m_android_loadfromfile_path>(),
                Var<U, "m_temporary_cache_path", &Util::m_temporary_cache_path>(),
                Var<U, "m_lua_script_path", &Util::m_lua_script_path>(),
                Var<U, "sound_path", &Util::sound_path>(),
                Var<U, "lua_key_path", &Util::lua_key_path>(),
                RawVar<LuaTablePtr>("resConfuseDirMap", &UtGetConfuseDirMap, &UtSetConfuseDirMap),
                Var<U, "isConfuse", &Util::isConfuse>(),
                Var<U, "isCheckConfuse", &Util::isCheckConfuse>(),
                Var<U, "m_Platform", &Util::m_Platform>(),
                Var<U, "DelayUnloadFrameConnt", &Util::DelayUnloadFrameConnt>(),
                Var<U, "m_data_path", &Util::m_data_path>(),
                Var<U, "IsFullPackage", &UtIsFullPackage>(),
                ClassTypeEntry<U>(),
            }};
}

// sharedCookieManager and the constructor both lead to CmShared, so two managers "made" by a
// script are the same object, and a cookie written through one is handled by the same manager as
// through the other.
ClassReg CookieManagerWrap() {
    using M = CookieManager;
    // The declared name includes the prefix CookieManagerSpace, while the table below carries the
    // short name. They are separate strings, so renaming the class means changing both.
    LuaType::Declare<M>("CookieManagerSpace.CookieManager");
    return {LuaType::Of<M>(), LuaType::Root(), "CookieManager", false,
            {
                Fn<M, "sharedCookieManager", &CmShared>(),
                Fn<M, "CreateCookie", &CookieManager::CreateCookie>(),
                Fn<M, "WriteSingleCookie", &CookieManager::WriteSingleCookie>(),
                Fn<M, "GetCookiePath", &CookieManager::GetCookiePath>(),
                // One manager guards the one "Cookies" table: a manager made
                // by a script is the shared one.
                Ctor<M, &CmShared>(),
                ToStringFn(),
                ClassTypeEntry<M>(),
            }};
}

}  // namespace wc::bind
