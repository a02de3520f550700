#include "platform/tui/styled_text.hpp"

#include "platform/text/graphemes.hpp"

namespace kestrel::tui {

std::size_t Span::width() const { return text::display_width(content); }

std::size_t Line::width() const {
  std::size_t w = 0;
  for (const Span& s : spans) w += s.width();
  return w;
}

Text Text::from_lines(std::string_view text, Style style) {
  Text out;
  for (;;) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.lines.emplace_back(std::vector<Span>{Span(line, style)});
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

}  // namespace kestrel::tui
