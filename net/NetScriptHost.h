#pragma once
// What the network layer asks of the scripts: a handle of the receive
// function and calls of the connection event functions by global name, as a
// table of plain functions owned here. The defaults are the script manager's
// (NetScriptHostLua): every call goes to its current state, and while there
// is none nothing is called. Tests install recording functions.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>

namespace wc {

using NetScriptArg = std::variant<bool, std::int64_t>;
// The receive function: (message type, connection id).
using NetRecvFunction = std::function<void(std::int32_t, std::int32_t)>;

struct NetScriptHost {
    struct Hooks {
        // The script function of that global name, or an empty function.
        std::function<NetRecvFunction(const std::string& name)> GetLuaFunction;
        // Calls the script function of that global name; a missing one is
        // the script manager's to log.
        std::function<void(const std::string& name, std::span<const NetScriptArg> args)> CallLuaFunction;
        // The scripts' stack trace for error lines written without a Lua state.
        std::function<std::string()> Traceback;
    };
    // Installed before the network threads start; not changed while they run.
    static Hooks hooks;
    // The script manager's functions.
    static Hooks Defaults();
};

}  // namespace wc
