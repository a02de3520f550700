#include "ui/truncate.hpp"

#include "platform/text/utf8.hpp"

namespace kestrel::ui {

std::string truncate(std::string_view text, std::size_t n) {
  if (text::scalar_count(text) <= n) return std::string(text);
  if (n == 0) return {};
  std::string out(text.substr(0, text::byte_offset_of_scalar(text, n - 1)));
  out += "…";
  return out;
}

}  // namespace kestrel::ui
