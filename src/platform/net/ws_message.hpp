#pragma once

// One WebSocket message as the reading half hands it over: a plain record, for code that reads
// messages without the connection (and without Beast).

#include <cstdint>
#include <string>

namespace kestrel::net {

// One message as it arrived; a binary message's bytes are not checked here. A close message
// (only with WsOptions::report_close) carries the peer's close reason, empty when it gave none,
// and its close code, 0 when it gave none.
struct WsMessage {
  std::string data;
  bool binary = false;
  bool close = false;
  std::uint16_t close_code = 0;
};

// A close message's code and reason as one text, "4004 Authentication failed." ("4000" without
// a reason); empty when the peer gave no code.
std::string close_text(const WsMessage& close);

}  // namespace kestrel::net
