/*
 * Hands a line to the installed sink alone; ZLog sees it only while the sink is empty.
 */
#include "script/BridgeLog.h"

#include "core/log/ZLog.h"

namespace wc {

BridgeLog::Sink BridgeLog::sink;
std::function<std::string()> BridgeLog::traceback;

void BridgeLog::Write(bool lua, int level, const std::string& text) {
    if (sink) {
        sink(lua, level, text);
        return;
    }
    if (lua)
        ZLog::LuaLog(level, text);
    else
        ZLog::EngineLog(level, text);
}

}  // namespace wc
