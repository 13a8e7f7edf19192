/*
 * Sends each log line to stderr and to the registered receivers, from any thread. One mutex guards
 * the list, the id counter and the echo flag, and Write copies what it needs under it before
 * calling out.
 */
#include "engine/core/Debug.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {

namespace {

struct Receivers {
    std::mutex lock;
    std::vector<std::pair<std::uint64_t, Debug::Receiver>> list;
    std::uint64_t next = 1;
    bool echo = true;
};

// Built on first use, so logging works even during the initialisation of other static objects.
Receivers& R() {
    static Receivers r;
    return r;
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

void Debug::Write(LogType type, std::string_view text) {
    std::vector<Receiver> targets;
    bool echo;
    {
        std::lock_guard<std::mutex> g(R().lock);
        // Because the receivers are copied, one removed by another thread during a Write can still
        // get that line.
        for (auto& [id, r] : R().list) targets.push_back(r);
        echo = R().echo;
    }
    std::string condition(text);
    if (echo) std::fprintf(stderr, "%s\n", condition.c_str());
    // Receivers run outside the lock so that one may log or unregister.
    for (auto& r : targets) r(condition, std::string(), type);
}

std::uint64_t Debug::AddReceiver(Receiver receiver) {
    std::lock_guard<std::mutex> g(R().lock);
    // Ids count up from 1 and are not reused, even after RemoveAllReceivers, so a stale id cannot
    // remove a newer receiver.
    std::uint64_t id = R().next++;
    R().list.emplace_back(id, std::move(receiver));
    return id;
}

void Debug::RemoveReceiver(std::uint64_t id) {
    std::lock_guard<std::mutex> g(R().lock);
    std::erase_if(R().list, [id](const auto& e) { return e.first == id; });
}

void Debug::RemoveAllReceivers() {
    std::lock_guard<std::mutex> g(R().lock);
    R().list.clear();
}

void Debug::SetConsoleEcho(bool on) {
    std::lock_guard<std::mutex> g(R().lock);
    R().echo = on;
}

}  // namespace engine
