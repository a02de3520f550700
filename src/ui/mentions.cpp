/*
 * Replaces user-mention markup in message text with readable "@name" text, scanning left to right
 * and copying everything else unchanged.
 */
#include "ui/mentions.hpp"

namespace kestrel::ui {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the mention at the start of `s` (which begins with "<@"), 0 when there is none,
// and the digits of its id.
std::size_t mention_length(std::string_view s, std::string_view& id) {
  // Starts past the "<@" and skips one optional '!' or '&'.
  std::size_t i = 2;
  if (i < s.size() && (s[i] == '!' || s[i] == '&')) ++i;
  const std::size_t digits = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  // No digits, text ending before '>', or some other character after the digits means no mention.
  // "<@12>" gives id "12" and length 5, while "<@!>" gives 0.
  if (i == digits || i >= s.size() || s[i] != '>') return 0;
  id = s.substr(digits, i - digits);
  return i + 1;
}

}  // namespace

std::string rewrite_mentions(std::string_view text, const app::TextMap<types::User>& users,
                             std::vector<std::pair<std::string, std::string>>* written) {
  std::string out;
  out.reserve(text.size());
  for (;;) {
    const std::size_t at = text.find("<@");
    if (at == std::string_view::npos) break;
    out += text.substr(0, at);
    text.remove_prefix(at);
    std::string_view id;
    const std::size_t length = mention_length(text, id);
    // Only the "<@" is copied and passed, so a real mention starting inside it, as in "<@<@5>", is
    // still found.
    if (length == 0) {
      out += "<@";
      text.remove_prefix(2);
      continue;
    }
    const auto user = users.find(id);
    out += '@';
    // An id not in `users` keeps its digits after the "@".
    const std::string_view name = user == users.end() ? id : std::string_view(user->second.display_name());
    out += name;
    if (written != nullptr) written->emplace_back(id, name);
    text.remove_prefix(length);
  }
  out += text;
  return out;
}

}  // namespace kestrel::ui
