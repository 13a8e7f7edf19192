/*
 * Passes each log line to the installed receiver, or to stderr when there is none.
 */
#include "engine/render/EngineLog.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace engine {
namespace {
std::mutex& LogLock() {
    static std::mutex m;
    return m;
}
EngineLog::Receiver& CurrentReceiver() {
    static EngineLog::Receiver r;
    return r;
}
void Emit(LogType type, std::string_view text) {
    EngineLog::Receiver receiver;
    {
        // The receiver is copied under the lock and called after its release, so it may itself log
        // or replace the receiver without deadlocking.
        std::lock_guard<std::mutex> lock(LogLock());
        receiver = CurrentReceiver();
    }
    if (receiver) {
        receiver(type, text);
        return;
    }
    // A string_view need not end in a null character, so the length is passed as the precision.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}
}  // namespace

void EngineLog::Error(std::string_view text) { Emit(LogType::Error, text); }
void EngineLog::Warning(std::string_view text) { Emit(LogType::Warning, text); }
void EngineLog::Info(std::string_view text) { Emit(LogType::Log, text); }
void EngineLog::SetReceiver(Receiver receiver) {
    std::lock_guard<std::mutex> lock(LogLock());
    CurrentReceiver() = std::move(receiver);
}

}  // namespace engine
