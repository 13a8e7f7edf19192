#pragma once
// The network layer's script calls served by the script manager: the receive
// function as a handle taken once, the connection events by global name, and
// the scripts' "traceback". Every call goes to the script manager's current
// state; while there is none, nothing is called.
#include <string>

#include "net/NetScriptHost.h"

namespace wc {

class NetScriptHostLua : public NetScriptHost {
public:
    // The handle of the global function `name`; an empty function when the
    // scripts have none (the script manager logs the miss).
    NetRecvFunction GetLuaFunction(const std::string& name) override;
    void CallLuaFunction(const std::string& name, std::span<const NetScriptArg> args) override;
    std::string Traceback() override;

    // A receive function that looks `name` up at every call, for a host whose
    // scripts define it while they already run (one file run on its own).
    static NetRecvFunction CallByName(std::string name);
};

}  // namespace wc
