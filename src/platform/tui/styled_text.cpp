/*
 * Measures styled text in display columns, a line summing its spans, and splits plain text into
 * lines of one span each in the given style.
 */
#include "platform/tui/styled_text.hpp"

#include "platform/text/graphemes.hpp"
#include "platform/text/lines.hpp"

namespace kestrel::tui {

std::size_t Span::width() const { return text::display_width(content); }

std::size_t Line::width() const {
  std::size_t w = 0;
  for (const Span& s : spans) w += s.width();
  return w;
}

Text Text::from_lines(std::string_view text, Style style) {
  Text out;
  text::for_each_line(text, [&](std::string_view line) { out.lines.emplace_back(std::vector<Span>{Span(line, style)}); });
  return out;
}

}  // namespace kestrel::tui
