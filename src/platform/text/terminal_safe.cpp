/*
 * Replaces the characters a terminal would act on with ones it only shows, and tells whether a
 * text needs that at all. Both functions walk the text the same way: printable ASCII passes byte
 * by byte, everything else goes through decode. is_terminal_safe returns false exactly where
 * terminal_safe would change something, a tab included.
 */
#include "platform/text/terminal_safe.hpp"

#include "platform/text/utf8.hpp"

namespace kestrel::text {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_bidi_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

namespace {

bool is_unsafe(char32_t c) { return is_control(c) || is_bidi_control(c); }

}  // namespace

std::string terminal_safe(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const auto byte = static_cast<unsigned char>(s[pos]);
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(s[pos++]);
      continue;
    }
    // A tab decodes as a valid scalar and is also a control, so it is tested first and comes out
    // as one space, not U+FFFD.
    const Decoded d = decode(s, pos);
    if (d.scalar == U'\t')
      out.push_back(' ');
    else if (!d.valid || is_unsafe(d.scalar))
      append_utf8(out, replacement_character);
    else
      out.append(s.substr(pos, d.length));
    // An invalid byte decodes with length 1, so the walk moves one byte on and keeps any valid
    // text after it.
    pos += d.length;
  }
  return out;
}

bool is_terminal_safe(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const auto byte = static_cast<unsigned char>(s[pos]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++pos;
      continue;
    }
    const Decoded d = decode(s, pos);
    if (!d.valid || is_unsafe(d.scalar)) return false;
    pos += d.length;
  }
  return true;
}

}  // namespace kestrel::text
