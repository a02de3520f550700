#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "app/message_record.hpp"
#include "app/pgp_absorb.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {

FollowUp apply(app::App& app, AppEvent::GuildsLoaded event) {
  app.loading_guilds = false;
  if (!event.result) {
    app.status = app::failure_notice("guilds", event.result.error());
    return {};
  }
  sort_guilds(*event.result);
  app.guilds = std::move(*event.result);
  app.status = fmt::format("{} servers", app.guilds.size());
  return {};
}

FollowUp apply(app::App& app, AppEvent::DmsLoaded event) {
  app.loading_dms = false;
  if (!event.result) {
    app.status = app::failure_notice("dms", event.result.error());
    return {};
  }
  for (types::Channel& channel : *event.result) {
    app.drop_own_recipient(channel);
    if (!channel.recipients) continue;
    for (const types::User& user : *channel.recipients) app.remember_user(user);
  }
  app.dm_channels = std::move(*event.result);  // the view orders them
  return {};
}

FollowUp apply(app::App& app, AppEvent::GuildChannels event) {
  app.loading_guild_channels.erase(event.guild_id);
  if (!event.result) {
    // Not marked loaded, so selecting the server asks again. The pane says so too, as for a
    // channel's messages.
    app.status = app::failure_notice("channels", event.result.error());
    app.channel_list_failures.insert_or_assign(std::move(event.guild_id), event.result.error().innermost());
    return {};
  }
  app.channel_list_failures.erase(event.guild_id);
  app.channels_by_guild.insert_or_assign(event.guild_id, std::move(*event.result));
  app.loaded_guilds.insert(std::move(event.guild_id));
  app.status = "channels loaded";
  return {};
}

namespace {

// A latest page landed or failed, its ticket done with: the channel's spinner stops unless
// another latest page of it is still on its way.
void settle_loading(app::App& app, const std::string& channel_id) {
  if (!app.loads.latest_on_its_way(channel_id)) app.loading_messages.erase(channel_id);
}

}  // namespace

FollowUp apply(app::App& app, AppEvent::Messages event) {
  if (!event.result) {
    app::load_failed(app, event.channel_id, event.ticket);
    settle_loading(app, event.channel_id);
    app.status = app::failure_notice("messages", event.result.error());
    // The pane says so too: the notice soon gives way, and a channel never loaded would look empty.
    app.load_failures.insert_or_assign(std::move(event.channel_id), event.result.error().innermost());
    return {};
  }
  const bool newest = app.loads.newer_than_landed(event.channel_id, event.ticket);
  if (newest) {
    for (const types::Message& message : *event.result) {
      if (message.channel_id != event.channel_id) continue;
      app.remember_user(message.author);
      app::absorb_pgp_from(app, message);
    }
  }
  const app::LatestLanding landed =
      app::land_latest_page(app, event.channel_id, std::move(*event.result), event.asked, event.ticket);
  settle_loading(app, event.channel_id);
  if (!landed.landed) return {};
  app.load_failures.erase(event.channel_id);
  app.mark_read(event.channel_id);
  app.oldest_reached.erase(event.channel_id);
  // A failed send's notice says more than this one, and would be lost under it.
  if (!landed.kept_failed) app.status = "messages loaded";
  app.message_scroll = 0;
  return {};
}

FollowUp apply(app::App& app, AppEvent::OlderMessages event) {
  app.loading_older.erase(event.channel_id);
  if (!event.result) {
    app::load_failed(app, event.channel_id, event.ticket);
    app.status = app::failure_notice("older", event.result.error());
    return {};
  }
  if (event.result->empty()) {
    app::load_failed(app, event.channel_id, event.ticket);
    app.oldest_reached.insert(event.channel_id);
    app.status = "no older messages";
    return {};
  }
  for (const types::Message& message : *event.result) app.remember_user(message.author);
  const std::optional<std::size_t> kept =
      app::land_older_page(app, event.channel_id, std::move(*event.result), event.asked, event.ticket);
  if (kept) app.status = fmt::format("loaded {} older", *kept);
  return {};
}

FollowUp apply(app::App& app, AppEvent::ForumThreads event) {
  if (!app.forum_modal || app.forum_modal->channel_id != event.channel_id) return {};
  app::ForumModal& forum = *app.forum_modal;
  forum.loading = false;
  if (event.result) {
    forum.threads = std::move(*event.result);  // an earlier error stays shown
  } else {
    forum.error = event.result.error().chain();
  }
  return {};
}

}  // namespace kestrel::main
