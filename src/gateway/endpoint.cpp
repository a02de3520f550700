/*
 * Picks the Gateway host: a non-empty environment override in builds that allow it, else the
 * default.
 */
#include "gateway/endpoint.hpp"

#include <cstdlib>

namespace kestrel::gateway {

std::string gateway_host() {
#ifdef KESTREL_ENDPOINT_OVERRIDES
  if (const char* host = std::getenv("KESTREL_GATEWAY_HOST"); host != nullptr && *host != '\0') {
    return host;
  }
#endif
  return default_gateway_host;
}

}  // namespace kestrel::gateway
