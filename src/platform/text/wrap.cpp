#include "platform/text/wrap.hpp"

#include "platform/text/graphemes.hpp"
#include "platform/text/terminal_safe.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"

namespace kestrel::text {
namespace {

// A cluster with controls in it ("\r\n") is drawn as one replacement character for each.
std::size_t drawn_width(std::string_view cluster) {
  if (is_terminal_safe(cluster)) return static_cast<std::size_t>(grapheme_width(cluster));
  return display_width(terminal_safe(cluster));
}

bool is_blank(std::string_view cluster, BlankRule rule) {
  if (cluster == " ") return true;
  if (rule == BlankRule::Space) return false;
  return is_white_space(cluster.size() == 1 ? static_cast<unsigned char>(cluster[0]) : decode(cluster, 0).scalar);
}

}  // namespace

void TextCells::read(std::string_view text, BlankRule rule) {
  cells.clear();
  offsets.clear();
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = next_grapheme_end(text, pos);
    const std::string_view cluster = text.substr(pos, end - pos);
    offsets.push_back(pos);
    cells.push_back({drawn_width(cluster), is_blank(cluster, rule)});
    pos = end;
  }
  offsets.push_back(text.size());
}

}  // namespace kestrel::text
