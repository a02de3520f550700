/*
 * Unicode White_Space test and trimming over UTF-8. An invalid byte never counts as white space,
 * so it stops a trim and stays in the result.
 */
#include "platform/text/white_space.hpp"

#include "platform/text/utf8.hpp"

namespace kestrel::text {

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // The typographic spaces U+2000 to U+200A; U+200B, the zero-width space, lies just outside.
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_start(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const Decoded d = decode(s, pos);
    if (!d.valid || !is_white_space(d.scalar)) break;
    pos += d.length;
  }
  return s.substr(pos);
}

std::string_view trim_end(std::string_view s) {
  // Scanning forward keeps multi-byte decoding simple; texts trimmed here are short.
  std::size_t keep = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const Decoded d = decode(s, pos);
    pos += d.length;
    // keep ends up at the end of the last scalar that is not white space, so trailing blanks fall
    // away and an all-blank text gives an empty view.
    if (!d.valid || !is_white_space(d.scalar)) keep = pos;
  }
  return s.substr(0, keep);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

}  // namespace kestrel::text
