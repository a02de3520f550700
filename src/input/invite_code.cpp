/*
 * Reduces pasted text to an invite code, its last path segment, and tells which codes must not be
 * sent.
 */
#include "input/invite_code.hpp"

#include "platform/text/white_space.hpp"

namespace kestrel::input {

std::string_view extract_invite_code(std::string_view text) {
  std::string_view rest = text::trim(text);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  rest = rest.substr(0, rest.find('?'));
  rest = rest.substr(0, rest.find('#'));
  const std::size_t slash = rest.rfind('/');
  // For "a/b/abc?x=1" the cuts leave "a/b/abc", giving "abc"; text with no slash is returned
  // whole.
  return slash == std::string_view::npos ? rest : rest.substr(slash + 1);
}

bool is_unusable_invite_code(std::string_view code) { return code.empty() || code == "." || code == ".."; }

}  // namespace kestrel::input
