/*
 * Keeps one process-wide shared host behind a mutex; Get hands out a shared owner, so a host
 * replaced through Set lives until its last user lets go.
 */
#include "net/NetScriptHost.h"

#include <mutex>

namespace wc {
namespace {
std::mutex g_hostMu;
std::shared_ptr<NetScriptHost>& HostSlot() {
    static std::shared_ptr<NetScriptHost> host;
    return host;
}
}  // namespace

void NetScriptHost::Set(std::shared_ptr<NetScriptHost> host) {
    std::lock_guard lock(g_hostMu);
    HostSlot() = std::move(host);
}

std::shared_ptr<NetScriptHost> NetScriptHost::Get() {
    std::lock_guard lock(g_hostMu);
    return HostSlot();
}

}  // namespace wc
