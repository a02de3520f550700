/*
 * Looks up channels by id in a single list or across every list the app holds, and picks the load
 * failure to show for the current server's channel list.
 */
#include "app/stored_channels.hpp"

#include <algorithm>
#include <utility>

namespace kestrel::app {

const types::Channel* find_channel(const std::vector<types::Channel>& list, std::string_view id) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const types::Channel& c) { return c.id == id; });
  return found == list.end() ? nullptr : &*found;
}

types::Channel* find_channel(std::vector<types::Channel>& list, std::string_view id) {
  // The mutable overload reuses the const search; casting the constness away is sound because the
  // list itself was passed as non-const.
  return const_cast<types::Channel*>(find_channel(std::as_const(list), id));
}

const types::Channel* find_listed_channel(const App& app, std::string_view id) {
  if (const types::Channel* dm = find_channel(app.dm_channels, id)) return dm;
  for (const auto& [guild_id, channels] : app.channels_by_guild) {
    if (const types::Channel* channel = find_channel(channels, id)) return channel;
  }
  return nullptr;
}

const std::string* shown_channel_list_failure(const App& app) {
  const std::string id = app.current_guild_id();
  // A load in progress, or a list already held, hides any earlier failure for that server.
  if (app.loading_guild_channels.contains(id) || app.channels_by_guild.contains(id)) return nullptr;
  const auto found = app.channel_list_failures.find(id);
  return found == app.channel_list_failures.end() ? nullptr : &found->second;
}

}  // namespace kestrel::app
