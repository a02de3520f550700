#include <algorithm>

#include "app/app.hpp"
#include "app/fuzzy_score.hpp"
#include "app/stored_channels.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/case.hpp"
#include "platform/text/white_space.hpp"

namespace kestrel::app {
namespace {

constexpr std::size_t popup_limit = 8;

// A mention query longer than this matches no name the service allows (32 characters), so the
// walk back from the composer's end stops there: a key costs the same however long the text.
constexpr std::size_t longest_mention_query = 100;
// A composer longer than this is not a command being typed: the slash popup stays closed
// without the composer being read, so a long paste costs the same per key. A command's name
// is a few letters, so only a line led by hundreds of blanks or slashes is affected.
constexpr std::size_t longest_slash_line = 256;

std::size_t clamp_selection(bool was_open, std::size_t previous, std::size_t count) {
  if (!was_open || count == 0) return 0;
  return std::min(previous, count - 1);
}

// The characters a mention query may hold; anything else ends the walk back from the end.
bool is_mention_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// What may stand just before an at sign that starts a mention.
bool opens_mention(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '(' || c == ',' ||
         c == '[';
}

// The byte offset of the at sign of the mention being typed at the end of `composer`.
std::optional<std::size_t> mention_start(std::string_view composer) {
  std::size_t i = composer.size();
  const std::size_t stop = i > longest_mention_query + 1 ? i - longest_mention_query - 1 : 0;
  while (i > stop && is_mention_char(composer[i - 1])) --i;
  if (i == stop && stop > 0) return std::nullopt;  // longer than any name
  if (i == 0 || composer[i - 1] != '@') return std::nullopt;
  const std::size_t at = i - 1;
  if (at > 0 && !opens_mention(composer[at - 1])) return std::nullopt;
  return at;
}

bool contains_white_space(std::string_view text) {
  const std::u32string scalars = text::to_scalars(text);
  return std::any_of(scalars.begin(), scalars.end(), text::is_white_space);
}

struct RankedUser {
  const types::User* user;
  std::string sort_name;  // lowercased display name
};

// Ties of the name are broken by id, so the order does not depend on the map's.
bool by_name_then_id(const RankedUser& a, const RankedUser& b) {
  if (a.sort_name != b.sort_name) return a.sort_name < b.sort_name;
  return a.user->id < b.user->id;
}

}  // namespace

void App::update_slash() {
  if (composer.size() > longest_slash_line) {
    slash_popup.reset();
    return;
  }
  const std::string_view typed = text::trim_start(composer);
  if (typed.empty() || typed.front() != '/' || contains_white_space(typed)) {
    slash_popup.reset();
    return;
  }
  const std::size_t name_start = std::min(typed.find_first_not_of('/'), typed.size());
  const std::string command = text::to_lower(typed.substr(name_start));
  std::vector<SlashCommand> items;
  for (const SlashCommand& entry : slash_commands) {
    if (items.size() == popup_limit) break;
    if (entry.name.find(command) != std::string_view::npos) items.push_back(entry);
  }
  if (items.empty()) {
    slash_popup.reset();
    return;
  }
  const bool was_open = slash_popup.has_value();
  const std::size_t previous = was_open ? slash_popup->selected : 0;
  slash_popup = SlashPopup{std::move(items), 0};
  slash_popup->selected = clamp_selection(was_open, previous, slash_popup->items.size());
}

std::vector<const types::User*> App::match_users(std::string_view query) const {
  const std::string needle = text::to_lower(query);
  std::vector<RankedUser> prefix;
  std::vector<RankedUser> inside;
  for (const auto& [id, user] : users) {
    std::string name = text::to_lower(user.display_name());
    if (needle.empty()) {
      prefix.push_back({&user, std::move(name)});
      continue;
    }
    const std::string username = text::to_lower(user.username);
    if (name.starts_with(needle) || username.starts_with(needle)) {
      prefix.push_back({&user, std::move(name)});
    } else if (name.find(needle) != std::string::npos || username.find(needle) != std::string::npos) {
      inside.push_back({&user, std::move(name)});
    }
  }
  std::sort(prefix.begin(), prefix.end(), by_name_then_id);
  std::sort(inside.begin(), inside.end(), by_name_then_id);
  std::vector<const types::User*> out;
  out.reserve(prefix.size() + inside.size());
  for (const RankedUser& r : prefix) out.push_back(r.user);
  for (const RankedUser& r : inside) out.push_back(r.user);
  return out;
}

void App::update_mention() {
  const auto at = mention_start(composer);
  if (!at) {
    mention.reset();
    return;
  }
  std::string query = composer.substr(*at + 1);
  const std::vector<const types::User*> matches = match_users(query);
  if (query.empty() && matches.empty()) {
    mention.reset();
    return;
  }
  Mention next{std::move(query), {}, *at, 0};
  for (std::size_t i = 0; i < matches.size() && i < popup_limit; ++i) next.users.push_back(*matches[i]);
  next.selected = clamp_selection(mention.has_value(), mention ? mention->selected : 0, next.users.size());
  mention = std::move(next);
}

std::vector<const types::User*> App::picker_results() const {
  if (!user_picker) return {};
  const FuzzyMatcher matcher(user_picker->query);
  struct Scored {
    std::int32_t score;
    const types::User* user;
  };
  // Adding someone already in the group is refused ("Invalid Recipient(s)"): only the others
  // are offered.
  const std::vector<types::User>* members = nullptr;
  if (user_picker->target_group) {
    const types::Channel* group = find_channel(dm_channels, *user_picker->target_group);
    if (group && group->recipients) members = &*group->recipients;
  }
  const auto in_group = [&](std::string_view id) {
    return members && std::any_of(members->begin(), members->end(), [&](const types::User& m) { return m.id == id; });
  };
  std::vector<Scored> scored;
  for (const auto& [id, user] : users) {
    if (is_me(id)) continue;  // a group is made with others; the own user is in it anyway
    if (in_group(id)) continue;
    auto score = matcher.score(user.display_name());
    if (!score) score = matcher.score(user.username);
    if (score) scored.push_back({*score, &user});
  }
  // Equal scores are ordered by id, so the highlighted person stays put between key presses.
  std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    return a.score != b.score ? a.score > b.score : a.user->id < b.user->id;
  });
  std::vector<const types::User*> out;
  out.reserve(scored.size());
  for (const Scored& s : scored) out.push_back(s.user);
  return out;
}

}  // namespace kestrel::app
