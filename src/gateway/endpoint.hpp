#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/async/beat_period.hpp"
#include "platform/net/tls_context.hpp"

namespace kestrel::gateway {

// The service's Gateway address, "host:port".
inline constexpr const char* default_gateway_host = "gateway.discord.gg:443";

// Every connection goes to wss://{host}{gateway_target}.
inline constexpr const char* gateway_target = "/?v=10&encoding=json";

// The Gateway host to connect to: the service's own, or, in builds made with endpoint overrides,
// the non-empty value of KESTREL_GATEWAY_HOST.
std::string gateway_host();

// Where a connection goes, whom it trusts and how long it waits for the hello; tests point it
// at a fake with its own authority and a shorter wait.
struct Endpoint {
  std::string host = gateway_host();
  std::optional<net::TlsContext> tls;  // none: the system's roots
  std::chrono::steady_clock::duration hello_limit = std::chrono::seconds(20);
  std::chrono::milliseconds shortest_heartbeat = async::shortest_beat;  // tests beat faster
};

}  // namespace kestrel::gateway
