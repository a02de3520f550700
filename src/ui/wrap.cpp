#include "ui/wrap.hpp"

#include "platform/text/graphemes.hpp"

namespace kestrel::ui {
namespace detail {

// No cluster is wider than its bytes, so a text of at most `width` bytes fits on one line.
bool LineWrapper::fits_whole() const { return text_.size() <= width_; }

std::size_t LineWrapper::width_of(std::size_t from, std::size_t to) const {
  return text::display_width(text_.substr(from, to - from));
}

std::size_t LineWrapper::grapheme_end(std::size_t pos, std::size_t to, std::size_t& width) const {
  const std::string_view word = text_.substr(0, to);
  const std::size_t end = text::next_grapheme_end(word, pos);
  width = static_cast<std::size_t>(text::grapheme_width(word.substr(pos, end - pos)));
  return end;
}

}  // namespace detail

std::vector<std::string> wrap_str(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  for_each_wrapped_line(text, width, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace kestrel::ui
