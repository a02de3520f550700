#pragma once

// WebSocket messages stored as records, the form of the voice handshake's fuzzing inputs: a
// kind byte (1: binary, 2: a close, whose first two bytes are the code, big-endian, and the
// rest the reason; otherwise text), a little-endian 16-bit length, then that many bytes. A
// record cut short ends the list.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/net/ws_message.hpp"

namespace kestrel::voice::testing {

inline std::vector<net::WsMessage> message_records(std::span<const std::uint8_t> bytes) {
  std::vector<net::WsMessage> out;
  std::size_t at = 0;
  while (bytes.size() - at >= 3) {
    const std::uint8_t kind = bytes[at];
    const std::size_t size = bytes[at + 1] | (std::size_t{bytes[at + 2]} << 8);
    at += 3;
    if (bytes.size() - at < size) break;
    const auto body = bytes.subspan(at, size);
    at += size;
    net::WsMessage message;
    if (kind & 2) {
      message.close = true;
      if (body.size() >= 2) {
        message.close_code = static_cast<std::uint16_t>(body[0] << 8 | body[1]);
        message.data.assign(body.begin() + 2, body.end());
      }
    } else {
      message.binary = (kind & 1) != 0;
      message.data.assign(body.begin(), body.end());
    }
    out.push_back(std::move(message));
  }
  return out;
}

}  // namespace kestrel::voice::testing
