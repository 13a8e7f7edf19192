#pragma once
// The callback types through which the networking library reports to the
// host. The library keeps the callbacks for the life of the process.
#include <cstdint>
#include <vector>

#include "native/net/NetworkLibrary.h"

namespace wc::NetInterface {

using DelegateAccept = native::NetAcceptCallback;
using DelegateRecv = native::NetRecvCallback;
using DelegateWebSocketRecv = void (*)(std::uint32_t netid, const std::vector<std::uint8_t>& msg, std::int32_t length);
using DelegateDisconnect = native::NetDisconnectCallback;
using DelegateConnect = native::NetConnectCallback;

}  // namespace wc::NetInterface
