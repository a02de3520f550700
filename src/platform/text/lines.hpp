#pragma once

#include <string_view>

namespace kestrel::text {

// Calls `each` with every line of `s`, split at line feeds (a text without one is one line).
// A carriage return just before a line feed belongs to the line break of a CRLF text and is
// left out; any other carriage return stays in its line, for terminal_safe to show.
template <class Each>
void for_each_line(std::string_view s, Each&& each) {
  for (;;) {
    const std::size_t nl = s.find('\n');
    std::string_view line = s.substr(0, nl);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    each(line);
    if (nl == std::string_view::npos) return;
    s.remove_prefix(nl + 1);
  }
}

}  // namespace kestrel::text
