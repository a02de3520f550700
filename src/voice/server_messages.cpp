/*
 * Turns single WebSocket messages into the results the voice handshake acts on. Closes become
 * connection_closed errors, text is accepted only as valid UTF-8, and the JSON reader and frame
 * helpers decide the rest.
 */
#include "voice/server_messages.hpp"

#include <fmt/format.h>

#include "platform/json/read.hpp"
#include "platform/text/utf8.hpp"
#include "voice/frames.hpp"

namespace kestrel::voice {

Error connection_closed(std::string_view close_text) {
  if (close_text.empty()) return Error(closed_text);
  return Error(fmt::format("{}: {}", closed_text, close_text));
}

std::optional<std::string_view> message_text(const net::WsMessage& message) {
  if (message.close || !text::is_valid_utf8(message.data)) return std::nullopt;
  return std::string_view(message.data);
}

Result<std::uint64_t> hello_interval(const net::WsMessage& first) {
  if (first.close) return connection_closed(net::close_text(first));
  const auto text = message_text(first);
  // Running the validation again recovers the decoder's own error for the caller.
  if (!text) return text::validate_utf8(first.data).error();
  auto hello = json::parse(*text);
  if (!hello) return std::move(hello).error();
  return heartbeat_interval_ms(*hello);
}

Result<std::optional<boost::json::value>> awaited_frame(const net::WsMessage& message, std::int64_t op) {
  if (message.close) return connection_closed(net::close_text(message));
  const auto text = message_text(message);
  // Empty text is treated as a message to skip, not as a JSON error.
  if (!text || text->empty()) return std::nullopt;
  auto frame = json::parse(*text);
  if (!frame) return std::move(frame).error();
  // Anything else that comes meanwhile, such as others' speaking frames, is dropped.
  if (frame_op(*frame) != op) return std::nullopt;
  return std::optional<boost::json::value>(std::move(*frame));
}

}  // namespace kestrel::voice
