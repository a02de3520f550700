#include "ui/truncate.hpp"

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

std::string truncate_columns(std::string_view text, std::size_t columns) {
  if (text::display_width(text) <= columns) return std::string(text);
  if (columns == 0) return {};
  std::size_t used = 0;
  std::size_t end = 0;
  for (const text::Grapheme cluster : text::graphemes(text)) {
    used += text::display_width(cluster.text);
    if (used > columns - 1) break;
    end = cluster.offset + cluster.text.size();
  }
  std::string out(text.substr(0, end));
  out += "…";
  return out;
}

}  // namespace kestrel::ui
