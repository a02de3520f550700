// The terminal-safe filter: no control byte comes out, valid UTF-8 does, and the output is
// left as it is by a second pass.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/terminal_safe.hpp"
#include "platform/text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string safe = kestrel::text::terminal_safe(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::size_t pos = 0; pos < safe.size();) {
    const auto d = kestrel::text::decode(safe, pos);
    if (!d.valid || kestrel::text::is_control(d.scalar)) std::abort();
    pos += d.length;
  }
  if (!kestrel::text::is_terminal_safe(safe) || kestrel::text::terminal_safe(safe) != safe) std::abort();
  return 0;
}
