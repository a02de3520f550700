/*
 * Builds the member list for the current channel: when `selected_guild` is nonzero, the distinct
 * authors of the channel's stored messages; otherwise its recipients, if it has any. Candidates go
 * into four buckets by presence, each bucket is sorted by lowercased display name, and buckets are
 * joined online, idle, do not disturb, then offline or unknown.
 */
#include <algorithm>
#include <array>
#include <unordered_set>

#include "app/app.hpp"
#include "platform/text/case.hpp"

namespace kestrel::app {
namespace {

using types::User;

// The authors of a server channel's stored messages, each once, as the last stored message of
// that author carries them.
std::vector<User> latest_authors(const types::MessageList& messages) {
  std::vector<User> out;
  std::unordered_set<std::string_view> seen;
  // Walking from the back, each author's newest stored message supplies the copy of the user.
  for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
    // `seen` holds views into the list's author ids, which outlive this function.
    if (seen.insert(message->author.id).second) out.push_back(message->author);
  }
  return out;
}

// 0 online, 1 idle, 2 do not disturb, 3 offline or unknown.
std::size_t presence_group(const TextMap<types::Presence>& presences, const User& user) {
  const auto found = presences.find(user.id);
  // A user with no presence known sorts with the offline ones.
  if (found == presences.end()) return 3;
  switch (found->second) {
    case types::Presence::Online: return 0;
    case types::Presence::Idle: return 1;
    case types::Presence::Dnd: return 2;
    case types::Presence::Offline: return 3;
  }
  // Reached only for a value outside the four listed.
  return 3;
}

struct Member {
  std::string sort_name;  // the lowercased display name
  User user;
};

}  // namespace

std::vector<User> App::visible_members() const {
  const types::Channel* channel = current_channel();
  if (channel == nullptr) return {};
  std::vector<User> candidates;
  if (selected_guild != 0) {
    const auto stored = messages_by_channel.find(channel->id);
    // A server channel with no stored messages shows nobody, not recipients.
    if (stored == messages_by_channel.end()) return {};
    candidates = latest_authors(stored->second);
  } else if (channel->recipients) {
    candidates = *channel->recipients;
  }

  std::array<std::vector<Member>, 4> groups;
  for (User& user : candidates) {
    std::vector<Member>& group = groups[presence_group(presences, user)];
    // Lowercased once per member, not in every comparison.
    std::string sort_name = text::to_lower(user.display_name());
    group.push_back({std::move(sort_name), std::move(user)});
  }
  std::vector<User> out;
  out.reserve(candidates.size());
  for (std::vector<Member>& group : groups) {
    // Stable: equal names keep the order they came in, newest author first in a server channel.
    std::stable_sort(group.begin(), group.end(), [](const Member& a, const Member& b) {
      return a.sort_name < b.sort_name;
    });
    for (Member& member : group) out.push_back(std::move(member.user));
  }
  return out;
}

}  // namespace kestrel::app
