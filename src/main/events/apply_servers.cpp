#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "input/nav.hpp"
#include "app/ended_auto_deletes.hpp"
#include "app/form_state.hpp"
#include "main/events/apply_steps.hpp"
#include "platform/text/case.hpp"

namespace kestrel::main {
namespace {

// The guild's row in the server list (row 0 is the direct-message list); none when absent.
std::optional<std::size_t> guild_row(const app::App& app, std::string_view guild_id) {
  for (std::size_t i = 0; i < app.guilds.size(); ++i) {
    if (app.guilds[i].id == guild_id) return i + 1;
  }
  return std::nullopt;
}

}  // namespace

void sort_guilds(std::vector<types::Guild>& guilds) {
  // Lower-case each name once, not once per comparison.
  std::vector<std::string> keys;
  keys.reserve(guilds.size());
  for (const types::Guild& guild : guilds) keys.push_back(text::to_lower(guild.name));
  std::vector<std::size_t> order(guilds.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // std::string compares through char_traits<char>, which orders bytes as unsigned, like memcmp.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<types::Guild> sorted;
  sorted.reserve(guilds.size());
  for (std::size_t i : order) sorted.push_back(std::move(guilds[i]));
  guilds = std::move(sorted);
}

FollowUp apply(app::App& app, AppEvent::GuildInfoLoaded event) {
  // Shown nowhere when it fails or lacks the count.
  if (!event.result) return {};
  if (event.result->approximate_member_count) {
    app.member_counts.insert_or_assign(event.guild_id, *event.result->approximate_member_count);
  }
  // The guild request of a join whose GUILD_CREATE did not come.
  if (event.result->name && !event.result->name->empty() && app.joining_guilds.contains(event.guild_id)) {
    list_joined_late(app, types::Guild{event.guild_id, *event.result->name});
  }
  return {};
}

FollowUp apply(app::App& app, AppEvent::InviteJoined event) {
  if (!event.result) {
    app::fail_popup_request(app.join_modal, event.ticket, app.status, "join", event.result.error());
    return {};
  }
  const std::string guild_id = event.result->guild_id;
  if (event.overdue) {
    if (!app.joining_guilds.contains(guild_id) || guild_row(app, guild_id)) return {};
    return app::Action::FetchGuildInfo{guild_id};
  }
  if (event.result->guild && !guild_row(app, guild_id)) {
    app.guilds.push_back(std::move(*event.result->guild));
    sort_guilds(app.guilds);
  }
  // A join popup opened since, with a code of its own, stays as it is.
  if (app::popup_that_asked(app.join_modal, event.ticket)) app.join_modal.reset();
  app.status = "joined server";
  if (!guild_row(app, guild_id)) {
    // Named by id alone: listed when its name comes (list_joined_late).
    app.joining_guilds.insert(guild_id);
    return {};
  }
  app.selected_guild = *guild_row(app, guild_id);
  app.selected_channel = 0;
  app.focus = app::Pane::Channels;
  return app::Action::LoadGuildChannels{guild_id};
}

void list_joined_late(app::App& app, types::Guild guild) {
  const bool awaited = app.joining_guilds.erase(guild.id) > 0;
  if (guild_row(app, guild.id)) return;
  // The user may have moved on since the join: the selection stays on what it showed.
  const std::size_t shown = app.selected_guild;
  const std::string shown_id = shown > 0 && shown <= app.guilds.size() ? app.guilds[shown - 1].id : std::string();
  // Told only for a join made here; a server joined elsewhere just appears.
  if (awaited) app.status = fmt::format("joined server: {}", guild.name);
  app.guilds.push_back(std::move(guild));
  sort_guilds(app.guilds);
  if (!shown_id.empty()) app.selected_guild = *guild_row(app, shown_id);
}

FollowUp apply(app::App& app, AppEvent::GuildLeft event) {
  if (!event.result) {
    app.status = app::failure_notice("leave", event.result.error());
    return {};
  }
  const std::optional<std::size_t> row = guild_row(app, event.guild_id);
  // Its messages can no longer be deleted by the account: the timed auto-delete stops there.
  app::end_server_auto_deletes(app, event.guild_id);
  std::erase_if(app.guilds, [&](const types::Guild& guild) { return guild.id == event.guild_id; });
  app.channels_by_guild.erase(event.guild_id);
  app.loaded_guilds.erase(event.guild_id);
  app.channel_list_failures.erase(event.guild_id);
  app.member_counts.erase(event.guild_id);
  app.selected_channel = 0;
  app.status = "left server";
  if (!row || app.selected_guild < *row) return {};
  // A server below the one left keeps its selection one row up; the one left hands it to the
  // server above, which may never have been shown.
  const bool was_selected = app.selected_guild == *row;
  --app.selected_guild;
  if (!was_selected) return {};
  app::Action load = input::selected_server_load(app);
  if (load.is<app::Action::Noop>()) return {};
  return load;
}

FollowUp apply(app::App& app, AppEvent::ChannelCreated event) {
  if (!event.result) {
    app::fail_popup_request(app.create_channel, event.ticket, app.status, "new channel", event.result.error());
    return {};
  }
  const std::string channel_id = event.result->id;
  app.channels_by_guild[event.guild_id].push_back(std::move(*event.result));
  if (app::popup_that_asked(app.create_channel, event.ticket)) app.create_channel.reset();
  app.status = "channel created";
  if (const auto row = guild_row(app, event.guild_id)) {
    app.selected_guild = *row;
    app.reselect_channel(channel_id);
  }
  app.focus = app::Pane::Messages;
  // Whatever its type: the new channel has no messages loaded yet.
  return app::Action::LoadMessages{channel_id};
}

}  // namespace kestrel::main
