#pragma once

#include <string>
#include <string_view>

namespace kestrel::rest {

// The service's REST base: version 10 of its API, no trailing slash.
inline constexpr std::string_view API_BASE = "https://discord.com/api/v10";

// The base URL requests go to: API_BASE, or, in a build with KESTREL_ENDPOINT_OVERRIDES, the
// environment's KESTREL_API_BASE when set and not empty (end-to-end runs against the fake
// service). The Gateway's host override, KESTREL_GATEWAY_HOST, is read the same way by the
// gateway module, next to its own default host.
std::string api_base();

}  // namespace kestrel::rest
