#include "app/dropped_work.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kestrel::app {
namespace {

// With the auto-delete off nothing of the queue is taken, running on or not.
bool timed_deletes_run(const App& app) { return app.settings.opsec_auto_delete; }

// A failed one is tried again unless the service refused it for good.
bool to_be_tried(const FailedAutoDelete& failed) { return !failed.refused; }

// The timed deletes to be made in the channels `in` takes.
template <class In>
std::size_t timed_deletes_where(const App& app, In in) {
  const auto queued = std::count_if(app.opsec_queue.begin(), app.opsec_queue.end(),
                                    [&](const OpsecEntry& entry) { return in(entry.channel_id); });
  const auto failed = std::count_if(app.failed_auto_deletes.begin(), app.failed_auto_deletes.end(), [&](const auto& entry) {
    return to_be_tried(entry.second) && in(entry.second.channel_id);
  });
  return static_cast<std::size_t>(queued + failed);
}

std::string counted(std::size_t n, std::string_view one, std::string_view many, std::string_view what) {
  return fmt::format("{} {} {}", n, n == 1 ? one : many, what);
}

}  // namespace

DroppedWork dropped_by_quitting(const App& app) {
  DroppedWork dropped;
  // Those posted whose answer could not be read wait for their echo only: they are sent.
  dropped.sends = app.sending - std::min<std::size_t>(app.sending, app.awaiting_echo.size());
  if (timed_deletes_run(app)) dropped.timed_deletes = timed_deletes_where(app, [](std::string_view) { return true; });
  return dropped;
}

std::size_t timed_deletes_in_server(const App& app, std::string_view guild_id) {
  if (!timed_deletes_run(app)) return 0;
  const auto channels = app.channels_by_guild.find(guild_id);
  if (channels == app.channels_by_guild.end()) return 0;
  return timed_deletes_where(app, [&](std::string_view channel_id) {
    return std::any_of(channels->second.begin(), channels->second.end(),
                       [&](const types::Channel& channel) { return channel.id == channel_id; });
  });
}

std::vector<std::string> dropped_lines(const DroppedWork& dropped) {
  std::vector<std::string> lines;
  if (dropped.sends > 0) lines.push_back(counted(dropped.sends, "send", "sends", "not sent"));
  if (dropped.timed_deletes > 0)
    lines.push_back(counted(dropped.timed_deletes, "timed delete", "timed deletes", "not made"));
  return lines;
}

}  // namespace kestrel::app
