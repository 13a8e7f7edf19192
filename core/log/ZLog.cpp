// Placeholder until the logger lands: console only.
#include "core/log/ZLog.h"

#include <cstdio>

namespace wc {

ZLog::AlertWindow ZLog::alertWindow;
ZLog::GetOpenLogDebug ZLog::getOpenLogDebug;
bool ZLog::m_out_to_console = true;

void ZLog::EngineLog(int level, std::string_view content, std::span<const FormatArg> args) {
    if (content.empty()) return;
    std::string text = args.empty() ? std::string(content) : Format(content, args);
    if (level == 1 && alertWindow) alertWindow("host", text, true);
    if (m_out_to_console) WriteConsole(level, "[ZLog] Engine: " + text);
}
void ZLog::LuaLog(int level, std::string_view content) {
    if (level == 1 && alertWindow) alertWindow("lua", std::string(content), true);
    if (m_out_to_console) WriteConsole(level, "[ZLog] Lua: " + std::string(content));
}
void ZLog::DebugLog(int, std::string_view, std::span<const FormatArg>) {}
void ZLog::LogDebugArgs(std::string_view content, std::span<const FormatArg> args) {
    if (getOpenLogDebug && getOpenLogDebug()) DebugLog(5, content, args);
}
void ZLog::WriteConsole(int, std::string_view content) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(content.size()), content.data());
}
void ZLog::WriteLog(int, std::string_view) {}
void ZLog::DummyLog(std::string_view content) { WriteConsole(4, content); }
void ZLog::OpenLog() {}

}  // namespace wc
