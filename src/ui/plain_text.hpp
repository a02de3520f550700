#pragma once

#include <string_view>

namespace kestrel::ui {

// Printable ASCII only: every byte is one character, one column wide and safe on a terminal.
// Most chat text is, so measuring and cleaning can skip Unicode segmentation for it.
constexpr bool is_plain_ascii(std::string_view s) {
  for (const char c : s)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

}  // namespace kestrel::ui
