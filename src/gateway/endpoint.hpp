#pragma once

#include <string>

namespace kestrel::gateway {

// The service's Gateway address, "host:port".
inline constexpr const char* default_gateway_host = "gateway.discord.gg:443";

// Every connection goes to wss://{host}{gateway_target}.
inline constexpr const char* gateway_target = "/?v=10&encoding=json";

// The Gateway host to connect to: the service's own, or, in builds made with endpoint overrides,
// the non-empty value of KESTREL_GATEWAY_HOST.
std::string gateway_host();

}  // namespace kestrel::gateway
