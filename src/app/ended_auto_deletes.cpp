/*
 * Ends a channel's timed auto-deletes by dropping its queued and failed entries and marking it in
 * auto_deletes_ended, and the mark stays until reopen_auto_deletes clears it. Ending a server's
 * auto-deletes repeats this for each channel listed for it.
 */
#include "app/ended_auto_deletes.hpp"

#include <string>

namespace kestrel::app {

void end_auto_deletes(App& app, std::string_view channel_id) {
  std::erase_if(app.opsec_queue, [&](const OpsecEntry& entry) { return entry.channel_id == channel_id; });
  std::erase_if(app.failed_auto_deletes, [&](const auto& failed) { return failed.second.channel_id == channel_id; });
  app.auto_deletes_ended.emplace(channel_id);
}

void end_server_auto_deletes(App& app, std::string_view guild_id) {
  const auto channels = app.channels_by_guild.find(guild_id);
  // A server with no channel list has nothing to end, so nothing is marked.
  if (channels == app.channels_by_guild.end()) return;
  for (const types::Channel& channel : channels->second) end_auto_deletes(app, channel.id);
}

bool auto_deletes_ended(const App& app, std::string_view channel_id) {
  return app.auto_deletes_ended.contains(channel_id);
}

void reopen_auto_deletes(App& app, std::string_view channel_id) {
  if (const auto ended = app.auto_deletes_ended.find(channel_id); ended != app.auto_deletes_ended.end())
    app.auto_deletes_ended.erase(ended);
}

}  // namespace kestrel::app
