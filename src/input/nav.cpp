#include "input/nav.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "types/channel_types.hpp"

namespace kestrel::input {
namespace {

using app::Action;

constexpr int paging_step = 4;  // steps beyond this are PageUp and PageDown
constexpr int max_message_scroll = std::numeric_limits<std::uint16_t>::max();

bool channel_list_wanted(const app::App& app, const std::string& guild_id) {
  return !app.loaded_guilds.contains(guild_id) && !app.loading_guild_channels.contains(guild_id);
}

// The integer in 0 … n − 1 congruent to `value`, for negative values too.
std::size_t wrap(long long value, std::size_t n) {
  const long long m = static_cast<long long>(n);
  return static_cast<std::size_t>(((value % m) + m) % m);
}

Action nav_servers(app::App& app, int step) {
  const std::size_t rows = app.guilds.size() + 1;
  const std::size_t row = wrap(static_cast<long long>(app.selected_guild) + step, rows);
  if (row == app.selected_guild) return {};
  app.selected_guild = row;
  app.selected_channel = 0;
  app.selected_member = 0;
  app.member_scroll = 0;
  return selected_server_load(app);
}

// One row in `direction`, wrapping, then past any categories; a list of categories only stops
// after one round.
std::size_t step_channel(const std::vector<const types::Channel*>& rows, std::size_t pos, int direction) {
  const std::size_t n = rows.size();
  pos = wrap(static_cast<long long>(pos) + direction, n);
  for (std::size_t skipped = 0; skipped < n && types::is_category(rows[pos]->type); ++skipped)
    pos = wrap(static_cast<long long>(pos) + direction, n);
  return pos;
}

Action nav_channels(app::App& app, int step) {
  const std::vector<const types::Channel*> rows = app.visible_channels();
  if (rows.empty() || step == 0) return {};
  std::size_t pos = std::min(app.selected_channel, rows.size() - 1);
  for (int i = 0; i < std::abs(step); ++i) pos = step_channel(rows, pos, step > 0 ? 1 : -1);
  if (pos == app.selected_channel) return {};
  app.selected_channel = pos;
  app.selected_member = 0;
  app.member_scroll = 0;
  const types::Channel& channel = *rows[pos];
  if (types::is_text_capable(channel.type) && !app.loaded_channels.contains(channel.id) &&
      !app.loading_messages.contains(channel.id))
    return Action::LoadMessages{channel.id};
  return {};
}

Action nav_messages(app::App& app, int step) {
  const std::vector<const types::Message*> messages = app.current_messages_sorted();
  if (messages.empty()) {
    const int scroll = std::clamp(int{app.message_scroll} - step, 0, max_message_scroll);
    app.message_scroll = static_cast<std::uint16_t>(scroll);
    return {};
  }
  const long long newest = static_cast<long long>(messages.size()) - 1;
  const std::optional<std::size_t> selected = app.selected_message_index();
  const long long start = selected ? static_cast<long long>(*selected) : newest;
  const auto index = static_cast<std::size_t>(std::clamp(start + step, 0LL, newest));
  app.selected_message = messages[index]->id;
  if (static_cast<long long>(index) == newest) app.message_scroll = 0;
  if (step >= 0 || index != 0) return {};
  // moving up onto the oldest loaded message asks for the page before it, once at a time, and
  // no more once the service said there is none
  const types::Channel* channel = app.current_channel();
  if (!channel || app.loading_older.contains(channel->id) || app.oldest_reached.contains(channel->id)) return {};
  // Unsent copies sort last, so the oldest is one only when nothing the service knows is held:
  // their ids are nonces, which no page can be asked before.
  if (messages.front()->is_unsent()) return {};
  app.loading_older.insert(channel->id);
  return Action::LoadOlder{channel->id, messages.front()->id};
}

Action nav_members(app::App& app, int step) {
  const std::size_t count = app.visible_members().size();
  if (count == 0) return {};
  const long long last = static_cast<long long>(count) - 1;
  const long long index = std::clamp(static_cast<long long>(app.selected_member) + step, 0LL, last);
  app.selected_member = static_cast<std::size_t>(index);
  if (std::abs(step) > paging_step)
    app.member_scroll = static_cast<std::uint16_t>(std::clamp(index - 2, 0LL, 0xFFFFLL));
  return {};
}

}  // namespace

Action selected_server_load(const app::App& app) {
  // the direct-message list is loaded at session start
  if (app.selected_guild == 0 || app.selected_guild > app.guilds.size()) return {};
  const std::string& id = app.guilds[app.selected_guild - 1].id;
  if (channel_list_wanted(app, id)) return Action::LoadGuildChannels{id};
  if (!app.member_counts.contains(id)) return Action::FetchGuildInfo{id};
  return {};
}

Action nav(app::App& app, int step) {
  switch (app.focus) {
    case app::Pane::Servers: return nav_servers(app, step);
    case app::Pane::Channels: return nav_channels(app, step);
    case app::Pane::Messages: return nav_messages(app, step);
    case app::Pane::Members: return nav_members(app, step);
  }
  return {};
}

Action nav_end(app::App& app) {
  switch (app.focus) {
    case app::Pane::Servers: {
      app.selected_guild = app.guilds.size();
      app.selected_channel = 0;
      return selected_server_load(app);
    }
    case app::Pane::Channels: {
      const std::size_t count = app.visible_channels().size();
      if (count > 0) app.selected_channel = count - 1;
      return {};
    }
    case app::Pane::Messages: app.message_scroll = 0; return {};
    case app::Pane::Members: {
      const std::size_t count = app.visible_members().size();
      if (count > 0) app.selected_member = count - 1;
      return {};
    }
  }
  return {};
}

}  // namespace kestrel::input
