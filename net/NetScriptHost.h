#pragma once
// What the network layer asks of the scripts: a handle of the receive
// function and calls of the connection event functions by global name. The
// script manager installs its own implementation once the scripts run; until
// then nothing is called.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>

namespace wc {

using NetScriptArg = std::variant<bool, std::int64_t>;
// The receive function: (message type, connection id).
using NetRecvFunction = std::function<void(std::int32_t, std::int32_t)>;

class NetScriptHost {
public:
    virtual ~NetScriptHost() = default;
    // The script function of that global name, or an empty function.
    virtual NetRecvFunction GetLuaFunction(const std::string& name) = 0;
    // Calls the script function of that global name; a missing one is the
    // script manager's to log.
    virtual void CallLuaFunction(const std::string& name, std::span<const NetScriptArg> args) = 0;
    // The scripts' stack trace for error lines written without a Lua state.
    virtual std::string Traceback() { return {}; }

    static void Set(std::shared_ptr<NetScriptHost> host);
    static std::shared_ptr<NetScriptHost> Get();
};

}  // namespace wc
