#pragma once
// The network layer's script calls served by the script manager: the receive
// function as a handle taken once, the connection events by global name, and
// the scripts' "traceback". Every call goes to the script manager's current
// state; while there is none, nothing is called. These are the defaults of
// NetScriptHost::hooks.
#include <span>
#include <string>

#include "net/NetScriptHost.h"

namespace wc {

struct NetScriptHostLua {
    // The handle of the global function `name`; an empty function when the
    // scripts have none (the script manager logs the miss).
    static NetRecvFunction GetLuaFunction(const std::string& name);
    static void CallLuaFunction(const std::string& name, std::span<const NetScriptArg> args);
    static std::string Traceback();

    // A receive function that looks `name` up at every call, for a host whose
    // scripts define it while they already run (one file run on its own).
    static NetRecvFunction CallByName(std::string name);
};

}  // namespace wc
