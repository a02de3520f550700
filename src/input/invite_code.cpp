#include "input/invite_code.hpp"

#include "platform/text/white_space.hpp"

namespace kestrel::input {

std::string_view extract_invite_code(std::string_view text) {
  std::string_view s = text::trim(text);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  // Slashes are dropped before the query is cut, so ".../?x" leaves an empty code.
  if (const auto q = s.find('?'); q != std::string_view::npos) s = s.substr(0, q);
  if (const auto h = s.find('#'); h != std::string_view::npos) s = s.substr(0, h);
  if (const auto slash = s.rfind('/'); slash != std::string_view::npos) s = s.substr(slash + 1);
  return s;
}

bool is_sendable_invite_code(std::string_view code) { return !code.empty() && code != "." && code != ".."; }

}  // namespace kestrel::input
