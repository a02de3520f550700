// Word wrap (the first byte is the width): the lines join to the text, and each, drawn after
// terminal-safe cleaning, fits the width unless it is a single cluster.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/graphemes.hpp"
#include "platform/text/terminal_safe.hpp"
#include "ui/wrap.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t width = data[0] % 64;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string joined;
  for (const auto& line : kestrel::ui::wrap_keeping_blanks(text, width)) {
    joined += line;
    if (width == 0 || text.empty()) continue;
    const std::string drawn = kestrel::text::terminal_safe(line);
    if (line.empty() || (kestrel::text::display_width(drawn) > width &&
                         kestrel::text::next_grapheme_end(line, 0) != line.size())) {
      std::abort();
    }
  }
  if (joined != text) std::abort();
  return 0;
}
