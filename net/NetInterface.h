#pragma once
// The callback types through which the networking library reports to the
// host: the message layer's handlers (ProtocalAnalyze), registered as they
// are. The library keeps them for the life of the process.
#include <cstdint>
#include <vector>

#include "native/net/NetworkLibrary.h"

namespace wc::NetInterface {

using DelegateAccept = native::NetAcceptCallback;
using DelegateWebSocketRecv = void (*)(std::uint32_t netid, const std::vector<std::uint8_t>& msg, std::int32_t length);
using DelegateDisconnect = native::NetDisconnectCallback;
using DelegateConnect = native::NetConnectCallback;

}  // namespace wc::NetInterface
