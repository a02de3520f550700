#include <limits>
#include <vector>

#include "app/app.hpp"

namespace kestrel::app {

void App::bump_unread(std::string_view channel_id) {
  auto found = unread.find(channel_id);
  if (found == unread.end()) {
    unread.emplace(std::string(channel_id), 1);
  } else if (found->second < std::numeric_limits<std::uint32_t>::max()) {
    ++found->second;
  }
}

void App::mark_read(std::string_view channel_id) {
  const auto found = unread.find(channel_id);
  if (found != unread.end()) unread.erase(found);
}

void App::remember_user(const types::User& user) { users.insert_or_assign(user.id, user); }

void App::drop_own_recipient(types::Channel& channel) const {
  if (channel.recipients) std::erase_if(*channel.recipients, [&](const types::User& user) { return is_me(user.id); });
}

}  // namespace kestrel::app
