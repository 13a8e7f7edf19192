#pragma once
// How the game's WebSocket client reads frames, for any stream beneath it:
// binary messages, none longer than the game-message read buffer. The
// connection and the frame reader's fuzz target both set their streams up
// through this one place.
#include <cstddef>

#include <boost/beast/websocket/stream.hpp>

#include "net/Protocal.h"

namespace wc {

template <class NextLayer>
void ConfigureGameWebSocket(boost::beast::websocket::stream<NextLayer>& ws) {
    ws.binary(true);
    // A message longer than the read buffer can never be a game message.
    ws.read_message_max(static_cast<std::size_t>(Protocal::kBufferSize));
}

}  // namespace wc
