#include "platform/text/graphemes.hpp"

#include <utf8proc.h>

#include "platform/text/terminal_safe.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::text {
namespace {

constexpr char32_t variation_selector_16 = U'\uFE0F';

bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

}  // namespace

std::size_t next_grapheme_end(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return s.size();
  // Printable ASCII followed by ASCII always ends a cluster: the common case, without lookups.
  if (printable_ascii(s[pos]) && (pos + 1 == s.size() || static_cast<unsigned char>(s[pos + 1]) < 0x80))
    return pos + 1;
  Decoded first = decode(s, pos);
  if (!first.valid) return pos + first.length;
  utf8proc_int32_t state = 0;
  auto prev = static_cast<utf8proc_int32_t>(first.scalar);
  std::size_t end = pos + first.length;
  while (end < s.size()) {
    const Decoded next = decode(s, end);
    if (!next.valid) break;
    const auto cp = static_cast<utf8proc_int32_t>(next.scalar);
    if (utf8proc_grapheme_break_stateful(prev, cp, &state)) break;
    prev = cp;
    end += next.length;
  }
  return end;
}

int grapheme_width(std::string_view cluster) {
  if (cluster.empty()) return 0;
  if (cluster.size() == 1) {
    if (printable_ascii(cluster[0])) return 1;
    return static_cast<unsigned char>(cluster[0]) < 0x80 ? 0 : 1;  // a control, or a bad byte shown as U+FFFD
  }
  const Decoded first = decode(cluster, 0);
  if (!first.valid) return 1;  // drawn as U+FFFD
  const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(first.scalar));
  if (width == 0 || width == 2) return width;
  std::size_t regional_indicators = is_regional_indicator(first.scalar) ? 1 : 0;
  for (std::size_t pos = first.length; pos < cluster.size();) {
    const Decoded d = decode(cluster, pos);
    if (d.scalar == variation_selector_16) return 2;
    if (is_regional_indicator(d.scalar)) ++regional_indicators;
    pos += d.length;
  }
  return regional_indicators >= 2 ? 2 : width;
}

namespace {

std::size_t walked_tail_start(std::string_view s, std::size_t width) {
  std::size_t rest = display_width(s);
  std::size_t start = 0;
  while (rest > width && start < s.size()) {
    const std::size_t end = next_grapheme_end(s, start);
    rest -= std::min(rest, display_width(s.substr(start, end - start)));
    start = end;
  }
  return start;
}

}  // namespace

// Walking from the start costs the whole text on every call, and a composer asks this on every
// frame. Two printable ASCII characters always have a grapheme boundary between them, so the
// walk may start at such a boundary near the end, once the text after it is wider than `width`.
std::size_t fitting_tail_start(std::string_view s, std::size_t width) {
  const std::size_t window = 4 * width + 64;
  if (s.size() > window) {
    for (std::size_t b = s.size() - window; b < s.size(); ++b) {
      if (!printable_ascii(s[b - 1]) || !printable_ascii(s[b])) continue;
      const std::string_view tail = s.substr(b);
      if (display_width(tail) <= width) break;
      return b + walked_tail_start(tail, width);
    }
  }
  return walked_tail_start(s, width);
}

std::size_t display_width(std::string_view s) {
  if (!is_terminal_safe(s)) return display_width(terminal_safe(s));
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    // ASCII printable text is the common case and is one column per byte.
    const auto byte = static_cast<unsigned char>(s[pos]);
    if (byte >= 0x20 && byte < 0x7F && (pos + 1 == s.size() || static_cast<unsigned char>(s[pos + 1]) < 0x80)) {
      ++width;
      ++pos;
      continue;
    }
    const std::size_t end = next_grapheme_end(s, pos);
    width += static_cast<std::size_t>(grapheme_width(s.substr(pos, end - pos)));
    pos = end;
  }
  return width;
}

}  // namespace kestrel::text
