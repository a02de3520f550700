#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fake_service/fake_gateway.hpp"

namespace kestrel::fake {

// Who is in a call besides the client, and where its voice server is.
struct CallScript {
  std::string me_id = "42";
  std::string voice_endpoint;  // "host:port" of the voice server, as the service names it
  std::string other_id = "77";  // a participant already in every call the client joins
  std::string other_name = "echo";
  // The READY dispatch's payload (a JSON object's text); when empty, the session and me_id alone.
  std::string ready;
  // Called with the op and the text of each identify (2) and voice state update (4) the client
  // sends, before the fake answers it.
  std::function<void(std::int64_t op, const std::string& frame)> on_frame;
};

// Makes `gateway` answer what a client says about calls, as the service does: READY after the
// identify, and for each voice state update the client's new voice state, with the other
// participant and the voice server when it joins. Installs the gateway's frame handler.
void answer_calls(FakeGateway& gateway, CallScript script);

// Makes `gateway` answer every identify with READY carrying `ready` (a JSON object's text), as
// the service does after a sign-in. Installs the gateway's frame handler.
void answer_identify(FakeGateway& gateway, std::string ready);

// Makes `gateway` answer every identify with a close frame of `code` and `reason`, as the
// service does for a token it refuses (4004); with `data_after`, a frame follows the close, as
// from a server that ignores the closing handshake. Installs the gateway's frame handler.
void refuse_identify(FakeGateway& gateway, unsigned short code, std::string reason, bool data_after);

// A speaking frame of the other participant: what the voice server sends when someone talks.
std::string other_speaking_frame(const CallScript& script, bool speaking);

}  // namespace kestrel::fake
