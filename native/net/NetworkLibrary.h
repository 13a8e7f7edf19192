#pragma once
// Our networking library behind the host's network facade: TCP connections to
// game servers with the framing of native/net/Framing.h, driven by one I/O
// thread per handle. Events (connect results, received messages, disconnects)
// are queued by that thread and handed to the registered callbacks only inside
// NetworkManager_Update, on the thread that calls it. Sends are copied at once
// and may come from any thread. Every function takes the address of the
// caller's handle field, as the host keeps it.
#include <cstdint>

namespace native {

using NetAcceptCallback = void (*)();
// The bytes stay valid during the call only.
using NetRecvCallback = void (*)(std::uint32_t netId, const std::uint8_t* msg, std::int32_t length);
using NetDisconnectCallback = void (*)(std::uint32_t netId);
// `handle` is the connection's own handle, the same number as its net id;
// `ip` holds the IPv4 address with its first byte as the most significant one.
using NetConnectCallback = void (*)(bool isSuc, std::int32_t handle, std::uint32_t netId, std::uint32_t ip,
                                    std::uint16_t port);

// Makes a new network; writes its handle (1, 2, ...) to *handle and returns it.
std::int32_t NetworkManager_Init(std::int32_t* handle);
void NetworkManager_RegisterCallback(std::int32_t* handle, NetAcceptCallback accept, NetRecvCallback recv,
                                     NetDisconnectCallback disconnect, NetConnectCallback connect);
// Starts the I/O thread. Starting a started network does nothing.
void NetworkManager_Start(std::int32_t* handle);
// Delivers pending events in arrival order; at most the frame deal count of
// received messages per call when that count is above 0.
void NetworkManager_Update(std::int32_t* handle);
// Closes every connection without further events and ends the I/O thread;
// undelivered events are dropped. The network can be started again.
void NetworkManager_Stop(std::int32_t* handle);
// Starts connecting to a dotted IPv4 address. `timeOut` is in milliseconds;
// 0 waits as long as the system does. True when the attempt has started: the
// new id is in *netId and the outcome arrives as a connect event.
bool NetworkManager_ConnectAsynByDotted(std::int32_t* handle, const char* ip, std::uint16_t port,
                                        std::int32_t* netId, std::uint64_t timeOut);
// Copies `length` bytes as one message for the connection. False when the
// connection is unknown or closed, or the length is 0 or over the frame limit.
bool NetworkManager_Send(std::int32_t* handle, std::uint32_t netId, const std::uint8_t* data, std::int32_t length);
// Closes the connection; its disconnect event follows (after a failed connect
// event when it was still connecting).
void NetworkManager_Disconnect(std::int32_t* handle, std::uint32_t netId);
// Limit of received messages handed over per update call; 0 or less: no limit.
void NetworkManager_SetFrameDealCount(std::int32_t count);
// The text of the last error (UTF-8, `*length` bytes, not zero-terminated);
// valid until the next call for this handle. Length 0 when there was none.
const char* NetworkManager_GetErrorString(std::int32_t* handle, std::int32_t* length);

}  // namespace native
