#include "core/log/Debugger.h"

namespace wc {

void Debugger::LogErrorArgs(std::string_view format, std::span<const FormatArg> args) {
    if (!logError) return;
    std::string trace = tracebackText ? tracebackText() : std::string();
    // The caller's format text becomes part of a new format; its own
    // placeholders are filled afterwards by the sink with the caller's args.
    std::string withTrace = FormatText("{0} \nLua statck trace: {1}", format, trace);
    logError(withTrace, args);
}

void Debugger::LuaLog(int level, std::string_view text) {
    if (luaLog) luaLog(level, text);
}

}  // namespace wc
