/*
 * Measures one grapheme cluster for the text wraps: where it ends, how many columns it takes once
 * drawn through terminal_safe, and whether it counts as a blank under the given rule.
 */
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
  // The plain space is a blank under both rules.
  if (cluster == " ") return true;
  if (rule == BlankRule::Space) return false;
  return is_white_space(cluster.size() == 1 ? static_cast<unsigned char>(cluster[0]) : decode(cluster, 0).scalar);
}

}  // namespace

Cluster measure_cluster(std::string_view text, std::size_t pos, BlankRule rule) {
  const std::size_t end = next_grapheme_end(text, pos);
  const std::string_view cluster = text.substr(pos, end - pos);
  // Each field is computed once from the same cluster view that next_grapheme_end bounded.
  return {end, drawn_width(cluster), is_blank(cluster, rule)};
}

}  // namespace kestrel::text
