/*
 * Picks the REST base URL, from the environment when the build allows.
 */
#include "rest/endpoints.hpp"

#include <cstdlib>

namespace kestrel::rest {

std::string api_base() {
#if KESTREL_ENDPOINT_OVERRIDES
  if (const char* base = std::getenv("KESTREL_API_BASE"); base != nullptr && *base != '\0') {
    std::string text(base);
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
  }
#endif
  return std::string(API_BASE);
}

}  // namespace kestrel::rest
