/*
 * Carries the network layer's calls into Lua: arguments become Lua values and go to the script
 * manager. Standard exceptions from the calls are logged here, so they do not unwind into the
 * network code. Defaults bundles the functions into a table, and each first checks that a manager
 * instance exists.
 */
#include "net/NetScriptHostLua.h"

#include <exception>
#include <memory>

#include "script/BridgeLog.h"
#include "script/LuaScriptMgr.h"
#include "script/LuaValue.h"

namespace wc {
namespace {

// A double holds integers exactly up to 2^53, so the 32-bit values CallByName passes survive
// unchanged.
LuaValue ToLua(const NetScriptArg& a) {
    if (const bool* b = std::get_if<bool>(&a)) return LuaValue(*b);
    // Numbers, never 64-bit integer objects: the scripts compare ids with ==.
    return LuaValue(static_cast<double>(std::get<std::int64_t>(a)));
}

}  // namespace

NetRecvFunction NetScriptHostLua::GetLuaFunction(const std::string& name) {
    if (!LuaScriptMgr::mInstance) return {};
    LuaFunctionPtr f;
    try {
        f = LuaScriptMgr::GetInstance().GetLuaFunction(name);
    } catch (const std::exception&) {
        return {};  // the script manager's exception has logged the miss
    }
    if (IsNull(f)) return {};
    // Captures the handle, not the name, so later calls do no look-up; CallByName is the variant
    // that does.
    return [f](std::int32_t type, std::int32_t netId) {
        // A handle of a state that has gone since reads as null.
        if (IsNull(f)) return;
        try {
            f->Call(type, netId);
        } catch (const std::exception& e) {
            BridgeLog::LuaLog(1, e.what());
        }
    };
}

void NetScriptHostLua::CallLuaFunction(const std::string& name, std::span<const NetScriptArg> args) {
    if (!LuaScriptMgr::mInstance) return;
    LuaScriptMgr& mgr = LuaScriptMgr::GetInstance();
    try {
        // Up to three arguments are passed singly through the manager; four or more are gathered
        // into one list below.
        switch (args.size()) {
            case 0: mgr.CallLuaFunction(name); break;
            case 1: mgr.CallLuaFunction(name, ToLua(args[0])); break;
            case 2: mgr.CallLuaFunction(name, ToLua(args[0]), ToLua(args[1])); break;
            case 3: mgr.CallLuaFunction(name, ToLua(args[0]), ToLua(args[1]), ToLua(args[2])); break;
            default: {
                LuaValues values;
                for (const NetScriptArg& a : args) values.push_back(ToLua(a));
                // This branch fetches the function itself, so it must also report a missing one
                // before calling.
                LuaFunctionPtr f = mgr.lua->GetFunction(name, false);
                if (IsNull(f)) {
                    BridgeLog::LogWarning("Lua function {0} not exists", name);
                    return;
                }
                f->Call(values);
            }
        }
    } catch (const std::exception& e) {
        BridgeLog::LuaLog(1, e.what());
    }
}

std::string NetScriptHostLua::Traceback() {
    // The state's own reading of the scripts' traceback, which an error
    // raised inside the traceback cannot make recurse.
    if (!LuaScriptMgr::mInstance) return {};
    return LuaScriptMgr::GetInstance().lua->Traceback();
}

NetRecvFunction NetScriptHostLua::CallByName(std::string name) {
    return [name = std::move(name)](std::int32_t type, std::int32_t netId) {
        // Both numbers widen to int64, the variant's integer alternative: type 5 on connection 2
        // reaches the script as 5.0 and 2.0.
        const NetScriptArg args[] = {NetScriptArg(std::int64_t{type}), NetScriptArg(std::int64_t{netId})};
        NetScriptHostLua::CallLuaFunction(name, args);
    };
}

NetScriptHost::Hooks NetScriptHost::Defaults() {
    return {&NetScriptHostLua::GetLuaFunction, &NetScriptHostLua::CallLuaFunction, &NetScriptHostLua::Traceback};
}

// Defaults only takes function addresses, so this static initializer needs no script manager yet.
NetScriptHost::Hooks NetScriptHost::hooks = NetScriptHost::Defaults();

}  // namespace wc
