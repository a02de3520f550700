// RFC 3339 reading: a time that formats back to the same instant, or an error.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/time/rfc3339.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto time = kestrel::time::parse_rfc3339(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!time) return 0;
  const auto again = kestrel::time::parse_rfc3339(kestrel::time::format_rfc3339_utc(time->utc));
  if (!again || again->utc != time->utc) std::abort();
  return 0;
}
