#pragma once

// The voice server's WebSocket messages as a call reads them, one at a time: plain functions,
// so that what the handshake and the running call make of any message can be checked without
// a connection.

#include <cstdint>
#include <optional>
#include <string_view>

#include <boost/json/value.hpp>

#include "platform/error/result.hpp"
#include "platform/net/ws_message.hpp"

namespace kestrel::voice {

inline constexpr const char* closed_text = "voice: connection closed";

// The end of a call's connection: "voice: connection closed", followed by the close code and
// reason when the server sent them ("voice: connection closed: 4014 Disconnected.").
Error connection_closed(std::string_view close_text = {});

// A text or binary message's text; none for bytes that are not UTF-8, and for a close: its
// reason is the server's word on why, never a frame.
std::optional<std::string_view> message_text(const net::WsMessage& message);

// The connection's first message, the hello, whatever its op: its heartbeat interval in
// milliseconds. A close fails as `connection_closed` with its code and reason, bytes that are
// not UTF-8 with the decoder's error, text that is not JSON (empty text too) with the reader's.
Result<std::uint64_t> hello_interval(const net::WsMessage& first);

// What a message is to a handshake step waiting for op `op`: that frame; none when the step
// waits on (another op, bytes that are not UTF-8, empty text). A close fails as
// `connection_closed`, text that is not JSON with the reader's error.
Result<std::optional<boost::json::value>> awaited_frame(const net::WsMessage& message, std::int64_t op);

}  // namespace kestrel::voice
