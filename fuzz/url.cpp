// Address parsing: an address is refused, or gives a host of host-name characters (or an IP
// address) and a target and authority without control characters.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/net/url.hpp"

namespace {

bool plain(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto target = kestrel::net::parse_https_url(text);
  if (!target) {
    if (target.error().outer() != "builder error") std::abort();
  } else if (target->host.empty() || !plain(target->host) || !plain(target->authority) || !plain(target->target) ||
             target->target.front() != '/' || target->port == 0) {
    std::abort();
  }
  (void)kestrel::net::path_segment(text);
  if (!plain(kestrel::net::query_value(text)) && !text.empty()) std::abort();
  return 0;
}
