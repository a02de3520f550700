#include "ui/truncate.hpp"

#include <algorithm>

#include "platform/text/graphemes.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::ui {

std::string truncate(std::string_view text, std::size_t n) {
  if (text::scalar_count(text) <= n) return std::string(text);
  if (n == 0) return {};
  std::string out(text.substr(0, text::byte_offset_of_scalar(text, n - 1)));
  out += "…";
  return out;
}

// One walk that stops at the first cluster past the columns: a long text costs what is shown
// of it, not its length.
std::string truncate_columns(std::string_view text, std::size_t columns) {
  std::size_t used = 0;
  std::size_t fits_with_mark = 0;  // the end of the clusters that fit beside the "…"
  for (const text::Grapheme cluster : text::graphemes(text)) {
    used += text::display_width(cluster.text);
    if (used > columns) {
      if (columns == 0) return {};
      std::string out(text.substr(0, fits_with_mark));
      out += "…";
      return out;
    }
    if (used <= columns - 1 || columns == 0) fits_with_mark = cluster.offset + cluster.text.size();
  }
  return std::string(text);
}

std::string_view leading_columns(std::string_view text, std::size_t columns) {
  std::size_t counted = 0;
  for (const text::Grapheme cluster : text::graphemes(text)) {
    counted += std::max<std::size_t>(text::display_width(cluster.text), 1);
    if (counted > columns) return text.substr(0, cluster.offset + cluster.text.size());
  }
  return text;
}

std::string with_line_break_marks(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') shown += "↵";
    else shown += c;
  }
  return shown;
}

}  // namespace kestrel::ui
